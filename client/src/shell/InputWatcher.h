#pragma once
// Tells once that the user is back: the next keyboard or mouse input after
// watch(). The new-mail pop-ups use it to start their closing countdown;
// tests install a watcher they fire themselves.

#include <QObject>

#include <functional>

class InputWatcher {
public:
    virtual ~InputWatcher();
    // Calls `seen` once, on the GUI thread, on the next input; a second
    // watch() before that input replaces the callback.
    virtual void watch(std::function<void()> seen) = 0;
    virtual bool isWatching() const = 0;
};

// Watches the application's own input events (key, button, wheel, pointer
// movement): what can be seen where the system's idle time cannot be read
// (Wayland, offscreen).
class AppInputWatcher : public QObject, public InputWatcher {
    Q_OBJECT
public:
    AppInputWatcher();
    ~AppInputWatcher() override;
    void watch(std::function<void()> seen) override;
    bool isWatching() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_seen;
};

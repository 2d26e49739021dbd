#pragma once
// Tells once that the user is back: the next keyboard or mouse input after
// watch(). The new-mail pop-ups use it to start their closing countdown;
// tests install a watcher they fire themselves.

#include <QObject>

class QTimer;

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

// Watches the X server's idle time (XScreenSaver extension): input to any
// program counts. Polls while watching; the idle time falling is the input.
class XssInputWatcher : public QObject, public InputWatcher {
    Q_OBJECT
public:
    // Null when there is no X display with the extension.
    static XssInputWatcher *create();
    ~XssInputWatcher() override;
    void watch(std::function<void()> seen) override;
    bool isWatching() const override;

private:
    explicit XssInputWatcher(void *display);
    void pollIdle();
    // Milliseconds since the last input anywhere; -1 when unknown.
    long idle() const;

    void *m_display;
    QTimer *m_timer;
    long m_lastIdle = -1;
    std::function<void()> m_seen;
};

// The watcher the pop-ups use: the X server's idle time under X11, else the
// application's own events. Made on the first call; never freed.
InputWatcher *DefaultInputWatcher();

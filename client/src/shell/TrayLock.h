#pragma once
// The program's tray icon with its menu, and the client lock behind it: a
// locked client hides every window, shows the lock icon and comes back only
// through the unlock dialog (at once where the desktop has no tray). Owned
// by the main window, which the tray shows and hides. GUI thread only.

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

class LockoutPwdDialog;
class MainWindow;
class QMenu;

class TrayLock : public QObject {
    Q_OBJECT
public:
    explicit TrayLock(MainWindow &window);
    ~TrayLock() override;

    // Whether the desktop offers a tray; tests choose it (the default asks
    // QSystemTrayIcon once per window).
    static void setTrayAvailableForTests(int available);

    bool hasTray() const { return m_hasTray; }
    QMenu *menu() const { return m_menu; }
    QIcon icon() const { return m_icon.icon(); }
    // Shows the icon where there is a tray.
    void showIcon();
    void hideIcon();

    void lockClient();
    void unlockClient();
    void showUnlockDialog();
    void onLockActionTriggered();
    // A click shows the window (unless the client is locked); a double
    // click on a locked client asks for the password.
    void onTrayActivated(QSystemTrayIcon::ActivationReason reason);
    // The same as a click, or a double click when the client is locked.
    void activate();

private:
    void buildMenu();
    void runUnlockDialog();
    void runRemoveLockDialog();

    MainWindow &m_window;
    QSystemTrayIcon m_icon;
    QMenu *m_menu = nullptr;
    bool m_hasTray = false;
    QPointer<LockoutPwdDialog> m_unlockDialog;
};

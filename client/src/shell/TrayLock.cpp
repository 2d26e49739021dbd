// The tray icon, its menu and the client lock. Built once per edition
// (client/CMakeLists.txt): the USB-disk edition's tray menu has no lock entry.
#include "shell/TrayLock.h"

#include "settings/LockoutPwdDialog.h"
#include "services/OrvanaLog.h"
#include "services/ShellServices.h"
#include "shell/MainWindow.h"

#include "basewidgets/Action.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/TextUtil.h"

#include <log4cpp/Category.hh>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWindow>

namespace {

// Negative means the desktop is asked; 0 forces "no tray" and a positive value forces one. The
// constructor reads it once, so a test must set it before the main window builds its TrayLock.
int s_trayForTests = -1;

// The lock state lives in the "isLock" setting, not in a member. Only the exact text "true" counts
// as locked, so an empty setting reads as unlocked.
bool clientLocked()
{
    return ShellServices::instance()->setting(QStringLiteral("isLock")) == QLatin1String("true");
}

} // namespace

void TrayLock::setTrayAvailableForTests(int available)
{
    s_trayForTests = available;
}

TrayLock::TrayLock(MainWindow &window) : QObject(&window), m_window(window)
{
    m_hasTray = s_trayForTests >= 0 ? s_trayForTests != 0 : ShellServices::instance()->systemTrayAvailable();
    m_icon.setIcon(QIcon(QStringLiteral(":/rs/mainframe/program.ico")));
    m_icon.setToolTip(GetAppTitle());
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayLock::onTrayActivated);
    buildMenu();
}

TrayLock::~TrayLock()
{
    m_icon.hide();
}

// The menu belongs to the main window. lockClient and unlockClient later find its entries by their
// translated text, so a text changed here must change there too.
void TrayLock::buildMenu()
{
    m_menu = new QMenu(&m_window);
    m_icon.setContextMenu(m_menu);
    // Raising the icon's own signal sends this entry through onTrayActivated, with the same checks
    // as a real click on the icon.
    m_menu->addAction(tr("Show Main Window"), this, [this] { emit m_icon.activated(QSystemTrayIcon::Trigger); });
    // A hidden window is left alone, since showMinimized would make it visible again as a
    // minimised window.
    m_menu->addAction(tr("Minimization"), this, [this] {
        if (m_window.isVisible())
            m_window.showMinimized();
    });
#ifndef ORVANA_UDISK_EDITION
    QAction *lock = Action(ActionLock, tr("Lock Client"));
    m_menu->addAction(lock);
    connect(lock, &QAction::triggered, this, &TrayLock::onLockActionTriggered);
#endif
    m_menu->addAction(tr("Quit"), this, [] { ShellServices::instance()->quit(); });
    // A lock hides every window, so closing the unlock dialog could otherwise count as closing the
    // last one and end the program.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TrayLock::showIcon()
{
    if (m_hasTray)
        m_icon.show();
}

void TrayLock::hideIcon()
{
    m_icon.hide();
}

void TrayLock::activate()
{
    emit m_icon.activated(clientLocked() ? QSystemTrayIcon::DoubleClick : QSystemTrayIcon::Trigger);
}

// Double clicks serve only the unlock dialog and plain clicks only the window. With a password set
// and "isLock" at "true", a plain click does nothing; a window that has not been shown yet is not
// brought up either.
void TrayLock::onTrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    const bool passwordSet = !ShellServices::instance()->lockPassword().isEmpty();
    const bool locked = clientLocked();
    if (reason == QSystemTrayIcon::DoubleClick) {
        if (passwordSet && locked)
            showUnlockDialog();
        return;
    }
    if (reason != QSystemTrayIcon::Trigger || (passwordSet && locked) || !m_window.hasBeenShown())
        return;
    OrvanaLog().info("TrayLock::onTrayActivated show");
    if (m_window.isMinimized()) {
        m_window.showNormal();
        // The qualified call runs Qt's own showNormal, whatever MainWindow does under that name.
        m_window.QWidget::showNormal();
        m_window.activateWindow();
    } else if (m_window.isVisible()) {
        m_window.raise();
        m_window.activateWindow();
    } else {
        // Back from the tray as it went there, maximised too.
        m_window.show();
        if (m_window.isMaximized())
            m_window.showMaximized();
        m_window.activateWindow();
    }
}

// Hides the windows first, then turns the menu into its locked form: the lock entry becomes
// "Unlock Password", "Quit" stays and the other entries disappear. unlockClient reverses each of
// these steps.
void TrayLock::lockClient()
{
    // Works on QWindow level, so open dialogs and popups go as well as the main window.
    for (QWindow *window : QGuiApplication::allWindows())
        window->hide();
    const QString lockText = tr("Lock Client");
    const QString quitText = tr("Quit");
    for (QAction *action : m_menu->actions()) {
        if (action->text() == lockText)
            action->setText(tr("Unlock Password"));
        else if (action->text() != quitText)
            action->setVisible(false);
    }
    m_icon.setIcon(QIcon(QStringLiteral(":/rs/mainframe/icon_lock.png")));
    ShellServices::instance()->setSetting(QStringLiteral("isLock"), QStringLiteral("true"));
    if (!m_hasTray) {
        // No tray to come back through: the unlock dialog opens at once, once
        // the caller is done with the lock action.
        QTimer::singleShot(0, this, [this] {
            if (clientLocked())
                showUnlockDialog();
        });
    }
}

// No list of the hidden windows is kept, so the ones to show again are chosen here by name and
// flags.
void TrayLock::unlockClient()
{
    for (QWindow *window : QGuiApplication::allWindows()) {
        const QString name = window->objectName();
        // Menus and combo box lists keep their hidden windows after use, and showing those would
        // pop them open. Qt names the window of an unnamed widget after its class plus
        // "ClassWindow". The whole mask is compared because Qt::Popup (0x9) contains the plain
        // window bit 0x1: an ordinary window gives 0x1 and is shown, while a popup gives 0x9 and
        // is skipped, as are tool windows and tooltips.
        if (name == QLatin1String("QMenuClassWindow") || name == QLatin1String("QComboBoxPrivateContainerClassWindow")
            || name == QLatin1String("WContactInfoDialogClassWindow") || (window->flags() & Qt::Popup) == Qt::Popup)
            continue;
        window->show();
    }
    const QString unlockText = tr("Unlock Password");
    for (QAction *action : m_menu->actions()) {
        if (action->text() == unlockText)
            action->setText(tr("Lock Client"));
        action->setVisible(true);
    }
    ShellServices::instance()->setSetting(QStringLiteral("isLock"), QStringLiteral("false"));
    m_icon.setIcon(QIcon(QStringLiteral(":/rs/mainframe/program.ico")));
}

// The disabled lock action marks a lock dialog as running. exec() keeps handling events, so
// another tray click can arrive here meanwhile; if the open dialog is the one for setting or
// removing the password, m_unlockDialog is null and the request is dropped.
void TrayLock::showUnlockDialog()
{
    QAction *lock = Action(ActionLock);
    if (!lock->isEnabled()) {
        // Asked again while it runs: the running dialog comes forward.
        if (m_unlockDialog) {
            OrvanaLog().info("TrayLock::showUnlockDialog raised");
            m_unlockDialog->raise();
            m_unlockDialog->activateWindow();
        }
        return;
    }
    lock->setEnabled(false);
    runUnlockDialog();
    lock->setEnabled(true);
}

// Any result other than acceptance or kRemoveLock leaves the client locked.
void TrayLock::runUnlockDialog()
{
    OrvanaLog().info("TrayLock::runUnlockDialog");
    int result;
    {
        // The inner scope destroys the dialog before the result is acted on. That clears
        // m_unlockDialog and keeps the dialog's window out of the ones unlockClient shows.
        LockoutPwdDialog dialog(LockoutPwdDialog::Unlock);
        m_unlockDialog = &dialog;
        result = dialog.exec();
    }
    if (result == QDialog::Accepted)
        unlockClient();
    else if (result == LockoutPwdDialog::kRemoveLock)
        runRemoveLockDialog();
}

void TrayLock::runRemoveLockDialog()
{
    int result;
    {
        LockoutPwdDialog dialog(LockoutPwdDialog::RemovePassword);
        result = dialog.exec();
    }
    if (result == QDialog::Accepted) {
        Messagebox::warning(tr("tips"), tr("Lock code has been removed"));
        unlockClient();
    } else {
        // Backing out returns to the password prompt, with the client still locked.
        runUnlockDialog();
    }
}

// One action, three outcomes: without a password it asks for a new one and locks once that is
// accepted; with a password it locks an unlocked client, or opens the unlock dialog on a locked
// one.
void TrayLock::onLockActionTriggered()
{
    ShellServices *services = ShellServices::instance();
    if (services->lockPassword().isEmpty()) {
        QAction *lock = Action(ActionLock);
        lock->setEnabled(false);
        int result;
        {
            LockoutPwdDialog dialog(LockoutPwdDialog::SetPassword);
            result = dialog.exec();
        }
        if (result == QDialog::Accepted)
            lockClient();
        // Must follow lockClient. Without a tray, lockClient queues the unlock dialog, and
        // showUnlockDialog would turn back if it still found the action disabled.
        lock->setEnabled(true);
        return;
    }
    const QString state = services->setting(QStringLiteral("isLock"));
    if (state.isEmpty() || state == QLatin1String("false"))
        lockClient();
    else
        showUnlockDialog();
}

#pragma once
// The one top-level window of the program: title bar, tool bar, the mail page
// (folders, mail list, preview, task list), the address-book page and the
// calendar page; it owns the tray icon, the client lock, the offer to collect
// older mail, the opening of .eml files handed over by a second start, and the
// main window's side of the notification bus. Made once by main through
// instance(); the other windows reach it there. GUI thread only, except the
// bus callbacks.

#include "basewidgets/PageNavigation.h"
#include "basewidgets/StretchWidget.h"

#include "kelvane/NotifyCodes.h"

#include <QPointer>
#include <QSet>
#include <QSystemTrayIcon>

#include <atomic>
#include <functional>
#include <memory>

class CalendarPage;
class HandOverServer;
class LeftNavigation;
class LockoutPwdDialog;
class MailList;
class MailReader;
class Messagebox;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class TitleBar;
class ToolBar;
class Work;
class WorkTitleBar;

class MainWindow : public StretchWidget {
    Q_OBJECT
public:
    // The program's window, made (hidden) by the first call; never deleted.
    static MainWindow *instance();
    // A window of its own, for tests; the program uses instance().
    MainWindow();
    ~MainWindow() override;

    void showMaximized();
    void showNormal();
    bool isMaximized() const;
    // Shows the window where and as the user left it (size, place and
    // maximised state), at the first start at most of the screen, centred.
    void showAtRememberedPlace();

    ToolBar *toolBar() const { return m_toolBar; }
    LeftNavigation *leftNavigation() const { return m_leftNavigation; }
    MailList *mailList() const { return m_mailList; }
    MailReader *mailReader() const { return m_mailReader; }
    QStackedWidget *previewStack() const { return m_previewStack; }
    // The mail list above, the preview below.
    QSplitter *listReaderSplitter() const { return m_rightSplitter; }
    QLabel *previewLabel() const { return m_previewLabel; }
    Work *workPanel() const { return m_workPanel; }
    // The calendar page, built when first asked for; the window builds it
    // itself just after its first paint, so the start does not wait for it.
    CalendarPage *calendarPage();
    QMenu *trayMenu() const { return m_trayMenu; }
    QIcon trayIcon() const { return m_trayIcon.icon(); }
    bool hasBeenShown() const { return m_hasBeenShown; }
    const QSet<int> &pendingCollectFolders() const { return m_pendingCollectFolders; }

    void lockClient();
    void unlockClient();
    void showUnlockDialog();

    void collectOldMail(int folderId);
    void collectOldMailIfPending(int folderId);
    void selectFolder(int folderId);

    // Opens an .eml file named by the first argument in a reader window of
    // its own (the main window stays).
    void openArguments(const QStringList &arguments);
    bool onOpenExternalFile(const QString &path);

    // Starts answering second starts of the program (HandOverServer).
    bool listenForHandOver(const QString &name);
    static void saveStateOnExit();
    // After the event loop: the writer and reader windows closed and this
    // window destroyed, so that their HTML views end while the application
    // object still exists. MainWindow::instance() would make a new window.
    static void destroyOnExit();
    // A second start's hand-over to the running instance: the .eml path of
    // the first argument, or a request to show the window, tried for as long
    // as `firstLives` says the running instance lives. Always 0.
    static int triggerShow(const QStringList &arguments, const QString &serverName,
                           const std::function<bool()> &firstLives);

    // Whether the desktop offers a tray; tests choose it (the default asks
    // QSystemTrayIcon once per window).
    static void setTrayAvailableForTests(int available);

    // The network and disk events of sigNetNotify and slotNetNotify.
    enum NetEvent : int {
        NetSendOffline = 0,   // a send failed on a removable disk without network
        NetDown = 1,
        NetUp = 2,
        NetLowSpace = 3,      // little space left on the disk
        NetDiskRemoved = 4,
    };

    // The window's side of the bus, on the sender's thread: `type` says
    // which notification fired, since several types share code numbers.
    static void notifyCallback(int type, int code, void *data, void *context);
    // A reminder due before the calendar page is built builds it and shows
    // the reminder manager, as the page does once it is there.
    static void calendarNotice(int code, void *data, void *context);
    // What the window registers for each type it listens for.
    template <int Type>
    static void busCallback(int code, void *data, void *context)
    {
        notifyCallback(Type, code, data, context);
    }

signals:
    void sigNotify(int event, LoginFailData data, void *content);
    void sigNewMail(NewMailData data);
    void sigNetNotify(int iEvent);
    // A web-service message posted from any thread, shown on the GUI thread.
    void sigSessionMessage(QString text);

public slots:
    void slotCreatNewMailWriterWin(QList<int> contactIds);
    void slotCreatNewMailWriterWin(QString email);
    void slotNetNotify(int iEvent);
    void onTrayActivated(QSystemTrayIcon::ActivationReason reason);
    void onLockActionTriggered();
    void onMailSelectionChanged();
    void onPreviewActionChanged();
    void handleNotify(int event, LoginFailData data, void *content);

protected slots:
    void initAfterShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createWidgets();
    void initUi();
    void initConnections();
    void connectPageNavigation(PageNavigation *navigation);
    // Shows one of the three pages with its title bar, in every page bar.
    void showPage(PageNavigation::Page page);
    void placeWorkPanel();
    void placeListReaderSplit(int total);
    void rememberPlace();
    void runUnlockDialog();
    void runRemoveLockDialog();
    void showSessionMessage(const QString &text);
    // The network is back: mails whose sending failed are sent again, at
    // once after "No Remind", else when the user says so.
    void offerFailedMails();
    void openReply(int writeType);

    TitleBar *m_titleBar = nullptr;
    ToolBar *m_toolBar = nullptr;
    LeftNavigation *m_leftNavigation = nullptr;
    MailList *m_mailList = nullptr;
    MailReader *m_mailReader = nullptr;
    QStackedWidget *m_previewStack = nullptr;
    QSplitter *m_rightSplitter = nullptr;
    int m_listHeight = 0;  // as the user left it; 0: the default share
    QLabel *m_previewLabel = nullptr;
    WorkTitleBar *m_workTitleBar = nullptr;
    Work *m_workPanel = nullptr;
    QStackedWidget *m_clientWidget = nullptr;
    CalendarPage *m_calendarPage = nullptr;
    QSet<int> m_pendingCollectFolders;
    QSystemTrayIcon m_trayIcon;
    QMenu *m_trayMenu = nullptr;
    bool m_hasTray = false;
    bool m_hasBeenShown = false;
    bool m_calendarPageQueued = false;
    // Read by the bus callback, which may run on another thread.
    std::atomic<bool> m_calendarPageBuilt{false};
    Messagebox *m_capacityWarningBox = nullptr;
    std::unique_ptr<HandOverServer> m_handOver;
    QPointer<LockoutPwdDialog> m_unlockDialog;
};

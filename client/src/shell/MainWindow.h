#pragma once
// The one top-level window of the program, put together from its parts: the
// title bar, the pages (PageHost: the mail page with its tool bar, folders,
// mail list, preview and task list, the address book, the calendar), the
// memory of its place (WindowPlaceMemory), the tray and the client lock
// (TrayLock), the offer to collect older mail (OldMailCollector), mail files
// from outside (MailFileOpener) and its side of the notification bus
// (NotificationHub). Made once by main through instance(); the other windows
// reach it there. GUI thread only.

#include "shell/MailFileOpener.h"
#include "shell/OldMailCollector.h"
#include "shell/PageHost.h"
#include "shell/TrayLock.h"

#include "basewidgets/StretchWidget.h"

#include <QSet>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class CalendarPage;
class HandOverServer;
class LeftNavigation;
class MailList;
class MailReader;
class NotificationHub;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class TitleBar;
class ToolBar;
class WindowPlaceMemory;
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
    CalendarPage *calendarPage() { return m_pages->calendarPage(); }
    QMenu *trayMenu() const { return m_tray->menu(); }
    QIcon trayIcon() const { return m_tray->icon(); }
    bool hasBeenShown() const { return m_hasBeenShown; }
    NotificationHub *notifications() const { return m_notifications; }

    void lockClient() { m_tray->lockClient(); }
    void unlockClient() { m_tray->unlockClient(); }
    void showUnlockDialog() { m_tray->showUnlockDialog(); }

    void collectOldMail(int folderId) { m_oldMail->collect(folderId); }
    void collectOldMailIfPending(int folderId) { m_oldMail->collectIfPending(folderId); }
    const QSet<int> &pendingCollectFolders() const { return m_oldMail->pendingFolders(); }
    void selectFolder(int folderId);

    // Opens an .eml file named by the first argument in a reader window of
    // its own (the main window stays).
    void openArguments(const QStringList &arguments);
    bool onOpenExternalFile(const QString &path) { return MailFileOpener::open(path); }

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
                           const std::function<bool()> &firstLives)
    {
        return MailFileOpener::handOver(arguments, serverName, firstLives);
    }

    // Whether the desktop offers a tray; tests choose it (the default asks
    // QSystemTrayIcon once per window).
    static void setTrayAvailableForTests(int available) { TrayLock::setTrayAvailableForTests(available); }

public slots:
    void slotCreatNewMailWriterWin(QList<int> contactIds);
    void slotCreatNewMailWriterWin(QString email);
    void onTrayActivated(QSystemTrayIcon::ActivationReason reason) { m_tray->onTrayActivated(reason); }
    void onMailSelectionChanged();
    void onPreviewActionChanged();

protected slots:
    void initAfterShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createWidgets();
    QWidget *buildMailPage();
    void initUi();
    void initConnections();
    void connectToolBar();
    void connectMailPage();
    void placeWorkPanel();
    void placeListReaderSplit(int total);
    void openReply(int writeType);

    TitleBar *m_titleBar = nullptr;
    PageHost *m_pages = nullptr;
    TrayLock *m_tray = nullptr;
    OldMailCollector *m_oldMail = nullptr;
    NotificationHub *m_notifications = nullptr;
    WindowPlaceMemory *m_place = nullptr;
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
    bool m_hasBeenShown = false;
    std::unique_ptr<HandOverServer> m_handOver;
};

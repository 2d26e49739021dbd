#include "shell/MainWindow.h"

// Built once per edition (client/CMakeLists.txt): the USB-disk edition
// connects the network signal, has no lock entry in the tray menu and checks
// the disk's space before older mail is collected.
#include "browse/LeftNavigation.h"
#include "browse/MailFolder.h"
#include "browse/MailFolderModel.h"
#include "browse/MailList.h"
#include "browse/MailListModel.h"
#include "browse/MailListView.h"
#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"
#include "browse/MailToolBar.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"
#include "contacts/AddressBook.h"
#include "settings/LockoutPwdDialog.h"
#include "settings/SysSettingDialog.h"
#include "shell/HandOverServer.h"
#include "shell/NewMailTip.h"
#include "shell/NumberSelectionDialog.h"
#include "shell/PageWiring.h"
#include "shell/StartTimeline.h"
#include "services/OrvanaLog.h"
#include "services/ShellServices.h"
#include "shell/ToolBar.h"
#include "shell/Work.h"
#include "shell/WorkTitleBar.h"
#include "udisk/UDiskCapacityDialog.h"

#include "fennwick/CalendarPage.h"

#include "basewidgets/Action.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/PageNavigation.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/TitleBar.h"
#include "basewidgets/WidgetUtil.h"

#include "base/Notify.h"

#include <log4cpp/Category.hh>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMutex>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

MainWindow *s_instance = nullptr;
int s_trayForTests = -1;

// The pages below the window reach it, and the dialogs above them, only
// through what is registered here, once, when the program loads.
[[maybe_unused]] const bool s_pagesWired = (WirePages(), true);

// The types the window listens for, in the order it registers them, each
// with a callback of its own that passes the type on.
constexpr struct {
    int type;
    NotifyCallback callback;
} kBusListeners[] = {
    {kNotifyMail, &MainWindow::busCallback<kNotifyMail>},
    {kNotifyLogin, &MainWindow::busCallback<kNotifyLogin>},
    {kNotifySend, &MainWindow::busCallback<kNotifySend>},
    {kNotifyUDisk, &MainWindow::busCallback<kNotifyUDisk>},
    {kNotifyWorkList, &MainWindow::busCallback<kNotifyWorkList>},
};

// The title bar of each page of the window.
const int kMailPageBar = TitleBar::MailPageParts;
const int kContactsPageBar = TitleBar::AddressBookParts;
const int kCalendarPageBar = TitleBar::Logo | TitleBar::StartTab | TitleBar::ViewTab | TitleBar::MaximizeButton
                             | TitleBar::CloseButton | TitleBar::MinimizeButton;

// The pages of m_clientWidget, in the order of the page bars' buttons.
const int kMailPageIndex = 0;
const int kContactsPageIndex = 1;
const int kCalendarPageIndex = 2;

// The list's height over the preview, remembered across starts; without one
// the list takes its head and the whole rows that fit in this share of the
// column and the reader the rest, so that a page of rows stands above a
// page of the mail's body.
const char kListHeightKey[] = "MailList_HEIGHT";
// The window's size, place and maximised state (WindowPlaceText).
const char kPlaceKey[] = "MainWindow_GEOMETRY";
constexpr double kScreenShare = 0.9;
const QSize kLeastSize(1000, 680);
constexpr double kListShare = 0.44;
// The least the preview keeps of a remembered list height on a smaller window.
constexpr int kReaderLeast = 200;

} // namespace

MainWindow *MainWindow::instance()
{
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    if (!s_instance)
        s_instance = new MainWindow;
    return s_instance;
}

void MainWindow::setTrayAvailableForTests(int available)
{
    s_trayForTests = available;
}

MainWindow::MainWindow()
{
    InitShellResources();
    setObjectName(QStringLiteral("MainWindow"));
    m_hasTray = s_trayForTests >= 0 ? s_trayForTests != 0 : ShellServices::instance()->systemTrayAvailable();
    m_trayIcon.setIcon(QIcon(QStringLiteral(":/rs/mainframe/program.ico")));
    createWidgets();
    initUi();
    initConnections();
    QMetaObject::invokeMethod(this, "initAfterShown", Qt::QueuedConnection);
}

MainWindow::~MainWindow()
{
    for (const auto &listener : kBusListeners)
        DeleteNotify(listener.callback, this);
    DeleteNotify(&MainWindow::calendarNotice, this);
    m_trayIcon.hide();
    if (s_instance == this)
        s_instance = nullptr;
}

void MainWindow::createWidgets()
{
    m_titleBar = new TitleBar(this, TitleBar::WindowParts, 10);
    m_titleBar->setTitleBarFlag(kMailPageBar);
    m_titleBar->setObjectName(QStringLiteral("m_titleBar"));
    m_toolBar = new ToolBar;
    m_leftNavigation = new LeftNavigation;
    m_mailList = new MailList;
    StartTimeline::mark("panes");
    m_mailReader = new MailReader;  // with its web view: WebEngine's profile
    StartTimeline::mark("reader");

    // The bus calls back on the sender's thread from the moment of
    // registration; the queued roads to the GUI thread exist before it.
#ifdef ORVANA_UDISK_EDITION
    // Network, disk space, the disk's removal and offline sends reach the user
    // (queued: the signal comes from the core's threads).
    connect(this, &MainWindow::sigNetNotify, this, &MainWindow::slotNetNotify);
#endif
    connect(this, &MainWindow::sigNotify, this, &MainWindow::handleNotify, Qt::QueuedConnection);
    connect(this, &MainWindow::sigNewMail, this, [](NewMailData data) { NewMailTip::showText(data); },
            Qt::QueuedConnection);
    connect(this, &MainWindow::sigSessionMessage, this, &MainWindow::showSessionMessage, Qt::QueuedConnection);
    for (const auto &listener : kBusListeners)
        AddNotify(listener.type, listener.callback, this);

    m_previewStack = new QStackedWidget;
    m_previewLabel = new QLabel;
    m_previewLabel->setObjectName(QStringLiteral("previewLabel"));
    m_previewLabel->setAlignment(Qt::AlignCenter);
    m_workTitleBar = new WorkTitleBar(1);
    m_workPanel = new Work;
    m_clientWidget = new QStackedWidget;
    m_clientWidget->setObjectName(QStringLiteral("m_clientWidget"));
    // The calendar page comes after the first paint (calendarPage()); a
    // reminder due before then builds it at once.
    AddNotify(kNotifyCalendar, &MainWindow::calendarNotice, this);
    m_trayIcon.setToolTip(GetAppTitle());
}

void MainWindow::initUi()
{
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/mainwindow.qss")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    layout->addWidget(m_clientWidget, 1);

    auto *mailPage = new QssWidget;
    mailPage->setObjectName(QStringLiteral("mailWidget"));
    auto *mailLayout = new QVBoxLayout(mailPage);
    mailLayout->setSpacing(0);
    mailLayout->setContentsMargins(0, 0, 0, 0);
    mailLayout->addWidget(m_toolBar);

    auto *mainSplitter = new QSplitter(Qt::Horizontal);
    mainSplitter->setObjectName(QStringLiteral("mainSplitter"));
    mainSplitter->setChildrenCollapsible(false);
    mainSplitter->addWidget(m_leftNavigation);
    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setSpacing(0);
    rightLayout->setContentsMargins(0, 8, 8, 8);
    m_rightSplitter = new QSplitter(Qt::Vertical);
    m_rightSplitter->setObjectName(QStringLiteral("rightSplitter"));
    m_rightSplitter->setChildrenCollapsible(false);
    m_rightSplitter->addWidget(m_mailList);
    m_previewStack->addWidget(m_mailReader);
    m_previewStack->addWidget(m_previewLabel);
    m_rightSplitter->addWidget(m_previewStack);
    m_rightSplitter->installEventFilter(this);
    rightLayout->addWidget(m_rightSplitter, 1);
    rightLayout->addWidget(m_workTitleBar);
    mainSplitter->addWidget(right);
    mainSplitter->setSizes({200, width() - 200});
    mainSplitter->setStretchFactor(1, 1);
    mailLayout->addWidget(mainSplitter, 1);

    m_workPanel->setParent(this);
    m_workPanel->hide();

    m_clientWidget->addWidget(mailPage);
    StartTimeline::mark("mailpage");
    m_clientWidget->addWidget(AddressBook::instance()->getMainWindow());
    StartTimeline::mark("addressbook");
    resize(1000, 680);
}

void MainWindow::initConnections()
{
    connect(m_workPanel, SIGNAL(sigStatusChanged(int,int)), m_mailReader, SLOT(slotWorkStatus(int,int)));
    connect(m_titleBar, &TitleBar::sigStartClicked, m_toolBar, [this] { m_toolBar->setPage(0); });
    connect(m_titleBar, &TitleBar::sigFolderClicked, m_toolBar, [this] { m_toolBar->setPage(1); });
    connect(m_titleBar, &TitleBar::sigViewClicked, m_toolBar, [this] { m_toolBar->setPage(2); });
    connect(m_titleBar, &TitleBar::sigSettingClicked, m_toolBar, [this] { m_toolBar->setPage(3); });
    connect(m_toolBar, &ToolBar::sigRespondTriggered, this, [this] { openReply(WriteType::WriteReply); });
    connect(m_toolBar, &ToolBar::sigRespondAllTriggered, this, [this] { openReply(WriteType::WriteReplyAll); });
    connect(m_toolBar, &ToolBar::sigForwardTriggered, this, [this] { openReply(WriteType::WriteForward); });
    connect(Action(ActionPreview), &QAction::changed, this, &MainWindow::onPreviewActionChanged);
    AddressBook *book = AddressBook::instance();
    connect(book, SIGNAL(sigClickedSendMail(QList<int>)), this, SLOT(slotCreatNewMailWriterWin(QList<int>)));
    connect(book, SIGNAL(sigClickedSendOneMail(QString)), this, SLOT(slotCreatNewMailWriterWin(QString)));
    connect(m_mailList->mailListView(), &MailListView::sigMailSelectionChanged, this,
            &MainWindow::onMailSelectionChanged);
    connect(m_workTitleBar, &WorkTitleBar::sigExpandClicked, this, [this] {
        if (ShellServices::instance()->workTotal() != 0) {
            m_workPanel->show();
            placeWorkPanel();
        }
    });
    connect(&m_trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::onTrayActivated);

    m_trayMenu = new QMenu(this);
    m_trayIcon.setContextMenu(m_trayMenu);
    m_trayMenu->addAction(tr("Show Main Window"), this,
                          [this] { emit m_trayIcon.activated(QSystemTrayIcon::Trigger); });
    m_trayMenu->addAction(tr("Minimization"), this, [this] {
        if (isVisible())
            showMinimized();
    });
#ifndef ORVANA_UDISK_EDITION
    QAction *lock = Action(ActionLock, tr("Lock Client"));
    m_trayMenu->addAction(lock);
    connect(lock, &QAction::triggered, this, &MainWindow::onLockActionTriggered);
#endif
    m_trayMenu->addAction(tr("Quit"), this, [] { ShellServices::instance()->quit(); });
    QApplication::setQuitOnLastWindowClosed(false);

    connect(m_leftNavigation->mailFolder(), &MailFolder::sigSelectionChanged, m_mailList, &MailList::resetSearchEdit);
    m_listHeight = ShellServices::instance()->setting(QLatin1String(kListHeightKey)).toInt();
    connect(m_rightSplitter, &QSplitter::splitterMoved, this, [this] {
        m_listHeight = m_rightSplitter->sizes().value(0);
        ShellServices::instance()->setSetting(QLatin1String(kListHeightKey), QString::number(m_listHeight));
    });
    connect(m_mailList, &MailList::sigCollectOldMail, this, &MainWindow::collectOldMail);
    connect(m_mailList, &MailList::sigOldMailCountKnown, this, &MainWindow::collectOldMailIfPending);
    connect(m_leftNavigation->mailFolder(), &MailFolder::sigReceiveMail, m_toolBar, &ToolBar::soltRevicedMail);
    connect(m_leftNavigation->mailFolder(), &MailFolder::sigAccountSetting, m_toolBar, &ToolBar::slotAccountSetting);
    connectPageNavigation(m_leftNavigation->pageNavigation());
    connectPageNavigation(book->pageNavigation());
}

void MainWindow::connectPageNavigation(PageNavigation *navigation)
{
    connect(navigation, &PageNavigation::sigMailClicked, this, [this] { showPage(PageNavigation::Page::Mail); });
    connect(navigation, &PageNavigation::sigAddressBookClicked, this,
            [this] { showPage(PageNavigation::Page::Contacts); });
    connect(navigation, &PageNavigation::sigCalendarClicked, this,
            [this] { showPage(PageNavigation::Page::Calendar); });
}

void MainWindow::showPage(PageNavigation::Page page)
{
    switch (page) {
    case PageNavigation::Page::Mail:
        m_clientWidget->setCurrentIndex(kMailPageIndex);
        m_titleBar->setTitleBarFlag(kMailPageBar);
        break;
    case PageNavigation::Page::Contacts:
        m_clientWidget->setCurrentIndex(kContactsPageIndex);
        m_titleBar->setTitleBarFlag(kContactsPageBar);
        m_workPanel->hide();
        break;
    case PageNavigation::Page::Calendar: {
        calendarPage();
        m_clientWidget->setCurrentIndex(kCalendarPageIndex);
        m_titleBar->setTitleBarFlag(kCalendarPageBar);
        m_workPanel->hide();
        // The calendar has only the start and view tabs: a tab of the mail
        // page's that it lacks gives way to its start tab.
        auto *start = m_titleBar->findChild<QAbstractButton *>(QStringLiteral("startTab"));
        auto *view = m_titleBar->findChild<QAbstractButton *>(QStringLiteral("viewTab"));
        if (start && view && !view->isChecked())
            start->click();
        break;
    }
    }
    // Every page holds a bar: a switch through one must show in the others
    // too, or the page reached next shows the button of the page left.
    for (PageNavigation *bar : findChildren<PageNavigation *>())
        bar->showCurrentPage(page);
}

bool MainWindow::listenForHandOver(const QString &name)
{
    m_handOver = std::make_unique<HandOverServer>();
    connect(m_handOver.get(), &HandOverServer::showRequested, this, [this] {
        OrvanaLog().info("MainWindow: a second start asks for the window");
        emit m_trayIcon.activated(ShellServices::instance()->setting(QStringLiteral("isLock")) == QLatin1String("true")
                                      ? QSystemTrayIcon::DoubleClick
                                      : QSystemTrayIcon::Trigger);
    });
    connect(m_handOver.get(), &HandOverServer::pathReceived, this, [this](const QString &path) {
        OrvanaLog().info("MainWindow: a second start hands over %s", path.toUtf8().constData());
        onOpenExternalFile(path);
    });
    return m_handOver->listen(name);
}

void MainWindow::initAfterShown()
{
    m_previewStack->setCurrentIndex(1);
    m_leftNavigation->mailFolder()->initAfterShown();
    m_mailList->mailListView()->initAfterShown();
    if (m_hasTray)
        m_trayIcon.show();
    m_leftNavigation->pageNavigation()->gotoMailPage();
    if (ShellServices::instance()->setting(QStringLiteral("CONFIGFILE_MAIL_PREVIEW")) == QLatin1String("false"))
        m_previewStack->hide();
}

// The list's height in a column of that height (the list and the preview
// together): the remembered one, or the default share; the preview keeps
// room to read in on a small window.
void MainWindow::placeListReaderSplit(int total)
{
    if (total <= 0)
        return;
    int list = m_listHeight > 0 ? m_listHeight : m_mailList->heightWithin(static_cast<int>(total * kListShare));
    const int least = std::min(std::max(m_mailList->minimumHeight(), m_mailList->minimumSizeHint().height()), total);
    list = std::max(least, std::min(list, total - kReaderLeast));
    m_rightSplitter->setSizes({list, total - list});
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Before the splitter shares out its new height: the list keeps its own.
    if (watched == m_rightSplitter && event->type() == QEvent::Resize)
        placeListReaderSplit(static_cast<QResizeEvent *>(event)->size().height() - m_rightSplitter->handleWidth());
    return StretchWidget::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent *event)
{
    m_hasBeenShown = true;
    StretchWidget::showEvent(event);
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    StretchWidget::paintEvent(event);
    if (m_calendarPageQueued || m_calendarPage)
        return;
    // Two hops: past this paint, and past what the paint's children queue.
    m_calendarPageQueued = true;
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { calendarPage(); }); });
}

CalendarPage *MainWindow::calendarPage()
{
    if (m_calendarPage)
        return m_calendarPage;
    // Built whatever page shows: the page registers for the calendar core's
    // notifications, so a due reminder raises the reminder manager while the
    // mail or the address book is shown too.
    m_calendarPage = new CalendarPage(*m_titleBar);
    m_clientWidget->insertWidget(kCalendarPageIndex, m_calendarPage);
    connectPageNavigation(m_calendarPage->pageNavigation());
    // Its bar shows the page the others show (a switch to the calendar
    // itself marks every bar once the page is there).
    m_calendarPage->pageNavigation()->showCurrentPage(m_clientWidget->currentIndex() == kContactsPageIndex
                                                          ? PageNavigation::Page::Contacts
                                                          : PageNavigation::Page::Mail);
    m_calendarPageBuilt = true;
    return m_calendarPage;
}

void MainWindow::calendarNotice(int code, void *, void *context)
{
    auto *window = static_cast<MainWindow *>(context);
    if (code != kCalendarReminderDue || window->m_calendarPageBuilt)
        return;
    QMetaObject::invokeMethod(
        window,
        [window] {
            window->calendarPage();
            CalendarPage::notify(kCalendarReminderDue, nullptr, nullptr);
        },
        Qt::QueuedConnection);
}

void MainWindow::showMaximized()
{
    m_titleBar->showMaximized();
}

void MainWindow::showNormal()
{
    m_titleBar->showNormal();
}

bool MainWindow::isMaximized() const
{
    return m_titleBar->isMaximized();
}

void MainWindow::showAtRememberedPlace()
{
    const QString remembered = ShellServices::instance()->setting(QLatin1String(kPlaceKey));
    const bool maximized = PlaceWindow(this, remembered, kScreenShare, kLeastSize);
    // The first window takes the screen's whole height (its width the
    // share): the column then holds a page of rows and a page of the mail.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (remembered.isEmpty() && screen) {
        const QRect room = screen->availableGeometry();
        setGeometry(QRect(x(), room.top(), width(), room.height()));
    }
    show();
    if (maximized)
        showMaximized();
}

// Written as the window changes, so that a hide, a quit or a crash keeps it.
void MainWindow::rememberPlace()
{
    if (!isVisible() || isMinimized())
        return;
    const QString place = WindowPlaceText(this, isMaximized());
    ShellServices *services = ShellServices::instance();
    if (services->setting(QLatin1String(kPlaceKey)) != place)
        services->setSetting(QLatin1String(kPlaceKey), place);
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    StretchWidget::moveEvent(event);
    rememberPlace();
}

void MainWindow::changeEvent(QEvent *event)
{
    StretchWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        rememberPlace();
}

void MainWindow::openReply(int writeType)
{
    const QSet<int> &selected = m_mailList->mailListView()->selectedIds();
    const int mailId = selected.isEmpty() ? 0 : *selected.constBegin();
    if (MailWriterWindow *writer = MailWriterWindow::findOrCreateWindow(mailId, writeType)) {
        writer->showMaximized();
        writer->activateWindow();
    }
}

void MainWindow::onMailSelectionChanged()
{
    if (!Action(ActionPreview)->isEnabled())
        return;
    int count = 0;
    quint64 size = 0;
    int firstId = 0;
    MailListModel::instance()->selectionSummary(m_mailList->mailListView()->selectedIds(), count, &size, &firstId);
    m_previewStack->setCurrentIndex(1);
    if (count == 1) {
        m_previewStack->setCurrentIndex(0);
        m_mailReader->setMailId(firstId);
    } else if (count == 0) {
        m_previewLabel->setText(QString());
    } else {
        m_previewLabel->setText(tr("You chose ") + QString::number(count) + tr(" mails, a total of ")
                                + GetHumanSize(static_cast<qint64>(size)) + tr("."));
    }
}

void MainWindow::onPreviewActionChanged()
{
    if (Action(ActionPreview)->isEnabled()) {
        if (m_previewStack->isHidden()) {
            m_previewStack->show();
            emit m_mailList->mailListView()->sigMailSelectionChanged();
        }
        ShellServices::instance()->setSetting(QStringLiteral("CONFIGFILE_MAIL_PREVIEW"), QStringLiteral("true"));
    } else {
        m_previewStack->hide();
        ShellServices::instance()->setSetting(QStringLiteral("CONFIGFILE_MAIL_PREVIEW"), QStringLiteral("false"));
    }
}

void MainWindow::placeWorkPanel()
{
    const int n = m_leftNavigation->width();
    const int h = m_workPanel->height();
    if (!isMaximized()) {
        m_workPanel->setFixedWidth(width() - n - 20);
        m_workPanel->move(n + 6, height() - h - 15);
    } else {
        m_workPanel->setFixedWidth(width() - n);
        m_workPanel->move(n - 4, height() - h - 5);
    }
    m_workPanel->raise();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    StretchWidget::resizeEvent(event);
    if (m_workPanel && m_workPanel->isVisible())
        placeWorkPanel();
    rememberPlace();
}

void MainWindow::onTrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    ShellServices *services = ShellServices::instance();
    const bool passwordSet = !services->lockPassword().isEmpty();
    const bool locked = services->setting(QStringLiteral("isLock")) == QLatin1String("true");
    if (reason == QSystemTrayIcon::Trigger) {
        if ((!passwordSet || !locked) && m_hasBeenShown) {
            OrvanaLog().info("MainWindow::onTrayActivated show");
            if (isMinimized()) {
                showNormal();
                QWidget::showNormal();
                activateWindow();
            } else if (isVisible()) {
                raise();
                activateWindow();
            } else {
                // Back from the tray as it went there, maximised too.
                show();
                if (isMaximized())
                    showMaximized();
                activateWindow();
            }
        }
    } else if (reason == QSystemTrayIcon::DoubleClick) {
        if (passwordSet && locked)
            showUnlockDialog();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Hidden to the tray when the user chose so; without a tray a hidden
    // window could not be found again, so closing quits.
    const QString close = ShellServices::instance()->item(2).trimmed();
    if (m_hasTray && (close.isEmpty() || close == QLatin1String("false"))) {
        hide();
        event->ignore();
        return;
    }
    MailWriterWindow::closeAll();
    MailReaderWindow::closeAll();
    SysSettingDialog::closeInstance();
    event->accept();
    ShellServices::instance()->quit();
}

void MainWindow::lockClient()
{
    for (QWindow *window : QGuiApplication::allWindows())
        window->hide();
    const QString lockText = tr("Lock Client");
    const QString quitText = tr("Quit");
    for (QAction *action : m_trayMenu->actions()) {
        if (action->text() == lockText)
            action->setText(tr("Unlock Password"));
        else if (action->text() != quitText)
            action->setVisible(false);
    }
    m_trayIcon.setIcon(QIcon(QStringLiteral(":/rs/mainframe/icon_lock.png")));
    ShellServices::instance()->setSetting(QStringLiteral("isLock"), QStringLiteral("true"));
    if (!m_hasTray) {
        // No tray to come back through: the unlock dialog opens at once, once
        // the caller is done with the lock action.
        QTimer::singleShot(0, this, [this] {
            if (ShellServices::instance()->setting(QStringLiteral("isLock")) == QLatin1String("true"))
                showUnlockDialog();
        });
    }
}

void MainWindow::unlockClient()
{
    for (QWindow *window : QGuiApplication::allWindows()) {
        const QString name = window->objectName();
        if (name == QLatin1String("QMenuClassWindow") || name == QLatin1String("QComboBoxPrivateContainerClassWindow")
            || name == QLatin1String("WContactInfoDialogClassWindow") || (window->flags() & Qt::Popup) == Qt::Popup)
            continue;
        window->show();
    }
    const QString unlockText = tr("Unlock Password");
    for (QAction *action : m_trayMenu->actions()) {
        if (action->text() == unlockText)
            action->setText(tr("Lock Client"));
        action->setVisible(true);
    }
    ShellServices::instance()->setSetting(QStringLiteral("isLock"), QStringLiteral("false"));
    m_trayIcon.setIcon(QIcon(QStringLiteral(":/rs/mainframe/program.ico")));
}

void MainWindow::showUnlockDialog()
{
    QAction *lock = Action(ActionLock);
    if (!lock->isEnabled()) {
        // Asked again while it runs: the running dialog comes forward.
        if (m_unlockDialog) {
            OrvanaLog().info("MainWindow::showUnlockDialog raised");
            m_unlockDialog->raise();
            m_unlockDialog->activateWindow();
        }
        return;
    }
    lock->setEnabled(false);
    runUnlockDialog();
    lock->setEnabled(true);
}

void MainWindow::runUnlockDialog()
{
    OrvanaLog().info("MainWindow::showUnlockDialog");
    int result;
    {
        LockoutPwdDialog dialog(LockoutPwdDialog::Unlock);
        m_unlockDialog = &dialog;
        result = dialog.exec();
    }
    if (result == QDialog::Accepted)
        unlockClient();
    else if (result == LockoutPwdDialog::kRemoveLock)
        runRemoveLockDialog();
}

void MainWindow::runRemoveLockDialog()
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
        runUnlockDialog();
    }
}

void MainWindow::onLockActionTriggered()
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
        lock->setEnabled(true);
        return;
    }
    const QString state = services->setting(QStringLiteral("isLock"));
    if (state.isEmpty() || state == QLatin1String("false"))
        lockClient();
    else
        showUnlockDialog();
}

void MainWindow::collectOldMail(int folderId)
{
    ShellServices *services = ShellServices::instance();
    // The USB-disk edition comes back here when the disk's space check was
    // left without going on: the count is asked again.
    for (;;) {
        const int n = services->unSyncOldNumber(folderId);
        if (n < 0) {
            m_pendingCollectFolders.insert(folderId);
            return;
        }
        m_pendingCollectFolders.remove(folderId);
        if (n == 0)
            return;
        if (services->isCollecting(folderId)) {
            Messagebox::information(tr("tip"), tr("Is being collected, please wait!"));
            return;
        }
        const int limit = services->item(28).toInt();
        if (n <= limit) {
            services->syncOld(folderId, n);
            return;
        }
        NumberSelectionDialog dialog(folderId, n);
        if (dialog.exec() != QMessageBox::Ok)
            return;
#ifdef ORVANA_UDISK_EDITION
        UDiskCapacityDialog capacity(dialog.count());
        if (capacity.exec() != QMessageBox::Ok)
            return;
        if (!capacity.syncRequested())
            continue;
#endif
        services->syncOld(folderId, dialog.count());
        return;
    }
}

void MainWindow::collectOldMailIfPending(int folderId)
{
    if (m_pendingCollectFolders.contains(folderId))
        collectOldMail(folderId);
}

void MainWindow::selectFolder(int folderId)
{
    m_leftNavigation->mailFolder()->setCurrentIndex(MailFolderModel::instance()->folderIndex(folderId));
}

bool MainWindow::onOpenExternalFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        OrvanaLog().crit("MainWindow::onOpenExternalFile File %s does not exist!", path.toUtf8().constData());
        return false;
    }
    // The same file a second time: its window comes forward.
    if (MailReaderWindow *open = MailReaderWindow::findFileWindow(path)) {
        OrvanaLog().info("MainWindow::onOpenExternalFile %s is open already", path.toUtf8().constData());
        open->setWindowState(open->windowState() & ~Qt::WindowMinimized);
        open->show();
        open->raise();
        open->activateWindow();
        return true;
    }
    const int id = ShellServices::instance()->openEmlFile(path);
    if (id == -1) {
        OrvanaLog().info("MainWindow::onOpenExternalFile %s is no mail: a new mail carries it", path.toUtf8().constData());
        const QStringList files{QFileInfo(path).absoluteFilePath()};
        if (MailWriterWindow *writer = MailWriterWindow::createWindowWithAttachments(files)) {
            writer->show();
            writer->activateWindow();
        }
        return false;
    }
    // "Import" of the reader's tool bar stores this file.
    MailToolBar::setEmlPath(id, path);
    if (MailReaderWindow *reader = MailReaderWindow::showMail(id)) {
        reader->setFilePath(path);
        reader->show();
        reader->activateWindow();
        return true;
    }
    return false;
}

void MainWindow::openArguments(const QStringList &arguments)
{
    // A start without a file opens nothing (and logs nothing).
    if (arguments.size() < 2 || arguments.at(1).isEmpty())
        return;
    // The main window stays as it was: closing the mail must not leave a
    // program running without a window.
    onOpenExternalFile(arguments.at(1));
}

void MainWindow::slotCreatNewMailWriterWin(QList<int> contactIds)
{
    if (MailWriterWindow *writer = MailWriterWindow::createWindow()) {
        writer->setRecipientContacts(contactIds);
        writer->showMaximized();
        writer->activateWindow();
    }
}

void MainWindow::slotCreatNewMailWriterWin(QString email)
{
    if (MailWriterWindow *writer = MailWriterWindow::createWindow()) {
        writer->setRecipientAddress(email);
        writer->showMaximized();
        writer->activateWindow();
    }
}

void MainWindow::saveStateOnExit()
{
    MainWindow *window = s_instance;
    if (!window)
        return;
    if (window->m_handOver)
        window->m_handOver->close();
    window->m_trayIcon.hide();
    const QModelIndex current = window->m_leftNavigation->mailFolder()->currentIndex();
    ShellServices::instance()->setSetting(QStringLiteral("MailFolder_CURRENTINDEX"),
                                          QString::number(current.data(Qt::UserRole).toInt()));
}

void MainWindow::destroyOnExit()
{
    MailWriterWindow::closeAll();
    MailReaderWindow::closeAll();
    delete s_instance;
}

int MainWindow::triggerShow(const QStringList &arguments, const QString &serverName,
                            const std::function<bool()> &firstLives)
{
    QString path = arguments.size() > 1 ? arguments.at(1) : QString();
    if (!path.isEmpty()) {
        // The running instance works in its own folder: a relative path is
        // resolved here, where the user gave it.
        path = QFileInfo(path).absoluteFilePath();
        const QByteArray bytes = path.toUtf8();
        if (bytes.size() >= HandOverServer::kMaxMessage) {
            OrvanaLog().crit("MainWindow::triggerShow emlPath too long!");
            return 0;
        }
        HandOverServer::sendHandOver(serverName, bytes, firstLives);
        return 0;
    }
    HandOverServer::sendHandOver(serverName, QByteArrayLiteral("SHOW"), firstLives);
    return 0;
}

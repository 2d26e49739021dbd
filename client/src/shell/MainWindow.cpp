#include "shell/MainWindow.h"

// The window's assembly: its parts are made, laid out and wired here, in
// that order; each part's own work is in its class beside this file.
#include "browse/LeftNavigation.h"
#include "browse/MailFolder.h"
#include "browse/MailFolderModel.h"
#include "browse/MailList.h"
#include "browse/MailListModel.h"
#include "browse/MailListView.h"
#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"
#include "contacts/AddressBook.h"
#include "settings/SysSettingDialog.h"
#include "services/OrvanaLog.h"
#include "services/ShellServices.h"
#include "services/WindowPlaceMemory.h"
#include "shell/HandOverServer.h"
#include "shell/NotificationHub.h"
#include "shell/PageWiring.h"
#include "shell/StartTimeline.h"
#include "shell/ToolBar.h"
#include "shell/Work.h"
#include "shell/WorkTitleBar.h"

#include "basewidgets/Action.h"
#include "basewidgets/QssWidget.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/TitleBar.h"

#include <log4cpp/Category.hh>

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMutex>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

MainWindow *s_instance = nullptr;

// The pages below the window reach it, and the dialogs above them, only
// through what is registered here, once, when the program loads.
[[maybe_unused]] const bool s_pagesWired = (WirePages(), true);

// The list's height over the preview, remembered across starts; without one
// the list takes its head and the whole rows that fit in this share of the
// column, and the reader the rest: a page of rows over a page of the body.
const char kListHeightKey[] = "MailList_HEIGHT";
constexpr double kListShare = 0.44;
// The least the preview keeps of a remembered list height on a smaller window.
constexpr int kReaderLeast = 200;
// The window's size, place and maximised state.
const char kPlaceKey[] = "MainWindow_GEOMETRY";
constexpr double kScreenShare = 0.9;
const QSize kLeastSize(1000, 680);

} // namespace

MainWindow *MainWindow::instance()
{
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    if (!s_instance)
        s_instance = new MainWindow;
    return s_instance;
}

MainWindow::MainWindow()
{
    InitShellResources();
    setObjectName(QStringLiteral("MainWindow"));
    createWidgets();
    initUi();
    initConnections();
    QMetaObject::invokeMethod(this, "initAfterShown", Qt::QueuedConnection);
}

MainWindow::~MainWindow()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void MainWindow::createWidgets()
{
    m_titleBar = new TitleBar(this, TitleBar::WindowParts, 10);
    m_titleBar->setObjectName(QStringLiteral("m_titleBar"));
    m_pages = new PageHost(*m_titleBar);
    m_tray = new TrayLock(*this);
    m_oldMail = new OldMailCollector(this);
    m_place = new WindowPlaceMemory(this, QLatin1String(kPlaceKey), kScreenShare, kLeastSize,
                                    [this] { return isMaximized(); });
    m_toolBar = new ToolBar;
    m_leftNavigation = new LeftNavigation;
    m_mailList = new MailList;
    StartTimeline::mark("panes");
    m_mailReader = new MailReader;  // with its web view: WebEngine's profile
    StartTimeline::mark("reader");
    m_notifications = new NotificationHub(this);
    m_previewStack = new QStackedWidget;
    m_previewLabel = new QLabel;
    m_previewLabel->setObjectName(QStringLiteral("previewLabel"));
    m_previewLabel->setAlignment(Qt::AlignCenter);
    m_workTitleBar = new WorkTitleBar(1);
    m_workPanel = new Work;
}

// The mail page: the tool bar over the folders beside the mail list, with
// the preview under the list and the task list's bar at the foot.
QWidget *MainWindow::buildMailPage()
{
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
    return mailPage;
}

void MainWindow::initUi()
{
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/mainwindow.qss")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    layout->addWidget(m_pages, 1);
    QWidget *mailPage = buildMailPage();

    m_workPanel->setParent(this);
    m_workPanel->hide();

    m_pages->addWidget(mailPage);
    StartTimeline::mark("mailpage");
    m_pages->addWidget(AddressBook::instance()->getMainWindow());
    StartTimeline::mark("addressbook");
    resize(1000, 680);
}

void MainWindow::initConnections()
{
    connectToolBar();
    connectMailPage();
    AddressBook *book = AddressBook::instance();
    connect(book, SIGNAL(sigClickedSendMail(QList<int>)), this, SLOT(slotCreatNewMailWriterWin(QList<int>)));
    connect(book, SIGNAL(sigClickedSendOneMail(QString)), this, SLOT(slotCreatNewMailWriterWin(QString)));
    connect(m_pages, &PageHost::pageShown, this, [this](PageNavigation::Page page) {
        if (page != PageNavigation::Page::Mail)
            m_workPanel->hide();
    });
    m_pages->connectPageNavigation(m_leftNavigation->pageNavigation());
    m_pages->connectPageNavigation(book->pageNavigation());
}

// The title bar's tabs turn the tool bar's pages; its answer buttons open a
// writer for the selected mail.
void MainWindow::connectToolBar()
{
    connect(m_titleBar, &TitleBar::sigStartClicked, m_toolBar, [this] { m_toolBar->setPage(0); });
    connect(m_titleBar, &TitleBar::sigFolderClicked, m_toolBar, [this] { m_toolBar->setPage(1); });
    connect(m_titleBar, &TitleBar::sigViewClicked, m_toolBar, [this] { m_toolBar->setPage(2); });
    connect(m_titleBar, &TitleBar::sigSettingClicked, m_toolBar, [this] { m_toolBar->setPage(3); });
    connect(m_toolBar, &ToolBar::sigRespondTriggered, this, [this] { openReply(WriteType::WriteReply); });
    connect(m_toolBar, &ToolBar::sigRespondAllTriggered, this, [this] { openReply(WriteType::WriteReplyAll); });
    connect(m_toolBar, &ToolBar::sigForwardTriggered, this, [this] { openReply(WriteType::WriteForward); });
    connect(m_leftNavigation->mailFolder(), &MailFolder::sigReceiveMail, m_toolBar, &ToolBar::soltRevicedMail);
    connect(m_leftNavigation->mailFolder(), &MailFolder::sigAccountSetting, m_toolBar, &ToolBar::slotAccountSetting);
}

// The folders, the list, the preview and the task list of the mail page.
void MainWindow::connectMailPage()
{
    connect(m_workPanel, SIGNAL(sigStatusChanged(int,int)), m_mailReader, SLOT(slotWorkStatus(int,int)));
    connect(Action(ActionPreview), &QAction::changed, this, &MainWindow::onPreviewActionChanged);
    connect(m_mailList->mailListView(), &MailListView::sigMailSelectionChanged, this,
            &MainWindow::onMailSelectionChanged);
    connect(m_workTitleBar, &WorkTitleBar::sigExpandClicked, this, [this] {
        if (ShellServices::instance()->workTotal() != 0) {
            m_workPanel->show();
            placeWorkPanel();
        }
    });
    connect(m_leftNavigation->mailFolder(), &MailFolder::sigSelectionChanged, m_mailList, &MailList::resetSearchEdit);
    m_listHeight = ShellServices::instance()->setting(QLatin1String(kListHeightKey)).toInt();
    connect(m_rightSplitter, &QSplitter::splitterMoved, this, [this] {
        m_listHeight = m_rightSplitter->sizes().value(0);
        ShellServices::instance()->setSetting(QLatin1String(kListHeightKey), QString::number(m_listHeight));
    });
    connect(m_mailList, &MailList::sigCollectOldMail, m_oldMail, &OldMailCollector::collect);
    connect(m_mailList, &MailList::sigOldMailCountKnown, m_oldMail, &OldMailCollector::collectIfPending);
}

bool MainWindow::listenForHandOver(const QString &name)
{
    m_handOver = std::make_unique<HandOverServer>();
    connect(m_handOver.get(), &HandOverServer::showRequested, this, [this] {
        OrvanaLog().info("MainWindow: a second start asks for the window");
        m_tray->activate();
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
    m_tray->showIcon();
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
    m_notifications->setWindowShown();
    StretchWidget::showEvent(event);
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    StretchWidget::paintEvent(event);
    m_pages->windowPainted();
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
    const bool first = m_place->remembered().isEmpty();
    const bool maximized = m_place->place();
    // The first window takes the screen's whole height (its width the
    // share): the column then holds a page of rows and a page of the mail.
    if (const QScreen *screen = QGuiApplication::primaryScreen(); first && screen)
        setGeometry(x(), screen->availableGeometry().y(), width(), screen->availableGeometry().height());
    show();
    if (maximized)
        showMaximized();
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
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Hidden to the tray when the user chose so; without a tray a hidden
    // window could not be found again, so closing quits.
    const QString close = ShellServices::instance()->item(2).trimmed();
    if (m_tray->hasTray() && (close.isEmpty() || close == QLatin1String("false"))) {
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

void MainWindow::selectFolder(int folderId)
{
    m_leftNavigation->mailFolder()->setCurrentIndex(MailFolderModel::instance()->folderIndex(folderId));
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
    window->m_tray->hideIcon();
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

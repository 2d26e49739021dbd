#include "shell/StartUp.h"

// Built once per edition (client/CMakeLists.txt): the two differ in the
// second start, in the road to the shown window and in the tool bar's
// USB-disk installation.
#include "browse/MailFolderModel.h"
#include "browse/MailHeader.h"
#include "browse/MailListView.h"
#include "contacts/AddressBook.h"
#include "settings/NewAccountDlg.h"
#include "shell/CrashReport.h"
#include "shell/MainWindow.h"
#include "shell/MyProxyStyle.h"
#include "shell/NotificationHub.h"
#include "shell/StartTimeline.h"
#include "services/OrvanaLog.h"
#include "services/ShellServices.h"
#include "shell/ToolBar.h"
#include "udisk/GuideDialog.h"
#include "udisk/LoginDialog.h"
#include "udisk/RememberedComputer.h"
#include "udisk/UDiskAutoLoginDialog.h"
#include "udisk/UDiskInstallWizard.h"
#include "udisk/UDiskLoginDialog.h"

#include "kelvane/IMailReceiver.h"
#include "kelvane/IWork.h"
#include "kelvane/KelvaneEnv.h"

#include "basewidgets/Action.h"
#include "basewidgets/HtmlProfile.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/UiLanguage.h"

#include "base/LogInit.h"
#include "base/Notify.h"
#include "base/ProgramFolder.h"

#include <log4cpp/Category.hh>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <signal.h>

namespace {

#ifdef ORVANA_UDISK_EDITION
// The USB-disk edition's login road; false when a dialog of it was refused.
bool loginRoad(const std::vector<MailAccount> &accounts)
{
    if (accounts.empty()) {
        {
            GuideDialog guide;
            if (guide.exec() != QDialog::Accepted)
                return false;
        }
        LoginDialog login;
        return login.exec() == QDialog::Accepted;
    }
    bool askPassword = true;
    if (IsRememberedComputer()) {
        OrvanaLog().info("StartUp: automatic login");
        UDiskAutoLoginDialog automatic;
        const int result = automatic.exec();
        if (result == UDiskAutoLoginDialog::Closed)
            return false;
        askPassword = result != UDiskAutoLoginDialog::LoggedIn;
    }
    if (!askPassword)
        return true;
    const QString name = QString::fromUtf8(accounts.front().sAccount.c_str());
    OrvanaLog().info("account name is %s", name.toUtf8().constData());
    UDiskLoginDialog password(name);
    return password.exec() == QDialog::Accepted;
}
#else
// The desktop edition's first account; false when its dialog was refused.
bool firstAccount(MainWindow *window)
{
    ShellServices *services = ShellServices::instance();
    Action(ActionLock)->setEnabled(false);
    int result;
    {
        NewAccountDlg dialog;
        result = dialog.exec();
    }
    if (result != QDialog::Accepted)
        return false;
    const std::vector<MailAccount> accounts = services->accounts();
    OrvanaLog().info("start: %zu accounts", accounts.size());
    if (!accounts.empty())
        window->collectOldMail(services->accountMailFolder(accounts.front().iID));
    return true;
}
#endif

} // namespace

void StartUp::messageToLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    const char *file = context.file ? context.file : "";
    const char *function = context.function ? context.function : "";
    const unsigned line = unsigned(context.line);
    switch (type) {
    case QtDebugMsg:
        OrvanaLog().info("%s", bytes.constData());
        break;
    case QtWarningMsg:
        OrvanaLog().warn("%s (%s:%u, %s)\n", bytes.constData(), file, line, function);
        break;
    case QtCriticalMsg:
        OrvanaLog().crit("%s (%s:%u, %s)\n", bytes.constData(), file, line, function);
        break;
    case QtFatalMsg:
        OrvanaLog().fatal("%s (%s:%u, %s)\n", bytes.constData(), file, line, function);
        std::abort();
    default:
        break;
    }
}

QString StartUp::runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

QString StartUp::handOverName()
{
    return runtimeFolder() + QStringLiteral("/__ORVANA__EMLPATH");
}

StartUp::InstanceMarkers::InstanceMarkers()
    : m_instance(std::make_unique<QLockFile>(runtimeFolder() + QStringLiteral("/__ORVANA__onlyinstance")))
    , m_edition(std::make_unique<QLockFile>(runtimeFolder() + QStringLiteral("/__ORVANA__") + GetAppTitle()))
{
    // Only a dead owner makes a marker stale, never its age.
    m_instance->setStaleLockTime(0);
    m_edition->setStaleLockTime(0);
}

StartUp::InstanceMarkers::~InstanceMarkers() = default;

bool StartUp::InstanceMarkers::acquire()
{
    if (!m_instance->tryLock(0))
        return false;
    m_edition->tryLock(0);
    return true;
}

bool StartUp::InstanceMarkers::acquireEdition()
{
    return m_edition->tryLock(0);
}

bool StartUp::InstanceMarkers::holderLives() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!m_instance->getLockInfo(&pid, &host, &application) || pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

int StartUp::secondStart(InstanceMarkers &markers, const QStringList &arguments)
{
#ifdef ORVANA_UDISK_EDITION
    if (markers.acquireEdition()) {
        OrvanaLog().info("StartUp::secondStart: the desktop edition is running");
        Messagebox::warning(
            QCoreApplication::translate("StartUp", "tip"),
            QCoreApplication::translate(
                "StartUp", "Nimbo mailbox PC client is running, please close and then start the U disk version!"),
            QMessageBox::Ok, QMessageBox::Ok);
    }
#else
    Q_UNUSED(markers);
#endif
    return MainWindow::triggerShow(arguments, handOverName(), [&markers] { return markers.holderLives(); });
}

int StartUp::openMainWindow(MainWindow *window, const QStringList &arguments)
{
    ShellServices *services = ShellServices::instance();
    const std::vector<MailAccount> accounts = services->accounts();
#ifdef ORVANA_UDISK_EDITION
    if (!loginRoad(accounts))
        return -1;
#else
    if (accounts.empty() && !firstAccount(window))
        return -1;
#endif

    const MailListView *list = window->findChild<MailListView *>();
    StartTimeline::watch(window, list ? list->viewport() : nullptr);
    window->showAtRememberedPlace();
#ifdef ORVANA_UDISK_EDITION
    // Mails whose sending failed are offered again as soon as the window shows.
    if (services->networkReachable())
        window->notifications()->slotNetNotify(NotificationHub::NetUp);
#endif
    OrvanaLog().info("log module configure OK");

    if (!services->lockPassword().isEmpty()) {
        window->lockClient();
        window->showUnlockDialog();
    }
    window->openArguments(arguments);
    return 0;
}

void StartUp::applyStyle()
{
    QString styleSheet;
    QFile common(QStringLiteral(":/qss/common.qss"));
    if (common.open(QIODevice::ReadOnly))
        styleSheet = QString::fromLocal8Bit(common.readAll());
    styleSheet += ReadAllText(QStringLiteral(":/qss/dialog.qss"));
    qApp->setStyleSheet(styleSheet);
    QApplication::setStyle(new MyProxyStyle);
}

void StartUp::beforeApplication(const QString &title)
{
    SetAppTitle(title);
    CrashReport::install(QString::fromStdString(ProgramFolder()), GetAppTitle());
    QCoreApplication::addLibraryPath(QString::fromStdString(ProgramFolder()) + QStringLiteral("/plugins"));
    InitHtmlViews();
}

StartUp::Program::Program() = default;

StartUp::Program::~Program()
{
    finish();
}

bool StartUp::Program::start(const QStringList &given)
{
    // A mail file named on the command line relative to the folder the
    // program was started from is found there, before the working folder
    // changes (also when it is handed over to a first instance).
    QStringList arguments = given;
    if (arguments.size() > 1 && !arguments.at(1).isEmpty() && QFileInfo(arguments.at(1)).isRelative() &&
        QFileInfo::exists(arguments.at(1)))
        arguments[1] = QFileInfo(arguments.at(1)).absoluteFilePath();
    const QString folder = QString::fromStdString(ProgramFolder());
    QCoreApplication::addLibraryPath(folder + QStringLiteral("/plugins"));
    // The program folder is the working folder: the core opens its mail
    // database and the address book there, by name, beside "storage" (so a
    // copy of the folder, on a USB disk or in a backup, carries the mail).
    // The file dialogs start in the person's home on their own
    // (basewidgets/FileChooser.h), never here among the program's files.
    if (!QDir::setCurrent(folder))
        std::fprintf(stderr, "cannot make %s the working folder\n", qPrintable(folder));

    InitShellResources();
    m_translation = std::make_unique<UiTranslation>(ChooseUiLanguage());

    applyStyle();

    std::string logError;
    if (LogInit::InitLog(logError) != 0)
        std::fprintf(stderr, "%s\n", logError.c_str());
    if (!m_translation->problem().isEmpty())
        OrvanaLog().warn("%s", m_translation->problem().toUtf8().constData());
    qInstallMessageHandler(StartUp::messageToLog);
    OrvanaLog().info("library paths: %s",
                     QCoreApplication::libraryPaths().join(QLatin1Char(':')).toLocal8Bit().constData());

    m_markers = std::make_unique<InstanceMarkers>();
    if (!m_markers->acquire()) {
        m_exitCode = secondStart(*m_markers, arguments);
        return false;
    }

    // The core is started before the window listens: its life cycle (mail
    // agent, the start-up body fetch), then the singletons the window asks
    // at once (receiving and the task list).
    StartupKelvaneEnv();
    m_coreRunning = true;
    IWork::instance();
    IMailReceiver::instance();
    MailHeader::installContactCards();
    AddressBook::installContactPicker();
    StartTimeline::mark("core");
#ifndef ORVANA_UDISK_EDITION
    m_installWizard = std::make_unique<UDiskInstallWizard>();
    ToolBar::setUDiskWizardSteps(m_installWizard.get());
#endif
    MainWindow *window = MainWindow::instance();
    StartTimeline::mark("window");
    if (!window->listenForHandOver(handOverName()))
        OrvanaLog().warn("no hand-over socket; second starts cannot reach this instance");
    if (openMainWindow(window, arguments) != 0) {
        DeleteAllNotify();
        ShutdownKelvaneEnv();
        m_coreRunning = false;
        m_exitCode = -1;
        return false;
    }
    m_exitCode = 0;
    return true;
}

void StartUp::Program::finish()
{
    if (!m_coreRunning)
        return;
    m_coreRunning = false;
    DeleteAllNotify();
    MailFolderModel::dump();
    MainWindow::saveStateOnExit();
    // A web view's drawing hands its last pieces to deleteLater as it ends;
    // no event loop runs after this one, so they are deleted here. Left to
    // the application's own end, they would never be.
    MainWindow::destroyOnExit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ShutdownKelvaneEnv();
#ifndef ORVANA_UDISK_EDITION
    ToolBar::setUDiskWizardSteps(nullptr);
#endif
    m_installWizard.reset();
    // The next start may come while this process still runs (its own end).
    m_markers.reset();
}

// The main program: start-up as a single instance, the core around the
// event loop, and the exit sequence.
#include "browse/MailFolderModel.h"
#include "browse/MailHeader.h"
#include "shell/CrashReport.h"
#include "shell/MainWindow.h"
#include "shell/MyProxyStyle.h"
#include "shell/ShellServices.h"
#include "shell/StartUp.h"
#include "shell/ToolBar.h"
#include "udisk/UDiskInstallWizard.h"

#include "kelvane/IMailReceiver.h"
#include "kelvane/IWork.h"
#include "kelvane/KelvaneEnv.h"

#include "basewidgets/HtmlProfile.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/UiLanguage.h"

#include "base/LogInit.h"
#include "base/Notify.h"
#include "base/ProgramFolder.h"

#include <log4cpp/Category.hh>

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <string>

namespace {

// The edition's title names its instance marker, its crash reports and its
// window; the switch gives each program its own.
#ifdef ORVANA_UDISK_EDITION
const char kAppTitle[] = "OrvanaUDisk";
#else
const char kAppTitle[] = "Orvana";
#endif

// The core is started before the window listens: its life cycle (mail agent,
// the start-up body fetch), then the singletons the window asks at once
// (receiving and the task list).
void startCore()
{
    StartupKelvaneEnv();
    IWork::instance();
    IMailReceiver::instance();
}

// Every way out stops the core's workers before static objects go.
void stopCore()
{
    ShutdownKelvaneEnv();
}

} // namespace

int main(int argc, char *argv[])
{
    SetAppTitle(QString::fromLatin1(kAppTitle));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    CrashReport::install(QString::fromStdString(ProgramFolder()), GetAppTitle());
    QCoreApplication::addLibraryPath(QStringLiteral("./plugins"));
    // Qt sees only the program's own path: the user's arguments are ours, and
    // the platform comes from QT_QPA_PLATFORM.
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    InitHtmlViews();
    QApplication app(qtArgc, qtArgv);
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    InitShellResources();
    // Chinese as shipped, English for an English desktop (or ORVANA_LANG).
    const UiTranslation translation(ChooseUiLanguage());

    QString styleSheet;
    QFile common(QStringLiteral(":/qss/common.qss"));
    if (common.open(QIODevice::ReadOnly))
        styleSheet = QString::fromLocal8Bit(common.readAll());
    styleSheet += ReadAllText(QStringLiteral(":/qss/dialog.qss"));
    app.setStyleSheet(styleSheet);
    app.setStyle(new MyProxyStyle);

    std::string logError;
    if (LogInit::InitLog(logError) != 0)
        qDebug() << QString::fromStdString(logError);
    if (!translation.problem().isEmpty())
        mainlog.warn("%s", translation.problem().toUtf8().constData());
    qInstallMessageHandler(StartUp::messageToLog);
    qDebug() << "main" << "libraryPaths:" << QCoreApplication::libraryPaths();

    StartUp::InstanceMarkers markers;
    if (!markers.acquire())
        return StartUp::secondStart(markers, arguments);

    startCore();
    MailHeader::installContactCards();
#ifndef ORVANA_UDISK_EDITION
    UDiskInstallWizard installWizard;
    ToolBar::setUDiskWizardSteps(&installWizard);
#endif
    MainWindow *window = MainWindow::instance();
    if (!window->listenForHandOver(StartUp::handOverName()))
        qWarning() << "main" << "no hand-over socket; second starts cannot reach this instance";
    if (StartUp::openMainWindow(window, arguments) != 0) {
        DeleteAllNotify();
        stopCore();
        return -1;
    }

    const int result = app.exec();
    Q_UNUSED(result);
    DeleteAllNotify();
    MailFolderModel::dump();
    MainWindow::saveStateOnExit();
    stopCore();
    return 0;
}

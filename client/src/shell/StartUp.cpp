#include "shell/StartUp.h"

#include "settings/NewAccountDlg.h"
#include "shell/MainWindow.h"
#include "shell/ShellServices.h"

#include "basewidgets/Action.h"
#include "basewidgets/TextUtil.h"

#include "base/LogInit.h"

#include <log4cpp/Category.hh>

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QScreen>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <cstdlib>

void StartUp::messageToLog(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    const char *file = context.file ? context.file : "";
    const char *function = context.function ? context.function : "";
    const unsigned line = unsigned(context.line);
    switch (type) {
    case QtDebugMsg:
        mainlog.info("%s", bytes.constData());
        break;
    case QtWarningMsg:
        mainlog.warn("%s (%s:%u, %s)\n", bytes.constData(), file, line, function);
        break;
    case QtCriticalMsg:
        mainlog.crit("%s (%s:%u, %s)\n", bytes.constData(), file, line, function);
        break;
    case QtFatalMsg:
        mainlog.fatal("%s (%s:%u, %s)\n", bytes.constData(), file, line, function);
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

int StartUp::openMainWindow(MainWindow *window, const QStringList &arguments)
{
    ShellServices *services = ShellServices::instance();
    std::vector<MailAccount> accounts = services->accounts();
    if (accounts.empty()) {
        Action(25)->setEnabled(false);
        int result;
        {
            NewAccountDlg dialog;
            result = dialog.exec();
        }
        if (result != QDialog::Accepted)
            return -1;
        accounts = services->accounts();
        qDebug() << "main" << "MailAccount number:" << accounts.size();
        if (!accounts.empty())
            window->collectOldMail(accounts.front().iID);
    }

    window->show();
    const QScreen *primary = QGuiApplication::primaryScreen();
    const QRect screen = primary ? primary->geometry() : QRect();
    const int x = screen.width() > window->width() ? (screen.width() - window->width()) / 2 : 0;
    const int y = screen.height() > window->height() ? (screen.height() - window->height()) / 2 : 0;
    window->move(x, y);
    mainlog.info("log module configure OK");

    if (!services->lockPassword().isEmpty()) {
        window->lockClient();
        window->showUnlockDialog();
    }
    window->openArguments(arguments);
    return 0;
}

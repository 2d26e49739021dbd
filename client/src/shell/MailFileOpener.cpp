// Opening mail files from outside, and handing them to a running instance.
#include "shell/MailFileOpener.h"

#include "browse/MailReaderWindow.h"
#include "browse/MailToolBar.h"
#include "compose/MailWriterWindow.h"
#include "services/OrvanaLog.h"
#include "services/ShellServices.h"
#include "shell/HandOverServer.h"

#include <log4cpp/Category.hh>

#include <QFileInfo>

bool MailFileOpener::open(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        OrvanaLog().crit("MailFileOpener::open File %s does not exist!", path.toUtf8().constData());
        return false;
    }
    // The same file a second time: its window comes forward.
    if (MailReaderWindow *open = MailReaderWindow::findFileWindow(path)) {
        OrvanaLog().info("MailFileOpener::open %s is open already", path.toUtf8().constData());
        open->setWindowState(open->windowState() & ~Qt::WindowMinimized);
        open->show();
        open->raise();
        open->activateWindow();
        return true;
    }
    const int id = ShellServices::instance()->openEmlFile(path);
    if (id == -1) {
        OrvanaLog().info("MailFileOpener::open %s is no mail: a new mail carries it", path.toUtf8().constData());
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

int MailFileOpener::handOver(const QStringList &arguments, const QString &serverName,
                             const std::function<bool()> &firstLives)
{
    QString path = arguments.size() > 1 ? arguments.at(1) : QString();
    if (!path.isEmpty()) {
        // The running instance works in its own folder: a relative path is
        // resolved here, where the user gave it.
        path = QFileInfo(path).absoluteFilePath();
        const QByteArray bytes = path.toUtf8();
        if (bytes.size() >= HandOverServer::kMaxMessage) {
            OrvanaLog().crit("MailFileOpener::handOver emlPath too long!");
            return 0;
        }
        HandOverServer::sendHandOver(serverName, bytes, firstLives);
        return 0;
    }
    HandOverServer::sendHandOver(serverName, QByteArrayLiteral("SHOW"), firstLives);
    return 0;
}

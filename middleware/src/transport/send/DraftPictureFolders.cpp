// The folders of the pictures that sends of saved drafts write out again: one
// per send inside a folder of the process, and the clean-up of what processes
// that are gone left there.

#include "transport/send/DraftPictureFolders.h"

#include "util/CoreUtil.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <log4cpp/Category.hh>

#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open descriptor of the file `path` locked by this process, or -1 when it
// is missing (and not `create`d) or locked by another. Only the file still
// named `path` counts: one that a clean-up removed between the open and the
// lock is no lock.
int LockFile(const QString &path, bool create)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0)
        return -1;
    struct stat held {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::stat(name.constData(), &named) != 0
        || held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The folder of this process below the work folder with its lock. The lock
// file is made and locked before the folder is made and removed after the
// folder went, so a folder whose lock no process holds is a leftover. The
// lock goes with the process however it ends.
class ProcessFolder {
public:
    explicit ProcessFolder(const QString &work)
        : m_work(work), m_name(QStringLiteral("send-%1").arg(::getpid())), m_owner(::getpid())
    {
        const QString folder = path();
        // A clean-up may remove a lock file of this name (a process of the
        // same number long gone) between its open and its lock.
        for (int attempt = 0; attempt < 3 && m_lock < 0; ++attempt)
            m_lock = LockFile(folder + QStringLiteral(".lock"), true);
        if (m_lock < 0)
            return;
        QDir(folder).removeRecursively();
        if (!QDir().mkpath(folder)) {
            close();
            return;
        }
    }
    ~ProcessFolder() { close(); }
    ProcessFolder(const ProcessFolder &) = delete;
    ProcessFolder &operator=(const ProcessFolder &) = delete;

    bool valid() const { return m_lock >= 0; }
    bool serves(const QString &work) const { return m_owner == ::getpid() && m_work == work; }
    const QString &name() const { return m_name; }
    QString path() const { return m_work + QLatin1Char('/') + m_name; }

private:
    void close()
    {
        if (m_lock < 0)
            return;
        // In a child made by fork the descriptor shares the parent's lock:
        // it is only closed, and the parent's folder stays.
        if (m_owner == ::getpid()) {
            QDir(path()).removeRecursively();
            ::unlink(QFile::encodeName(path() + QStringLiteral(".lock")).constData());
        }
        ::close(m_lock);
        m_lock = -1;
    }

    QString m_work;
    QString m_name;
    pid_t m_owner;
    int m_lock = -1;
};

// Removes below `work` the folders and lock files of processes that are gone
// (a lock file no process holds, or a folder with none), and the folders an
// earlier build made per draft, "draft-<id>", which nothing removed.
void RemoveLeftovers(const QString &work, const QString &own)
{
    static const QRegularExpression processName(QStringLiteral("^(send-[0-9]+)(\\.lock)?$"));
    static const QRegularExpression draftName(QStringLiteral("^draft-[0-9]+$"));
    const QDir dir(work);
    std::set<QString> others;
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (draftName.match(name).hasMatch()) {
            QDir(dir.filePath(name)).removeRecursively();
            continue;
        }
        const QRegularExpressionMatch match = processName.match(name);
        if (match.hasMatch() && match.captured(1) != own)
            others.insert(match.captured(1));
    }
    for (const QString &name : others) {
        const QString lock = dir.filePath(name + QStringLiteral(".lock"));
        int fd = -1;
        if (QFile::exists(lock) && (fd = LockFile(lock, false)) < 0)
            continue; // its process lives
        QDir(dir.filePath(name)).removeRecursively();
        if (fd >= 0) {
            ::unlink(QFile::encodeName(lock).constData());
            ::close(fd);
        }
    }
}

std::mutex g_pictureFoldersMutex;
std::unique_ptr<ProcessFolder> g_processFolder; // removed with its folder at the process's end

} // namespace

std::shared_ptr<const QTemporaryDir> NewDraftPictureFolder(const std::string &workFolder, int mailId)
{
    QString work = QString::fromStdString(workFolder);
    while (work.size() > 1 && work.endsWith(QLatin1Char('/')))
        work.chop(1);
    if (work.isEmpty())
        return nullptr;
    std::lock_guard<std::mutex> lock(g_pictureFoldersMutex);
    if (!g_processFolder || !g_processFolder->serves(work)) {
        g_processFolder = std::make_unique<ProcessFolder>(work);
        if (g_processFolder->valid())
            RemoveLeftovers(work, g_processFolder->name());
        else
            KelvaneLog().warn("no folder of its own for the pictures of sent drafts in %s", workFolder.c_str());
    }
    // Without a folder of the process, each send's folder still goes with its record.
    const QString parent = g_processFolder->valid() ? g_processFolder->path() : work;
    QDir().mkpath(parent);
    auto folder = std::make_shared<QTemporaryDir>(parent + QStringLiteral("/draft-%1-XXXXXX").arg(mailId));
    if (!folder->isValid())
        return nullptr;
    return folder;
}

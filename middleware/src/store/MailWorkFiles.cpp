// The files the core writes into the MIME work folder to show and to send mails: the run's
// folder, its showings' and sends' folders, what names their pictures and the sweep.

#include "store/MailWorkFiles.h"

#include "store/CMailTextCache.h"
#include "util/CoreUtil.h"

#include "quarlen/IMimeParse.h"
#include "textcodec/FileUrls.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <log4cpp/Category.hh>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- The run's folder --------------------------------------------------------------------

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

// Removes below `work` the folders and lock files of runs that are gone (a
// lock file no process holds, or a folder with none): this build's
// "run-<pid>-<token>", earlier builds' "run-<pid>", and the "send-<pid>"
// earlier builds made for their sends; and the folders earlier builds made
// per draft, "draft-<id>", which nothing removed.
void RemoveLeftovers(const QString &work, const QString &own)
{
    static const QRegularExpression runName(
        QStringLiteral("^(run-[0-9]+-[0-9a-z]+|(?:run|send)-[0-9]+)(\\.lock)?$"));
    static const QRegularExpression draftName(QStringLiteral("^draft-[0-9]+$"));
    const QDir dir(work);
    std::set<QString> others;
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (draftName.match(name).hasMatch()) {
            QDir(dir.filePath(name)).removeRecursively();
            continue;
        }
        const QRegularExpressionMatch match = runName.match(name);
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

// Removes the empty folders below `folder`, and `folder` when it is empty then.
void RemoveEmptyFolders(const QString &folder)
{
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        RemoveEmptyFolders(dir.filePath(name));
    QDir().rmdir(folder);
}

bool ShowingFolderName(const QString &name, int &mailId)
{
    static const QRegularExpression pattern(QStringLiteral("^mail-(-?[0-9]+)$"));
    const QRegularExpressionMatch match = pattern.match(name);
    bool ok = false;
    if (match.hasMatch())
        mailId = match.captured(1).toInt(&ok);
    return ok;
}

QString ShowingFolderOf(const QString &run, int mailId)
{
    return run + QStringLiteral("/mail-%1").arg(mailId);
}

// The folder of pasted pictures beside the work folder `work`.
QString PastedRootOf(const QString &work)
{
    return work.isEmpty() ? QString() : QFileInfo(work).path() + QStringLiteral("/EditorPictures");
}

// Removes the pictures earlier builds pasted straight into the pasted
// pictures' folder and kept for good.
void RemoveLoosePastes(const QString &root)
{
    static const QRegularExpression pasteName(QStringLiteral("^paste-[^/]*$"));
    const QDir dir(root);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (pasteName.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
}

// Removes the files below `folder` that `named` does not hold, then the
// empty folders.
void RemoveUnnamed(const QString &folder, const std::set<QString> &named)
{
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = QDir::cleanPath(it.next());
        if (!named.count(path))
            QFile::remove(path);
    }
}

// ---- The run's folder --------------------------------------------------------------------

// A name no other run's folder has, most likely: "run-<pid>-<token>". The
// process number alone is no name of its own: two runs on one home may have
// the same one (two containers whose program is process 1), and the second
// then found the first's folder locked and had none.
QString NewRunName()
{
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString token;
    for (int i = 0; i < 10; ++i)
        token += QLatin1Char(kDigits[QRandomGenerator::system()->bounded(36)]);
    return QStringLiteral("run-%1-%2").arg(::getpid()).arg(token);
}

} // namespace

// The folder of this run below the work folder with its lock. The lock file
// is made and locked before the folder is made and removed after the folder
// went, so a folder whose lock no process holds is a leftover. The lock goes
// with the process however it ends. A name whose lock another run holds is
// never taken: the next name is tried.
class MailWorkFiles::RunFolder {
public:
    explicit RunFolder(const QString &work) : m_work(work), m_owner(::getpid())
    {
        // A start's clean-up in another process may also remove a lock file
        // of a dead run between its open and its lock.
        for (int attempt = 0; attempt < 5 && m_lock < 0; ++attempt) {
            m_name = NewRunName();
            m_lock = LockFile(path() + QStringLiteral(".lock"), true);
        }
        if (m_lock < 0)
            return;
        const QString folder = path();
        QDir(folder).removeRecursively();
        if (!QDir().mkpath(folder)) {
            close();
            return;
        }
    }
    ~RunFolder() { close(); }
    RunFolder(const RunFolder &) = delete;
    RunFolder &operator=(const RunFolder &) = delete;

    bool valid() const { return m_lock >= 0; }
    bool serves(const QString &work) const { return m_owner == ::getpid() && m_work == work; }
    const QString &name() const { return m_name; }
    const QString &work() const { return m_work; }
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

MailWorkFiles &MailWorkFiles::instance()
{
    static MailWorkFiles files;
    return files;
}

MailWorkFiles::MailWorkFiles() = default;

// The run's folder goes with the process's static objects where the core was not stopped.
MailWorkFiles::~MailWorkFiles() = default;

QString MailWorkFiles::workFolder()
{
    std::string work;
    if (IMimeParse *parser = createIMimeParse()) {
        parser->getWorkPath(work);
        destroyIMimeParse(parser);
    }
    QString folder = QString::fromStdString(work);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

const MailWorkFiles::RunFolder *MailWorkFiles::runFolder(const QString &work)
{
    if (work.isEmpty())
        return nullptr;
    if (!m_run || !m_run->serves(work)) {
        m_run = std::make_unique<RunFolder>(work);
        if (!m_run->valid())
            KelvaneLog().warn("no folder of its own for the pictures of shown and sent mails in %s",
                              work.toUtf8().constData());
    }
    return m_run->valid() ? m_run.get() : nullptr;
}

QString MailWorkFiles::pastedRoot()
{
    return PastedRootOf(workFolder());
}

QString MailWorkFiles::pastedFolder()
{
    const QString root = pastedRoot();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (root.isEmpty() || !QDir().mkpath(root))
        return QString();
    // The person's pictures: for the person alone.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!m_pasted || !m_pasted->serves(root)) {
        m_pasted = std::make_unique<RunFolder>(root);
        if (!m_pasted->valid())
            KelvaneLog().warn("no folder of its own for the pasted pictures in %s", root.toUtf8().constData());
    }
    if (!m_pasted->valid() || !QDir().mkpath(m_pasted->path()))
        return QString();
    return m_pasted->path();
}

std::string MailWorkFiles::showingFolder(int mailId)
{
    const QString work = workFolder();
    std::lock_guard<std::mutex> lock(m_mutex);
    const RunFolder *run = runFolder(work);
    if (!run)
        return std::string();
    const QString folder = ShowingFolderOf(run->path(), mailId);
    if (!QDir().mkpath(folder))
        return std::string();
    return folder.toStdString() + '/';
}

std::shared_ptr<const QTemporaryDir> MailWorkFiles::newSendFolder(int mailId)
{
    const QString work = workFolder();
    std::lock_guard<std::mutex> lock(m_mutex);
    const RunFolder *run = runFolder(work);
    // Without a folder of the run, each send's folder still goes with its record.
    const QString parent = run ? run->path() : work;
    if (parent.isEmpty() || !QDir().mkpath(parent))
        return nullptr;
    auto folder = std::make_shared<QTemporaryDir>(parent + QStringLiteral("/send-%1-XXXXXX").arg(mailId));
    if (!folder->isValid())
        return nullptr;
    return folder;
}

MailWorkFiles::Showing::Showing(int mailId) : m_mailId(mailId)
{
    MailWorkFiles &files = instance();
    std::lock_guard<std::mutex> lock(files.m_mutex);
    ++files.m_showings[mailId];
}

MailWorkFiles::Showing::~Showing()
{
    MailWorkFiles &files = instance();
    std::lock_guard<std::mutex> lock(files.m_mutex);
    const auto found = files.m_showings.find(m_mailId);
    if (found != files.m_showings.end() && --found->second == 0)
        files.m_showings.erase(found);
}

void MailWorkFiles::namedIn(std::string_view html, std::set<QString> &named) const
{
    QStringList below;
    for (const RunFolder *run : {m_run.get(), m_pasted.get()})
        if (run && run->valid())
            below << run->path() + QLatin1Char('/');
    if (below.isEmpty())
        return;
    for (const textcodec::FileUrlAt &url : textcodec::FileUrlsIn(html)) {
        const QString path = QDir::cleanPath(QString::fromStdString(url.path));
        for (const QString &folder : below)
            if (path.startsWith(folder))
                named.insert(path);
    }
}

QString MailWorkFiles::runFolderName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_run && m_run->valid() && m_run->serves(m_run->work()) ? m_run->name() : QString();
}

int MailWorkFiles::hold(const QByteArray &html)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int token = ++m_lastHold;
    namedIn(std::string_view(html.constData(), static_cast<size_t>(html.size())), m_holds[token]);
    return token;
}

void MailWorkFiles::release(int token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holds.erase(token);
}

std::set<QString> MailWorkFiles::namedNow() const
{
    std::set<QString> named;
    for (const QByteArray &text : CMailTextCache::instance()->texts())
        namedIn(std::string_view(text.constData(), static_cast<size_t>(text.size())), named);
    for (const auto &held : m_holds)
        named.insert(held.second.begin(), held.second.end());
    return named;
}

std::set<QString> MailWorkFiles::named() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return namedNow();
}

void MailWorkFiles::sweep()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool showings = m_run && m_run->valid(), pasted = m_pasted && m_pasted->valid();
    if (!showings && !pasted)
        return;
    // Read under the lock: a showing that ends after this read began before it, and is skipped.
    const std::set<QString> named = namedNow();
    if (pasted)
        RemoveUnnamed(m_pasted->path(), named);
    if (!showings)
        return;
    const QDir run(m_run->path());
    for (const QString &name : run.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        int mailId = 0;
        if (!ShowingFolderName(name, mailId) || m_showings.count(mailId))
            continue;
        const QString folder = run.filePath(name);
        RemoveUnnamed(folder, named);
        RemoveEmptyFolders(folder);
    }
}

void MailWorkFiles::start()
{
    const QString work = workFolder();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (work.isEmpty())
        return;
    RemoveLeftovers(work, m_run && m_run->serves(work) ? m_run->name() : QString());
    const QString pasted = PastedRootOf(work);
    RemoveLeftovers(pasted, m_pasted && m_pasted->serves(pasted) ? m_pasted->name() : QString());
    RemoveLoosePastes(pasted);
}

void MailWorkFiles::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_run.reset();
    m_pasted.reset();
}

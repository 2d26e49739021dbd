/*
 * Reads the store's file and replaces it as a whole under a lock. A commit makes the folder, locks
 * a file beside the store, reads the current state, applies the caller's change and passes the new
 * text to write, which fills a temporary file and renames it into place. Loading takes no lock,
 * since the rename lets a reader open either the old file or the new one. The outcome of a read
 * decides what follows: a missing or damaged file starts from an empty store, an unreadable one
 * stops the commit.
 */
#include "ConfigFile.h"

#include "FileText.h"
#include "PlatformLog.h"

#include <QDir>
#include <QString>

#include <log4cpp/Category.hh>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The store holds a few kilobytes; anything near this bound is not ours.
const size_t kMaxFileBytes = 16 * 1024 * 1024;

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and reports whether the last writes reached the file.
    bool close()
    {
        const int fd = m_fd;
        // Forgetting the descriptor first keeps the destructor from closing the same number twice.
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool exists(const std::string &path, struct stat &info)
{
    return ::stat(path.c_str(), &info) == 0;
}

bool writeAll(int fd, const std::string &text)
{
    // A write may take only part of the text: if 6 of 10 bytes are accepted, the next call starts
    // at offset 6 with 4 left. An interrupted call is repeated, and a result of 0 counts as
    // failure so that the loop cannot spin.
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

ConfigFile::State ConfigFile::read(ConfigStore &store, std::string &text, std::string &reason) const
{
    // Emptied first, so a missing or unreadable file leaves nothing of the caller's earlier
    // content.
    store = ConfigStore();
    switch (FileText::read(m_path, kMaxFileBytes, text)) {
    case FileText::Result::Missing:
        return State::Missing;
    case FileText::Result::NotAFile:
    case FileText::Result::Error:
        return State::Unreadable;
    case FileText::Result::TooLarge:
        reason = "it is larger than 16 MiB";
        return State::Damaged;
    case FileText::Result::Ok:
        break;
    }
    return store.fromText(text, reason) ? State::Loaded : State::Damaged;
}

ConfigFile::State ConfigFile::load(ConfigStore &store) const
{
    std::string text, reason;
    const State state = read(store, text, reason);
    if (state == State::Damaged)
        platformLog().error("configuration file %s is damaged (%s); it is read as an empty configuration",
                            m_path.c_str(), reason.c_str());
    else if (state == State::Unreadable)
        platformLog().error("configuration file %s cannot be read (not a file, or no permission)",
                            m_path.c_str());
    return state;
}

bool ConfigFile::canWrite() const
{
    struct stat info;
    // The folder must be writable even when the file is, because a commit creates its lock and
    // temporary file there and renames within it.
    if (exists(m_path, info))
        return S_ISREG(info.st_mode) && ::access(m_path.c_str(), W_OK) == 0 &&
               ::access(FileText::folderOf(m_path).c_str(), W_OK | X_OK) == 0;
    // The nearest folder that exists must take the missing ones.
    std::string folder = FileText::folderOf(m_path);
    // With only /a present, a store in /a/b/c is checked by climbing from /a/b/c through /a/b to
    // /a. A folder that is its own parent ends the climb.
    while (!exists(folder, info)) {
        const std::string parent = FileText::folderOf(folder);
        if (parent == folder)
            return false;
        folder = parent;
    }
    return S_ISDIR(info.st_mode) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool ConfigFile::write(const std::string &text) const
{
    const std::string temporary = m_path + ".tmp";
    // The mode given to open counts only when the file is created; fchmod also covers a temporary
    // file left by an earlier run. The fsync has to come before the rename, or a crash could leave
    // the new name on incomplete content.
    Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // The store holds passwords: only the owner may read it.
    bool ok = fd.valid() && ::fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), text) &&
              ::fsync(fd.get()) == 0;
    // The close stands first so that it runs even after a failed step.
    if (fd.valid())
        ok = fd.close() && ok;
    if (ok)
        ok = ::rename(temporary.c_str(), m_path.c_str()) == 0;
    if (!ok) {
        // Saved before unlink, which may overwrite errno.
        const int error = errno;
        ::unlink(temporary.c_str());
        platformLog().error("configuration file %s cannot be written: %s", m_path.c_str(),
                            std::strerror(error));
        return false;
    }
    // The rename itself must reach the disk too.
    Fd folder(::open(FileText::folderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        ::fsync(folder.get());
    return true;
}

bool ConfigFile::commit(const std::function<void(ConfigStore &)> &change) const
{
    const std::string folder = FileText::folderOf(m_path);
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        platformLog().error("configuration folder %s cannot be made", folder.c_str());
        return false;
    }
    // The lock needs a file of its own: each commit's rename puts a new file under the store's
    // name, so a lock on the store itself would stay with the replaced one.
    Fd lock(::open((m_path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock.valid()) {
        platformLog().error("configuration lock %s.lock cannot be opened: %s", m_path.c_str(),
                            std::strerror(errno));
        return false;
    }
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            platformLog().error("configuration lock %s.lock cannot be taken: %s", m_path.c_str(),
                                std::strerror(errno));
            return false;
        }
    }

    ConfigStore store;
    std::string text, reason;
    const State state = read(store, text, reason);
    if (state == State::Unreadable) {
        platformLog().error("configuration file %s cannot be read; the changes are not written",
                            m_path.c_str());
        return false;
    }
    const ConfigStore before = store;
    change(store);
    // An unchanged store is not rewritten, but a missing or damaged file is written even then.
    if (state == State::Loaded && store == before)
        return true;

    // Moved away before write, whose rename would otherwise replace the damaged content.
    if (state == State::Damaged) {
        const std::string aside = m_path + ".damaged";
        if (::rename(m_path.c_str(), aside.c_str()) == 0)
            platformLog().warn("damaged configuration file kept as %s", aside.c_str());
    }
    return write(store.toText()); // the lock ends when `lock` is closed
}

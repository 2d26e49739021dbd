// File work of the USB-disk export: copies, whole-file writes, the write seam.

#include "udisk/UDiskFileIo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace udisk {

namespace {

// Copies, writes and reads files for the export and classifies paths. Write and copy failures pass
// through fail(), which keeps errno in a per-thread slot, so the cause outlives the cleanup calls
// that follow. WriteAll is the one place that writes data, so the fault countdown, shared by all
// threads, is counted there. CopyRegularFile and WriteWholeFile build on it and remove their
// half-made file when a step fails.
thread_local int t_lastError = 0;
std::atomic<int> g_faultCountdown{0};
std::atomic<int> g_faultErrno{0};

// True when the seam says this write fails.
bool faultNow()
{
    // A failed exchange reloads `left`, so two threads never use up the same count. With 3 set,
    // the calls see 3, 2 and 1; the third returns true and leaves 0, which turns the seam off.
    int left = g_faultCountdown.load();
    while (left > 0) {
        if (g_faultCountdown.compare_exchange_weak(left, left - 1))
            return left == 1;
    }
    return false;
}

bool fail(int err)
{
    t_lastError = err;
    errno = err;
    return false;
}

} // namespace

int LastError()
{
    return t_lastError;
}

void ClearLastError()
{
    t_lastError = 0;
}

void SetLastError(int err)
{
    t_lastError = err;
}

void SetWriteFault(int n, int err)
{
    // The errno goes in before the countdown, so a thread that sees the new count also finds its
    // error.
    g_faultErrno = err;
    g_faultCountdown = n;
}

bool WriteAll(int fd, const char *data, size_t size)
{
    // Counted once per call, not per ::write, and for an empty buffer too.
    if (faultNow())
        return fail(g_faultErrno.load());
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CopyRegularFile(const std::string &source, const std::string &destination, bool replace)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO with no writer; the type check then runs on
    // the descriptor that is read, not on the path.
    const int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return fail(errno);
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno ? errno : EINVAL;
        ::close(in);
        return fail(S_ISREG(st.st_mode) ? err : EINVAL);
    }
    // Only a regular file is removed. A link or folder stays, and the O_EXCL open below then fails
    // with EEXIST.
    if (replace && KindOf(destination) == PathKind::File && ::unlink(destination.c_str()) != 0) {
        const int err = errno;
        ::close(in);
        return fail(err);
    }
    const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return fail(err);
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = fail(errno);
            break;
        }
        if (n == 0)
            break;
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    const int err = t_lastError;
    // close can report a delayed write error, so it counts as a failed copy, unless an earlier
    // error is already recorded.
    if (::close(out) != 0 && ok)
        ok = fail(errno);
    ::close(in);
    if (!ok) {
        ::unlink(destination.c_str());
        t_lastError = t_lastError ? t_lastError : err;
    }
    return ok;
}

bool WriteWholeFile(const std::string &path, const std::string &data)
{
    // The temporary file lies beside the target because rename cannot cross file systems; mkstemp
    // fills in the six X in place.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return fail(errno);
    bool ok = WriteAll(fd, data.data(), data.size());
    // The data must reach the disk before the rename, or a power loss could leave the new name on
    // incomplete content.
    if (ok && ::fsync(fd) != 0)
        ok = fail(errno);
    if (::close(fd) != 0 && ok)
        ok = fail(errno);
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0)
        ok = fail(errno);
    if (!ok) {
        const int err = t_lastError;
        ::unlink(temp.c_str());
        t_lastError = err;
    }
    return ok;
}

bool ReadBoundedFile(const std::string &path, size_t limit, std::string &data)
{
    data.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char buffer[8192];
    bool ok = true;
    while (data.size() < limit) {
        // With a limit of 10000 the reads ask for 8192 and then at most 1808 bytes; the one-byte
        // read after the loop tells an exact fit from a longer file.
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - data.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    if (ok && data.size() == limit) {
        char extra;
        ok = ::read(fd, &extra, 1) == 0;  // a longer file is refused, not cut
    }
    ::close(fd);
    return ok;
}

PathKind KindOf(const std::string &path)
{
    struct stat st {};
    // Every lstat failure counts as Missing, a denied folder on the way included.
    if (::lstat(path.c_str(), &st) != 0)
        return PathKind::Missing;
    if (S_ISLNK(st.st_mode))
        return PathKind::Link;
    if (S_ISDIR(st.st_mode))
        return PathKind::Folder;
    if (S_ISREG(st.st_mode))
        return PathKind::File;
    return PathKind::Other;
}

bool SyncFileSystem(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (fd < 0)
        return fail(errno);
    const bool ok = ::syncfs(fd) == 0 || fail(errno);
    ::close(fd);
    return ok;
}

} // namespace udisk

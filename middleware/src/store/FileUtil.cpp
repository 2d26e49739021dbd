#include "store/FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool WriteAllBytes(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

namespace {

// Fills a temporary file beside `path` through `fill`, flushes it to the disk
// and renames it over `path`. On any failure the temporary file goes and
// `path` keeps what it held; errno tells the first failure.
template <typename Fill>
bool replaceFile(const std::string &path, Fill fill)
{
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fill(fd) && ::fdatasync(fd) == 0;
    int failErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failErrno = errno;
    }
    // The data is on the disk before the rename; the rename itself is left to
    // the file system's journal (a directory sync per mail costs as much as the
    // file's own).
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    if (ok)
        failErrno = errno;
    ::unlink(temp.c_str());
    errno = failErrno;
    return false;
}

// Opens `path` for reading when it is a regular file, filling `st`; -1 for
// anything else. O_NONBLOCK keeps the open of a FIFO without a writer from
// waiting; the file type is then read from the open file itself.
int openRegularFile(const std::string &path, struct stat &st)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads up to `count` bytes from `offset` into `out`: the number read, or -1
// on a read error or when the buffer cannot be had.
int64_t readRegion(int fd, int64_t offset, uint64_t count, std::string &out)
{
    try {
        std::string buffer(static_cast<size_t>(count), '\0');
        size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t n = ::pread(fd, &buffer[done], buffer.size() - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            if (n == 0)
                break;
            done += static_cast<size_t>(n);
        }
        buffer.resize(done);
        out.swap(buffer);
        return static_cast<int64_t>(done);
    } catch (...) {
        return -1;
    }
}

} // namespace

bool IsFileAccessible(const char *path)
{
    return path && ::access(path, F_OK) == 0;
}

bool IsPathExist(const std::string &path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

int MakeDir(const char *path)
{
    if (!path)
        return -1;
    struct stat st;
    if (::stat(path, &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : -1;
    // Mail is private to its user.
    if (::mkdir(path, 0700) == 0 || errno == EEXIST)
        return 0;
    return -1;
}

int AppendAndMakeDir(std::string &path, const std::string &part)
{
    if (part.empty() || !IsFileAccessible(path.c_str()))
        return -1;
    path += '/';
    path += part;
    return MakeDir(path.c_str());
}

int RemoveFile(const std::string &path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : -1;
}

bool CopyStorageFile(const std::string &from, const std::string &to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const bool ok = replaceFile(to, [in](int out) {
        char buf[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(in, buf, sizeof buf);
            if (n == 0)
                return true;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (!WriteAllBytes(out, buf, static_cast<size_t>(n)))
                return false;
        }
    });
    ::close(in);
    return ok;
}

std::string GetFileNameOfPath(const std::string &path)
{
    size_t cut = path.rfind('/');
    if (cut == std::string::npos)
        cut = path.rfind('\\');
    return cut == std::string::npos ? std::string() : path.substr(cut + 1);
}

int GetFileSize64(const std::string &path, int64_t &size)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    size = static_cast<int64_t>(st.st_size);
    return 0;
}

bool WriteFileAtomic(const std::string &path, const char *data, size_t size)
{
    return replaceFile(path, [data, size](int fd) { return WriteAllBytes(fd, data, size); });
}

bool WriteTemporaryFile(std::string &pattern, const char *data, size_t size)
{
    const int fd = ::mkostemp(&pattern[0], O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = WriteAllBytes(fd, data, size);
    const int failErrno = errno;
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(pattern.c_str());
        errno = failErrno;
    }
    return ok;
}

bool SyncFileSystemOf(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

FILE *OpenFileStream(const char *name, const char *mode)
{
    if (!name || !mode)
        return nullptr;
    return std::fopen(name, mode);
}

void CloseFile(FILE *file)
{
    if (file)
        std::fclose(file);
}

int SeekFile(FILE *file, int64_t offset)
{
    return file ? ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) : -1;
}

int64_t TellFile(FILE *file)
{
    return file ? static_cast<int64_t>(::ftello(file)) : -1;
}

bool IsEof(FILE *file)
{
    return file && std::feof(file) != 0;
}

int64_t FileLength(FILE *file)
{
    if (!file)
        return -1;
    const off_t here = ::ftello(file);
    if (here < 0 || ::fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ::ftello(file);
    ::fseeko(file, here, SEEK_SET);
    return static_cast<int64_t>(end);
}

size_t ReadFileBytes(FILE *file, void *buffer, size_t count)
{
    if (!file || !buffer)
        return 0;
    return std::fread(buffer, 1, count, file);
}

size_t WriteFileBytes(FILE *file, const void *data, size_t count)
{
    if (!file || !data)
        return 0;
    const size_t n = std::fwrite(data, 1, count, file);
    std::fflush(file);
    return n;
}

size_t WriteFileAt(const std::string &path, const void *data, int64_t offset, size_t count)
{
    FILE *file = OpenFileStream(path.c_str(), "wb+");
    if (!file)
        return 0;
    size_t n = 0;
    if (SeekFile(file, offset) == 0)
        n = WriteFileBytes(file, data, count);
    if (std::fclose(file) != 0)
        n = 0;
    return n;
}

size_t ReadFileRegion(const std::string &path, std::string &text, int64_t offset, int64_t &length)
{
    struct stat st;
    const int fd = openRegularFile(path, st);
    if (fd < 0)
        return 0;
    int64_t want = length;
    if (want == -1) {
        want = static_cast<int64_t>(st.st_size);
        length = want;
    }
    // Never more than the file holds behind the offset.
    const int64_t held = offset >= 0 && offset < st.st_size ? st.st_size - offset : 0;
    size_t n = 0;
    std::string buffer;
    if (want > 0 && held > 0 && readRegion(fd, offset, static_cast<uint64_t>(std::min(want, held)), buffer) > 0) {
        n = buffer.size();
        text.swap(buffer);
    }
    ::close(fd);
    return n;
}

bool ReadFileTail(const std::string &path, int64_t offset, std::string &bytes)
{
    struct stat st;
    const int fd = openRegularFile(path, st);
    if (fd < 0)
        return false;
    const int64_t held = offset >= 0 && offset < st.st_size ? st.st_size - offset : 0;
    std::string buffer;
    const bool ok = readRegion(fd, offset, static_cast<uint64_t>(held), buffer) == held;
    ::close(fd);
    if (ok)
        bytes.swap(buffer);
    return ok;
}

/*
 * Reads a bounded regular file into memory and offers helpers for trimming text and splitting
 * paths. read reports each outcome as a Result and leaves the text empty unless that is Ok, so
 * callers never see part of a file.
 */
#include "FileText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileText {

Result read(const std::string &path, size_t maxBytes, std::string &text)
{
    text.clear();
    // Non-blocking, so that a FIFO in the file's place cannot stall the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // ENOTDIR means that a part of the path is not a folder, so the file cannot exist either.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Result::Missing : Result::Error;

    Result result = Result::Ok;
    struct stat info;
    // The open descriptor is examined rather than the path, so the checks apply to the very file
    // that is read.
    if (fstat(fd, &info) != 0) {
        result = Result::Error;
    } else if (!S_ISREG(info.st_mode)) {
        result = Result::NotAFile;
    } else if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        result = Result::TooLarge;
    } else {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A signal interrupted the call before any data arrived; it is simply repeated.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = Result::Error;
                break;
            }
            if (n == 0)
                break;
            // The file may grow while it is read.
            if (text.size() + static_cast<size_t>(n) > maxBytes) {
                result = Result::TooLarge;
                break;
            }
            text.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    if (result != Result::Ok)
        text.clear();
    return result;
}

std::string trimmed(const std::string &text)
{
    const char *blanks = " \t\r\n\f\v";
    const size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(blanks);
    return text.substr(begin, end - begin + 1);
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/a" gives "/", and "/a/b" gives "/a".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace FileText

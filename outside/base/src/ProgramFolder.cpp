/*
 * Finds the folder and file name of the running executable through /proc/self/exe.
 * SetProgramFolder can replace the folder, under a mutex, but leaves ProgramName unchanged.
 */
#include "base/ProgramFolder.h"

#include <climits>
#include <mutex>
#include <unistd.h>

namespace {

std::string executablePath()
{
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::mutex overrideMutex;
std::string overrideFolder;

} // namespace

void SetProgramFolder(const std::string &folder)
{
    std::lock_guard<std::mutex> lock(overrideMutex);
    overrideFolder = folder;
    // Trailing slashes go, but a lone "/" stays the root.
    while (overrideFolder.size() > 1 && overrideFolder.back() == '/')
        overrideFolder.pop_back();
}

std::string ProgramFolder()
{
    {
        std::lock_guard<std::mutex> lock(overrideMutex);
        // An empty override means none is set.
        if (!overrideFolder.empty())
            return overrideFolder;
    }
    const std::string exe = executablePath();
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::string ProgramName()
{
    const std::string exe = executablePath();
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? exe : exe.substr(slash + 1);
}

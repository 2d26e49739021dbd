/*
 * Finds this user's processes by the executable path the kernel reports under /proc, then ends
 * them in two stages. The list is taken once: SIGTERM goes to all of it, the wait polls it, and
 * SIGKILL goes to those of it that are still running. Processes started after the listing are not
 * touched.
 */
#include "ClientProcesses.h"
#include "base/ProgramFolder.h"

#include "UpdateLog.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace {

const int kDefaultGraceMs = 10000;
std::atomic<int> g_graceMs{kDefaultGraceMs};

// Empty when the link cannot be read, for instance because the process has just ended; such a
// process matches no executable.
std::string executableOf(pid_t pid)
{
    char buf[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    // readlink adds no terminator, so the string is built from the returned length.
    if (n <= 0)
        return std::string();
    std::string path(buf, static_cast<size_t>(n));
    // The kernel marks an executable replaced on disk since it started.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

std::vector<pid_t> processesRunning(const std::string &executable)
{
    std::vector<pid_t> found;
    DIR *proc = opendir("/proc");
    if (!proc)
        return found;
    const pid_t self = getpid();
    const uid_t user = getuid();
    while (dirent *entry = readdir(proc)) {
        const char *name = entry->d_name;
        if (!std::isdigit(static_cast<unsigned char>(name[0])))
            continue;
        const pid_t pid = static_cast<pid_t>(std::strtol(name, nullptr, 10));
        struct stat info;
        // The updater must not signal itself, and a process may vanish between readdir and stat,
        // which simply skips it.
        if (pid == self || stat(("/proc/" + std::string(name)).c_str(), &info) != 0 || info.st_uid != user)
            continue;
        if (executableOf(pid) == executable)
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

// Gone, or a zombie waiting for its parent: it runs no more either way.
bool ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    // The command name in parentheses may itself hold spaces or ")", so the last ")" counts: in
    // "812 (my app) Z 1" the state letter stands two characters after it.
    const size_t paren = line.rfind(')');
    return paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] == 'Z' ||
           line[paren + 2] == 'X';
}

bool waitForEnd(const std::vector<pid_t> &pids, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        bool all = true;
        for (pid_t pid : pids)
            all = all && ended(pid);
        if (all)
            return true;
        // Tested after a full pass, so even a wait of 0 ms looks at each process once.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

void KillProcessByName(const std::string &exeName)
{
    UPDATE_LOG_SCOPE(log, "KillProcessByName", "(exeName = %s)", exeName.c_str());
    std::string name = exeName;
    // "mail.exe" becomes "mail", while a bare ".exe" stays as it is.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
        name.resize(name.size() - 4);
    // A slash could lead out of the program folder.
    if (name.empty() || name.find('/') != std::string::npos)
        return;

    std::fputs("****************开始列举进程****************/n", stdout);
    std::fflush(stdout);
    log.message("(): 开始列举进程");
    const std::vector<pid_t> pids = processesRunning(ProgramFolder() + "/" + name);
    for (pid_t pid : pids) {
        log.message("(): 结束进程【%d】", static_cast<int>(pid));
        kill(pid, SIGTERM);
    }
    if (pids.empty() || waitForEnd(pids, g_graceMs))
        return;
    for (pid_t pid : pids) {
        if (!ended(pid)) {
            log.message("(): 强制结束进程【%d】", static_cast<int>(pid));
            kill(pid, SIGKILL);
        }
    }
    // SIGKILL takes effect asynchronously, so the return is held back for up to two seconds more.
    waitForEnd(pids, 2000);
}

void SetKillGraceForTests(int milliseconds)
{
    g_graceMs = milliseconds > 0 ? milliseconds : kDefaultGraceMs;
}

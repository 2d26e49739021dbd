/*
 * Runs a piece of code in a forked child whose address space is capped, and hands back the text it
 * produced. The child sends its text through a pipe and the parent collects it until end of file
 * or the deadline. A failed pipe or fork, an exception, a kill or a non-zero exit all come back as
 * nullopt.
 */
#include "testsupport/MemoryLimit.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

uint64_t addressSpace()
{
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

std::optional<std::string> runUnderMemoryLimit(uint64_t extraBytes, const std::function<std::string()> &piece,
                                               int seconds)
{
    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        close(out[0]);
        if (!kSanitized) {
            // Measured in the child after the fork, so extraBytes counts on top of what the
            // process already has mapped.
            const rlimit limit{addressSpace() + extraBytes, addressSpace() + extraBytes};
            setrlimit(RLIMIT_AS, &limit);
        }
        std::string text;
        try {
            text = piece();
        } catch (...) {
            // _exit skips the exit handlers and stream buffers inherited from the parent.
            _exit(2);
        }
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = write(out[1], text.data() + done, text.size() - done);
            if (n <= 0)
                _exit(3);
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    // While the parent held this end open, read below would never report end of file.
    close(out[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        char chunk[4096];
        const ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n <= 0)
            break;
        text.append(chunk, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    // Reaped after the pipe is drained, since a child with much text blocks in write until someone
    // reads.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

} // namespace testsupport

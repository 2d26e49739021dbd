// Linked into every test program: under the sanitizer build LeakSanitizer reads the
// project's suppressions (tests/support/lsan.supp) whoever starts the program, CTest listing
// its tests included. Programs with widgets or Qt WebEngine (ORVANA_LSAN_FRAMES 2) keep two
// frames of each stack and add the lines that hold only at that depth; the depth that
// ASAN_OPTIONS or LSAN_OPTIONS ask for decides, as they override these defaults
// (cmake/Testing.cmake). Unused in other builds.

#include <cstddef>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

// The sanitizer calls __lsan_default_options while it starts, before its shadow memory, its
// interceptors and the C library's environment exist: the code here is not instrumented, reads
// the environment from /proc by system calls, uses no function of the C library that the
// sanitizer intercepts and allocates nothing.
#define ORVANA_BEFORE_SANITIZER __attribute__((no_sanitize("address", "undefined")))

namespace {

ORVANA_BEFORE_SANITIZER bool isSeparator(char c)
{
    return c == ' ' || c == ',' || c == ':' || c == '\t' || c == '\r' || c == '\n';
}

// The value of the last "malloc_context_size=" in a sanitizer options text, or `kept`. The
// sanitizers split options at spaces, commas, colons and line ends.
ORVANA_BEFORE_SANITIZER long lastContextSize(const char *options, long kept)
{
    static const char kName[] = "malloc_context_size=";
    for (const char *at = options; at && *at;) {
        while (*at && isSeparator(*at))
            ++at;
        size_t matched = 0;
        while (kName[matched] && at[matched] == kName[matched])
            ++matched;
        if (!kName[matched]) {
            long value = 0;
            for (const char *digit = at + matched; *digit >= '0' && *digit <= '9'; ++digit)
                value = value * 10 + (*digit - '0');
            kept = value;
        }
        while (*at && !isSeparator(*at))
            ++at;
    }
    return kept;
}

// The value of an environment variable (`name` ends in "="), or null.
ORVANA_BEFORE_SANITIZER const char *environmentValue(const char *name)
{
    static char environment[256 * 1024];
    static long length = -1;
    if (length < 0) {
        length = 0;
        const long fd = syscall(SYS_openat, AT_FDCWD, "/proc/self/environ", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            long got = 0;
            while (length < long(sizeof environment) - 1
                   && (got = syscall(SYS_read, fd, environment + length, sizeof environment - 1 - length)) > 0)
                length += got;
            syscall(SYS_close, fd);
        }
        environment[length] = '\0';
    }
    for (long at = 0; at < length;) {
        const char *entry = environment + at;
        size_t matched = 0;
        while (name[matched] && entry[matched] == name[matched])
            ++matched;
        if (!name[matched])
            return entry + matched;
        while (at < length && environment[at])
            ++at;
        ++at;
    }
    return nullptr;
}

// Appends `text` to the options being made, cut at their end.
ORVANA_BEFORE_SANITIZER void append(char *options, size_t size, const char *text)
{
    size_t used = 0;
    while (options[used])
        ++used;
    while (*text && used + 1 < size)
        options[used++] = *text++;
    options[used] = '\0';
}

} // namespace

extern "C" ORVANA_BEFORE_SANITIZER const char *__lsan_default_options()
{
    static char options[4096];
    options[0] = '\0';
    // The sanitizer keeps 30 frames unless told otherwise.
    long frames = ORVANA_LSAN_FRAMES == 2 ? 2 : 30;
    frames = lastContextSize(environmentValue("ASAN_OPTIONS="), frames);
    frames = lastContextSize(environmentValue("LSAN_OPTIONS="), frames);
#ifdef ORVANA_LSAN_TWO_FRAME_SUPPRESSIONS
    append(options, sizeof options,
           frames <= 2 ? "suppressions=" ORVANA_LSAN_TWO_FRAME_SUPPRESSIONS : "suppressions=" ORVANA_LSAN_SUPPRESSIONS);
#else
    append(options, sizeof options, "suppressions=" ORVANA_LSAN_SUPPRESSIONS);
#endif
    if (ORVANA_LSAN_FRAMES == 2)
        append(options, sizeof options, ":malloc_context_size=2");
    return options;
}

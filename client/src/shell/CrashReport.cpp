/*
 * Leaves a report behind when a fatal signal arrives, with the work split between install() and
 * the handler. install() stores the path prefix, the local time offset and an alternate stack in
 * static memory and registers the handler last, so that onCrash() finds these values complete.
 * onCrash() appends the time to the prefix, creates the file and writes the signal, the address
 * and the stack frames with plain system calls.
 */
#include "shell/CrashReport.h"

#include <QByteArray>

#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Everything the handler needs is prepared here: it may not allocate.
char s_prefix[4096];        // "<folder>/<title>-svn<version>-"
long s_utcOffset = 0;       // seconds east of UTC at install time
char s_altStack[64 * 1024];
const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Fills exactly width characters from the right, zero-padded and without a terminator: 7 in width
// 2 gives "07". Digits beyond the width are dropped.
void putDigits(char *out, long value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

// Days since 1970-01-01 to a civil date (H. Hinnant's algorithm).
void civilFromDays(long days, long &year, long &month, long &day)
{
    // Counts from 1 March of year 0, so that a leap day falls at the end of its year. Day 0
    // becomes 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, which gives 1 January 1970.
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long doe = days - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = yoe + era * 400 + (month <= 2);
}

void writeText(int fd, const char *text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= size_t(n);
    }
}

void onCrash(int sig, siginfo_t *info, void *)
{
    // The handler adds 14 digits, ".dmp" and the zero byte, 19 bytes, so 32 more than the prefix
    // buffer is enough.
    char path[sizeof(s_prefix) + 32];
    const size_t prefix = std::strlen(s_prefix);
    std::memcpy(path, s_prefix, prefix);
    const long local = long(::time(nullptr)) + s_utcOffset;
    long year, month, day;
    // Rounds down before 1970 as well: local -1 gives day -1 and second 86399, thus 23:59:59.
    civilFromDays(local >= 0 ? local / 86400 : (local - 86399) / 86400, year, month, day);
    const long seconds = ((local % 86400) + 86400) % 86400;
    char *p = path + prefix;
    putDigits(p, year, 4);
    putDigits(p + 4, month, 2);
    putDigits(p + 6, day, 2);
    putDigits(p + 8, seconds / 3600, 2);
    putDigits(p + 10, seconds / 60 % 60, 2);
    putDigits(p + 12, seconds % 60, 2);
    std::memcpy(p + 14, ".dmp", 5);

    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        char number[24] = "signal ";
        putDigits(number + 7, sig, 2);
        number[9] = '\n';
        number[10] = '\0';
        writeText(fd, number);
        if (info) {
            char address[2 + 16 + 2] = "0x";
            auto value = reinterpret_cast<unsigned long>(info->si_addr);
            // Sixteen hex digits from the lowest up: 0x1f puts 'f' at index 17, '1' at 16 and
            // zeros before them.
            for (int i = 17; i >= 2; --i, value >>= 4)
                address[i] = "0123456789abcdef"[value & 15];
            address[18] = '\n';
            address[19] = '\0';
            writeText(fd, "address ");
            writeText(fd, address);
        }
        writeText(fd, "backtrace:\n");
        void *frames[128];
        const int count = ::backtrace(frames, 128);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    // The handler was installed with SA_RESETHAND: the signal now ends the
    // process as it would have without a report.
    ::raise(sig);
}

} // namespace

QString CrashReport::dumpFileName(const QString &title, int year, int month, int day, int hour, int minute, int second)
{
    const QString version = QString::fromLatin1(kVersion).replace(QLatin1Char(':'), QLatin1Char('_'));
    return QStringLiteral("%1-svn%2-%3%4%5%6%7%8.dmp")
        .arg(title, version)
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(second, 2, 10, QLatin1Char('0'));
}

bool CrashReport::install(const QString &folder, const QString &title)
{
    const QString name = dumpFileName(title, 0, 0, 0, 0, 0, 0);
    // The last 18 characters, 14 digits of time and ".dmp", are cut off; the handler writes them
    // anew.
    const QByteArray prefix = (folder + QLatin1Char('/') + name.left(name.size() - 18)).toLocal8Bit();
    if (prefix.size() >= int(sizeof(s_prefix)))
        return false;
    std::memcpy(s_prefix, prefix.constData(), size_t(prefix.size()) + 1);

    const time_t now = ::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    s_utcOffset = local.tm_gmtoff;

    // The first backtrace loads the unwinder; done here, not in the handler.
    void *frame[1];
    ::backtrace(frame, 1);

    stack_t stack{};
    // A stack overflow leaves no room on the normal stack, so the handler gets its own.
    stack.ss_sp = s_altStack;
    stack.ss_size = sizeof(s_altStack);
    if (::sigaltstack(&stack, nullptr) != 0)
        return false;
    struct sigaction action{};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    // The call stands before "&& ok" so that the remaining signals are still tried after one
    // fails.
    for (int sig : kSignals)
        ok = ::sigaction(sig, &action, nullptr) == 0 && ok;
    return ok;
}

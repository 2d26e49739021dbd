/*
 * Writes the updater's log lines. A scope object builds its prefix once, logs the entry, and logs
 * the exit from its destructor, so early returns and exceptions are covered too. Every line ends
 * in writeLine, which under one lock picks the day's file, appends and rotates; nothing stays open
 * between lines.
 */
#include "UpdateLog.h"
#include "base/ProgramFolder.h"


#include <QDir>
#include <QFile>
#include <QString>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

const size_t kMaxMessageBytes = 10239;
const size_t kMaxPrefixBytes = 255;
const size_t kMaxModuleBytes = 259;

// A function-local static is built on first use, so logging works even during static
// initialisation elsewhere.
std::mutex &logLock()
{
    static std::mutex lock;
    return lock;
}

UpdateLog::Clock &testClock()
{
    static UpdateLog::Clock clock;
    return clock;
}

std::string vformat(const char *format, va_list args)
{
    va_list copy;
    // Measuring uses up a va_list, so the first pass runs on a copy and the second on the
    // original.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return std::string();
    // One byte extra for vsnprintf's terminator, dropped again by the resize below.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<size_t>(n));
    return text;
}

// Cuts to at most `limit` bytes without splitting a UTF-8 sequence.
std::string cut(std::string text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    // text[end] is the first byte to go. With "aé" (61 C3 A9) and limit 2 it is A9, a continuation
    // byte, so end steps back to 1 and only "a" remains.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

std::string baseName(const char *path)
{
    const std::string p = path ? path : "";
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool exists(const std::string &path)
{
    return QFile::exists(QString::fromStdString(path));
}

void rotate(const std::string &file)
{
    std::string aside = file + ".bak";
    // Looks for a free name, because rename would overwrite an earlier set-aside file.
    while (exists(aside))
        aside += ".bak";
    // A failing rename leaves the file as it is; the next line tries again.
    std::rename(file.c_str(), aside.c_str());
}

} // namespace

void UpdateLog::SetClockForTests(Clock clock)
{
    std::lock_guard<std::mutex> guard(logLock());
    testClock() = std::move(clock);
}

void UpdateLog::WriteLine(const std::string &module, const std::string &text)
{
    // Logging never takes the caller down, also when memory runs out.
    try {
        writeLine(module, text);
    } catch (...) {
    }
}

void UpdateLog::writeLine(const std::string &module, const std::string &text)
{
    const std::string message = cut(text, kMaxMessageBytes);
    // Held to the end, so lines of several threads do not mix and no thread writes between the
    // size check and the rename.
    std::lock_guard<std::mutex> guard(logLock());

    const auto now = testClock() ? testClock()() : std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // The shift followed by gmtime_r gives UTC+8 whatever the machine's time zone: 16:00 UTC is
    // already the next day's file.
    const std::time_t local = static_cast<std::time_t>(ms / 1000) + 8 * 3600;
    // Keeps the value within 0 to 999 for times before 1970 as well: -1 ms gives 999.
    const int millis = static_cast<int>(((ms % 1000) + 1000) % 1000);
    std::tm tm{};
    gmtime_r(&local, &tm);

    const std::string folder = ProgramFolder() + "/log";
    QDir().mkpath(QString::fromStdString(folder));
    char name[64];
    std::snprintf(name, sizeof name, "_%04d%02d%02d.log", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    const std::string file = folder + "/" + cut(module, kMaxModuleBytes) + name;

    std::FILE *out = std::fopen(file.c_str(), "ab");
    if (!out)
        return;
    std::fprintf(out, "%02d:%02d:%02d %03d : %s\n", tm.tm_hour, tm.tm_min, tm.tm_sec, millis,
                 message.c_str());
    const long size = std::ftell(out);
    std::fclose(out);
    // Checked after writing, so a file can exceed the limit by its last line.
    if (size > kRotateBytes)
        rotate(file);
}

UpdateLog::UpdateLog(const char *module, const char *file, int line, const char *function,
                     const char *argFormat, ...)
    : m_module(module ? module : "")
{
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "(%3d)--", line);
    // Gives for example "UpdateApi.cpp(378)--check_version"; line numbers below 100 are padded
    // with spaces.
    m_prefix = cut(baseName(file) + prefix + (function ? function : ""), kMaxPrefixBytes);
    va_list args;
    va_start(args, argFormat);
    const std::string arguments = vformat(argFormat, args);
    va_end(args);
    WriteLine(m_module, "==" + m_prefix + arguments);
}

UpdateLog::~UpdateLog()
{
    WriteLine(m_module, "==" + m_prefix + "(): exit");
}

void UpdateLog::message(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    WriteLine(m_module, m_prefix + text);
}

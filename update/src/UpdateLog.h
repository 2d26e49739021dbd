#pragma once
// The updater library's own daily log, "log/update_app_<date>.log" beside the
// program. Every logged function opens a scope (entry line with its
// arguments, exit line on every way out) and writes message lines within it.
// Times are China Standard Time (UTC+8), the service's and its users' clock.

#include <chrono>
#include <functional>
#include <string>

class UpdateLog {
public:
    UpdateLog(const char *module, const char *file, int line, const char *function,
              const char *argFormat, ...) __attribute__((format(printf, 6, 7)));
    ~UpdateLog();
    UpdateLog(const UpdateLog &) = delete;
    UpdateLog &operator=(const UpdateLog &) = delete;

    // One line of the prefix and the formatted text (by convention "(): ...").
    void message(const char *format, ...) __attribute__((format(printf, 2, 3)));

    // One line in the module's log file of the day.
    static void WriteLine(const std::string &module, const std::string &text);

    // A log file passing this size is set aside as "<name>.bak" (or
    // ".bak.bak", ...), and the next line starts a new one.
    static const long long kRotateBytes = 20971520;

    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Tests: a fixed clock; an empty function restores the system clock.
    static void SetClockForTests(Clock clock);

private:
    static void writeLine(const std::string &module, const std::string &text);

    std::string m_module;
    std::string m_prefix;
};

#define UPDATE_LOG_SCOPE(var, function, ...) \
    UpdateLog var("update_app", __FILE__, __LINE__, function, __VA_ARGS__)

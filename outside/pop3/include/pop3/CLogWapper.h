#pragma once
// A scoped log entry: the constructor writes the opening line of a public
// operation (tag, method, its arguments, source file and line), format()
// adds lines inside it, the destructor writes the closing line with the time
// the operation took. Lines go to the log4cpp category "mail_log" at debug
// level; each line is cut at 1 KiB. Never pass passwords or message texts.

#include <chrono>
#include <string>

class CLogWapper {
public:
    CLogWapper(const char *tag, const char *file, int line, const char *method, const char *format, ...)
        __attribute__((format(printf, 6, 7)));
    ~CLogWapper();
    CLogWapper(const CLogWapper &) = delete;
    CLogWapper &operator=(const CLogWapper &) = delete;

    void format(const char *format, ...) __attribute__((format(printf, 2, 3)));

private:
    std::string m_name; // "tag::method"
    std::chrono::steady_clock::time_point m_start;
};

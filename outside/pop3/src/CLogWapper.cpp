/*
 * Writes a debug-level trace of scopes to the "mail_log" category: constructing the object logs an
 * entry line with the arguments and source place, format() adds lines in between, and destruction
 * logs the exit with the elapsed milliseconds. Each step checks the level for itself, so a level
 * changed meanwhile can leave an entry without its exit.
 */
#include "pop3/CLogWapper.h"

#include <log4cpp/Category.hh>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

log4cpp::Category &logger()
{
    static log4cpp::Category &category = log4cpp::Category::getInstance("mail_log");
    return category;
}

// Text beyond 1023 characters is cut off; a null format gives an empty string.
std::string printed(const char *format, va_list args)
{
    char text[1024];
    if (!format)
        return {};
    vsnprintf(text, sizeof text, format, args);
    return text;
}

// For example "src/a.cpp" gives "a.cpp"; null gives an empty string.
const char *baseName(const char *file)
{
    const char *slash = file ? std::strrchr(file, '/') : nullptr;
    return slash ? slash + 1 : (file ? file : "");
}

} // namespace

CLogWapper::CLogWapper(const char *tag, const char *file, int line, const char *method, const char *format, ...)
    : m_name(std::string(tag ? tag : "") + "::" + (method ? method : ""))
    , m_start(std::chrono::steady_clock::now())
{
    if (!logger().isDebugEnabled())
        return;
    va_list args;
    va_start(args, format);
    const std::string arguments = printed(format, args);
    va_end(args);
    logger().debug("> %s%s [%s:%d]", m_name.c_str(), arguments.c_str(), baseName(file), line);
}

CLogWapper::~CLogWapper()
{
    if (!logger().isDebugEnabled())
        return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
    logger().debug("< %s (%lld ms)", m_name.c_str(), static_cast<long long>(ms.count()));
}

void CLogWapper::format(const char *format, ...)
{
    if (!logger().isDebugEnabled())
        return;
    va_list args;
    va_start(args, format);
    const std::string text = printed(format, args);
    va_end(args);
    logger().debug("  %s: %s", m_name.c_str(), text.c_str());
}

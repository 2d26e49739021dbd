#pragma once
// Collects every log4cpp line written while it lives, at every level down to
// debug, so a test can check what reached the log. The test links log4cpp.

#include <log4cpp/Category.hh>
#include <log4cpp/StringQueueAppender.hh>

#include <string>

namespace testsupport {

class LogCapture {
public:
    LogCapture()
        : m_appender(new log4cpp::StringQueueAppender("test-capture"))
        , m_saved(log4cpp::Category::getRoot().getPriority())
    {
        log4cpp::Category &root = log4cpp::Category::getRoot();
        root.addAppender(m_appender); // owned by the category from here
        root.setPriority(log4cpp::Priority::DEBUG);
    }
    ~LogCapture()
    {
        log4cpp::Category &root = log4cpp::Category::getRoot();
        root.removeAppender(m_appender);
        root.setPriority(m_saved);
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Everything logged so far, line after line.
    std::string text() const
    {
        std::string all;
        auto queue = m_appender->getQueue(); // a copy: the appender keeps its lines
        for (; !queue.empty(); queue.pop())
            all += queue.front();
        return all;
    }

private:
    log4cpp::StringQueueAppender *m_appender;
    log4cpp::Priority::Value m_saved;
};

} // namespace testsupport

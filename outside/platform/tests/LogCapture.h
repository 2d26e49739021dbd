#pragma once
// Collects what the platform library writes to its log category while it lives.

#include <log4cpp/StringQueueAppender.hh>

#include <string>

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Every line so far, one after the other.
    std::string text();

private:
    log4cpp::StringQueueAppender m_appender;
};

/*
 * Attaches a queueing appender to the "platform" log category for the object's lifetime; text()
 * empties the queue, so each line is returned once.
 */
#include "LogCapture.h"

#include <log4cpp/Category.hh>

LogCapture::LogCapture() : m_appender("capture")
{
    log4cpp::Category::getInstance("platform").addAppender(m_appender);
}

LogCapture::~LogCapture()
{
    log4cpp::Category::getInstance("platform").removeAppender(&m_appender);
}

std::string LogCapture::text()
{
    std::string all;
    auto &queue = m_appender.getQueue();
    while (!queue.empty()) {
        all += queue.front();
        queue.pop();
    }
    return all;
}

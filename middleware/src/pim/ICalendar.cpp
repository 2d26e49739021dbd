// The calendar facade as the account code calls it.

#include "kelvane/ICalendar.h"

#include <mutex>

ICalendar *ICalendar::m_pInstance = nullptr;

ICalendar *ICalendar::instance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_pInstance)
        m_pInstance = new ICalendar;
    return m_pInstance;
}

int ICalendar::newCalendarGroup(int, const QString &, int)
{
    return -1;
}

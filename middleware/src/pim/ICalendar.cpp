// The calendar facade as the account code calls it.

#include "kelvane/ICalendar.h"

#include "base/Holiday.h"
#include "calendar/CalendarSession.h"
#include "calendar/LunarCalendar.h"

#include <mutex>

// Answers the account code's calendar calls by passing them to the lunar, holiday and session
// code. One shared object is made on first use, unless a test has set its own. Both paths take the
// same mutex, and nothing here deletes the object.
ICalendar *ICalendar::m_pInstance = nullptr;

namespace {
// A function-local static is built on first call, so the mutex is ready even during static
// initialization.
std::mutex &instanceMutex()
{
    static std::mutex m;
    return m;
}
} // namespace

ICalendar *ICalendar::instance()
{
    std::lock_guard<std::mutex> lock(instanceMutex());
    if (!m_pInstance)
        m_pInstance = new ICalendar;
    return m_pInstance;
}

void ICalendar::setInstanceForTesting(ICalendar *calendar)
{
    std::lock_guard<std::mutex> lock(instanceMutex());
    m_pInstance = calendar;
}

int ICalendar::newCalendarGroup(int, const QString &, int)
{
    return -1;
}

QString ICalendar::lunarCalendar(const QDate &date)
{
    return QString::fromStdString(lunar::lunarDayText(date));
}

QString ICalendar::holiday(const QDate &date)
{
    // A day with several holidays gives only the first name.
    const QStringList names = Holiday::getHoliday(date);
    return names.isEmpty() ? QString() : names.first();
}

int ICalendar::login(int accountId)
{
    CalendarSession *session = CalendarSession::forAccount(accountId);
    // No account, no session: nothing is started, as for any login.
    return session ? session->login() : 4;
}

#pragma once
// Runs the calendar manager's reminder clock ahead of the system clock so
// that a whole minute is about two seconds away, for tests that save an
// activity through the editor (whose times are whole minutes) and wait for
// its reminder: the timer then rings within seconds instead of waiting for
// the wall clock's next minute. The clock only runs ahead, never behind: the
// store still judges "already past" by the system clock, and the activity
// must lie ahead there too. The system clock is back when this goes.

#include "calendar/CalendarMgr.h"

#include <QDateTime>
#include <QTime>

class MinuteAhead {
public:
    // How long before the minute the shifted clock starts: time enough to
    // fill in and save the activity on a loaded machine.
    static constexpr qint64 kLeadMs = 2000;

    MinuteAhead()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 intoMinute = now.time().second() * 1000 + now.time().msec();
        const qint64 ahead = ((60000 - intoMinute) - kLeadMs + 60000) % 60000;
        const QDateTime shifted = now.addMSecs(ahead);
        m_minute = QDateTime(shifted.date(), QTime(shifted.time().hour(), shifted.time().minute())).addSecs(60);
        CalendarMgr::setClockForTesting([ahead] { return QDateTime::currentDateTime().addMSecs(ahead); });
    }
    ~MinuteAhead() { CalendarMgr::setClockForTesting({}); }
    MinuteAhead(const MinuteAhead &) = delete;
    MinuteAhead &operator=(const MinuteAhead &) = delete;

    // The whole minute the reminder clock reaches about kLeadMs from now.
    QDateTime minute() const { return m_minute; }

private:
    QDateTime m_minute;
};

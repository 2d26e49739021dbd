#pragma once
// The calendar manager's reminder clock held still just before a whole
// minute, for tests that save an activity through the editor (whose times are
// whole minutes) and wait for its reminder. Held still, the clock cannot pass
// the minute while the test fills in and saves the activity, however slow the
// machine; run() lets it go on from there, and the reminder rings about
// kLeadMs later instead of at the wall clock's next minute. The minute lies
// ahead of the system clock as well, by which the store judges "already
// past". The system clock is back when this goes.

#include "calendar/CalendarMgr.h"

#include <QDateTime>
#include <QTime>

#include <atomic>
#include <chrono>
#include <memory>

class MinuteAhead {
public:
    // How long before the minute the clock is held.
    static constexpr qint64 kLeadMs = 1000;

    MinuteAhead()
    {
        const QDateTime now = QDateTime::currentDateTime();
        m_minute = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())).addSecs(120);
        const QDateTime held = m_minute.addMSecs(-kLeadMs);
        std::shared_ptr<std::atomic<qint64>> runningSince = m_runningSince;
        CalendarMgr::setClockForTesting([held, runningSince] {
            const qint64 since = runningSince->load();
            return since < 0 ? held : held.addMSecs(steadyMs() - since);
        });
    }
    ~MinuteAhead() { CalendarMgr::setClockForTesting({}); }
    MinuteAhead(const MinuteAhead &) = delete;
    MinuteAhead &operator=(const MinuteAhead &) = delete;

    // The whole minute the reminder clock reaches kLeadMs after run().
    QDateTime minute() const { return m_minute; }
    // The clock goes on from where it is held.
    void run() const { m_runningSince->store(steadyMs()); }

private:
    static qint64 steadyMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    QDateTime m_minute;
    std::shared_ptr<std::atomic<qint64>> m_runningSince = std::make_shared<std::atomic<qint64>>(-1);
};

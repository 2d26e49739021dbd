#pragma once
// Running the test's event loop (the QCoreApplication of main_qt / main_gui)
// while waiting for queued calls, timers and network replies.

#include "testsupport/HangLimit.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// Processes events until `done` holds or `deadline` passed, which `look` may
// move on each look at `done`. Between events the thread sleeps: a timer
// wakes it every 10 ms to look again, for what comes without an event of this
// thread (a file, another process), so a waiting test leaves the processor to
// the programs it waits for, which on a busy machine share it.
inline bool waitWithDeadline(const std::function<bool()> &done, QDeadlineTimer &deadline,
                             const std::function<void(QDeadlineTimer &)> &look = nullptr)
{
    const auto finished = [&] {
        if (look)
            look(deadline);
        return done();
    };
    if (!QAbstractEventDispatcher::instance()) {
        // A thread without events: it looks every 10 ms.
        while (!finished() && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }
    QTimer tick;
    tick.start(10);
    while (!finished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

// Processes events until `done` holds or `ms` passed; answers `done`. Left
// at its default, `ms` only catches a hang.
inline bool waitUntil(const std::function<bool()> &done, int ms = kHangLimitMs)
{
    QDeadlineTimer deadline(ms);
    return waitWithDeadline(done, deadline);
}

// Processes events until `done` holds, for work that takes as long as the
// machine makes it (a large page on a busy machine): the wait ends as a hang
// only when `progress` answered the same for kHangLimit, as its limit starts
// again whenever the work moved. Answers `done`.
inline bool waitWhileMoving(const std::function<bool()> &done, const std::function<qint64()> &progress)
{
    QDeadlineTimer deadline(kHangLimitMs);
    qint64 seen = progress();
    return waitWithDeadline(done, deadline, [&](QDeadlineTimer &limit) {
        const qint64 now = progress();
        if (now != seen) {
            seen = now;
            limit.setRemainingTime(kHangLimitMs);
        }
    });
}

// Processes events for `ms`: never a stand-in for waiting on an event, only
// the time in which something that must not happen would show.
inline void spin(int ms)
{
    waitUntil([] { return false; }, ms);
}

} // namespace testsupport

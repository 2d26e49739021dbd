#pragma once
// Running the test's event loop (the QCoreApplication of main_qt / main_gui)
// while waiting for queued calls, timers and network replies.

#include "testsupport/HangLimit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace testsupport {

// Processes events until `done` holds or `ms` passed; answers `done`. Left
// at its default, `ms` only catches a hang.
inline bool waitUntil(const std::function<bool()> &done, int ms = kHangLimitMs)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Processes events for `ms`: never a stand-in for waiting on an event, only
// the time in which something that must not happen would show.
inline void spin(int ms)
{
    waitUntil([] { return false; }, ms);
}

} // namespace testsupport

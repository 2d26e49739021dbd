#pragma once
// Running the test's event loop (the QCoreApplication of main_qt / main_gui)
// while waiting for queued calls, timers and network replies.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace testsupport {

// Processes events until `done` holds or `ms` passed; answers `done`.
inline bool waitUntil(const std::function<bool()> &done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Processes events for `ms`.
inline void spin(int ms)
{
    waitUntil([] { return false; }, ms);
}

} // namespace testsupport

// The default times of a new activity and the clock they read.
#include "editor/DefaultTimes.h"

#include "message/CalendarData.h"

#include <QTime>

namespace {

EditorClock &editorClock()
{
    static EditorClock current;
    return current;
}

} // namespace

void setEditorClock(EditorClock clock)
{
    editorClock() = std::move(clock);
}

QDateTime editorNow()
{
    return editorClock() ? editorClock()() : QDateTime::currentDateTime();
}

QDateTime defaultStart(const QDate &day, bool keepDay)
{
    const QTime now = editorNow().time();
    const int hour = now.hour();
    const qint64 seconds = hour * 3600 + (now.minute() <= 30 ? 1800 : 3600);
    // After 23:30 the next boundary is the next day's midnight: a day the
    // person chose keeps its last half hour instead.
    if (keepDay && seconds >= 24 * 3600)
        return QDateTime(day, QTime(23, 30));
    return QDateTime(day, QTime(0, 0)).addSecs(seconds);
}

void giveDefaultTimes(CalendarActionData &action, const QDate &day, bool keepDay)
{
    action.startTime = defaultStart(day, keepDay);
    action.endTime = action.startTime.addSecs(1800);
}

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

QDateTime defaultStart(const QDate &day)
{
    const QTime now = editorNow().time();
    const int hour = now.hour();
    const qint64 seconds = hour * 3600 + (now.minute() <= 30 ? 1800 : 3600);
    return QDateTime(day, QTime(0, 0)).addSecs(seconds);
}

void giveDefaultTimes(CalendarActionData &action, const QDate &day)
{
    action.startTime = defaultStart(day);
    action.endTime = action.startTime.addSecs(1800);
}

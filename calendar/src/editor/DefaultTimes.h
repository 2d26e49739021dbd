#pragma once
// The times a new activity starts with: the next half-hour boundary of the
// current time of day, on a given day, lasting half an hour. "Now" comes
// from one clock function so that tests can set it.

#include <QDate>
#include <QDateTime>

#include <functional>

struct CalendarActionData;

using EditorClock = std::function<QDateTime()>;

// Replaces the clock; an empty function restores the system clock.
void setEditorClock(EditorClock clock);
QDateTime editorNow();

// `day` at 00:00 plus h × 3600 + 1800 s when the current minute is at most
// 30, else h × 3600 + 3600 s (h the current hour). 14:30 stays 14:30; 23:45
// gives 00:00 of the next day, or 23:30 of `day` with `keepDay` (a day the
// person clicked stays the activity's day).
QDateTime defaultStart(const QDate &day, bool keepDay = false);

// startTime = defaultStart(day, keepDay), endTime = 30 minutes later.
void giveDefaultTimes(CalendarActionData &action, const QDate &day, bool keepDay = false);

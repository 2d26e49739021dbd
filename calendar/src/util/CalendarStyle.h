#pragma once
// Small helpers shared by the calendar widgets: the check of a calendar
// colour before it goes into a style sheet, the lunar line of a day, and the
// library's log category.

#include <QDate>
#include <QLoggingCategory>
#include <QString>

// True for "#" followed by exactly six hexadecimal digits. A calendar's
// colour comes from the service and is pasted into style sheets, so any
// other text ("red;}x", "#12345", "") is refused by every caller.
bool isCalendarColor(const QString &color);

// The colour a widget shows for an activity whose calendar is gone or whose
// colour is refused.
inline QString neutralCalendarColor() { return QStringLiteral("#B6BECB"); }

// `color` when it passes isCalendarColor, else the neutral colour.
QString shownCalendarColor(const QString &color);

// The style sheet of a calendar widget class: ":/qss/<name in lower case>.qss".
QString calendarStyleSheet(const char *className);

// The lunar date of a day (or, when asked, its holiday in its place) as the
// calendar shows it: the core's Chinese texts, or in a window speaking
// English (its default locale) the holiday's English name and the lunar
// month and day as numbers ("8/15", the first day "Month 8").
QString shownLunarText(const QDate &day, bool holidayFirst);

Q_DECLARE_LOGGING_CATEGORY(fennwickLog)

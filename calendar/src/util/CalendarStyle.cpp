// The colour check, the lunar line and the style sheets of the calendar widgets.
#include "util/CalendarStyle.h"

#include "kelvane/ICalendar.h"

#include "basewidgets/TextUtil.h"

#include <QLocale>

Q_LOGGING_CATEGORY(fennwickLog, "fennwick", QtWarningMsg)

bool isCalendarColor(const QString &color)
{
    if (color.size() != 7 || color.at(0) != QLatin1Char('#'))
        return false;
    for (int i = 1; i < 7; ++i) {
        const QChar c = color.at(i);
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                      || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                      || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex)
            return false;
    }
    return true;
}

QString shownCalendarColor(const QString &color)
{
    return isCalendarColor(color) ? color : neutralCalendarColor();
}

QString calendarStyleSheet(const char *className)
{
    return ReadAllText(QStringLiteral(":/qss/%1.qss").arg(QString::fromLatin1(className).toLower()));
}

QString shownLunarText(const QDate &day, bool holidayFirst)
{
    if (QLocale().language() == QLocale::English)
        return QString();
    ICalendar *calendar = ICalendar::instance();
    const QString holiday = holidayFirst ? calendar->holiday(day) : QString();
    return holiday.isEmpty() ? calendar->lunarCalendar(day) : holiday;
}

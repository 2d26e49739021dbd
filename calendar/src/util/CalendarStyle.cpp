// The colour check, the lunar line and the style sheets of the calendar widgets.
#include "util/CalendarStyle.h"

#include "kelvane/ICalendar.h"

#include "basewidgets/TextUtil.h"

#include <QCoreApplication>
#include <QLocale>

// The default threshold is warning: debug and info messages in this category stay silent until a
// logging rule turns them on.
Q_LOGGING_CATEGORY(fennwickLog, "fennwick", QtWarningMsg)

bool isCalendarColor(const QString &color)
{
    // The length is checked first, so at(0) is not reached for an empty string and the loop below
    // can read positions 1 to 6 without going past the end.
    if (color.size() != 7 || color.at(0) != QLatin1Char('#'))
        return false;
    for (int i = 1; i < 7; ++i) {
        const QChar c = color.at(i);
        // Compares with the ASCII ranges because QChar::isDigit would also accept digits of other
        // scripts. Both cases of the letters pass, and the text is not normalised.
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

// "CalendarWidget" gives ":/qss/calendarwidget.qss", so a sheet's resource name must be all lower
// case.
QString calendarStyleSheet(const char *className)
{
    return ReadAllText(QStringLiteral(":/qss/%1.qss").arg(QString::fromLatin1(className).toLower()));
}

namespace {

// The core's holiday table gives these names only; an English window shows
// them by these English names, short enough for a day cell.
struct HolidayName {
    // UTF-8 text, compared with the core's name by englishHoliday.
    const char *chinese;
    const char *english;
};
// QT_TRANSLATE_NOOP only marks the English names for translation and leaves them as plain literals
// here; the lookup happens in lunarLineText when a name is shown. A holiday without a row falls
// back to the lunar day in an English window.
const HolidayName kHolidayNames[] = {
    {"春节", QT_TRANSLATE_NOOP("LunarLine", "Spring Festival")},
    {"元宵节", QT_TRANSLATE_NOOP("LunarLine", "Lantern Festival")},
    {"端午节", QT_TRANSLATE_NOOP("LunarLine", "Dragon Boat")},
    {"七夕", QT_TRANSLATE_NOOP("LunarLine", "Qixi")},
    {"中元节", QT_TRANSLATE_NOOP("LunarLine", "Ghost Festival")},
    {"中秋节", QT_TRANSLATE_NOOP("LunarLine", "Mid-Autumn")},
    {"重阳节", QT_TRANSLATE_NOOP("LunarLine", "Double Ninth")},
    {"腊八节", QT_TRANSLATE_NOOP("LunarLine", "Laba")},
    {"除夕", QT_TRANSLATE_NOOP("LunarLine", "Lunar NY Eve")},
    {"元旦", QT_TRANSLATE_NOOP("LunarLine", "New Year's Day")},
    {"情人节", QT_TRANSLATE_NOOP("LunarLine", "Valentine's Day")},
    {"妇女节", QT_TRANSLATE_NOOP("LunarLine", "Women's Day")},
    {"植树节", QT_TRANSLATE_NOOP("LunarLine", "Arbor Day")},
    {"愚人节", QT_TRANSLATE_NOOP("LunarLine", "April Fools'")},
    {"劳动节", QT_TRANSLATE_NOOP("LunarLine", "Labour Day")},
    {"青年节", QT_TRANSLATE_NOOP("LunarLine", "Youth Day")},
    {"儿童节", QT_TRANSLATE_NOOP("LunarLine", "Children's Day")},
    {"建党节", QT_TRANSLATE_NOOP("LunarLine", "CPC Founding")},
    {"建军节", QT_TRANSLATE_NOOP("LunarLine", "Army Day")},
    {"教师节", QT_TRANSLATE_NOOP("LunarLine", "Teachers' Day")},
    {"国庆节", QT_TRANSLATE_NOOP("LunarLine", "National Day")},
    {"平安夜", QT_TRANSLATE_NOOP("LunarLine", "Christmas Eve")},
    {"圣诞节", QT_TRANSLATE_NOOP("LunarLine", "Christmas")},
    {"清明节", QT_TRANSLATE_NOOP("LunarLine", "Qingming")},
    {"母亲节", QT_TRANSLATE_NOOP("LunarLine", "Mother's Day")},
    {"父亲节", QT_TRANSLATE_NOOP("LunarLine", "Father's Day")},
};

// Translates at the time of the call, so a translator installed later still takes effect. The
// context must be the same "LunarLine" the literals are marked with, or their translations are not
// found.
QString lunarLineText(const char *text)
{
    return QCoreApplication::translate("LunarLine", text);
}

// The lunar day in English: "8/15" (month/day), and on the first day of a
// month the month's name, "Month 8" ("Leap Month 6" for a leap month).
QString englishLunarDay(const QDate &day)
{
    int month = 0;
    int dayOfMonth = 0;
    bool leap = false;
    // An empty result means that the core gave no lunar date for this day.
    if (!ICalendar::instance()->lunarMonthDay(day, month, dayOfMonth, leap))
        return QString();
    // Only the first day names a leap month; its second day reads "6/2", as in the ordinary month
    // 6.
    if (dayOfMonth == 1)
        return (leap ? lunarLineText(QT_TRANSLATE_NOOP("LunarLine", "Leap Month %1"))
                     : lunarLineText(QT_TRANSLATE_NOOP("LunarLine", "Month %1")))
            .arg(month);
    return lunarLineText(QT_TRANSLATE_NOOP("LunarLine", "%1/%2")).arg(month).arg(dayOfMonth);
}

// The name must match a table entry exactly. An empty result tells shownLunarText to use the lunar
// day instead.
QString englishHoliday(const QString &chinese)
{
    for (const HolidayName &name : kHolidayNames)
        if (chinese == QString::fromUtf8(name.chinese))
            return lunarLineText(name.english);
    return QString();
}

} // namespace

// The core is asked for a holiday only when holidayFirst is set. In an English window "中秋节"
// becomes "Mid-Autumn"; with holidayFirst false the same day reads "8/15". In any other language
// the core's own text is returned as it is.
QString shownLunarText(const QDate &day, bool holidayFirst)
{
    ICalendar *calendar = ICalendar::instance();
    const QString holiday = holidayFirst ? calendar->holiday(day) : QString();
    if (QLocale().language() == QLocale::English) {
        // A name outside the table is never shown in Chinese: the lunar day stands.
        const QString english = holiday.isEmpty() ? QString() : englishHoliday(holiday);
        return english.isEmpty() ? englishLunarDay(day) : english;
    }
    return holiday.isEmpty() ? calendar->lunarCalendar(day) : holiday;
}

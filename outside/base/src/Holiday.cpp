/*
 * Collects the names of the festivals that fall on a date, drawing on the lunar calendar, a table
 * of fixed solar dates, a formula for Qingming and a rule for the n-th Sunday. Names are appended
 * in that order, so a lunar festival comes before a solar one on the same day.
 */
#include "base/Holiday.h"

#include "base/LunarCalendar.h"

namespace {

// Qingming by the usual solar-term formula, valid for 1901-2099; the
// 21st century's constant holds from 2000 on.
int qingmingDay(int year)
{
    const int y = year % 100;
    const double c = year >= 2000 ? 4.81 : 5.59;
    // For 2026, 26 * 0.2422 + 4.81 = 11.1 is cut to 11, and 26 / 4 = 6 is taken off: April 5.
    return static_cast<int>(y * 0.2422 + c) - y / 4;
}

// The n-th Sunday of a month.
bool isNthSunday(const QDate &date, int month, int n)
{
    // Days 1-7 give 0 and days 8-14 give 1, so May 10 is the second Sunday when n is 2.
    return date.month() == month && date.dayOfWeek() == Qt::Sunday && (date.day() - 1) / 7 == n - 1;
}

} // namespace

QStringList Holiday::getHoliday(const QDate &date)
{
    QStringList names;
    if (!date.isValid())
        return names;

    // The lunar festivals come from the same tables as the calendar's lunar
    // days, so a festival and its lunar day never disagree.
    lunar::LunarDate lunar;
    // A leap month repeats its month's number, so it is skipped to keep a festival from being
    // named twice. Dates beyond the lunar tables still get their solar names.
    if (lunar::lunarDateOf(date, &lunar) && !lunar.leap) {
        const int md = lunar.month * 100 + lunar.day;
        if (md == 101) names << QStringLiteral("春节");
        if (md == 115) names << QStringLiteral("元宵节");
        if (md == 505) names << QStringLiteral("端午节");
        if (md == 707) names << QStringLiteral("七夕");
        if (md == 715) names << QStringLiteral("中元节");
        if (md == 815) names << QStringLiteral("中秋节");
        if (md == 909) names << QStringLiteral("重阳节");
        if (md == 1208) names << QStringLiteral("腊八节");
        // The eve is the 12th month's last day, the 29th or 30th, so its length is looked up.
        if (lunar.month == 12 && lunar.day == lunar::lunarMonthDays(lunar.year, 12).month)
            names << QStringLiteral("除夕");
    }

    const int md = date.month() * 100 + date.day();
    switch (md) {
    case 101: names << QStringLiteral("元旦"); break;
    case 214: names << QStringLiteral("情人节"); break;
    case 308: names << QStringLiteral("妇女节"); break;
    case 312: names << QStringLiteral("植树节"); break;
    case 401: names << QStringLiteral("愚人节"); break;
    case 501: names << QStringLiteral("劳动节"); break;
    case 504: names << QStringLiteral("青年节"); break;
    case 601: names << QStringLiteral("儿童节"); break;
    case 701: names << QStringLiteral("建党节"); break;
    case 801: names << QStringLiteral("建军节"); break;
    case 910: names << QStringLiteral("教师节"); break;
    case 1001: names << QStringLiteral("国庆节"); break;
    case 1224: names << QStringLiteral("平安夜"); break;
    case 1225: names << QStringLiteral("圣诞节"); break;
    default: break;
    }
    if (date.month() == 4 && date.year() > 1900 && date.year() < 2100 && date.day() == qingmingDay(date.year()))
        names << QStringLiteral("清明节");
    if (isNthSunday(date, 5, 2))
        names << QStringLiteral("母亲节");
    if (isNthSunday(date, 6, 3))
        names << QStringLiteral("父亲节");
    return names;
}

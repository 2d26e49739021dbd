#include "base/Holiday.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>

#include <memory>

namespace {

struct LunarDay {
    int month = 0; // 1..12
    int day = 0;   // 1..30
    bool leap = false;
    bool valid = false;
};

// The Chinese calendar of ICU, evaluated at noon of the civil day in China.
// The calendars are costly to make, so each thread keeps its own pair.
LunarDay lunarDay(const QDate &date)
{
    LunarDay out;
    UErrorCode status = U_ZERO_ERROR;
    thread_local std::unique_ptr<icu::Calendar> chinese;
    thread_local std::unique_ptr<icu::GregorianCalendar> civil;
    if (!chinese || !civil) {
        chinese.reset(icu::Calendar::createInstance(icu::TimeZone::createTimeZone("Asia/Shanghai"),
                                                    icu::Locale("zh_CN@calendar=chinese"), status));
        civil.reset(new icu::GregorianCalendar(icu::TimeZone::createTimeZone("Asia/Shanghai"), status));
        if (U_FAILURE(status) || !chinese) {
            chinese.reset();
            civil.reset();
            return out;
        }
    }
    civil->clear();
    civil->set(date.year(), date.month() - 1, date.day(), 12, 0, 0);
    chinese->setTime(civil->getTime(status), status);
    out.month = chinese->get(UCAL_MONTH, status) + 1;
    out.day = chinese->get(UCAL_DATE, status);
    out.leap = chinese->get(UCAL_IS_LEAP_MONTH, status) != 0;
    out.valid = U_SUCCESS(status);
    return out;
}

// Qingming by the usual solar-term formula, valid for 1901-2099.
int qingmingDay(int year)
{
    const int y = year % 100;
    const double c = year >= 2001 ? 4.81 : 5.59;
    return static_cast<int>(y * 0.2422 + c) - y / 4;
}

// The n-th Sunday of a month.
bool isNthSunday(const QDate &date, int month, int n)
{
    return date.month() == month && date.dayOfWeek() == Qt::Sunday && (date.day() - 1) / 7 == n - 1;
}

} // namespace

QStringList Holiday::getHoliday(const QDate &date)
{
    QStringList names;
    if (!date.isValid())
        return names;

    const LunarDay lunar = lunarDay(date);
    const LunarDay next = lunarDay(date.addDays(1));
    if (lunar.valid && !lunar.leap) {
        const int md = lunar.month * 100 + lunar.day;
        if (md == 101) names << QStringLiteral("春节");
        if (md == 115) names << QStringLiteral("元宵节");
        if (md == 505) names << QStringLiteral("端午节");
        if (md == 707) names << QStringLiteral("七夕");
        if (md == 715) names << QStringLiteral("中元节");
        if (md == 815) names << QStringLiteral("中秋节");
        if (md == 909) names << QStringLiteral("重阳节");
        if (md == 1208) names << QStringLiteral("腊八节");
    }
    if (next.valid && next.month == 1 && next.day == 1 && !next.leap)
        names << QStringLiteral("除夕");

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

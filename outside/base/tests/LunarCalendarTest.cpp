// The lunar calendar against hand-checked dates and, day by day, against
// ICU's Chinese calendar outside the months where ICU's moon slips.

#include "base/LunarCalendar.h"

#include <gtest/gtest.h>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace {

// One solar date with the lunar date and day name it must give. The leap mark comes last with a
// default, so rows for ordinary months can leave it out.
struct DateCase {
    QDate date;
    uint16_t year, month, day;
    const char *name;
    bool leap = false;
};

// Covers the start and end of the supported range, the weeks before lunar 1901 and the months
// around a leap month.
TEST(LunarCalendarDates, KnownDatesGiveLunarDateAndName)
{
    const DateCase cases[] = {
        {QDate(1901, 1, 1), 1900, 11, 11, "十一"},
        {QDate(1901, 1, 19), 1900, 11, 29, "廿九"},
        {QDate(1901, 1, 20), 1900, 12, 1, "初一"},
        {QDate(1901, 2, 18), 1900, 12, 30, "三十"},
        {QDate(1901, 2, 19), 1901, 1, 1, "初一"},
        {QDate(2023, 1, 22), 2023, 1, 1, "初一"},
        {QDate(2023, 2, 20), 2023, 2, 1, "初一"}, // the 2nd month itself ...
        {QDate(2023, 3, 22), 2023, 2, 1, "初一", true}, // ... and its leap month, 30 days later
        {QDate(2023, 4, 20), 2023, 3, 1, "初一"},
        {QDate(2024, 2, 10), 2024, 1, 1, "初一"},
        // New moons minutes from midnight in China, and leap months placed by
        // the month without a major solar term.
        {QDate(2018, 11, 8), 2018, 10, 1, "初一"},  // new moon 00:02
        {QDate(2027, 2, 5), 2026, 12, 29, "廿九"},
        {QDate(2027, 2, 6), 2027, 1, 1, "初一"},    // new moon 23:56
        {QDate(2030, 2, 3), 2030, 1, 1, "初一"},    // new moon 00:07
        {QDate(1917, 3, 23), 1917, 2, 1, "初一", true},
        {QDate(1922, 6, 25), 1922, 5, 1, "初一", true},
        {QDate(1987, 7, 26), 1987, 6, 1, "初一", true},
        {QDate(1987, 8, 24), 1987, 7, 1, "初一"},
        {QDate(2051, 2, 11), 2051, 1, 1, "初一"},
        {QDate(2101, 1, 28), 2100, 12, 29, "廿九"}, // last day of the tables
    };
    for (const DateCase &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        lunar::LunarDate d;
        // Goes in by plain numbers, while lunarDayText below goes in by QDate, so both entries are
        // checked on the same day.
        ASSERT_TRUE(lunar::lunarDate(c.date.year(), c.date.month(), c.date.day(), &d));
        EXPECT_EQ(c.year, d.year);
        EXPECT_EQ(c.month, d.month);
        EXPECT_EQ(c.day, d.day);
        EXPECT_EQ(c.leap, d.leap);
        EXPECT_EQ(c.name, lunar::lunarDayText(c.date));
    }
}

// The first two dates lie one day outside either end of the range; the others are far away or
// invalid.
TEST(LunarCalendarDates, DatesOutsideTheTablesGiveEmptyText)
{
    for (const QDate &date : {QDate(1900, 12, 31), QDate(2101, 1, 29), QDate(2102, 6, 1),
                              QDate(1850, 1, 1), QDate(60000, 1, 1), QDate()}) {
        SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ("", lunar::lunarDayText(date));
    }
    lunar::LunarDate d;
    // These two calls skip the year check in lunarDateOf, so lunarDateFromDays must refuse the
    // counts itself.
    EXPECT_FALSE(lunar::lunarDateFromDays(-1, &d));
    // The count is 73077. Less the 49 days before lunar 1901 that leaves 73028, exactly the length
    // of all 200 lunar years, so the search runs off the end of the tables.
    EXPECT_FALSE(lunar::lunarDateFromDays(lunar::daysSince1901(2101, 1, 29), &d));
}

TEST(LunarCalendarDates, DayNames)
{
    // The tens are the special cases: 10 follows the general rule, 20 and 30 do not. 0 and 31 are
    // just out of range and give no name.
    const std::pair<uint16_t, const char *> cases[] = {
        {1, "初一"}, {10, "初十"}, {11, "十一"}, {15, "十五"}, {19, "十九"},
        {20, "二十"}, {21, "廿一"}, {29, "廿九"}, {30, "三十"}, {0, ""}, {31, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(c.second, lunar::lunarDayName(c.first)) << c.first;
}

TEST(LunarCalendarTables, YearLengthsLeapMonthsAndDayCounts)
{
    // Twelve months make 354 days here, six of 30 and six of 29. A leap month brings the year to
    // 383 or 384.
    const struct {
        uint16_t year;
        uint32_t days;
        uint16_t leap;
    } years[] = {{1901, 354, 0}, {1903, 383, 5}, {2023, 384, 2}, {2033, 384, 11}, {2050, 384, 3}};
    for (const auto &y : years) {
        EXPECT_EQ(y.days, lunar::lunarYearDays(y.year)) << y.year;
        EXPECT_EQ(y.leap, lunar::leapMonth(y.year)) << y.year;
    }
    // The leap 2nd month of 2023 has 29 days, the 2nd month 30.
    const lunar::MonthDays feb = lunar::lunarMonthDays(2023, 2);
    EXPECT_EQ(30, feb.month);
    EXPECT_EQ(29, feb.leapMonth);
    // Month 3 comes after the leap month and must not be given its length.
    EXPECT_EQ(0, lunar::lunarMonthDays(2023, 3).leapMonth);
    // The years just before and just after the tables report no leap month.
    EXPECT_EQ(0, lunar::leapMonth(1900));
    EXPECT_EQ(0, lunar::leapMonth(2101));

    EXPECT_EQ(0, lunar::daysSince1901(1901, 1, 1));
    // 31 days of January and 18 of February come before the first day of lunar 1901.
    EXPECT_EQ(49, lunar::daysSince1901(1901, 2, 19));
    EXPECT_EQ(44581, lunar::daysSince1901(2023, 1, 22));
    // QDate counts the same stretch independently, across the leap day of 2000 and the missing one
    // of 2100.
    EXPECT_EQ(QDate(1901, 1, 1).daysTo(QDate(2101, 1, 28)), lunar::daysSince1901(2101, 1, 28));
    // 2000 is divisible by 400 and has a leap day; 1900 is divisible by 100 but not by 400 and has
    // none.
    EXPECT_TRUE(lunar::isLeapYear(2000));
    EXPECT_FALSE(lunar::isLeapYear(1900));
    EXPECT_TRUE(lunar::isLeapYear(2024));
    EXPECT_FALSE(lunar::isLeapYear(2023));
}

// ICU's Chinese calendar computes the moon roughly: where a new moon falls
// minutes from midnight in China it starts the month a day off, and it
// misplaces three leap months. These spans, and only these, differ.
struct Span {
    // Both ends belong to the span.
    QDate first, last;
};
// The spans of 1917, 1922 and 1987 last 59 days, as a misplaced leap month also shifts the month
// beside it. The others last 30 days, a single month.
const Span kIcuSlips[] = {
    {QDate(1906, 4, 23), QDate(1906, 5, 22)}, {QDate(1917, 3, 23), QDate(1917, 5, 20)},
    {QDate(1922, 6, 25), QDate(1922, 8, 22)}, {QDate(1954, 2, 3), QDate(1954, 3, 4)},
    {QDate(1955, 2, 22), QDate(1955, 3, 23)}, {QDate(1987, 7, 26), QDate(1987, 9, 22)},
    {QDate(1999, 1, 17), QDate(1999, 2, 15)}, {QDate(2012, 8, 17), QDate(2012, 9, 15)},
    {QDate(2018, 11, 7), QDate(2018, 12, 6)}, {QDate(2027, 2, 6), QDate(2027, 3, 7)},
    {QDate(2030, 2, 2), QDate(2030, 3, 3)},   {QDate(2057, 9, 28), QDate(2057, 10, 27)},
    {QDate(2070, 3, 12), QDate(2070, 4, 10)},
};

bool inIcuSlip(const QDate &date)
{
    for (const Span &span : kIcuSlips)
        if (date >= span.first && date <= span.last)
            return true;
    return false;
}

// Walks the whole range a day at a time and compares year, month, day and leap mark with ICU.
// Inside the listed spans a difference is expected and counted; elsewhere it is a failure.
TEST(LunarCalendarTables, EveryDayAgreesWithIcuOutsideItsSlips)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    icu::GregorianCalendar greg(*utc, status);
    std::unique_ptr<icu::Calendar> chinese(
        icu::Calendar::createInstance(*utc, icu::Locale("zh@calendar=chinese"), status));
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);

    const QDate last(2101, 1, 28);
    int unexpected = 0;
    int slipDays = 0;
    int differingSlipDays = 0;
    // Starts at 1900 because 1901-01-01 still belongs to that lunar year.
    int year = 1900; // lunar year, counted from ICU's new years
    // Five unexpected days end the walk, so a broken table does not flood the output.
    for (QDate date(1901, 1, 1); date <= last && unexpected < 5; date = date.addDays(1)) {
        greg.clear();
        // ICU counts months from 0. Both calendars use UTC, and noon keeps the instant well away
        // from a change of day.
        greg.set(date.year(), date.month() - 1, date.day(), 12, 0, 0);
        chinese->setTime(greg.getTime(status), status);
        const int month = chinese->get(UCAL_MONTH, status) + 1;
        const int day = chinese->get(UCAL_DATE, status);
        const bool leap = chinese->get(UCAL_IS_LEAP_MONTH, status) != 0;
        ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        // The year advances on ICU's own new year, so where ICU starts a year late, as in 2027,
        // the year differs too.
        if (month == 1 && day == 1 && !leap)
            ++year;

        lunar::LunarDate d;
        const int32_t n = lunar::daysSince1901(date.year(), date.month(), date.day());
        // Checks the day count against QDate first, so that a later mismatch points to the lunar
        // tables or their lookup.
        ASSERT_EQ(QDate(1901, 1, 1).daysTo(date), n);
        ASSERT_TRUE(lunar::lunarDateFromDays(n, &d)) << date.toString(Qt::ISODate).toStdString();
        const bool differs = d.year != year || d.month != month || d.day != day || d.leap != leap;
        if (inIcuSlip(date)) {
            ++slipDays;
            // Counted apart from slipDays so that the two totals can be compared after the walk.
            differingSlipDays += differs ? 1 : 0;
        } else if (differs) {
            ++unexpected;
            ADD_FAILURE() << date.toString(Qt::ISODate).toStdString() << ": ICU " << year << "/" << month << "/" << day
                          << (leap ? " leap" : "") << ", tables " << d.year << "/" << d.month << "/" << d.day
                          << (d.leap ? " leap" : "");
        }
    }
    EXPECT_EQ(0, unexpected);
    // Every day of a slip differs: a span too wide would hide a fault.
    EXPECT_EQ(slipDays, differingSlipDays);
}

} // namespace

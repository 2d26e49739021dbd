// The lunar calendar against hand-checked dates and, day by day, against
// ICU's Chinese calendar.

#include "calendar/LunarCalendar.h"

#include <gtest/gtest.h>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace {

// Expected result for one Gregorian date. It has no leap flag, so a month and its leap twin look
// the same here; the ICU comparison below checks the flag.
struct DateCase {
    QDate date;
    uint16_t year, month, day;
    const char *name;
};

TEST(LunarCalendarDates, KnownDatesGiveLunarDateAndName)
{
    // A date before the lunar new year belongs to the previous lunar year: 1901-01-01 is in 1900
    // and 2051-02-10 still in 2050. The rows sit on month and year edges, where an error of one
    // day shows: 1901-01-20 opens month 12, and 29 days later 1901-02-18 is its day 30.
    const DateCase cases[] = {
        {QDate(1901, 1, 1), 1900, 11, 11, "十一"},
        {QDate(1901, 1, 19), 1900, 11, 29, "廿九"},
        {QDate(1901, 1, 20), 1900, 12, 1, "初一"},
        {QDate(1901, 2, 18), 1900, 12, 30, "三十"},
        {QDate(1901, 2, 19), 1901, 1, 1, "初一"},
        {QDate(2023, 1, 22), 2023, 1, 1, "初一"},
        {QDate(2023, 2, 20), 2023, 2, 1, "初一"}, // the 2nd month itself ...
        {QDate(2023, 3, 22), 2023, 2, 1, "初一"}, // ... and its leap month, 30 days later
        {QDate(2023, 4, 20), 2023, 3, 1, "初一"},
        {QDate(2024, 2, 10), 2024, 1, 1, "初一"},
        {QDate(2051, 2, 10), 2050, 12, 29, "廿九"}, // last day of the tables
    };
    for (const DateCase &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        lunar::LunarDate d;
        ASSERT_TRUE(lunar::lunarDate(c.date.year(), c.date.month(), c.date.day(), &d));
        EXPECT_EQ(c.year, d.year);
        EXPECT_EQ(c.month, d.month);
        EXPECT_EQ(c.day, d.day);
        EXPECT_EQ(c.name, lunar::lunarDayText(c.date));
    }
}

TEST(LunarCalendarDates, DatesOutsideTheTablesGiveEmptyText)
{
    // The first two dates lie one day outside either end of the tables; the last is an invalid
    // QDate.
    for (const QDate &date : {QDate(1900, 12, 31), QDate(2051, 2, 11), QDate(2052, 6, 1),
                              QDate(1850, 1, 1), QDate(60000, 1, 1), QDate()}) {
        SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ("", lunar::lunarDayText(date));
    }
    lunar::LunarDate d;
    // Day 0 is 1901-01-01, so -1 is the day before the tables begin. At the other end 2051-02-10
    // is day 54827, and the 54828 passed next is the first number refused.
    EXPECT_FALSE(lunar::lunarDateFromDays(-1, &d));
    EXPECT_FALSE(lunar::lunarDateFromDays(lunar::daysSince1901(2051, 2, 11), &d));
}

TEST(LunarCalendarDates, DayNames)
{
    const std::pair<uint16_t, const char *> cases[] = {
        {1, "初一"}, {10, "初十"}, {11, "十一"}, {15, "十五"}, {19, "十九"},
        {20, "二十"}, {21, "廿一"}, {29, "廿九"}, {30, "三十"}, {0, ""}, {31, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(c.second, lunar::lunarDayName(c.first)) << c.first;
}

TEST(LunarCalendarTables, YearLengthsLeapMonthsAndDayCounts)
{
    // A leap value of 0 means no leap month. Twelve months give 354 days in 1901; a thirteenth
    // brings the other years to 383 or 384.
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
    EXPECT_EQ(0, lunar::lunarMonthDays(2023, 3).leapMonth);
    // Years outside the tables also give 0, so this result alone does not tell them from a year
    // without a leap month. That holds for 1900 even though early 1901 dates resolve to it.
    EXPECT_EQ(0, lunar::leapMonth(1900));
    EXPECT_EQ(0, lunar::leapMonth(2051));

    EXPECT_EQ(0, lunar::daysSince1901(1901, 1, 1));
    // 31 days of January plus 18 of February: the count is of days elapsed, not of days included.
    EXPECT_EQ(49, lunar::daysSince1901(1901, 2, 19));
    EXPECT_EQ(44581, lunar::daysSince1901(2023, 1, 22));
    EXPECT_EQ(QDate(1901, 1, 1).daysTo(QDate(2051, 2, 10)), lunar::daysSince1901(2051, 2, 10));
    EXPECT_TRUE(lunar::isLeapYear(2000));
    EXPECT_FALSE(lunar::isLeapYear(1900));
    EXPECT_TRUE(lunar::isLeapYear(2024));
    EXPECT_FALSE(lunar::isLeapYear(2023));
}

TEST(LunarCalendarTables, EveryDayAgreesWithIcu)
{
    UErrorCode status = U_ZERO_ERROR;
    // Both calendars use UTC and the time set below is noon, so the instant passed from one to the
    // other stays on the same civil day.
    std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    icu::GregorianCalendar greg(*utc, status);
    std::unique_ptr<icu::Calendar> chinese(
        icu::Calendar::createInstance(*utc, icu::Locale("zh@calendar=chinese"), status));
    // One check covers both constructions, since ICU calls do nothing once the status holds a
    // failure.
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);

    const QDate last(2051, 2, 10);
    int mismatches = 0;
    // ICU numbers Chinese years within a 60-year cycle, so the running year is kept by hand. It
    // starts at 1900 because the walk begins before the new year of 1901-02-19, and it is right
    // only if no day is skipped.
    int year = 1900; // lunar year, counted from ICU's new years
    for (QDate date(1901, 1, 1); date <= last && mismatches < 5; date = date.addDays(1)) {
        greg.clear();
        // ICU months count from 0 and QDate months from 1, hence the shift here and the opposite
        // one on reading.
        greg.set(date.year(), date.month() - 1, date.day(), 12, 0, 0);
        chinese->setTime(greg.getTime(status), status);
        const int month = chinese->get(UCAL_MONTH, status) + 1;
        const int day = chinese->get(UCAL_DATE, status);
        const bool leap = chinese->get(UCAL_IS_LEAP_MONTH, status) != 0;
        ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        // Counted before the comparison, so that new year's day itself already has the new year. A
        // leap first month must not count the year twice.
        if (month == 1 && day == 1 && !leap)
            ++year;

        lunar::LunarDate d;
        const int32_t n = lunar::daysSince1901(date.year(), date.month(), date.day());
        ASSERT_EQ(QDate(1901, 1, 1).daysTo(date), n);
        if (!lunar::lunarDateFromDays(n, &d) || d.year != year || d.month != month || d.day != day ||
            d.leap != leap) {
            // Five mismatches end the loop, so a shifted table does not print thousands of
            // failures.
            ++mismatches;
            ADD_FAILURE() << date.toString(Qt::ISODate).toStdString() << ": ICU " << year << "/" << month << "/"
                          << day << (leap ? " leap" : "") << ", tables " << d.year << "/" << d.month << "/" << d.day
                          << (d.leap ? " leap" : "");
        }
    }
    EXPECT_EQ(0, mismatches);
}

} // namespace

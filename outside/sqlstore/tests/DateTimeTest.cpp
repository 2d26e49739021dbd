#include "sqlstore/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using sqlstore::DateTime;

namespace {
// Runs the test in a fixed zone with daylight saving, whatever the machine's.
class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *tz = std::getenv("TZ");
        m_saved = tz ? tz : "";
        m_had = tz != nullptr;
        useZone("CET-1CEST,M3.5.0,M10.5.0/3");  // no zone files needed
    }
    static void useZone(const char *zone)
    {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    void TearDown() override
    {
        if (m_had)
            ::setenv("TZ", m_saved.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string m_saved;
    bool m_had = false;
};
} // namespace

TEST_F(DateTimeTest, LocalComponentsRoundTrip)
{
    const DateTime t = DateTime::fromLocal(2024, 3, 31, 3, 30, 15);  // just after the spring change
    ASSERT_TRUE(t.isValid());
    EXPECT_EQ(t.stamp(), 1711848615);
    EXPECT_EQ(t.year(), 2024);
    EXPECT_EQ(t.month(), 3);
    EXPECT_EQ(t.day(), 31);
    EXPECT_EQ(t.hour(), 3);
    EXPECT_EQ(t.minute(), 30);
    EXPECT_EQ(t.second(), 15);
    EXPECT_EQ(t.dayOfWeek(), 1);  // Sunday
    EXPECT_EQ(t.dayOfYear(), 91);

    // A day's bounds as the mail list asks for them.
    const DateTime start = DateTime::fromLocal(2024, 3, 31);
    const DateTime next = DateTime::fromLocal(2024, 3, 32);  // normalised to April 1st
    EXPECT_EQ(next.stamp() - start.stamp(), 23 * 3600);
    EXPECT_TRUE(start < t && t < next);
}

TEST_F(DateTimeTest, OutsideTheStampRangeIsNotValid)
{
    EXPECT_FALSE(DateTime().isValid());
    EXPECT_EQ(DateTime().stamp(), -1);
    EXPECT_FALSE(DateTime::fromLocal(2039, 1, 1).isValid());
    EXPECT_FALSE(DateTime::fromLocal(1901, 1, 1).isValid());
    EXPECT_TRUE(DateTime::fromLocal(2038, 1, 1).isValid());
    const DateTime now = DateTime::current();
    EXPECT_TRUE(now.isValid());
    EXPECT_NEAR(now.stamp(), static_cast<double>(std::time(nullptr)), 2.0);
}

// Local wall-clock times back to moments in zones with and without daylight
// saving (one with a half-hour change), across two years: every time that is
// not repeated gives back its own moment, and a skipped or repeated one gives
// the moment glibc's mktime gives.
TEST_F(DateTimeTest, FromLocalFindsTheMomentInEveryZone)
{
    const char *const zones[] = {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                                 "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "UTC0", "<+08>-8"};
    for (const char *zone : zones) {
        SCOPED_TRACE(zone);
        useZone(zone);
        int mismatches = 0;
        for (std::time_t t = 1672531200; t < 1735689600; t += 5 * 3607) {  // 2023 and 2024
            std::tm tm{};
            localtime_r(&t, &tm);
            const DateTime back =
                DateTime::fromLocal(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
            std::tm near{}, later{};
            const std::time_t hourBefore = t - 3600, hourAfter = t + 3600;
            localtime_r(&hourBefore, &near);
            localtime_r(&hourAfter, &later);
            const bool repeated = near.tm_gmtoff != later.tm_gmtoff;  // within an hour of a change
            if (back.stamp() != t && !repeated)
                ++mismatches;
        }
        EXPECT_EQ(mismatches, 0);
    }

    const struct {
        const char *zone;
        int fields[5];
        std::int32_t stamp;
    } edges[] = {
        {"EST5EDT,M3.2.0,M11.1.0", {2024, 3, 10, 2, 30}, 1710055800},               // skipped: 03:30 EDT
        {"EST5EDT,M3.2.0,M11.1.0", {2024, 11, 3, 1, 30}, 1730615400},               // repeated: the EST one
        {"CET-1CEST,M3.5.0,M10.5.0/3", {2024, 3, 31, 2, 30}, 1711848600},           // skipped: 03:30 CEST
        {"CET-1CEST,M3.5.0,M10.5.0/3", {2024, 10, 27, 2, 30}, 1729992600},          // repeated: the CET one
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", {2024, 10, 6, 2, 15}, 1728143100}, // skipped half hour
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", {2024, 4, 7, 1, 45}, 1712416500},  // repeated half hour
    };
    for (const auto &e : edges) {
        SCOPED_TRACE(std::string(e.zone) + " " + std::to_string(e.fields[1]) + "/" + std::to_string(e.fields[2]));
        useZone(e.zone);
        std::tm tm{};
        tm.tm_year = e.fields[0] - 1900;
        tm.tm_mon = e.fields[1] - 1;
        tm.tm_mday = e.fields[2];
        tm.tm_hour = e.fields[3];
        tm.tm_min = e.fields[4];
        tm.tm_isdst = -1;
        EXPECT_EQ(std::mktime(&tm), e.stamp) << "the reference";
        EXPECT_EQ(DateTime::fromLocal(e.fields[0], e.fields[1], e.fields[2], e.fields[3], e.fields[4]).stamp(), e.stamp);
    }
}

TEST_F(DateTimeTest, FromLocalCarriesFieldsOverAsTheCalendarDoes)
{
    EXPECT_EQ(DateTime::fromLocal(2024, 0, 1), DateTime::fromLocal(2023, 12, 1));
    EXPECT_EQ(DateTime::fromLocal(2024, -11, 1), DateTime::fromLocal(2023, 1, 1));
    EXPECT_EQ(DateTime::fromLocal(2024, -12, 1), DateTime::fromLocal(2022, 12, 1));
    EXPECT_EQ(DateTime::fromLocal(2024, 13, 1), DateTime::fromLocal(2025, 1, 1));
    EXPECT_EQ(DateTime::fromLocal(2024, 3, 0), DateTime::fromLocal(2024, 2, 29));
    EXPECT_EQ(DateTime::fromLocal(2023, 3, 0), DateTime::fromLocal(2023, 2, 28));
    EXPECT_EQ(DateTime::fromLocal(2024, 1, 1, 24, 0, 0), DateTime::fromLocal(2024, 1, 2));
    EXPECT_EQ(DateTime::fromLocal(2024, 1, 1, 0, 0, -1).stamp(), DateTime::fromLocal(2024, 1, 1).stamp() - 1);
}

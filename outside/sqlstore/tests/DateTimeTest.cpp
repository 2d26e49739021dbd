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
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // no zone files needed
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

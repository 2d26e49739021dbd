#include "base/Holiday.h"

#include <gtest/gtest.h>

TEST(HolidayTest, KnownDays)
{
    struct Case { QDate date; const char *first; };
    const Case cases[] = {
        {QDate(2026, 1, 1), "元旦"},
        {QDate(2026, 2, 17), "春节"},   // lunar 1/1 of 2026
        {QDate(2026, 2, 16), "除夕"},
        {QDate(2024, 2, 10), "春节"},
        {QDate(2026, 3, 3), "元宵节"},
        {QDate(2026, 4, 5), "清明节"},
        {QDate(2024, 4, 4), "清明节"},
        {QDate(2026, 6, 19), "端午节"},
        {QDate(2026, 9, 25), "中秋节"},
        {QDate(2026, 10, 1), "国庆节"},
        {QDate(2026, 5, 10), "母亲节"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        const QStringList names = Holiday::getHoliday(c.date);
        ASSERT_FALSE(names.isEmpty());
        EXPECT_EQ(names.first(), QString::fromUtf8(c.first));
    }
}

TEST(HolidayTest, OrdinaryAndInvalidDaysHaveNone)
{
    EXPECT_TRUE(Holiday::getHoliday(QDate(2026, 3, 10)).isEmpty());
    EXPECT_TRUE(Holiday::getHoliday(QDate()).isEmpty());
}

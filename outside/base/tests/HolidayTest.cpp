#include "base/Holiday.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    QDate date;
    const char *first;
};

void expectFirstNames(const Case *begin, const Case *end)
{
    for (const Case *c = begin; c != end; ++c) {
        SCOPED_TRACE(c->date.toString(Qt::ISODate).toStdString());
        const QStringList names = Holiday::getHoliday(c->date);
        ASSERT_FALSE(names.isEmpty());
        EXPECT_EQ(names.first(), QString::fromUtf8(c->first));
    }
}

} // namespace

TEST(HolidayTest, KnownDays)
{
    const Case cases[] = {
        {QDate(2026, 1, 1), "元旦"},
        {QDate(2026, 2, 17), "春节"},   // lunar 1/1 of 2026
        {QDate(2026, 2, 16), "除夕"},
        {QDate(2024, 2, 10), "春节"},
        {QDate(2026, 3, 3), "元宵节"},
        {QDate(2026, 4, 5), "清明节"},
        {QDate(2024, 4, 4), "清明节"},
        {QDate(2000, 4, 4), "清明节"},  // the 21st century's constant from 2000 on
        {QDate(2026, 6, 19), "端午节"},
        {QDate(2026, 9, 25), "中秋节"},
        {QDate(2026, 10, 1), "国庆节"},
        {QDate(2026, 5, 10), "母亲节"},
        {QDate(1901, 2, 18), "除夕"},   // the eve of the tables' first lunar year
    };
    expectFirstNames(std::begin(cases), std::end(cases));
}

// The published dates of the lunar festivals and of Qingming, 2020-2030;
// several of these years have a new moon minutes from midnight in China.
TEST(HolidayTest, FestivalsFallOnTheirPublishedDates)
{
    const Case cases[] = {
        {QDate(2020, 1, 25), "春节"}, {QDate(2021, 2, 12), "春节"}, {QDate(2022, 2, 1), "春节"},
        {QDate(2023, 1, 22), "春节"}, {QDate(2024, 2, 10), "春节"}, {QDate(2025, 1, 29), "春节"},
        {QDate(2026, 2, 17), "春节"}, {QDate(2027, 2, 6), "春节"},  {QDate(2028, 1, 26), "春节"},
        {QDate(2029, 2, 13), "春节"}, {QDate(2030, 2, 3), "春节"},
        {QDate(2027, 2, 5), "除夕"},  {QDate(2030, 2, 2), "除夕"},
        {QDate(2020, 6, 25), "端午节"}, {QDate(2021, 6, 14), "端午节"}, {QDate(2022, 6, 3), "端午节"},
        {QDate(2023, 6, 22), "端午节"}, {QDate(2024, 6, 10), "端午节"}, {QDate(2025, 5, 31), "端午节"},
        {QDate(2026, 6, 19), "端午节"}, {QDate(2027, 6, 9), "端午节"},  {QDate(2028, 5, 28), "端午节"},
        {QDate(2029, 6, 16), "端午节"}, {QDate(2030, 6, 5), "端午节"},
        {QDate(2020, 10, 1), "中秋节"}, {QDate(2021, 9, 21), "中秋节"}, {QDate(2022, 9, 10), "中秋节"},
        {QDate(2023, 9, 29), "中秋节"}, {QDate(2024, 9, 17), "中秋节"}, {QDate(2025, 10, 6), "中秋节"},
        {QDate(2026, 9, 25), "中秋节"}, {QDate(2027, 9, 15), "中秋节"}, {QDate(2028, 10, 3), "中秋节"},
        {QDate(2029, 9, 22), "中秋节"}, {QDate(2030, 9, 12), "中秋节"},
        {QDate(2020, 4, 4), "清明节"}, {QDate(2021, 4, 4), "清明节"}, {QDate(2022, 4, 5), "清明节"},
        {QDate(2023, 4, 5), "清明节"}, {QDate(2025, 4, 4), "清明节"}, {QDate(2027, 4, 5), "清明节"},
        {QDate(2028, 4, 4), "清明节"}, {QDate(2029, 4, 4), "清明节"}, {QDate(2030, 4, 5), "清明节"},
    };
    expectFirstNames(std::begin(cases), std::end(cases));
    // ICU's Chinese calendar puts Spring Festival 2027 here, a day late.
    EXPECT_TRUE(Holiday::getHoliday(QDate(2027, 2, 7)).isEmpty());
}

// Each lunar year's eve is the day before its Spring Festival, whether its
// 12th month has 29 days or 30.
TEST(HolidayTest, EveryEveIsTheDayBeforeSpringFestival)
{
    int years = 0;
    for (QDate day(1901, 1, 1); day < QDate(2101, 1, 28); day = day.addDays(1)) {
        const bool eve = Holiday::getHoliday(day).contains(QString::fromUtf8("除夕"));
        const bool newYear = Holiday::getHoliday(day.addDays(1)).contains(QString::fromUtf8("春节"));
        ASSERT_EQ(newYear, eve) << day.toString(Qt::ISODate).toStdString();
        years += eve ? 1 : 0;
    }
    EXPECT_EQ(200, years);
}

TEST(HolidayTest, OrdinaryAndInvalidDaysHaveNone)
{
    EXPECT_TRUE(Holiday::getHoliday(QDate(2026, 3, 10)).isEmpty());
    EXPECT_TRUE(Holiday::getHoliday(QDate()).isEmpty());
}

// The calendar facade's day texts, login and the tests' own facade.

#include "kelvane/ICalendar.h"

#include "base/Holiday.h"

#include <gtest/gtest.h>

namespace {

TEST(CalendarCoreFacade, DayTexts)
{
    ICalendar *calendar = ICalendar::instance();
    EXPECT_EQ(QString::fromUtf8("初一"), calendar->lunarCalendar(QDate(2024, 2, 10)));
    EXPECT_EQ(QString::fromUtf8("十一"), calendar->lunarCalendar(QDate(1901, 1, 1)));
    EXPECT_EQ(QString(), calendar->lunarCalendar(QDate(2051, 2, 11)));

    // The lunar new year of 2024 has a holiday; the first name is answered.
    const QStringList names = Holiday::getHoliday(QDate(2024, 2, 10));
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), calendar->holiday(QDate(2024, 2, 10)));
    ASSERT_TRUE(Holiday::getHoliday(QDate(2024, 3, 13)).isEmpty());
    EXPECT_EQ(QString(), calendar->holiday(QDate(2024, 3, 13)));
}

TEST(CalendarCoreFacade, LoginAnswersFourAndOtherCallsKeepTheirAnswers)
{
    ICalendar *calendar = ICalendar::instance();
    EXPECT_EQ(4, calendar->login(7));
    EXPECT_EQ(4, calendar->login(7)); // the session made on first use is reused
    EXPECT_EQ(4, calendar->login(-1));
    EXPECT_EQ(-1, calendar->newCalendarGroup(0, QString(), 7));
}

class FakeCalendar : public ICalendar {
public:
    QString lunarCalendar(const QDate &) override { return QStringLiteral("fake"); }
    ~FakeCalendar() override = default;
};

TEST(CalendarCoreFacade, TestsInstallTheirOwnFacade)
{
    ICalendar *real = ICalendar::instance();
    FakeCalendar fake;
    ICalendar::setInstanceForTesting(&fake);
    EXPECT_EQ(&fake, ICalendar::instance());
    EXPECT_EQ(QStringLiteral("fake"), ICalendar::instance()->lunarCalendar(QDate(2024, 2, 10)));
    ICalendar::setInstanceForTesting(real);
    EXPECT_EQ(real, ICalendar::instance());
}

} // namespace

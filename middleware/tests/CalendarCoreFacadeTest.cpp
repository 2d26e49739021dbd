// The calendar facade's day texts and the tests' own facade.

#include "CalendarCoreFixture.h"

#include "base/Holiday.h"

namespace {

using CalendarCoreFacade = CalendarCoreFixture;

TEST_F(CalendarCoreFacade, DayTexts)
{
    EXPECT_EQ(QString::fromUtf8("初一"), calendar->lunarCalendar(QDate(2024, 2, 10)));
    EXPECT_EQ(QString::fromUtf8("十一"), calendar->lunarCalendar(QDate(1901, 1, 1)));
    EXPECT_EQ(QString(), calendar->lunarCalendar(QDate(2101, 1, 29)));

    // The lunar new year of 2024 has a holiday; the first name is answered.
    const QStringList names = Holiday::getHoliday(QDate(2024, 2, 10));
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), calendar->holiday(QDate(2024, 2, 10)));
    ASSERT_TRUE(Holiday::getHoliday(QDate(2024, 3, 13)).isEmpty());
    EXPECT_EQ(QString(), calendar->holiday(QDate(2024, 3, 13)));
}

TEST_F(CalendarCoreFacade, LoginAnswersFourAndReusesTheSession)
{
    EXPECT_EQ(4, calendar->login(kAccount));
    EXPECT_EQ(4, calendar->login(kAccount));
    EXPECT_EQ(CalendarSession::forAccount(kAccount), CalendarSession::forAccount(kAccount));
    EXPECT_EQ(4, calendar->login(-1));
}

class FakeCalendar : public ICalendar {
public:
    explicit FakeCalendar(CalendarMgr *manager) : ICalendar(manager) {}
    QString lunarCalendar(const QDate &) override { return QStringLiteral("fake"); }
    ~FakeCalendar() override = default;
};

TEST_F(CalendarCoreFacade, TestsInstallTheirOwnFacade)
{
    // The process's own facade is never made here: it would listen to the
    // store beside the fixture's manager.
    FakeCalendar fake(manager.get());
    ICalendar::setInstanceForTesting(&fake);
    EXPECT_EQ(&fake, ICalendar::instance());
    EXPECT_EQ(QStringLiteral("fake"), ICalendar::instance()->lunarCalendar(QDate(2024, 2, 10)));
    EXPECT_EQ(1, ICalendar::instance()->groupChildNumber(0));
    ICalendar::setInstanceForTesting(nullptr);
}

} // namespace

// The process's calendar facade: made once, with the manager and a calendar
// session for every account. Alone in its program, since the process's
// manager listens to every store the program opens.

#include "CalendarCoreFixture.h"

namespace {

TEST(CalendarCoreInstance, MadeOnceWithASessionPerAccount)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(CalendarDB::open(dir.filePath(QStringLiteral("CalendarStore.db")).toStdString()));
    RecordingAccounts accounts;
    accounts.ids = {31, 32};

    ICalendar *calendar = ICalendar::instance();
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar, ICalendar::instance());
    // Each account's session was made (a session asks for its account).
    EXPECT_EQ((std::vector<int>{31, 32}), accounts.asked);

    EXPECT_EQ(-1, calendar->currentGroup());
    EXPECT_EQ(1, calendar->groupChildNumber(0));
    EXPECT_EQ(LocalCalendarContainer, calendar->groupType(calendar->groupChildAt(0, 0)));
    EXPECT_EQ(QCoreApplication::instance()->thread(), CalendarMgr::instance()->thread());
    CalendarDB::close();
}

} // namespace

// The calendar as a person reaches it from the main window: the page bar's
// Calendar button shows the page over the running core, "New Action" saves
// into the first calendar of a fresh store, the page's own Mail button goes
// back, and a reminder due a minute later raises the reminder manager while
// the mail page is shown.
#include "PersonReachFixture.h"

#include "ActivityTimes.h"
#include "MinuteAhead.h"

#include "fennwick/CalendarPage.h"

#include "calendar/CalendarMgr.h"

#include "kelvane/ICalendar.h"

#include "basewidgets/Dialog.h"
#include "basewidgets/PageNavigation.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>

namespace personreach {

class PersonReachCalendar : public PersonReach {};

TEST_P(PersonReachCalendar, PageActivityAndReminderOverTheMailPage)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("calendar"));
    auto *pages = window()->findChild<QStackedWidget *>(QStringLiteral("m_clientWidget"));
    ASSERT_TRUE(pages);
    CalendarPage *page = window()->calendarPage();
    ASSERT_TRUE(page);

    // Every page bar reads Mail | Contacts | Calendar.
    for (PageNavigation *bar : window()->findChildren<PageNavigation *>()) {
        for (const char *name : {"mailBtn", "addressBookBtn", "calendarBtn"}) {
            auto *button = bar->findChild<QAbstractButton *>(QLatin1String(name));
            ASSERT_TRUE(button) << name;
            EXPECT_FALSE(button->text().isEmpty());
        }
    }
    auto *calendarButton =
        window()->leftNavigation()->pageNavigation()->findChild<QAbstractButton *>(QStringLiteral("calendarBtn"));
    ASSERT_TRUE(testsupport::personPress(calendarButton));
    ASSERT_EQ(pages->currentWidget(), page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(page->pageNavigation()->findChild<QAbstractButton *>(QStringLiteral("calendarBtn"))->isChecked());

    // A fresh store: its one calendar is selected, so "New Action" saves.
    auto *newAction = page->findChild<QPushButton *>(QStringLiteral("m_newActionButton"));
    ASSERT_TRUE(newAction);
    EXPECT_TRUE(newAction->isEnabled());
    ICalendar *calendar = ICalendar::instance();
    EXPECT_EQ(calendar->groupType(calendar->currentGroup()), int(LocalCalendar));
    shoot(window(), "calendar-page");

    const QString subject = QStringLiteral("Standup %1").arg(QLatin1String(GetParam()));
    ASSERT_TRUE(testsupport::personPress(newAction));
    QWidget *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = shownTopLevel<QWidget>("NewActivitiesWindow")) != nullptr; }));
    auto field = [&](const char *name) { return editor->findChild<QLineEdit *>(QLatin1String(name)); };
    field("m_subjectLineEdit")->setText(subject);
    shoot(editor, "calendar-new-activity");

    // Back to the mail through the calendar page's own bar, the editor left
    // open: the reminder set there comes due while the mail page shows.
    ASSERT_TRUE(
        testsupport::personPress(page->pageNavigation()->findChild<QAbstractButton *>(QStringLiteral("mailBtn"))));
    ASSERT_EQ(pages->currentIndex(), 0);
    EXPECT_TRUE(window()->leftNavigation()->pageNavigation()->findChild<QAbstractButton *>(QStringLiteral("mailBtn"))
                    ->isChecked());

    const MinuteAhead clock;
    const QDateTime start = clock.minute();
    TypeActivityTimes(editor, start);
    ASSERT_TRUE(testsupport::personClick(editor->findChild<QPushButton *>(QStringLiteral("m_saveToolbarBtn"))));
    EXPECT_TRUE(boxTexts.isEmpty()) << boxTexts.join(QLatin1Char('|')).toStdString();
    bool saved = false;
    for (const auto &action : calendar->allActionsByDate(start.date()))
        saved = saved || (action && action->subject == subject);
    ASSERT_TRUE(saved) << "the new activity was not stored";
    ASSERT_TRUE(waitUntil([&] { return CalendarMgr::instance()->nextReminderTime() == start; }))
        << "the core waits for " << CalendarMgr::instance()->nextReminderTime().toString(Qt::ISODate).toStdString()
        << ", not for " << start.toString(Qt::ISODate).toStdString();
    clock.run();

    // The reminder is due a minute after it was set: the manager shows over
    // the mail page.
    QWidget *reminders = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (reminders = shownTopLevel<QWidget>("RemindManageDialog")) != nullptr; }))
        << "no reminder window; the core waits for "
        << CalendarMgr::instance()->nextReminderTime().toString(Qt::ISODate).toStdString() << " ("
        << CalendarMgr::instance()->reminderTimerInterval() << " ms), the wall clock reads "
        << QDateTime::currentDateTime().toString(Qt::ISODate).toStdString() << ", the reminder is for "
        << start.toString(Qt::ISODate).toStdString() << "; due: " << calendar->allRemindActions().size();
    EXPECT_EQ(pages->currentIndex(), 0);
    auto *table = reminders->findChild<QTableWidget *>(QStringLiteral("m_remindTableWidget"));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rowCount(), 1);
    auto *first = qobject_cast<QLabel *>(table->cellWidget(0, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(), subject);
    shoot(reminders, "calendar-reminder");
    shoot(window(), "calendar-mail-page");
    reminders->close();
}

INSTANTIATE_TEST_SUITE_P(Languages, PersonReachCalendar, ::testing::Values("zh_CN", "en"));

} // namespace personreach

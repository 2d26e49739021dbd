// The road of one reminder over the real core: an activity saved through
// the editor window into the local calendar, the core's reminder timer
// posting that it is due, the reminder manager listing it and "del"
// clearing it in the store. The reminder clock runs ahead to a whole
// minute, as the editor's times are.
#include "ActivityTimes.h"
#include "MinuteAhead.h"
#include "RealCalendar.h"

#include "editor/NewActivitiesWindow.h"
#include "remind/RemindManageDialog.h"

#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"

#include "testsupport/EventLoop.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>

using testsupport::waitUntil;

namespace {

std::atomic<int> g_dueNotices{0};

void onCalendarNotice(int code, void *, void *)
{
    if (code == kCalendarReminderDue)
        ++g_dueNotices;
}

} // namespace

TEST(FennwickRemindRealCore, SavedReminderIsDueListedAndCleared)
{
    RealCalendar real;
    ASSERT_TRUE(real.ok());
    const int local = real.localCalendar();
    ASSERT_GT(local, 0);
    AddNotify(kNotifyCalendar, &onCalendarNotice, nullptr);

    const MinuteAhead clock;
    const QDateTime start = clock.minute();
    NewActivitiesWindow *window = NewActivitiesWindow::openNew(local);
    window->findChild<QLineEdit *>(QStringLiteral("m_subjectLineEdit"))->setText(QStringLiteral("Standup"));
    TypeActivityTimes(window, start);
    window->findChild<QPushButton *>(QStringLiteral("m_saveToolbarBtn"))->click();
    EXPECT_TRUE(NewActivitiesWindow::windows().isEmpty());
    EXPECT_EQ(0, g_dueNotices.load());

    clock.run();
    EXPECT_TRUE(waitUntil([] { return g_dueNotices.load() > 0; }));
    RemindManageDialog *dialog = RemindManageDialog::instance();
    ASSERT_EQ(1, dialog->reminders().size());
    EXPECT_EQ(QStringLiteral("Standup"), dialog->reminders()[0]->subject);
    EXPECT_EQ(start, dialog->reminders()[0]->startTime);

    dialog->show();
    dialog->findChild<QPushButton *>(QStringLiteral("m_delBtn"))->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(real.facade()->allRemindActions().isEmpty());
    DeleteNotify(&onCalendarNotice, nullptr);
}

// The reminder manager: one shared window reloaded on each call, its
// table and details, and "del", "all delete", "remind again" and "open";
// its picture.
#include "FakeCalendar.h"

#include "editor/NewActivitiesWindow.h"
#include "remind/RemindManageDialog.h"

#include "basewidgets/TitleBar.h"

#include "testsupport/EventLoop.h"
#include "testsupport/Screenshot.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::spin;

namespace {

// Works the one shared reminder window over a FakeCalendar and compares the rows, the title and
// the recorded calls after each button. due() decides what the fake will return and instance()
// reads it into the window, so due() has to come first. shown() then clears the calls, which
// leaves only those caused by the test's own clicks. Since the window lasts from test to test,
// each test loads its own reminders and TearDown() closes what is open.
class FennwickRemind : public ::testing::Test {
protected:
    void TearDown() override
    {
        RemindManageDialog::instance()->close();
        // Editors opened by "open" or a double click are closed too, as the tests compare the
        // exact number of windows.
        NewActivitiesWindow::closeAll();
        spin(10);
    }

    // `n` due reminders with ids 101, 102, ...
    void due(int n)
    {
        // Starts a new list of new objects. They are shared pointers, so a test can change a field
        // before the dialog loads them and read back what the dialog wrote.
        calendar.reminders.clear();
        for (int i = 0; i < n; ++i) {
            auto action = QSharedPointer<CalendarActionData>::create();
            action->actionId = 101 + i;
            action->calendarId = 1;
            action->subject = QStringLiteral("Meeting %1").arg(i + 1);
            action->place = QStringLiteral("Room %1").arg(i + 1);
            // The third reminder runs from 11:00 to 12:30. The hours stay valid up to n = 14,
            // whose last end is 23:30.
            action->startTime = QDateTime(QDate(2025, 6, 10), QTime(9 + i, 0));
            action->endTime = QDateTime(QDate(2025, 6, 10), QTime(10 + i, 30));
            calendar.reminders << action;
        }
    }
    // The shared dialog, reloaded and shown, with the fake's calls cleared.
    RemindManageDialog *shown()
    {
        RemindManageDialog *dialog = RemindManageDialog::instance();
        dialog->show();
        // Has to follow instance(), whose reload is itself a recorded call.
        calendar.clearCalls();
        return dialog;
    }
    static QString title(RemindManageDialog *dialog)
    {
        return dialog->getTitleBar()->findChild<QLabel *>(QStringLiteral("leftTitle"))->text();
    }
    static QString label(RemindManageDialog *dialog, const char *name)
    {
        return dialog->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    static QPushButton *button(RemindManageDialog *dialog, const char *name)
    {
        return dialog->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    static QTableWidget *table(RemindManageDialog *dialog)
    {
        return dialog->findChild<QTableWidget *>(QStringLiteral("m_remindTableWidget"));
    }

    FakeCalendar calendar;
};

} // namespace

TEST_F(FennwickRemind, EveryInstanceCallReloadsTheOneWindow)
{
    due(2);
    RemindManageDialog *first = RemindManageDialog::instance();
    due(3);
    EXPECT_EQ(first, RemindManageDialog::instance());
    // One read for each of the two instance() calls, with nothing cleared between them.
    EXPECT_EQ(2, calendar.count(QStringLiteral("allRemindActions")));
    EXPECT_EQ(3, table(first)->rowCount()); // replaced, not merged
    // The two spaces are part of the expected text; the comparison is exact.
    EXPECT_EQ(QStringLiteral("3  reminds"), title(first));
    // A reload selects the first row, which is why the details below are those of "Meeting 1".
    EXPECT_EQ(0, table(first)->currentRow());
    EXPECT_EQ(QStringLiteral("Meeting 1"), label(first, "m_subjectLabel"));
    EXPECT_EQ(QStringLiteral("start time:2025-06-10 09:00 to 2025-06-10 10:30"), label(first, "m_timeLabel"));
    EXPECT_EQ(QStringLiteral("place:Room 1"), label(first, "m_placeLabel"));
    auto *end = qobject_cast<QLabel *>(table(first)->cellWidget(2, 1));
    ASSERT_NE(nullptr, end);
    // Column 1 holds the end time, and row 2 ends at 10 + 2 hours, 30 minutes.
    EXPECT_EQ(QStringLiteral("2025-06-10 12:30"), end->text());
    EXPECT_EQ(QStringLiteral("5 mins "), first->findChild<QComboBox *>(QStringLiteral("m_nextRemindTimeCombo"))->currentText());
}

TEST_F(FennwickRemind, SubjectsArePlainText)
{
    due(1);
    // Changed before shown(), so the dialog loads the text with the markup in it.
    calendar.reminders[0]->subject = QStringLiteral("<b>bold</b>");
    RemindManageDialog *dialog = shown();
    auto *cell = qobject_cast<QLabel *>(table(dialog)->cellWidget(0, 0));
    ASSERT_NE(nullptr, cell);
    // A QLabel left at its default format would guess rich text from the tags and show a bold word
    // instead of what the user typed.
    EXPECT_EQ(Qt::PlainText, cell->textFormat());
    EXPECT_EQ(Qt::PlainText, dialog->findChild<QLabel *>(QStringLiteral("m_subjectLabel"))->textFormat());
}

TEST_F(FennwickRemind, DelClearsOneAndClosesAfterTheLast)
{
    due(2);
    RemindManageDialog *dialog = shown();
    table(dialog)->selectRow(1);
    button(dialog, "m_delBtn")->click();
    // Comparing the whole list also shows that the row is removed without reading the reminders
    // again.
    EXPECT_EQ(QStringList{QStringLiteral("clearActionRemind 102")}, calendar.calls());
    EXPECT_EQ(QStringLiteral("1  reminds"), title(dialog));
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(1, dialog->reminders().size());
    EXPECT_EQ(101, dialog->reminders()[0]->actionId);

    // The remaining reminder, 101, is now row 0: rows close up after a deletion.
    table(dialog)->selectRow(0);
    button(dialog, "m_delBtn")->click();
    // The calls were not cleared, so this is the second; value() gives an empty string if it is
    // absent, and the check fails without a crash.
    EXPECT_EQ(QStringLiteral("clearActionRemind 101"), calendar.calls().value(1));
    EXPECT_EQ(QStringLiteral("0  reminds"), title(dialog));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(FennwickRemind, AllDeleteClearsEachIdOnceAndCloses)
{
    due(3);
    RemindManageDialog *dialog = shown();
    button(dialog, "m_allDelBtn")->click();
    // The calls come in row order, and no reload is among them. The extra parentheses keep the
    // macro from splitting the list at its commas.
    EXPECT_EQ((QStringList{QStringLiteral("clearActionRemind 101"), QStringLiteral("clearActionRemind 102"),
                           QStringLiteral("clearActionRemind 103")}),
              calendar.calls());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->reminders().isEmpty());
}

TEST_F(FennwickRemind, RemindAgainWritesTheLeadAndRemovesTheRow)
{
    due(2);
    RemindManageDialog *dialog = shown();
    // Keeps the object alive and reachable, since the click takes it out of reminders().
    const auto action = dialog->reminders()[0];
    dialog->findChild<QComboBox *>(QStringLiteral("m_nextRemindTimeCombo"))->setCurrentIndex(8); // 2 hours
    button(dialog, "m_remindAgainBtn")->click();
    EXPECT_EQ(1, action->remindAgainUnit);
    EXPECT_EQ(2, action->remindAgainCount);
    EXPECT_EQ(1, action->remindAgain);
    // The choice is stored through modifyAction; clearActionRemind is not called, so the reminder
    // is put off and not dropped.
    EXPECT_EQ(QStringList{QStringLiteral("modifyAction Meeting 1")}, calendar.calls());
    EXPECT_EQ(1, table(dialog)->rowCount());
    EXPECT_EQ(QStringLiteral("1  reminds"), title(dialog));
    EXPECT_TRUE(dialog->isVisible());

    // Each entry gives the index in the combo box, then the expected unit and count. With choice 8
    // above, units 0, 1 and 2 are all covered; choice 0 gives a count of 0.
    const struct {
        int choice;
        int unit;
        int count;
    } leads[] = {{0, 0, 0}, {6, 0, 30}, {11, 1, 12}, {18, 2, 7}};
    for (const auto &lead : leads) {
        SCOPED_TRACE(lead.choice);
        // A new action and a reloaded dialog in each round, because the round before removed its
        // only row and closed the window.
        due(1);
        dialog = shown();
        dialog->findChild<QComboBox *>(QStringLiteral("m_nextRemindTimeCombo"))->setCurrentIndex(lead.choice);
        button(dialog, "m_remindAgainBtn")->click();
        EXPECT_EQ(lead.unit, calendar.reminders[0]->remindAgainUnit);
        EXPECT_EQ(lead.count, calendar.reminders[0]->remindAgainCount);
        EXPECT_FALSE(dialog->isVisible()); // the last row went
    }
}

TEST_F(FennwickRemind, NoSelectionDisablesDelAndOpen)
{
    due(2);
    RemindManageDialog *dialog = shown();
    EXPECT_TRUE(button(dialog, "m_delBtn")->isEnabled());
    // The dialog opens with the first row selected, so both buttons must react to losing a
    // selection they had.
    table(dialog)->clearSelection();
    EXPECT_FALSE(button(dialog, "m_delBtn")->isEnabled());
    EXPECT_FALSE(button(dialog, "m_openBtn")->isEnabled());
    table(dialog)->selectRow(1);
    EXPECT_TRUE(button(dialog, "m_openBtn")->isEnabled());

    due(0);
    dialog = shown();
    EXPECT_EQ(QStringLiteral("0  reminds"), title(dialog));
    EXPECT_EQ(0, table(dialog)->rowCount());
    EXPECT_FALSE(button(dialog, "m_delBtn")->isEnabled());
    // The details have to be emptied as well, or the subject from the load before would stay on
    // view without a row.
    EXPECT_TRUE(label(dialog, "m_subjectLabel").isEmpty());
    button(dialog, "m_remindAgainBtn")->click(); // nothing to do: closes
    EXPECT_TRUE(calendar.calls().isEmpty());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(FennwickRemind, TimeColumnMakesRoomForTheScrollBarFromFiveRows)
{
    // Four and five rows lie on either side of the limit; seven shows that the width does not
    // shrink further.
    for (int n : {4, 5, 7}) {
        SCOPED_TRACE(n);
        due(n);
        RemindManageDialog *dialog = shown();
        EXPECT_EQ(280, table(dialog)->columnWidth(0));
        // The time column gives up 12 pixels, 180 - 168, while the subject column keeps its 280.
        EXPECT_EQ(n < 5 ? 180 : 168, table(dialog)->columnWidth(1));
    }
}

TEST_F(FennwickRemind, OpenAndDoubleClickEditTheActivity)
{
    due(3);
    RemindManageDialog *dialog = shown();
    table(dialog)->selectRow(1);
    button(dialog, "m_openBtn")->click();
    ASSERT_EQ(1, NewActivitiesWindow::windows().size());
    NewActivitiesWindow *window = NewActivitiesWindow::windows().first();
    // The editor gets the very object the dialog holds, not a copy: the pointers are compared.
    EXPECT_EQ(dialog->reminders()[1], window->action());
    EXPECT_TRUE(window->isEditing());

    QTableWidget *t = table(dialog);
    // visualRect() is in viewport coordinates, so the clicks go to the viewport and not to the
    // table.
    const QRect cell = t->visualRect(t->model()->index(2, 0));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center()); // the press a double click follows
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(2, NewActivitiesWindow::windows().size());
    EXPECT_EQ(dialog->reminders()[2], NewActivitiesWindow::windows().last()->action());
    EXPECT_EQ(3, dialog->reminders().size()); // opening keeps the reminder
    EXPECT_TRUE(calendar.calls().isEmpty());
}

TEST_F(FennwickRemind, Screenshot)
{
    due(3);
    // Chinese and Latin text in one row, so that the picture covers both scripts in the table and
    // the details.
    calendar.reminders[1]->subject = QStringLiteral("季度评审 Quarterly review");
    calendar.reminders[1]->place = QStringLiteral("会议室 4");
    RemindManageDialog *dialog = shown();
    table(dialog)->selectRow(1);
    dialog->slotSelectChanged(table(dialog)->model()->index(1, 0));
    testsupport::shoot(dialog, QStringLiteral("calendar-reminders"));
}

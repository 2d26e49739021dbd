// The month page's day cells and activity buttons: rows by height, names
// and texts over a span, colours, reminders, the editor, the delete
// question, the wheel; one bar over three days from the real core; the
// page's picture.
#include "FakeCalendar.h"
#include "RealCalendar.h"

#include "editor/NewActivitiesWindow.h"
#include "month/ActionDayItem.h"
#include "month/ActionItem.h"
#include "month/ActionMonthView.h"
#include "month/Month.h"

#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"
#include "basewidgets/Action.h"
#include "basewidgets/Dialog.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/WidgetUtil.h"

#include "testsupport/EventLoop.h"
#include "testsupport/Screenshot.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using testsupport::spin;

namespace {

// Drives the month page's cells and activity buttons through their public calls and synthetic
// input, then reads back the child widgets. Most tests put records into the fake calendar, let
// cell() build a shown cell for a day, and look at it through buttons() and dayLabel(). A cell
// keeps the buttons it has until it reloads, so tests that add records or holidays later call
// setDate again. Tests on texts and styles use a bare ActionItem without a cell, and the last test
// runs a whole month page over the real core.
const QDate kDay(2025, 6, 10);

// Holds the fake calendar with calendar 1 and puts back what the tests change outside of it: the
// dialog hook, the shared new-activity action and the open editors.
class FennwickMonthCells : public ::testing::Test {
protected:
    void SetUp() override { calendar.addCalendar(1, QStringLiteral("#12ab34")); }
    void TearDown() override
    {
        // The hook captures a local variable of the delete test by reference, so it must not
        // outlive that test.
        SetDialogHook({});
        // The action is shared by the whole program; left disabled, it would stop later tests from
        // opening an editor.
        Action(ActionNewActivity)->setEnabled(true);
        NewActivitiesWindow::closeAll();
        spin(10);
    }

    QSharedPointer<CalendarActionData> timed(const QDate &day, const QString &subject)
    {
        // Always 09:05 to 10:00 on one day, so several calls for the same day give records that
        // differ only in their subject.
        return calendar.addAction(QDateTime(day, QTime(9, 5)), QDateTime(day, QTime(10, 0)), subject);
    }

    // A shown cell of `height` px, laid out for `day`.
    std::unique_ptr<ActionDayItem> cell(const QDate &day, int height = 100)
    {
        auto item = std::make_unique<ActionDayItem>();
        // The number of rows follows from the height, so the cell gets its size and is shown, with
        // pending events handled, before setDate loads the day.
        item->resize(140, height);
        item->show();
        QCoreApplication::processEvents();
        item->setDate(day);
        QCoreApplication::processEvents();
        return item;
    }

    FakeCalendar calendar;
};

QList<ActionItem *> buttons(QWidget *cell)
{
    // Finds buttons at any depth, including ones that are only waiting for a deferred delete, as
    // those are still children.
    return cell->findChildren<ActionItem *>();
}

QLabel *dayLabel(QWidget *cell)
{
    return cell->findChild<QLabel *>(QStringLiteral("m_dayLabel"));
}

} // namespace

TEST_F(FennwickMonthCells, RowsFollowTheHeight)
{
    auto item = cell(kDay);
    // The day label takes 20 of the cell's 100 px; the row counts below rest on this height.
    ASSERT_EQ(20, dayLabel(item.get())->height());
    auto *more = item->findChild<QPushButton *>(QStringLiteral("m_moreButton"));
    ASSERT_NE(nullptr, more);

    for (int i = 0; i < 3; ++i)
        timed(kDay, QStringLiteral("meeting %1").arg(i));
    item->setDate(kDay);
    // Three records just fill a cell of 100 px, so nothing is left over for the more button to
    // announce.
    EXPECT_EQ(3, buttons(item.get()).size());
    EXPECT_FALSE(more->isVisible());

    timed(kDay, QStringLiteral("meeting 3"));
    timed(kDay, QStringLiteral("meeting 4"));
    item->setDate(kDay);
    // No events run between setDate and this count, so setDate itself has to remove or reuse the
    // old buttons. Three that were merely queued for deletion would still be found and make it
    // six.
    EXPECT_EQ(3, buttons(item.get()).size());
    EXPECT_TRUE(more->isVisible());
    // The more button sits in the lower right corner, one pixel off both edges of the 140 by 100
    // cell.
    EXPECT_EQ(QPoint(140 - more->width() - 1, 100 - more->height() - 1), more->pos());

    // Two row heights more make room for all five records. There is no setDate here: the resize
    // alone has to bring the new rows.
    item->resize(140, 100 + 2 * ActionDayItem::kRowHeight);
    QCoreApplication::processEvents();
    EXPECT_EQ(5, buttons(item.get()).size()) << "a taller cell shows more rows";
    EXPECT_FALSE(more->isVisible());
}

TEST_F(FennwickMonthCells, EmptyEntryKeepsARow)
{
    timed(kDay, QStringLiteral("first"));
    // A null record takes up index 1 of the day's list, between the first and the second activity.
    calendar.days[kDay].append(QSharedPointer<CalendarActionData>());
    timed(kDay, QStringLiteral("second"));
    timed(kDay, QStringLiteral("third"));
    auto item = cell(kDay);
    const QList<ActionItem *> shown = buttons(item.get());
    // Of the three rows the middle one stays blank: "first" is in row 0 and "second" in row 2, two
    // row heights lower. "third" would need a fourth row, so the more button appears.
    ASSERT_EQ(2, shown.size());
    EXPECT_EQ(QStringLiteral("second"), shown.at(1)->action()->subject);
    EXPECT_EQ(2 * ActionDayItem::kRowHeight, shown.at(1)->y() - shown.at(0)->y());
    EXPECT_TRUE(item->findChild<QPushButton *>(QStringLiteral("m_moreButton"))->isVisible());
}

TEST_F(FennwickMonthCells, LabelShowsHolidayElseLunarDay)
{
    auto item = cell(kDay);
    EXPECT_EQ(QString::fromUtf8("10    初五"), dayLabel(item.get())->text());
    // The day line is drawn by the label alone; the cell is a button too, and text of its own
    // would show up a second time.
    EXPECT_TRUE(item->text().isEmpty());
    calendar.holidays[kDay] = QString::fromUtf8("端午节");
    item->setDate(kDay);
    EXPECT_EQ(QString::fromUtf8("10    端午节"), dayLabel(item.get())->text());
}

// An English window names the holidays in English and gives the lunar day as
// month/day numbers, the first day of a lunar month by the month's name;
// a name the table does not hold never shows in Chinese.
TEST_F(FennwickMonthCells, EnglishLineNamesTheHolidayElseTheLunarMonthAndDay)
{
    // A default-constructed QLocale copies the current default, which is kept here to be put back
    // at the end.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct {
        QDate day;
        const char *holiday; // the core's name, null for none
        const char *line;
    } cases[] = {
        {kDay, nullptr, "10    5/15"},
        {QDate(2025, 6, 25), nullptr, "25    Month 6"},
        {QDate(2025, 7, 25), nullptr, "25    Leap Month 6"},
        {QDate(2025, 8, 1), nullptr, "1    6/8"},
        {kDay, "端午节", "10    Dragon Boat"},
        {kDay, "清明节", "10    Qingming"},
        {kDay, "除夕", "10    Lunar NY Eve"},
        {kDay, "某某节", "10    5/15"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // Several cases share the same day, so a holiday from the case before would otherwise
        // still stand.
        calendar.holidays.clear();
        if (c.holiday)
            calendar.holidays[c.day] = QString::fromUtf8(c.holiday);
        auto item = cell(c.day);
        EXPECT_EQ(QString::fromUtf8(c.line), dayLabel(item.get())->text());
    }

    // A narrow cell shortens the line instead of widening its column.
    calendar.holidays[kDay] = QString::fromUtf8("元宵节");
    auto narrow = cell(kDay);
    narrow->resize(70, 100);
    QCoreApplication::processEvents();
    const QString shown = dayLabel(narrow.get())->text();
    // The day number at the front survives the shortening, and the cut is marked by a single
    // ellipsis character.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("10")) && shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The size hint is what a layout goes by, so it has to stay within 54 px, the cell's 70 less
    // 16.
    EXPECT_LE(dayLabel(narrow.get())->sizeHint().width(), 70 - 16);
    // Reached even after a failed check, because this test uses only EXPECT. An ASSERT would
    // return early and leave English set for the tests that follow.
    QLocale::setDefault(previous);
}

TEST_F(FennwickMonthCells, SpanNamesAndTexts)
{
    const auto span = calendar.addAction(QDateTime(QDate(2025, 3, 10), QTime(8, 0)),
                                         QDateTime(QDate(2025, 3, 12), QTime(18, 0)), QStringLiteral("trip"));
    // An all-day activity shows its subject without the start time, so the 08:00 above does not
    // appear in the text.
    span->allDay = true;
    const auto one = timed(QDate(2025, 3, 11), QStringLiteral("dentist"));
    const struct {
        QDate day;
        // The object name tells which part of the bar a button is, and style rules such as
        // QPushButton#action select by it.
        const char *name;
    } names[] = {{QDate(2025, 3, 10), "beginAction"}, {QDate(2025, 3, 11), "allDayAction"}, {QDate(2025, 3, 12), "endAction"}};
    for (const auto &n : names) {
        ActionItem item;
        item.setAction(n.day, span);
        EXPECT_EQ(QString::fromLatin1(n.name), item.objectName()) << n.name;
        EXPECT_EQ(QStringLiteral("trip"), item.fullText());
    }
    ActionItem single;
    single.setAction(QDate(2025, 3, 11), one);
    EXPECT_EQ(QStringLiteral("action"), single.objectName());
    EXPECT_EQ(QStringLiteral("09:05  dentist"), single.fullText());

    ActionItem empty;
    // A null record is accepted and leaves a button without text under the plain name.
    empty.setAction(kDay, QSharedPointer<CalendarActionData>());
    EXPECT_TRUE(empty.text().isEmpty());
    EXPECT_EQ(QStringLiteral("action"), empty.objectName());
}

TEST_F(FennwickMonthCells, SlicesOfASpanReadAsTheWholeText)
{
    const auto span = calendar.addAction(QDateTime(QDate(2025, 3, 10), QTime(8, 0)),
                                         QDateTime(QDate(2025, 3, 12), QTime(18, 0)),
                                         QStringLiteral("Quarterly planning with the whole product team in the north office"));
    // The slices are measured in the common font, so the limits below hold only as long as the
    // buttons cut their text with that font.
    const QFontMetrics fm(GetCommonFont());
    for (int width : {60, 100, 150}) {
        SCOPED_TRACE(width);
        ActionItem item;
        item.resize(width, 24);
        item.setAction(QDate(2025, 3, 10), span);
        const QDate start(2025, 3, 10);
        // The first slice has 10 px less than the button's width. The later days are worked out
        // from this same button, as if each day's piece were equally wide.
        const QString first = item.sliceText(start, start, false);
        const QString middle = item.sliceText(start, QDate(2025, 3, 11), false);
        // The last argument marks the final day, which takes all the text that is left; its width
        // is therefore not checked.
        const QString last = item.sliceText(start, QDate(2025, 3, 12), true);
        EXPECT_FALSE(first.isEmpty());
        EXPECT_LE(fm.horizontalAdvance(first), width - 10);
        EXPECT_LE(fm.horizontalAdvance(middle), width);
        // No character may be lost or repeated at a cut, whatever the width.
        EXPECT_EQ(item.fullText(), first + middle + last);
        EXPECT_EQ(first, item.text()) << "the first day's button shows the first slice";
        // A day before the start has no part of the text.
        EXPECT_TRUE(item.sliceText(start, QDate(2025, 3, 9), false).isEmpty());
    }
}

TEST_F(FennwickMonthCells, ColourAndClockGoIntoTheStyle)
{
    const auto action = timed(kDay, QStringLiteral("standup"));
    const ActionItem fresh;
    // The style from construction is the reference: a button that gets no usable colour has to
    // keep exactly this text.
    const QString construction = fresh.styleSheet();
    ASSERT_TRUE(construction.endsWith(QStringLiteral("QPushButton#action {background-color: red;}")));
    const struct {
        const char *color;
        // Only a full # and six digits counts as a colour here. Text that would close the style
        // rule early, five digits and an empty string are passed over.
        bool used;
    } colours[] = {{"#12ab34", true}, {"red;}x", false}, {"#12345", false}, {"", false}};
    for (const auto &c : colours) {
        SCOPED_TRACE(c.color);
        calendar.calendars[1]->color = QString::fromLatin1(c.color);
        ActionItem item;
        item.setAction(kDay, action);
        if (c.used)
            EXPECT_TRUE(item.styleSheet().contains(QStringLiteral("ActionItem {background-color: #12ab34;}")));
        else
            EXPECT_EQ(construction, item.styleSheet());
    }
    // The last colour tried was empty, so a valid one is set again before the clock is tested.
    calendar.calendars[1]->color = QStringLiteral("#12ab34");
    // A count of 0 means no reminder and no clock; 15 puts the icon into the style.
    for (int count : {0, 15}) {
        action->remindCount = count;
        ActionItem item;
        item.setAction(kDay, action);
        EXPECT_EQ(count > 0, item.styleSheet().contains(QStringLiteral("icon_clock.png"))) << count;
    }
    calendar.calendars.remove(1);
    ActionItem lost;
    lost.setAction(kDay, action);
    EXPECT_EQ(construction, lost.styleSheet()) << "a calendar that is not found keeps the construction style";
}

TEST_F(FennwickMonthCells, NewActivityFollowsSharedAction21)
{
    // The current calendar's id is what a new activity is expected to take over, see the check on
    // 7 below.
    calendar.current = 7;
    auto item = cell(kDay);
    Action(ActionNewActivity)->setEnabled(false);
    QTest::mouseDClick(item.get(), Qt::LeftButton);
    EXPECT_TRUE(NewActivitiesWindow::windows().isEmpty());

    // Starts as true so that the test fails if no menu opens and the timer finds nothing to read.
    bool entryEnabled = true;
    // The menu holds up sendEvent below while it is open. The timer is set beforehand, fires while
    // the menu waits, reads the first entry and closes the menu so that the call can return.
    QTimer::singleShot(0, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            entryEnabled = menu->actions().value(0)->isEnabled();
            menu->close();
        }
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5));
    QApplication::sendEvent(item.get(), &menuEvent);
    EXPECT_FALSE(entryEnabled);

    Action(ActionNewActivity)->setEnabled(true);
    QTest::mouseDClick(item.get(), Qt::LeftButton);
    ASSERT_EQ(1, NewActivitiesWindow::windows().size());
    const auto record = NewActivitiesWindow::windows().first()->action();
    // Not editing means the window holds a fresh record, dated to the cell's day.
    EXPECT_FALSE(NewActivitiesWindow::windows().first()->isEditing());
    EXPECT_EQ(7, record->calendarId);
    EXPECT_EQ(kDay, record->startTime.date());
}

TEST_F(FennwickMonthCells, DoubleClickEditsTheActivity)
{
    const auto action = timed(kDay, QStringLiteral("review"));
    auto item = cell(kDay);
    ASSERT_EQ(1, buttons(item.get()).size());
    QTest::mouseDClick(buttons(item.get()).first(), Qt::LeftButton);
    ASSERT_EQ(1, NewActivitiesWindow::windows().size());
    // The editor works on the record the button shows, not on a copy.
    EXPECT_EQ(action, NewActivitiesWindow::windows().first()->action());
    EXPECT_TRUE(NewActivitiesWindow::windows().first()->isEditing());
}

TEST_F(FennwickMonthCells, DeleteAsksAndLeavesTheButtonToTheReload)
{
    timed(kDay, QStringLiteral("lunch"));
    auto item = cell(kDay);
    ASSERT_EQ(1, buttons(item.get()).size());
    QString question;
    // Cancel comes first, while the record still exists, and must leave the count at 0; Ok then
    // brings it to 1.
    for (const int answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
        // Answers the question in place of a user, since the dialog would otherwise wait for
        // input. The text is read before done() ends the dialog.
        SetDialogHook([&question, answer](QDialog *dialog) {
            if (auto *box = qobject_cast<Messagebox *>(dialog))
                question = box->text();
            dialog->done(answer);
        });
        buttons(item.get()).first()->deleteAction();
        EXPECT_EQ(ActionItem::tr("Are you sure you want to delete the action?"), question);
        EXPECT_EQ(answer == QMessageBox::Ok ? 1 : 0, calendar.count(QStringLiteral("deleteAction lunch")));
    }
    // The record is deleted but the cell has not been reloaded, so its button is still there.
    EXPECT_EQ(1, buttons(item.get()).size());
}

TEST_F(FennwickMonthCells, WheelOverAGreyedCellTurnsTheMonth)
{
    Month page;
    page.resize(1000, 700);
    page.show();
    page.setDate(QDate(2025, 6, 12));
    QCoreApplication::processEvents();
    DayItem *greyed = page.view()->item(2);
    // The test means something only on a disabled cell, one that does not belong to June.
    ASSERT_FALSE(greyed->isEnabled());
    const QPoint at(10, 10);
    // One wheel notch, 120 units, towards the user; this turns the page forward from June to July.
    QWheelEvent event(at, greyed->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // As from the window system (sendEvent would clear the mark): it travels
    // up to the page.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(greyed, &event);
    EXPECT_EQ(7, page.date().month());
}

TEST(FennwickMonthRealCore, ThreeDayActivityIsOneBarAndThePageIsPictured)
{
    RealCalendar core;
    // Without a running core and its local calendar no record can be added, so the test stops
    // here.
    ASSERT_TRUE(core.ok());
    const int local = core.localCalendar();
    ASSERT_GT(local, 0);
    auto add = [&](const QDateTime &start, const QDateTime &end, const QString &subject, int remind) {
        auto action = QSharedPointer<CalendarActionData>::create();
        action->calendarId = local;
        action->subject = subject;
        action->startTime = start;
        action->endTime = end;
        // A reminder count above 0 is in minutes, unit 0; otherwise unit -1 stands for none.
        action->remindUnit = remind > 0 ? 0 : -1;
        action->remindCount = remind;
        EXPECT_EQ(1, core.facade()->addAction(action)) << subject.toStdString();
    };
    // March 10 to 12, 2025 is Monday to Wednesday, so the three days lie side by side in one row
    // of the grid.
    add(QDateTime(QDate(2025, 3, 10), QTime(9, 0)), QDateTime(QDate(2025, 3, 12), QTime(17, 0)),
        QStringLiteral("Trade fair in Hannover"), 0);
    add(QDateTime(QDate(2025, 3, 4), QTime(10, 30)), QDateTime(QDate(2025, 3, 4), QTime(11, 0)),
        QString::fromUtf8("周会 weekly meeting"), 15);
    add(QDateTime(QDate(2025, 3, 20), QTime(14, 0)), QDateTime(QDate(2025, 3, 20), QTime(15, 0)),
        QStringLiteral("Dentist"), 0);

    Month page;
    page.resize(1000, 700);
    page.setDate(QDate(2025, 3, 11));
    page.show();
    QCoreApplication::processEvents();

    QList<ActionItem *> bar;
    for (int day = 10; day <= 12; ++day) {
        DayItem *cell = nullptr;
        // Finds the cell by its date, because a day's place in the grid depends on the weekday the
        // month starts on.
        for (int i = 0; i < MonthView::kCells; ++i)
            if (page.view()->item(i)->date() == QDate(2025, 3, day))
                cell = page.view()->item(i);
        ASSERT_NE(nullptr, cell);
        const QList<ActionItem *> shown = buttons(cell);
        ASSERT_EQ(1, shown.size()) << day;
        bar << shown.first();
    }
    EXPECT_EQ(QStringLiteral("beginAction"), bar[0]->objectName());
    EXPECT_EQ(QStringLiteral("allDayAction"), bar[1]->objectName());
    EXPECT_EQ(QStringLiteral("endAction"), bar[2]->objectName());
    for (ActionItem *part : bar) {
        // The pieces only read as one bar if they share the same top and height and the first ends
        // exactly where the second begins.
        EXPECT_EQ(bar[0]->mapToGlobal(QPoint()).y(), part->mapToGlobal(QPoint()).y());
        EXPECT_EQ(bar[0]->height(), part->height());
    }
    EXPECT_EQ(bar[0]->mapToGlobal(QPoint()).x() + bar[0]->width(), bar[1]->mapToGlobal(QPoint()).x());
    // The text flows on through the days' pieces as one line: each piece
    // before the last is full (the first 10 pixels narrower than its
    // button), cut by characters, a word's inside too.
    const QString full = QStringLiteral("09:00  Trade fair in Hannover");
    EXPECT_EQ(full, bar[0]->text() + bar[1]->text() + bar[2]->text());
    const QFontMetrics fm(GetCommonFont());
    // Counts the characters used up so far, so full.at(shown) is the first one of the next piece.
    int shown = 0;
    // Stops before the last piece that has text: it holds the remainder and need not be full, and
    // no next character exists to test it with.
    for (int i = 0; i + 1 < bar.size() && !bar[i + 1]->text().isEmpty(); ++i) {
        const QString piece = bar[i]->text();
        const int room = bar[i]->width() - (i == 0 ? 10 : 0);
        shown += piece.size();
        EXPECT_LE(fm.horizontalAdvance(piece), room) << piece.toStdString();
        // One more character would not have fitted, so the piece was not cut too early.
        EXPECT_GT(fm.horizontalAdvance(piece + full.at(shown)), room) << piece.toStdString() << "|"
                                                                       << bar[i + 1]->text().toStdString();
    }

    testsupport::shoot(&page, QStringLiteral("calendar-month"));
}

// The mini calendar, the date picker and the date field.
#include "FakeCalendar.h"

#include "fennwick/CalendarDialog.h"
#include "fennwick/CalendarWidget.h"
#include "month/CalendarMonthView.h"
#include "month/DayItem.h"
#include "month/YearMonthNavigation.h"
#include "util/DateLineEdit.h"

#include "testsupport/Screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Clicks and dates are sent to the mini calendar, the picker dialog and the date field, and the
// tests compare the shown month, the stored date and the change signal. Two helpers reach inside:
// one finds the cell for a date, the other acts on a picker while its modal loop blocks the test.
// That second helper must be called before the picker is opened. The fixture's fake calendar
// exists before the widgets, which are local to each test and so are destroyed first.
class FennwickMiniCalendar : public ::testing::Test {
protected:
    FakeCalendar calendar;
};

// The cell of `day` in the shown grid, null when not shown.
DayItem *cellOf(MonthView *grid, const QDate &day)
{
    // The scan includes greyed cells of the neighbouring months. Dates depend on the month shown,
    // so a cell must be looked up again after the month turns.
    for (int i = 0; i < MonthView::kCells; ++i)
        if (grid->item(i)->date() == day)
            return grid->item(i);
    return nullptr;
}

YearMonthNavigation *navigationOf(QWidget *widget)
{
    return widget->findChild<YearMonthNavigation *>();
}

// Runs `step` once the next modal picker is up.
void whenPickerShows(const std::function<void(CalendarDialog *)> &step)
{
    // The zero timer fires when an event loop next runs, which is the picker's own loop once it is
    // open. `step` is copied into the lambda because this function returns first; anything `step`
    // refers to must live until the picker closes.
    QTimer::singleShot(0, [step] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *picker = qobject_cast<CalendarDialog *>(top); picker && picker->isVisible()) {
                step(picker);
                // Stops after one picker, as the step may just have closed it. If none is visible
                // the step does not run, and the timer does not try again.
                return;
            }
    });
}

} // namespace

TEST_F(FennwickMiniCalendar, StartsOnTheCurrentMonth)
{
    CalendarWidget mini;
    const QDate today = QDate::currentDate();
    EXPECT_EQ(QDate(today.year(), today.month(), 1), mini.date());
    EXPECT_EQ(today.month(), navigationOf(&mini)->date().month());
    QSignalSpy changed(&mini, &CalendarWidget::sigDateChanged);
    // Two dates are in play: `date()` gives the first of the month, the selected cell, while
    // `setDate` compares with a stored date that starts as today.
    mini.setDate(today);
    EXPECT_EQ(0, changed.count()) << "the stored date is today";

    QStringList titles;
    for (QLabel *label : mini.findChildren<QLabel *>(QStringLiteral("weekLabel")))
        titles << label->text();
    EXPECT_EQ((QStringList{"7", "1", "2", "3", "4", "5", "6"}), titles);
}

TEST_F(FennwickMiniCalendar, SetDateKeepsTheSelectionInTheMonth)
{
    CalendarWidget mini;
    mini.setDate(QDate(2025, 3, 31));
    mini.view()->selectIndex(10);
    QSignalSpy changed(&mini, &CalendarWidget::sigDateChanged);
    mini.setDate(QDate(2025, 3, 31));
    EXPECT_EQ(0, changed.count());
    // A new day in the same month emits the signal but leaves the selected position alone: cell 10
    // is 5 March, while 12 March would be cell 17.
    mini.setDate(QDate(2025, 3, 12));
    EXPECT_EQ(1, changed.count());
    EXPECT_EQ(10, mini.view()->selectedIndex());
}

TEST_F(FennwickMiniCalendar, ArrowsAndGreyedCellsTurnTheMonthKeepingTheDay)
{
    CalendarWidget mini;
    mini.setDate(QDate(2025, 3, 31));
    QSignalSpy changed(&mini, &CalendarWidget::sigDateChanged);
    QTest::mouseClick(mini.findChild<QPushButton *>(QStringLiteral("m_previousMonthButton")), Qt::LeftButton);
    EXPECT_EQ(2, navigationOf(&mini)->date().month());
    EXPECT_EQ(QDate(2025, 2, 1), mini.view()->item(6)->date());
    changed.clear();
    // Setting a date that is already stored is silent, so the silence reveals the stored date:
    // turning back from 31 March shortened the day to 28.
    mini.setDate(QDate(2025, 2, 28));
    EXPECT_EQ(0, changed.count()) << "the stored date became the last of February";

    // Starts from the 31st again, because only a day that April lacks can show the shortening to
    // 30.
    mini.setDate(QDate(2025, 3, 31));
    DayItem *april = cellOf(mini.view(), QDate(2025, 4, 2));
    ASSERT_NE(nullptr, april);
    ASSERT_FALSE(april->isEnabled());
    QTest::mousePress(april, Qt::LeftButton);
    EXPECT_EQ(4, navigationOf(&mini)->date().month());
    EXPECT_EQ(4, mini.date().month());
    changed.clear();
    mini.setDate(QDate(2025, 4, 30));
    EXPECT_EQ(0, changed.count()) << "the stored date became 30 April";
}

TEST_F(FennwickMiniCalendar, PickerClosesOnADayOfTheMonthOnly)
{
    CalendarDialog picker;
    picker.setDate(QDate(2025, 6, 1));
    bool stayedOpen = false;
    whenPickerShows([&](CalendarDialog *shown) {
        auto *grid = shown->findChild<MonthView *>();
        QTest::mousePress(cellOf(grid, QDate(2025, 7, 2)), Qt::LeftButton);
        // Checked inside the step, since the picker is closed by the time `exec` returns. 2 July
        // is greyed in June's grid, so pressing it only turns the month.
        stayedOpen = shown->isVisible() && grid->date().month() == 7;
        QTest::mouseClick(cellOf(grid, QDate(2025, 7, 15)), Qt::LeftButton);
    });
    EXPECT_EQ(QDialog::Accepted, picker.exec());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(QDate(2025, 7, 15), picker.date());
    testsupport::shoot(&picker, QStringLiteral("calendar-date-dialog"));
}

TEST_F(FennwickMiniCalendar, DateFieldWritesThePickedDayOnly)
{
    DateLineEdit field;
    field.setText(QStringLiteral("2024-01-31"));
    auto *button = field.findChild<QPushButton *>(QStringLiteral("m_dateBtn"));
    ASSERT_NE(nullptr, button);

    // Each picker needs its own step, set before the click, as the click does not return until the
    // picker has closed.
    whenPickerShows([](CalendarDialog *picker) { QTest::keyClick(picker, Qt::Key_Escape); });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(QStringLiteral("2024-01-31"), field.text());

    whenPickerShows([](CalendarDialog *picker) {
        // The date set here differs from the day clicked next, so the field's text shows which of
        // the two was taken.
        picker->setDate(QDate(2025, 5, 20));
        QTest::mouseClick(cellOf(picker->findChild<MonthView *>(), QDate(2025, 5, 5)), Qt::LeftButton);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(QStringLiteral("2025-05-05"), field.text());
}

TEST_F(FennwickMiniCalendar, Picture)
{
    // Two days ahead is in the grid even at a month's end: a 31st sits at cell 37 at the latest,
    // so the activity falls on cell 39 of 0 to 41.
    calendar.addAction(QDateTime(QDate::currentDate().addDays(2), QTime(9, 0)),
                       QDateTime(QDate::currentDate().addDays(2), QTime(10, 0)), QStringLiteral("call"));
    CalendarWidget mini;
    mini.resize(200, 217);
    testsupport::shoot(&mini, QStringLiteral("calendar-mini"));
}

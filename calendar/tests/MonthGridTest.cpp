// The 42-cell grid: layout of a month, the selected position, and the mini
// calendar's greyed presses and activity bar.
#include "FakeCalendar.h"

#include "month/CalendarDayItem.h"
#include "month/CalendarMonthView.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The month grid is tested on its own: which date each of the 42 cells gets, how the selected
// position behaves when the month changes, and what presses and painting do on greyed cells. The
// layout test runs from a table of months, each with sample cells, the first and last enabled
// positions, and the expected range of visible dates. The other tests send mouse events to single
// cells and count signals, or paint a cell into an image and read a pixel.
struct GridCase {
    const char *name;
    QDate shown;
    std::vector<std::pair<int, QDate>> cells;
    int firstOfMonth;
    int lastOfMonth;
    QDate rangeFirst;
    QDate rangeLast;
};

class FennwickMonthGrid : public ::testing::Test {
protected:
    FakeCalendar calendar;
};

} // namespace

TEST_F(FennwickMonthGrid, LaysOutMonthsFromTheirFirstWeekday)
{
    // Columns start on Sunday, yet a month that begins on a Sunday starts at cell 7, leaving a
    // full greyed week above it. Cell 0 thus belongs to the previous month in both rows. June's 30
    // days fill cells 7 to 36.
    const GridCase cases[] = {
        {"June 2025 begins on a Sunday", QDate(2025, 6, 1),
         {{0, QDate(2025, 5, 25)}, {6, QDate(2025, 5, 31)}, {7, QDate(2025, 6, 1)}, {36, QDate(2025, 6, 30)},
          {37, QDate(2025, 7, 1)}, {41, QDate(2025, 7, 5)}},
         7, 36, QDate(2025, 5, 25), QDate(2025, 7, 5)},
        {"February 2027 begins on a Monday", QDate(2027, 2, 14),
         {{0, QDate(2027, 1, 31)}, {1, QDate(2027, 2, 1)}, {28, QDate(2027, 2, 28)}, {29, QDate(2027, 3, 1)},
          {41, QDate(2027, 3, 13)}},
         1, 28, QDate(2027, 1, 31), QDate(2027, 3, 13)},
    };
    for (const GridCase &c : cases) {
        SCOPED_TRACE(c.name);
        CalendarMonthView grid;
        grid.setDate(c.shown);
        for (const auto &cell : c.cells)
            EXPECT_EQ(cell.second, grid.item(cell.first)->date()) << "cell " << cell.first;
        for (int i = 0; i < MonthView::kCells; ++i)
            EXPECT_EQ(i >= c.firstOfMonth && i <= c.lastOfMonth, grid.item(i)->isEnabled()) << "cell " << i;
        QDate first;
        QDate last;
        // The range covers the greyed days too, so it must equal the dates of cells 0 and 41.
        grid.visibleRange(c.shown.year(), c.shown.month(), first, last);
        EXPECT_EQ(c.rangeFirst, first);
        EXPECT_EQ(c.rangeLast, last);
    }
}

TEST_F(FennwickMonthGrid, SelectionKeepsItsPositionClampedIntoTheMonth)
{
    CalendarMonthView grid;
    const QDate today = QDate::currentDate();
    EXPECT_EQ(QDate(today.year(), today.month(), 1), grid.date()) << "a fresh grid selects the first";

    grid.setDate(QDate(2025, 12, 31));
    grid.selectIndex(31);
    ASSERT_EQ(QDate(2025, 12, 31), grid.date());
    // The position is kept, not the day asked for. Cell 31 would be 1 July in this grid, so the
    // selection moves back to cell 30, the last of June; the 10th plays no part.
    grid.setDate(QDate(2026, 6, 10));
    EXPECT_EQ(30, grid.selectedIndex());
    EXPECT_EQ(QDate(2026, 6, 30), grid.date());
    EXPECT_TRUE(grid.item(30)->isChecked());

    // 42 is one past the last cell, and the date below is invalid. Both calls must leave month and
    // selection as they were.
    grid.selectIndex(42);
    grid.setDate(QDate());
    EXPECT_EQ(30, grid.selectedIndex());
    EXPECT_EQ(QDate(2026, 6, 30), grid.date());
    EXPECT_EQ(QDate(2026, 5, 31), grid.item(0)->date());
    EXPECT_FALSE(grid.item(0)->isEnabled());
}

TEST_F(FennwickMonthGrid, ClickingTheSelectedCellEmitsAgain)
{
    CalendarMonthView grid;
    grid.setDate(QDate(2025, 6, 1));
    QSignalSpy clicked(&grid, &MonthView::sigDayClicked);
    QTest::mouseClick(grid.item(10), Qt::LeftButton);
    // The cell is already selected, so the second signal shows that a click is reported even
    // without a change of selection.
    QTest::mouseClick(grid.item(10), Qt::LeftButton);
    EXPECT_EQ(2, clicked.count());
    EXPECT_EQ(10, grid.selectedIndex());
}

TEST_F(FennwickMonthGrid, GreyedPressesAskForTheNeighbouringMonth)
{
    CalendarMonthView grid;
    grid.setDate(QDate(2025, 6, 12));
    grid.selectIndex(15);
    QSignalSpy previous(&grid, &CalendarMonthView::sigPreviousMonthClicked);
    QSignalSpy next(&grid, &CalendarMonthView::sigNextMonthClicked);
    QSignalSpy day(&grid, &MonthView::sigDayClicked);

    // A press is enough, without a release. Cell 3 is 28 May and cell 40 is 4 July; each asks for
    // its own side, and neither counts as a day click nor moves the selection.
    QTest::mousePress(grid.item(3), Qt::LeftButton);
    EXPECT_EQ(1, previous.count());
    EXPECT_EQ(0, next.count());
    QTest::mousePress(grid.item(40), Qt::LeftButton);
    EXPECT_EQ(1, previous.count());
    EXPECT_EQ(1, next.count());
    EXPECT_EQ(0, day.count());
    EXPECT_EQ(15, grid.selectedIndex());
    EXPECT_FALSE(grid.item(3)->isChecked());
}

TEST_F(FennwickMonthGrid, GreyedDayWithActivitiesShowsTheBar)
{
    const QDate greyed(2025, 5, 30);
    calendar.addAction(QDateTime(greyed, QTime(9, 0)), QDateTime(greyed, QTime(10, 0)), QStringLiteral("call"));
    CalendarMonthView grid;
    grid.setDate(QDate(2025, 6, 1));
    grid.resize(280, 250);
    grid.show();
    QCoreApplication::processEvents();

    // Paints the cell onto white and samples one pixel at half its width, 20 pixels down. The
    // grid's fixed size above keeps that point at the same place in the cell.
    auto barRow = [](DayItem *cell) {
        QImage image(cell->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        cell->render(&image);
        return image.pixelColor(cell->width() / 2, 20);
    };
    DayItem *busy = grid.item(5);
    ASSERT_EQ(greyed, busy->date());
    ASSERT_FALSE(busy->isEnabled());
    EXPECT_EQ(QColor(47, 147, 209), barRow(busy));
    // Cell 4, 29 May, is greyed as well but has no activity, so the colour must come from the
    // activity and not from the greyed look.
    EXPECT_NE(QColor(47, 147, 209), barRow(grid.item(4)));
}

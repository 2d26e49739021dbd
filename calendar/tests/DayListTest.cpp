// The day's activity list: paging, row texts and styles, placement inside
// the page, its card, its close on deactivation and its editor road.
#include "FakeCalendar.h"

#include "editor/NewActivitiesWindow.h"
#include "fennwick/CalendarPage.h"
#include "popup/ActivitiesList.h"
#include "popup/ActivitiesTooltips.h"

#include "basewidgets/TitleBar.h"
#include "basewidgets/WidgetUtil.h"

#include "testsupport/EventLoop.h"
#include "testsupport/Screenshot.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Exercises the panel that lists a day's activities. The tests fill the fake calendar first and
// construct the list afterwards, since it loads its rows on construction; then they click its page
// buttons or rows and read the rows back by number. Cards and editors opened from a row are
// windows of their own, so they are looked up among the application's windows instead of below the
// list. The placement tests add a real calendar page, whose rectangle limits where the panel may
// go.
const QDate kDay(2025, 6, 10);

// Provides calendar 1 with a valid colour and, after each test, closes the editors and cards that
// a click may have left open.
class FennwickPopupList : public ::testing::Test {
protected:
    void SetUp() override { calendar.addCalendar(1, QStringLiteral("#12ab34")); }
    void TearDown() override
    {
        NewActivitiesWindow::closeAll();
        // topLevelWidgets returns a list of its own, so closing cards does not disturb the loop.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<ActivitiesTooltips *>(top))
                top->close();
        testsupport::spin(10);
    }

    void fill(int count)
    {
        // The index serves as the start minute, 08:00, 08:01 and so on, so count must not exceed
        // 60. Subjects count from 1: index 10 is "activity 11".
        for (int i = 0; i < count; ++i)
            calendar.addAction(QDateTime(kDay, QTime(8, i)), QDateTime(kDay, QTime(9, 0)),
                               QStringLiteral("activity %1").arg(i + 1));
    }

    FakeCalendar calendar;
};

QPushButton *pageButton(ActivitiesList &list, const char *name)
{
    return list.findChild<QPushButton *>(QString::fromLatin1(name));
}

// The numbers (1-based) of the shown rows.
std::vector<int> shownRows(ActivitiesList &list)
{
    std::vector<int> rows;
    for (QPushButton *row : list.rows())
        rows.push_back(row->property("num").toInt() + 1);
    return rows;
}

std::vector<int> range(int first, int last)
{
    std::vector<int> out;
    // A last below first gives an empty list, which is how the case without activities, 1 to 0, is
    // written.
    for (int i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}

} // namespace

TEST_F(FennwickPopupList, PagesOfTenRows)
{
    // Open stands for the state right after construction, without a click.
    enum Step { Open, Next, Previous };
    const struct Case {
        int count;
        // The height is 41 px plus 26 per row: 41 for none, 67 for one, 301 for ten. The counts 10
        // and 30 fill their last page exactly, where the next button has to be off already.
        std::vector<std::tuple<Step, int, int, int, bool, bool>> steps; // rows first..last, height, previous, next
    } cases[] = {
        {10, {{Open, 1, 10, 301, false, false}}},
        {11, {{Open, 1, 10, 301, false, true}, {Next, 11, 11, 67, true, false}, {Previous, 1, 10, 301, false, true}}},
        {30,
         {{Open, 1, 10, 301, false, true},
          {Next, 11, 20, 301, true, true},
          {Next, 21, 30, 301, true, false},
          {Previous, 11, 20, 301, true, true}}},
        {0, {{Open, 1, 0, 41, false, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        // Drops the records of the case before, as the calendar is shared by all cases.
        calendar.days.clear();
        fill(c.count);
        ActivitiesList list(kDay);
        for (const auto &[step, first, last, height, previous, next] : c.steps) {
            if (step == Next)
                QTest::mouseClick(pageButton(list, "m_next_Btn"), Qt::LeftButton);
            else if (step == Previous)
                QTest::mouseClick(pageButton(list, "m_last_Btn"), Qt::LeftButton);
            EXPECT_EQ(range(first, last), shownRows(list)) << "step " << step;
            EXPECT_EQ(height, list.height());
            EXPECT_EQ(previous, pageButton(list, "m_last_Btn")->isEnabled());
            EXPECT_EQ(next, pageButton(list, "m_next_Btn")->isEnabled());
        }
    }
}

TEST_F(FennwickPopupList, RowTextsAndStyles)
{
    const QString longSubject = QStringLiteral("A subject far too long to fit into one row of the list");
    calendar.addAction(QDateTime(kDay, QTime(9, 5)), QDateTime(kDay, QTime(10, 0)), longSubject);
    // The record can still be changed after it was added, because addAction returns the stored
    // one. Positions 1 to 3 each have a style of their own; 7 is outside and gets none.
    for (int position : {1, 2, 3, 7})
        calendar.addAction(QDateTime(kDay, QTime(11, 0)), QDateTime(kDay, QTime(12, 0)), QStringLiteral("p"))
            ->dayPosition = position;
    calendar.addAction(QDateTime(kDay, QTime(13, 0)), QDateTime(kDay, QTime(14, 0)), QStringLiteral("lost"))
        ->calendarId = 99;
    calendar.addCalendar(2, QStringLiteral("red;}x"));
    calendar.addAction(QDateTime(kDay, QTime(15, 0)), QDateTime(kDay, QTime(16, 0)), QStringLiteral("bad"))
        ->calendarId = 2;

    ActivitiesList list(kDay);
    const QList<QPushButton *> rows = list.rows();
    ASSERT_EQ(7, rows.size());
    // The subject gets what is left of 180 px after the time, and is shortened to fit.
    const QString shortened = GetShownText(QRect(0, 0, 180 - GetStringWidth(QStringLiteral("  hh:mm")), 26),
                                           longSubject, GetCommonFont());
    EXPECT_NE(longSubject, shortened);
    EXPECT_EQ(QStringLiteral("  09:05 ") + shortened, rows[0]->text());

    EXPECT_TRUE(rows[0]->styleSheet().startsWith(QStringLiteral("text-align:left;margin-left:8px;min-height:24px")));
    EXPECT_TRUE(rows[0]->styleSheet().contains(QStringLiteral("min-width:190px;max-width:190px;background-color:#12ab34;")));
    // The style strings are compared literally, so the run of 44 blanks and the doubled semicolon
    // further down are part of what is expected.
    EXPECT_TRUE(rows[1]->styleSheet().startsWith(QStringLiteral("text-align:left;") + QString(44, QLatin1Char(' '))
                                                 + QStringLiteral("min-height:24px;")));
    EXPECT_TRUE(rows[1]->styleSheet().contains(QStringLiteral("border-image:url(:/image/box_center_left.png.png);")));
    EXPECT_TRUE(rows[2]->styleSheet().contains(QStringLiteral("min-width:196px;;max-width:196px;")));
    EXPECT_TRUE(rows[3]->styleSheet().contains(QStringLiteral("box_center_left_and_right.png.png")));
    EXPECT_TRUE(rows[4]->styleSheet().isEmpty());
    EXPECT_TRUE(rows[5]->styleSheet().contains(QStringLiteral("background-color:#B6BECB;")))
        << "an activity whose calendar is gone gets the neutral colour";
    EXPECT_TRUE(rows[6]->styleSheet().contains(QStringLiteral("background-color:#B6BECB;")));
    // Besides falling back to the neutral colour, the unusable text must not reach the style at
    // all.
    EXPECT_FALSE(rows[6]->styleSheet().contains(QStringLiteral("red;}x")));

    QTest::mouseClick(rows[5], Qt::LeftButton);
    ActivitiesTooltips *card = nullptr;
    // Hidden windows are in this list too, so only a visible card counts.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<ActivitiesTooltips *>(top); c && c->isVisible())
            card = c;
    ASSERT_NE(nullptr, card) << "the row still opens its card";
    EXPECT_EQ(QStringLiteral("lost"), card->action()->subject);
}

TEST_F(FennwickPopupList, PlacementKeepsInsideThePage)
{
    QWidget host;
    TitleBar bar(&host);
    CalendarPage page(bar);
    page.setGeometry(100, 100, 800, 600);
    page.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(QPoint(100, 100), page.mapToGlobal(QPoint(0, 0)));

    const struct {
        QPoint anchor;
        int direction;
        QPoint position;
    } cases[] = {
        {{200, 200}, 0, {200, 200}},
        {{200, 690}, 1, {200, 649}},
        {{800, 690}, 2, {582, 649}},
        {{800, 120}, 3, {582, 120}},
    };
    for (const auto &c : cases) {
        ActivitiesList list(kDay);
        list.showAt(c.anchor);
        EXPECT_EQ(c.direction, list.direction()) << c.anchor.x() << "," << c.anchor.y();
        EXPECT_EQ(c.position, list.pos()) << c.anchor.x() << "," << c.anchor.y();
    }

    // Without this the layout would hold the page at its content's minimum size and the case below
    // could not arise.
    page.layout()->setSizeConstraint(QLayout::SetNoConstraint); // a page smaller than its content
    page.setMinimumSize(0, 0);
    page.setGeometry(100, 100, 300, 250);
    QCoreApplication::processEvents();
    ASSERT_EQ(QSize(300, 250), page.size());
    ActivitiesList list(kDay);
    // The page now spans 100 to 400 across. From x 250 the panel would reach 468 to the right or
    // 32 to the left, so neither side fits.
    list.showAt(QPoint(250, 250));
    EXPECT_EQ(0, list.direction()) << "none holds";
    EXPECT_EQ(QPoint(0, 0), list.pos());
}

TEST_F(FennwickPopupList, UpwardPanelKeepsItsBottomEdge)
{
    fill(11);
    QWidget host;
    TitleBar bar(&host);
    CalendarPage page(bar);
    page.setGeometry(0, 0, 900, 700);
    page.show();
    ActivitiesList list(kDay);
    // Ten rows are 301 px high and 650 + 301 passes the page's end at 700, so the panel opens
    // upward.
    list.showAt(QPoint(100, 650));
    ASSERT_EQ(1, list.direction());
    const int bottom = list.y() + list.height();
    QTest::mouseClick(pageButton(list, "m_next_Btn"), Qt::LeftButton);
    EXPECT_EQ(67, list.height());
    // The second page has one row and is 234 px lower in height; the panel has to move down by as
    // much to stay on its anchor.
    EXPECT_EQ(bottom, list.y() + list.height());
}

TEST_F(FennwickPopupList, DeleteThroughItsCardReloadsFromTheFirstPage)
{
    fill(11);
    // Made with new because the panel destroys itself when it closes.
    auto *list = new ActivitiesList(kDay);
    QPointer<ActivitiesList> guard(list);
    list->showAt(QPoint(10, 10));
    list->show();
    QTest::mouseClick(pageButton(*list, "m_next_Btn"), Qt::LeftButton);
    ASSERT_EQ(range(11, 11), shownRows(*list));
    QTest::mouseClick(list->rows().first(), Qt::LeftButton);
    ActivitiesTooltips *card = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<ActivitiesTooltips *>(top); c && c->isVisible())
            card = c;
    ASSERT_NE(nullptr, card);
    // Called directly in place of the card's button. The only row of page two disappears, so the
    // list returns to page one, where the ten that remain leave no next page.
    card->slotDel();
    EXPECT_EQ(1, calendar.count(QStringLiteral("deleteAction activity 11")));
    EXPECT_EQ(range(1, 10), shownRows(*list));
    EXPECT_FALSE(pageButton(*list, "m_next_Btn")->isEnabled());
    EXPECT_EQ(301, list->height());

    QEvent deactivate(QEvent::WindowDeactivate);
    // The event is sent by hand, so the test does not depend on a window system moving the focus.
    QApplication::sendEvent(list, &deactivate);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "another window's activation closes and destroys the panel";
}

TEST_F(FennwickPopupList, DoubleClickOpensTheEditorOnTheDay)
{
    calendar.current = 5;
    ActivitiesList list(kDay);
    // With no records there are no rows, so the click lands on the panel itself.
    QTest::mouseDClick(&list, Qt::LeftButton, Qt::NoModifier, QPoint(100, 30));
    ASSERT_EQ(1, NewActivitiesWindow::windows().size());
    const auto record = NewActivitiesWindow::windows().first()->action();
    EXPECT_FALSE(NewActivitiesWindow::windows().first()->isEditing());
    EXPECT_EQ(kDay, record->startTime.date());
    EXPECT_EQ(5, record->calendarId);
}

TEST_F(FennwickPopupList, Picture)
{
    fill(14);
    // Index 11 is the twelfth activity, the second row of page two, so the picture also shows a
    // row in the style of position 2.
    calendar.days[kDay][11]->dayPosition = 2;
    ActivitiesList list(kDay);
    QTest::mouseClick(pageButton(list, "m_next_Btn"), Qt::LeftButton);
    testsupport::shoot(&list, QStringLiteral("calendar-day-list"));
}

// The lunar line of the calendar's month page and day list, as a person
// turns the page there from the main window: in Chinese the core's holiday
// names and lunar days as they stand, in English the holidays by their
// English names and the lunar day as month/day numbers (the first day of a
// lunar month naming the month).
#include "PersonReachFixture.h"

#include "month/ActionDayItem.h"

#include "fennwick/CalendarPage.h"

#include "kelvane/ICalendar.h"

#include "message/CalendarData.h"

#include <QSharedPointer>

namespace personreach {

class EnglishLunarLine : public PersonReach {
protected:
    bool chinese() const { return QLatin1String(GetParam()) == QLatin1String("zh_CN"); }

    // The month page's cells of the shown month (the neighbours' days are off).
    QList<ActionDayItem *> shownCells() const
    {
        QList<ActionDayItem *> cells;
        for (QPushButton *button : window()->calendarPage()->findChildren<QPushButton *>())
            if (button->inherits("ActionDayItem") && button->isVisible() && button->isEnabled())
                cells << static_cast<ActionDayItem *>(button);
        return cells;
    }
    ActionDayItem *cellOf(const QDate &day) const
    {
        for (ActionDayItem *cell : shownCells())
            if (cell->date() == day)
                return cell;
        return nullptr;
    }

    // Turns the month page with its "next month" arrow until `month` shows.
    void turnTo(const QDate &month)
    {
        auto *next = window()->calendarPage()->findChild<QPushButton *>(QStringLiteral("m_nextMonthButtonBIG"));
        ASSERT_TRUE(next);
        for (int turns = 0; turns < 24 && !cellOf(month); ++turns) {
            ASSERT_TRUE(testsupport::personClick(next));
            QApplication::processEvents();
        }
        ASSERT_TRUE(cellOf(month)) << month.toString(Qt::ISODate).toStdString() << " never showed";
    }

    QString lineOf(const QDate &day) const
    {
        ActionDayItem *cell = cellOf(day);
        auto *label = cell ? cell->findChild<QLabel *>(QStringLiteral("m_dayLabel")) : nullptr;
        return label ? label->text() : QStringLiteral("(no cell)");
    }

    void shootMonth(const char *step)
    {
        QWidget *grid = shownCells().value(0) ? shownCells().value(0)->parentWidget() : nullptr;
        ASSERT_TRUE(grid);
        shoot(grid, step);
    }
};

TEST_P(EnglishLunarLine, HolidaysAndLunarDaysOnTheMonthPageAndTheDayList)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("lunar"));
    ASSERT_TRUE(testsupport::personPress(
        window()->leftNavigation()->pageNavigation()->findChild<QAbstractButton *>(QStringLiteral("calendarBtn"))));
    ASSERT_TRUE(window()->calendarPage() && window()->calendarPage()->isVisible());

    const struct {
        QDate day;
        const char *what;
        const char *chinese;
        const char *english;
    } days[] = {
        {QDate(2027, 2, 5), "the eve of the lunar new year", "5    除夕", "5    Lunar NY Eve"},
        {QDate(2027, 2, 6), "Spring Festival", "6    春节", "6    Spring Festival"},
        {QDate(2027, 2, 7), "an ordinary lunar day", "7    初二", "7    1/2"},
        {QDate(2027, 2, 14), "a Gregorian holiday", "14    情人节", "14    Valentine's Day"},
        {QDate(2027, 4, 5), "the solar term Qingming", "5    清明节", "5    Qingming"},
        {QDate(2027, 9, 1), "the first day of a lunar month", "1    初一", "1    Month 8"},
        {QDate(2027, 9, 15), "Mid-Autumn", "15    中秋节", "15    Mid-Autumn"},
        {QDate(2027, 9, 20), "a lunar day of two digits", "20    二十", "20    8/20"},
    };
    const int count = int(sizeof days / sizeof days[0]);
    for (int i = 0; i < count; ++i) {
        const auto &d = days[i];
        SCOPED_TRACE(d.what);
        ASSERT_NO_FATAL_FAILURE(turnTo(d.day));
        EXPECT_EQ(lineOf(d.day), QString::fromUtf8(chinese() ? d.chinese : d.english));
        // Each month's page once, after its last row.
        if (i + 1 == count || days[i + 1].day.month() != d.day.month())
            shootMonth(qPrintable(d.day.toString(QStringLiteral("'lunar-month-'yyyy-MM"))));
    }

    // The day list of Mid-Autumn, from the cell's overflow button: its lunar day.
    ICalendar *calendar = ICalendar::instance();
    const QDate festival(2027, 9, 15);
    for (int hour = 8; hour < 16; ++hour) {
        auto action = QSharedPointer<CalendarActionData>::create();
        action->subject = QStringLiteral("Moon cakes %1").arg(hour);
        action->startTime = QDateTime(festival, QTime(hour, 0));
        action->endTime = QDateTime(festival, QTime(hour, 30));
        action->calendarId = calendar->currentGroup();
        ASSERT_GE(calendar->addAction(action), 0);
    }
    ASSERT_TRUE(waitUntil([&] {
        ActionDayItem *cell = cellOf(festival);
        auto *more = cell ? cell->findChild<QPushButton *>(QStringLiteral("m_moreButton")) : nullptr;
        return more && more->isVisible();
    })) << "the overflow button never showed";
    ASSERT_TRUE(testsupport::personPress(cellOf(festival)->findChild<QPushButton *>(QStringLiteral("m_moreButton"))));
    QWidget *list = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (list = shownTopLevel<QWidget>("ActivitiesList")) != nullptr; }));
    auto *lunar = list->findChild<QLabel *>(QStringLiteral("m_lunarLabel"));
    ASSERT_TRUE(lunar);
    EXPECT_EQ(lunar->text(), chinese() ? QStringLiteral("十五") : QStringLiteral("8/15"));
    shoot(list, "lunar-day-list");
    list->close();
}

INSTANTIATE_TEST_SUITE_P(Languages, EnglishLunarLine, ::testing::Values("zh_CN", "en"));

} // namespace personreach

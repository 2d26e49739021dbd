// The month page and its links between navigation and grid.
#include "month/Month.h"
#include "month/ActionMonthView.h"
#include "month/YearMonthNavigation.h"

#include "util/CalendarStyle.h"

#include "basewidgets/WidgetUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

Month::Month(QWidget *parent)
    : QssWidget(parent)
    , m_navigation(new YearMonthNavigation(1))
    , m_view(new ActionMonthView)
{
    setStyleSheet(calendarStyleSheet("Month"));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(1, 9, 9, 9);

    auto *topBar = new QssWidget;
    topBar->setObjectName(QStringLiteral("topBar"));
    auto *top = new QHBoxLayout(topBar);
    top->setSpacing(0);
    top->setContentsMargins(10, 7, 8, 7);
    auto *today = new QPushButton(tr("today"));
    today->setProperty("common", true);
    today->setObjectName(QStringLiteral("todayButton"));
    top->addWidget(today);
    top->addStretch();
    top->addWidget(m_navigation);
    top->addStretch();
    layout->addWidget(topBar);

    auto *weekTitle = new QssWidget;
    weekTitle->setObjectName(QStringLiteral("weekTitle"));
    auto *week = new QHBoxLayout(weekTitle);
    week->setSpacing(0);
    week->setContentsMargins(0, 0, 0, 0);
    // Sunday comes first because column 0 of the grid below holds the Sundays.
    for (const QString &day : {tr("Sunday"), tr("Monday"), tr("Tuesday"), tr("Wednesday"), tr("Thursday"),
                               tr("Friday"), tr("Saturday")})
        week->addWidget(MakeLabel(day, Qt::AlignCenter));
    layout->addWidget(weekTitle);
    layout->addWidget(m_view);

    connect(today, &QPushButton::clicked, this, [this] { setDate(QDate::currentDate()); });
    // The navigation's own day may be stale, so the day comes from the grid's selection: with the
    // 31st selected, April gives qMin(31, 30), the 30th.
    connect(m_navigation, &YearMonthNavigation::sigDateChanged, this, [this] {
        const QDate shown = m_navigation->date();
        const QDate first(shown.year(), shown.month(), 1);
        setDate(QDate(shown.year(), shown.month(), qMin(date().day(), first.daysInMonth())));
    });
}

void Month::setDate(const QDate &date)
{
    // This also ends the echo: the navigation's signal calls back here with the date the grid has
    // just selected.
    if (m_view->date() == date)
        return;
    // The grid goes before the navigation. In the other order the echo would find the old month in
    // the grid, lay it out itself, and sigDateChanged would be emitted twice.
    m_view->setDate(date);
    m_navigation->setDate(date);
    emit sigDateChanged();
}

QDate Month::date() const
{
    return m_view->date();
}

void Month::wheelEvent(QWheelEvent *event)
{
    // angleDelta is in eighths of a degree, so this holds degrees. A notch of 120 gives 15 and
    // then one step, up for the earlier month; a small delta of 40 gives 5 and no step, and
    // setDate returns early.
    const int eighths = qRound(event->angleDelta().y() / 8.0);
    const int steps = qRound(eighths / 15.0);
    setDate(date().addMonths(-steps));
    event->accept();
}

// The mini calendar and the date picker.
#include "fennwick/CalendarDialog.h"
#include "fennwick/CalendarWidget.h"

#include "month/CalendarMonthView.h"
#include "month/YearMonthNavigation.h"
#include "util/CalendarStyle.h"

#include "basewidgets/WidgetUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Keeps the day inside the month: day 31 asked for February 2023 gives qBound(1, 31, 28), the
// 28th.
QDate clampedWidgetDate(int year, int month, int day)
{
    const QDate first(year, month, 1);
    return QDate(year, month, qBound(1, day, first.daysInMonth()));
}

} // namespace

CalendarWidget::CalendarWidget(QWidget *parent)
    : QssWidget(parent)
{
    // The order matters: init creates the two children that the next steps lay out and connect,
    // and setDate passes the date on to both.
    init();
    setupUI();
    setupConnection();
    setDate(QDate::currentDate());
}

CalendarWidget::~CalendarWidget() = default;

void CalendarWidget::init()
{
    m_navigation = new YearMonthNavigation(0);
    m_view = new CalendarMonthView;
}

void CalendarWidget::setupUI()
{
    setStyleSheet(calendarStyleSheet("CalendarWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigation);
    auto *week = new QHBoxLayout;
    week->setSpacing(0);
    week->setContentsMargins(0, 0, 0, 0);
    // The digits are translation keys, shown as they stand when no translation is loaded. The row
    // begins with 7, followed by 1 to 6.
    for (const QString &day : {tr("7"), tr("1"), tr("2"), tr("3"), tr("4"), tr("5"), tr("6")}) {
        QLabel *label = MakeLabel(day, Qt::AlignCenter);
        label->setObjectName(QStringLiteral("weekLabel"));
        week->addWidget(label);
    }
    layout->addLayout(week);
    layout->addWidget(m_view);
}

void CalendarWidget::setupConnection()
{
    // The navigation supplies year and month, while the day is carried over from m_date. Going
    // from 31 January to April gives 30 April.
    connect(m_navigation, &YearMonthNavigation::sigDateChanged, this, [this] {
        const QDate shown = m_navigation->date();
        setDate(clampedWidgetDate(shown.year(), shown.month(), m_date.isValid() ? m_date.day() : 1));
    });
    // addMonths also falls back to the last day of a shorter month.
    connect(m_view, &CalendarMonthView::sigPreviousMonthClicked, this, [this] { setDate(m_date.addMonths(-1)); });
    connect(m_view, &CalendarMonthView::sigNextMonthClicked, this, [this] { setDate(m_date.addMonths(1)); });
}

void CalendarWidget::setDate(const QDate &date)
{
    // Ends the loop with the navigation: if its setDate below signals a change, the handler
    // computes the same date again and returns here. For this m_date has to be assigned before the
    // children are told.
    if (date == m_date)
        return;
    m_date = date;
    m_navigation->setDate(date);
    m_view->setDate(date);
    // Sent last, when navigation and view both hold the new date, so a listener that calls date()
    // reads the new one.
    emit sigDateChanged();
}

// Reads the view's date and not m_date, which setDate writes.
QDate CalendarWidget::date() const
{
    return m_view->date();
}

MonthView *CalendarWidget::view() const
{
    return m_view;
}

CalendarDialog::CalendarDialog(QWidget *parent)
    : QDialog(parent)
{
    init();
    setupUI();
    setupConnection();
}

CalendarDialog::~CalendarDialog() = default;

void CalendarDialog::init()
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    m_calendar = new CalendarWidget;
}

void CalendarDialog::setupUI()
{
    setFixedSize(180, 215);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_calendar);
}

void CalendarDialog::setupConnection()
{
    // A click on a day closes the dialog as accepted; DateLineEdit relies on this to take over
    // date() only after a real choice.
    connect(m_calendar->view(), &MonthView::sigDayClicked, this, &QDialog::accept);
}

void CalendarDialog::setDate(const QDate &date)
{
    m_calendar->setDate(date);
}

QDate CalendarDialog::date() const
{
    return m_calendar->date();
}

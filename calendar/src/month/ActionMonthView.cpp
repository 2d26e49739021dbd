// The month page's grid: range hand-over, reload on (14,23).
#include "month/ActionMonthView.h"
#include "month/ActionDayItem.h"

#include "util/CalendarStyle.h"

#include "kelvane/ICalendar.h"
#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"

#include <QGridLayout>
#include <QMetaObject>

ActionMonthView::ActionMonthView(QWidget *parent)
    : MonthView(parent)
{
    // Virtual calls made while the base constructor runs would not reach this class's
    // createItem(), so the grid is built from here.
    build();
    if (auto *grid = qobject_cast<QGridLayout *>(layout())) {
        grid->setHorizontalSpacing(0);
        grid->setVerticalSpacing(0);
    }
    AddNotify(kNotifyCalendar, &ActionMonthView::onNotify, this);
}

ActionMonthView::~ActionMonthView()
{
    DeleteNotify(&ActionMonthView::onNotify, this);
}

void ActionMonthView::onNotify(int code, void *, void *context)
{
    // The queued call moves the work to the grid's own thread, and Qt drops it if the grid is
    // destroyed first.
    if (code == kCalendarReload && context)
        QMetaObject::invokeMethod(static_cast<ActionMonthView *>(context), "reload", Qt::QueuedConnection);
}

void ActionMonthView::reload()
{
    setDate(date());
}

void ActionMonthView::setDate(const QDate &date)
{
    // An invalid date leaves both the shown month and the core's range as they were.
    if (!date.isValid())
        return;
    QDate first;
    QDate last;
    visibleRange(date.year(), date.month(), first, last);
    // This must precede MonthView::setDate(), as the day cells read their activities from the core
    // when they are given their dates.
    ICalendar::instance()->setMonthViewRange(first, last);
    qCDebug(fennwickLog) << "month range from" << first;
    qCDebug(fennwickLog) << "month range to" << last;
    MonthView::setDate(date);
}

DayItem *ActionMonthView::createItem()
{
    return new ActionDayItem;
}

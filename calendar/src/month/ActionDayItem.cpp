// The month page's day cell: its rows of activities and its pop-ups.
#include "month/ActionDayItem.h"
#include "month/ActionItem.h"

#include "editor/NewActivitiesWindow.h"
#include "popup/ActivitiesList.h"
#include "util/CalendarStyle.h"

#include "kelvane/ICalendar.h"

#include "basewidgets/Action.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

ActionDayItem::ActionDayItem(QWidget *parent)
    : DayItem(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(2);
    m_layout->setContentsMargins(0, 0, 0, 4);
    m_dayLabel = new QLabel;
    m_dayLabel->setObjectName(QStringLiteral("m_dayLabel"));
    m_dayLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The line is shortened to the cell (showDayLine), so its full text must
    // not hold the cell, and with it the month's column, at its width.
    m_dayLabel->setMinimumWidth(1);
    m_lunarCalendarLabel = new QLabel;
    m_lunarCalendarLabel->setObjectName(QStringLiteral("m_lunarCalendarLabel"));
    m_lunarCalendarLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The day line holds the lunar day too; this label stays empty, and
    // hidden it takes no share of the row from the day line.
    m_lunarCalendarLabel->hide();
    m_moreButton = new QPushButton(this);
    m_moreButton->setObjectName(QStringLiteral("m_moreButton"));
    m_moreButton->hide();
    m_newAction = new QAction(tr("New Action"), this);
    m_menu.addAction(m_newAction);

    setStyleSheet(calendarStyleSheet("ActionDayItem"));
    auto *labels = new QHBoxLayout;
    labels->setSpacing(8);
    labels->setContentsMargins(8, 0, 0, 0);
    labels->addWidget(m_dayLabel);
    labels->addWidget(m_lunarCalendarLabel);
    m_layout->insertLayout(0, labels);
    m_layout->addStretch();

    connect(m_moreButton, &QPushButton::clicked, this, &ActionDayItem::showDayList);
    connect(m_newAction, &QAction::triggered, this, &ActionDayItem::newAction);
}

int ActionDayItem::rowBudget() const
{
    return (height() - m_dayLabel->height()) / kRowHeight;
}

void ActionDayItem::setDate(const QDate &date)
{
    // Keep item 0, the label row; the activity buttons and spaces go.
    for (int i = m_layout->count() - 1; i >= 1; --i) {
        QLayoutItem *item = m_layout->takeAt(i);
        delete item->widget();
        delete item;
    }

    DayItem::setDate(date);
    ICalendar *calendar = ICalendar::instance();
    const QString lunar = shownLunarText(date, true);
    m_dayLine = lunar.isEmpty() ? text() : text() + QStringLiteral("    ") + lunar;
    showDayLine();
    setText(QString());

    const QList<QSharedPointer<CalendarActionData>> actions = calendar->allActionsByDate(date);
    const int rows = rowBudget();
    const int shown = qMax(0, qMin(rows, actions.size()));
    for (int i = 0; i < shown; ++i) {
        const QSharedPointer<CalendarActionData> &action = actions.at(i);
        if (!action) {
            m_layout->addSpacing(kRowHeight);
            continue;
        }
        auto *button = new ActionItem(this);
        button->setAction(date, action);
        m_layout->addWidget(button);
        button->stackUnder(m_moreButton);
        m_layout->setSpacing(2);
    }
    m_layout->addStretch();
    m_moreButton->setVisible(shown < actions.size());
    m_laidRows = rows;
    m_laidDate = date;
}

// The day line shortened to the cell's width, so that a long holiday name
// never widens its column.
void ActionDayItem::showDayLine()
{
    // The label row's left margin and spacing, and the cell's right border.
    const int room = width() - 8 - 8 - 1;
    m_dayLabel->ensurePolished();
    m_dayLabel->setText(room > 0 ? m_dayLabel->fontMetrics().elidedText(m_dayLine, Qt::ElideRight, room) : m_dayLine);
}

void ActionDayItem::resizeEvent(QResizeEvent *event)
{
    DayItem::resizeEvent(event);
    if (event->oldSize().width() != width())
        showDayLine();
    m_moreButton->move(width() - m_moreButton->width() - 1, height() - m_moreButton->height() - 1);
    // The buttons follow the width through their own resize; the day is read
    // again only when the number of rows changes.
    if (m_laidDate != m_date || m_laidRows != rowBudget())
        setDate(m_date);
}

void ActionDayItem::paintEvent(QPaintEvent *event)
{
    if (m_date == QDate::currentDate()) {
        QPainter painter(this);
        paintToday(&painter);
        return;
    }
    DayItem::paintEvent(event);
}

bool ActionDayItem::event(QEvent *event)
{
    // Over a greyed cell the wheel goes on to the month page.
    if (event->type() == QEvent::Wheel && !isEnabled()) {
        event->ignore();
        return false;
    }
    return DayItem::event(event);
}

void ActionDayItem::mouseDoubleClickEvent(QMouseEvent *)
{
    if (Action(ActionNewActivity)->isEnabled())
        newAction();
}

void ActionDayItem::contextMenuEvent(QContextMenuEvent *)
{
    m_newAction->setEnabled(Action(ActionNewActivity)->isEnabled());
    m_menu.exec(QCursor::pos());
}

void ActionDayItem::newAction()
{
    auto action = QSharedPointer<CalendarActionData>::create();
    action->startTime = m_date.startOfDay();
    action->endTime = m_date.startOfDay();
    action->calendarId = ICalendar::instance()->currentGroup();
    NewActivitiesWindow::open(action, false)->show();
}

void ActionDayItem::showDayList()
{
    auto *list = new ActivitiesList(m_date);
    list->showAt(mapToGlobal(QPoint(m_moreButton->x() + m_moreButton->width(),
                                    m_moreButton->y() + m_moreButton->height())));
    list->show();
}

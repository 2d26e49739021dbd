// An activity button: its name by the day's place in the span, its colour,
// its flowing text, its card, editor and delete question.
#include "month/ActionItem.h"

#include "editor/NewActivitiesWindow.h"
#include "popup/ActivitiesTooltips.h"
#include "util/CalendarStyle.h"

#include "kelvane/ICalendar.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/WidgetUtil.h"

#include <QCursor>
#include <QEvent>
#include <QPointer>

ActionItem::ActionItem(QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("action"));
    setStyleSheet(calendarStyleSheet("ActionItem") + QStringLiteral("QPushButton#action {background-color: red;}"));
    m_editEntry = m_menu.addAction(tr("Edit Action"));
    m_deleteEntry = m_menu.addAction(tr("Delete Action"));
    connect(this, &QPushButton::clicked, this, &ActionItem::showCard);
}

void ActionItem::setAction(const QDate &date, QSharedPointer<CalendarActionData> action)
{
    m_action = action;
    if (!m_action)
        return;
    m_date = date;
    const QDate start = m_action->startTime.date();
    const QDate end = m_action->endTime.date();
    if (date == start && date == end)
        setObjectName(QStringLiteral("action"));
    else if (date == start)
        setObjectName(QStringLiteral("beginAction"));
    else if (date > start && date == end)
        setObjectName(QStringLiteral("endAction"));
    else
        setObjectName(QStringLiteral("allDayAction"));

    m_fullText = m_action->allDay ? m_action->subject
                                  : m_action->startTime.toString(QStringLiteral("hh:mm")) + QStringLiteral("  ")
                                        + m_action->subject;
    updateText();

    const QSharedPointer<CalendarData> calendar = ICalendar::instance()->actionCalendar(m_action);
    // The colour comes from the service: anything but "#RRGGBB" keeps the
    // construction style, as a calendar that is not found does.
    if (!calendar || !isCalendarColor(calendar->color))
        return;
    QString sheet = calendarStyleSheet("ActionItem")
                  + QStringLiteral("ActionItem {background-color: %1;}").arg(calendar->color);
    if (m_action->remindCount > 0)
        sheet += QStringLiteral("ActionItem {background-repeat: no-repeat;background-position: right;"
                                "background-image: url(\":/image/icon_clock.png\");}");
    setStyleSheet(sheet);
}

void ActionItem::updateText()
{
    if (!m_action)
        return;
    const QDate start = m_action->startTime.date();
    const QDate end = m_action->endTime.date();
    const QFont font = GetCommonFont();
    if (m_date == start && m_date == end)
        setText(GetShownText(rect().adjusted(0, 0, -12, 0), m_fullText, font));
    else if (m_date == start)
        setText(sliceText(m_date, m_date, false));
    else if (m_date > start && m_date == end)
        setText(GetShownText(rect(), sliceText(start, m_date, true), font));
    else
        setText(sliceText(start, m_date, false));
}

QString ActionItem::sliceText(const QDate &start, const QDate &day, bool last) const
{
    const qint64 days = start.daysTo(day);
    if (days < 0)
        return QString();
    const QFontMetrics fm(GetCommonFont());
    const int w = width();
    // The text runs on through the days' pieces as one line, cut where a
    // piece is full, inside a word too.
    QString text = m_fullText;
    const int first = CharCountForShow(fm, w - 10, text);
    if (days == 0)
        return text.left(first);
    text.remove(0, first);
    for (qint64 k = 1; k < days && !text.isEmpty(); ++k)
        text.remove(0, CharCountForShow(fm, w, text));
    return last ? text : text.left(CharCountForShow(fm, w, text));
}

void ActionItem::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    updateText();
}

bool ActionItem::event(QEvent *event)
{
    if (event->type() == QEvent::Wheel && !isEnabled()) {
        event->ignore();
        return false;
    }
    return QPushButton::event(event);
}

void ActionItem::mouseDoubleClickEvent(QMouseEvent *)
{
    editAction();
}

void ActionItem::contextMenuEvent(QContextMenuEvent *)
{
    // The entry runs after the menu has closed: a reload that deletes this
    // button while a question is open must not pull the menu from under it.
    QPointer<ActionItem> self(this);
    QAction *chosen = m_menu.exec(QCursor::pos());
    if (!self)
        return;
    if (chosen == m_editEntry)
        editAction();
    else if (chosen == m_deleteEntry)
        deleteAction();
}

void ActionItem::editAction()
{
    if (m_action)
        NewActivitiesWindow::open(m_action, true)->show();
}

void ActionItem::deleteAction()
{
    const QSharedPointer<CalendarActionData> action = m_action;
    if (Messagebox::question(tr("Delete Action"), tr("Are you sure you want to delete the action?"),
                             QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton, nullptr)
        == QMessageBox::Ok)
        ICalendar::instance()->deleteAction(action);
}

void ActionItem::showCard()
{
    if (!m_action)
        return;
    auto *card = new ActivitiesTooltips(m_action, nullptr);
    card->showAbout(this);
}

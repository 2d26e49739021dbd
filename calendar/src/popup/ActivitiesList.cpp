// The day's activity list: paging, row styles by the day's place in an
// activity, placement inside the page, and its roads to card and editor.
#include "popup/ActivitiesList.h"
#include "popup/ActivitiesTooltips.h"

#include "editor/NewActivitiesWindow.h"
#include "util/PageGeometry.h"
#include "util/CalendarStyle.h"

#include "kelvane/ICalendar.h"

#include "basewidgets/WidgetUtil.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The row's style by the day's place in its activity (dayPosition).
QString rowStyle(int dayPosition, const QString &color)
{
    // Place 0 rounds all four corners, 1 only the right ones, 2 only the left ones and 3 none, so
    // a straight side reads as an activity that goes on into the neighbouring day. Any other value
    // gives an empty style.
    switch (dayPosition) {
    case 0:
        return QStringLiteral("text-align:left;margin-left:8px;min-height:24px;max-height:24px;min-width:190px;"
                              "max-width:190px;background-color:%1;border-radius:4px;border:4px;")
            .arg(color);
    case 1: {
        // Spaces between declarations mean nothing to a style sheet, so the gap does not alter the
        // look.
        const QString gap(44, QLatin1Char(' '));
        QString style;
        for (const char *declaration :
             {"text-align:left;", "min-height:24px;", "max-height:24px;", "min-width:198px;", "max-width:198px;",
              "background-color:%1;", "background-clip:content;", "border-image:url(:/image/box_center_left.png.png);",
              "border-top-right-radius:4px;", "border-bottom-right-radius:4px;"})
            style += QString::fromLatin1(declaration) + gap;
        // The colour is filled in after joining, when the single %1 is in the text.
        return style.arg(color);
    }
    case 2:
        return QStringLiteral("text-align:left;margin-left:8px;min-height:24px;max-height:24px;min-width:196px;;"
                              "max-width:196px;background-color:%1;border-top-left-radius:4px;"
                              "border-bottom-left-radius:4px;border-image:url(:/image/box_center_right.png.png);")
            .arg(color);
    case 3:
        return QStringLiteral("text-align:left;min-height:24px;max-height:24px;min-width:205px;;max-width:205px;"
                              "background-color:%1; border-image:url(:/image/box_center_left_and_right.png.png);"
                              "        background-clip:content;")
            .arg(color);
    default:
        return QString();
    }
}

} // namespace

ActivitiesList::ActivitiesList(const QDate &day, QWidget *parent)
    : QssWidget(parent)
    , m_day(day)
    , m_dayLabel(new QLabel)
    , m_lunarLabel(new QLabel)
    , m_lastBtn(new QPushButton)
    , m_nextBtn(new QPushButton)
    , m_layout(new QVBoxLayout(this))
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::SubWindow);
    setWindowOpacity(1.0);
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing deletes the list, so it must be created with new, and a pointer to it must not be
    // used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(calendarStyleSheet("ActivitiesList"));
    setFixedWidth(kWidth);
    m_dayLabel->setObjectName(QStringLiteral("m_dayLabel"));
    m_lunarLabel->setObjectName(QStringLiteral("m_lunarLabel"));
    m_lastBtn->setObjectName(QStringLiteral("m_last_Btn"));
    m_nextBtn->setObjectName(QStringLiteral("m_next_Btn"));

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    header->addSpacing(9);
    header->addWidget(m_dayLabel);
    header->addSpacing(9);
    header->addWidget(m_lunarLabel);
    header->addStretch();
    header->addWidget(m_lastBtn);
    header->addWidget(m_nextBtn);
    header->addSpacing(9);
    m_layout->setContentsMargins(7, 4, 6, 20);
    m_layout->setSpacing(2);
    m_layout->setAlignment(Qt::AlignCenter);
    // The header has to be item 0 of the layout: rows() and clearRows() take everything from item
    // 1 on as activity rows.
    m_layout->addLayout(header);

    connect(m_lastBtn, &QPushButton::clicked, this, &ActivitiesList::previousPage);
    connect(m_nextBtn, &QPushButton::clicked, this, &ActivitiesList::nextPage);
    // Comes last, as it fills the labels, sets the buttons and appends rows below the header.
    load();
}

QList<QPushButton *> ActivitiesList::rows() const
{
    QList<QPushButton *> shown;
    for (int i = 1; i < m_layout->count(); ++i)
        if (auto *button = qobject_cast<QPushButton *>(m_layout->itemAt(i)->widget()))
            shown << button;
    return shown;
}

void ActivitiesList::load()
{
    ICalendar *calendar = ICalendar::instance();
    m_lunarLabel->setText(shownLunarText(m_day, false));
    m_dayLabel->setText(QString::number(m_day.day()));
    m_actions.clear();
    // Null entries are dropped here, so buildRows and the row clicks can use the entries of
    // m_actions without a test.
    for (const QSharedPointer<CalendarActionData> &action : calendar->allActionsByDate(m_day))
        if (action)
            m_actions << action;
    buildRows(0);
    m_lastBtn->setEnabled(false);
    m_nextBtn->setEnabled(m_actions.size() > kPageRows);
    // A day without activities keeps just the frame height; a day with more than a page is cut at
    // kPageRows rows.
    setFixedHeight(qMin(m_actions.size(), kPageRows) * kRowHeight + kFrameHeight);
}

void ActivitiesList::buildRows(int start)
{
    // From here on m_cursor is the index after the last row built, which is also where the next
    // page starts. Both paging methods work out their rows from it.
    m_cursor = start;
    if (start < 0 || start >= m_actions.size())
        return;
    ICalendar *calendar = ICalendar::instance();
    const QFont font = GetCommonFont();
    // The subject gets what the time leaves of 180 pixels, and is fitted to that width below.
    const int subjectWidth = 180 - GetStringWidth(QStringLiteral("  hh:mm"));
    for (int built = 0; m_cursor < m_actions.size() && built < kPageRows; ++built) {
        const QSharedPointer<CalendarActionData> &action = m_actions.at(m_cursor);
        const QString subject = GetShownText(QRect(0, 0, subjectWidth, kRowHeight), action->subject, font);
        // The time goes in first and the subject last, so a subject that itself contains "%1" is
        // shown as typed and not filled in.
        auto *row = new QPushButton(QStringLiteral("  %1 %2")
                                        .arg(action->startTime.toString(QStringLiteral("hh:mm")), 0, QLatin1Char(' '))
                                        .arg(subject, 0, QLatin1Char(' ')));
        // The row remembers its index in m_actions, not its place on the page; slotBtnsClicked
        // finds the activity through it.
        row->setProperty("num", m_cursor);
        // A calendar deleted meanwhile, or a colour that is no "#RRGGBB",
        // shows the neutral colour; the row still opens its card.
        const QSharedPointer<CalendarData> owner = calendar->actionCalendar(action);
        row->setStyleSheet(rowStyle(action->dayPosition, shownCalendarColor(owner ? owner->color : QString())));
        connect(row, &QPushButton::clicked, this, &ActivitiesList::slotBtnsClicked);
        m_layout->addWidget(row);
        ++m_cursor;
    }
}

void ActivitiesList::clearRows()
{
    // Taking item 1 each time leaves the header alone. takeAt only hands the item over, so both
    // the widget and its layout item are deleted here, the widget first because it is reached
    // through the item.
    while (m_layout->count() > 1) {
        QLayoutItem *item = m_layout->takeAt(1);
        delete item->widget();
        delete item;
    }
}

void ActivitiesList::previousPage()
{
    clearRows();
    // m_cursor still marks the end of the page being left, so this must run before buildRows moves
    // it. Above two pages' worth, the page to be shown still has one before it.
    m_lastBtn->setEnabled(m_cursor > 2 * kPageRows);
    m_nextBtn->setEnabled(true);
    // Take 12 activities and 5 rows a page. On the last page m_cursor is 12, not a multiple of 5,
    // and 12 - 5 - 2 starts the page at 5. From there m_cursor is 10, a multiple, and 10 - 10
    // leads back to 0.
    const int start = m_cursor % kPageRows == 0 ? m_cursor - 2 * kPageRows : m_cursor - kPageRows - m_cursor % kPageRows;
    buildRows(start);
    // A page that has another after it is full, so the height needs no count of rows.
    setFixedHeight(kPageRows * kRowHeight + kFrameHeight);
    holdBottomEdge();
}

void ActivitiesList::nextPage()
{
    clearRows();
    // Read before buildRows advances the cursor. With 12 activities and 5 rows a page, the second
    // page finds 7 remaining, shows 5 and keeps "next" enabled; the third finds 2, shows 2 and
    // disables it.
    const int remaining = m_actions.size() - m_cursor;
    const int rows = qMin(remaining, kPageRows);
    m_lastBtn->setEnabled(true);
    m_nextBtn->setEnabled(remaining > kPageRows);
    buildRows(m_cursor);
    setFixedHeight(rows * kRowHeight + kFrameHeight);
    holdBottomEdge();
}

void ActivitiesList::reload()
{
    // load() only appends rows, so the old ones must go first. The list starts again at its first
    // page, whichever page was open.
    clearRows();
    m_cursor = 0;
    load();
    holdBottomEdge();
}

void ActivitiesList::slotBtnsClicked()
{
    // sender() is the clicked row only while a signal is being delivered; on a direct call it is
    // null and nothing opens.
    auto *row = qobject_cast<QPushButton *>(sender());
    if (!row)
        return;
    const int index = row->property("num").toInt();
    if (index < 0 || index >= m_actions.size())
        return;
    // The card has no parent, so it does not go when the list is deleted. The link below names the
    // list as receiver and ends with it, so a later sigUpdate does not reach a deleted list.
    auto *card = new ActivitiesTooltips(m_actions.at(index), nullptr);
    connect(card, &ActivitiesTooltips::sigUpdate, this, &ActivitiesList::reload);
    card->showAbout(row);
}

void ActivitiesList::showAt(const QPoint &anchor)
{
    const QRect page = calendarPageRect(anchor);
    // The corner just past the page's right and bottom edges; b.x() - pw and b.y() - ph below are
    // therefore its left and top edges.
    const QPoint b(page.x() + page.width(), page.y() + page.height());
    const int w = width();
    const int h = height();
    const int pw = page.width();
    const int ph = page.height();
    const QPoint &p = anchor;
    // The sides are tried in a fixed order: below right of the anchor, above right, above left,
    // below left. In a 1000 by 800 page at the origin, a 250 by 200 list anchored at (900, 700) is
    // too wide for the right side and too tall for below, so it takes direction 2 at (650, 500).
    if (p.y() + h < b.y() && p.x() + w < b.x()) {
        m_direction = 0;
        m_position = p;
    } else if (p.y() - h > b.y() - ph && p.x() + w < b.x()) {
        m_direction = 1;
        m_position = QPoint(p.x(), p.y() - h);
    } else if (p.y() - h > b.y() - ph && p.x() - w > b.x() - pw) {
        m_direction = 2;
        m_position = QPoint(p.x() - w, p.y() - h);
    } else if (p.y() + h < b.y() && p.x() - w > b.x() - pw) {
        m_direction = 3;
        m_position = QPoint(p.x() - w, p.y());
    } else {
        m_direction = 0; // no rule holds: the stored position stays
    }
    move(m_position);
    // Kept for holdBottomEdge, which needs the height that m_position was worked out with.
    m_placedHeight = h;
}

void ActivitiesList::holdBottomEdge()
{
    // Only directions 1 and 2 put the list above its anchor, with the bottom edge touching it. The
    // others hang from the top edge, which a new height does not move.
    if (m_direction != 1 && m_direction != 2)
        return;
    // A list placed at y 500 with height 200 that shrinks to 140 moves down by 60 to y 560, and
    // its bottom edge stays at 700.
    m_position.ry() += m_placedHeight - height();
    // The next change of height is measured from this one, so this must follow every correction.
    m_placedHeight = height();
    move(m_position);
}

bool ActivitiesList::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate) {
        // The list goes away as soon as its window is no longer the active one. WA_DeleteOnClose
        // deletes it later, from the event loop, so returning from here is still in order.
        close();
        return true;
    }
    return QssWidget::event(event);
}

void ActivitiesList::mouseDoubleClickEvent(QMouseEvent *)
{
    auto action = QSharedPointer<CalendarActionData>::create();
    // Start and end are the same moment, the first of the shown day: 00:00, or later where a clock
    // change skips midnight.
    action->startTime = m_day.startOfDay();
    action->endTime = m_day.startOfDay();
    action->calendarId = ICalendar::instance()->currentGroup();
    NewActivitiesWindow::open(action, false)->show();
}

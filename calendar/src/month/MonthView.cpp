// The 42-cell month grid: layout of a month, the selected position.
#include "month/MonthView.h"
#include "month/DayItem.h"

#include <QGridLayout>

MonthView::MonthView(QWidget *parent)
    : QssWidget(parent)
{
}

// Not called from this class's constructor, where the pure createItem could not yet reach the
// derived grid.
void MonthView::build()
{
    for (int i = 0; i < kCells; ++i) {
        DayItem *cell = createItem();
        cell->setCheckable(true);
        cell->setAutoExclusive(true);
        cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_items.append(cell);
    }
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(1);
    grid->setVerticalSpacing(1);
    grid->setContentsMargins(0, 0, 0, 0);
    // Adding a cell to the layout makes it a child of this widget, which then owns it.
    // Auto-exclusive buttons exclude only their siblings, so the shared parent also makes the 42
    // cells one selection.
    for (int i = 0; i < kCells; ++i)
        grid->addWidget(m_items.at(i), i / 7, i % 7);
    for (int i = 0; i < kCells; ++i) {
        DayItem *cell = m_items.at(i);
        connect(cell, &DayItem::toggled, this, [this, i](bool on) {
            if (on)
                m_selectedIndex = i;
        });
        connect(cell, &DayItem::clicked, this, [this, cell] {
            if (cell->isEnabled())
                emit sigDayClicked();
        });
    }
    setDate(QDate::currentDate());
}

void MonthView::setDate(const QDate &date)
{
    if (!date.isValid() || m_items.size() != kCells)
        return;
    const QDate first(date.year(), date.month(), 1);
    // May 2024 begins on a Wednesday: lead is 3 and its days fill cells 3 to 33. At most 7 + 31 =
    // 38 cells are needed, so a month fits in the 42.
    const int lead = first.dayOfWeek(); // 7 for Sunday: a whole week of the month before
    const int days = first.daysInMonth();
    for (int i = 0; i < kCells; ++i) {
        DayItem *cell = m_items.at(i);
        cell->setEnabled(i >= lead && i < lead + days);
        cell->setDate(first.addDays(i - lead));
    }
    // Cell 33, 31 May 2024, becomes 28 June in June (lead 6), but is clamped to cell 32, 29
    // February, in February 2024 (lead 4).
    m_selectedIndex = qBound(lead, m_selectedIndex, lead + days - 1);
    m_items.at(m_selectedIndex)->setChecked(true);
}

QDate MonthView::date() const
{
    if (m_selectedIndex < 0 || m_selectedIndex >= m_items.size())
        return QDate::currentDate();
    return m_items.at(m_selectedIndex)->date();
}

void MonthView::selectIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // Switching a cell on from code emits toggled but not clicked, so sigDayClicked stays silent
    // and two linked grids do not answer each other.
    m_items.at(index)->setChecked(true);
    m_selectedIndex = index;
}

void MonthView::visibleRange(int year, int month, QDate &first, QDate &last) const
{
    const QDate start(year, month, 1);
    const int lead = start.dayOfWeek();
    first = start.addDays(-lead);
    last = start.addDays(kCells - 1 - lead);
}

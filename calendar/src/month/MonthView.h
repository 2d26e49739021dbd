#pragma once
// A month as 42 day cells, six weeks of seven beginning on Sunday. The
// concrete grids (mini calendar, month page) make the cells through
// createItem and call build() at the end of their constructors.
//
// The selection is a grid position: showing another month keeps the
// selected cell where it is, clamped into the new month, so the selected day
// follows the position and not the day number.

#include "basewidgets/QssWidget.h"

#include <QDate>
#include <QVector>

class DayItem;

class MonthView : public QssWidget {
    Q_OBJECT
public:
    static constexpr int kCells = 42;

    explicit MonthView(QWidget *parent = nullptr);

    // Lays out the month of `date`; an invalid date changes nothing.
    virtual void setDate(const QDate &date);

    // The selected cell's date; today while the grid has no cells.
    QDate date() const;
    int selectedIndex() const { return m_selectedIndex; }
    // Switches that cell on; an index not below the cell count is ignored.
    void selectIndex(int index);
    // The dates of cells 0 and 41 for that month, without touching the cells.
    void visibleRange(int year, int month, QDate &first, QDate &last) const;

    // Cell `index`, null out of range.
    DayItem *item(int index) const { return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr; }

signals:
    void sigDayClicked();

protected:
    // A new cell without parent.
    virtual DayItem *createItem() = 0;
    // Creates the cells, the grid and their links, then shows today's month.
    void build();

    QVector<DayItem *> m_items;
    int m_selectedIndex = 0;
};

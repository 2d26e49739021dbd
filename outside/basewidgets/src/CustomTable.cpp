/*
 * Lets the user pick a table size by pointing at a grid in a popup. Mouse moves turn the position
 * into a cell through cellAt() and keep it in m_rows and m_columns, from which paintEvent() marks
 * the cells and writes the caption. A left release over a cell emits the size; leaving the popup
 * clears the mark.
 */
#include "basewidgets/CustomTable.h"
#include "basewidgets/WidgetUtil.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kMargin = 4;
constexpr int kCaption = 20;
} // namespace

CustomTable::CustomTable(QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName("CustomTable");
    // Without tracking, moves would arrive only while a button is held, and hovering would mark
    // nothing.
    setMouseTracking(true);
    setFont(GetCommonFont());
    setFixedSize(2 * kMargin + kColumns * kCell, 2 * kMargin + kRows * kCell + kCaption);
}

// Gives the cell as (column, row) counted from 1, or (0, 0) for the margins and the caption strip.
// The left and top margins need their own test, because integer division rounds towards zero and
// could place a slightly negative offset in cell 1.
QPoint CustomTable::cellAt(const QPoint &pos) const
{
    const int column = (pos.x() - kMargin) / kCell + 1;
    const int row = (pos.y() - kMargin) / kCell + 1;
    if (pos.x() < kMargin || pos.y() < kMargin || column > kColumns || row > kRows)
        return QPoint(0, 0);
    return QPoint(column, row);
}

void CustomTable::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor("#9fcded"));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const QRect cell(kMargin + c * kCell + 1, kMargin + r * kCell + 1, kCell - 2, kCell - 2);
            // The counts start at 1 and the loops at 0, so 2 rows and 3 columns mark the six cells
            // with r 0-1 and c 0-2.
            const bool marked = r < m_rows && c < m_columns;
            painter.fillRect(cell, marked ? QColor("#cde8ff") : QColor(Qt::white));
            painter.setPen(marked ? QColor("#2e94d1") : QColor("#cccccc"));
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
        }
    }
    painter.setPen(QColor("#333333"));
    const QRect caption(kMargin, kMargin + kRows * kCell, kColumns * kCell, kCaption);
    painter.drawText(caption, Qt::AlignCenter,
                     m_rows ? QStringLiteral("%1 x %2").arg(m_rows).arg(m_columns) : tr("Insert table"));
}

void CustomTable::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint cell = cellAt(event->pos());
    if (cell.x() != m_columns || cell.y() != m_rows) {
        m_columns = cell.x();
        m_rows = cell.y();
        update();
    }
}

void CustomTable::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint cell = cellAt(event->pos());
    // The signal takes rows first, the reverse of the point's order.
    if (event->button() == Qt::LeftButton && cell.x() > 0)
        emit sigCreateTable(cell.y(), cell.x());
}

void CustomTable::leaveEvent(QEvent *)
{
    m_rows = m_columns = 0;
    update();
}

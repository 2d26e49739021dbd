// The reminder table's delegate.
#include "remind/RemindTableItemDelegate.h"

#include <QPainter>

// Draws the standard cell, then a thin grey line along its bottom edge, as the table's own grid is
// switched off.
RemindTableItemDelegate::RemindTableItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void RemindTableItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    // Saved and restored because the view uses the same painter for further cells.
    const QPen pen = painter->pen();
    painter->setPen(QColor(238, 238, 238, 255));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->setPen(pen);
}

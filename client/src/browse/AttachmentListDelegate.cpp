/*
 * Paints a row from the name, size text and search terms that AttachmentList stores in it, and
 * tells the view how much room it needs. Both methods measure the same text, name, four spaces and
 * size, so a change to one has to be made in the other.
 */
#include "browse/AttachmentListDelegate.h"

#include "browse/AttachmentList.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>

AttachmentListDelegate::AttachmentListDelegate(QObject *parent) : ItemDelegate(parent) {}

void AttachmentListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    QRect r = opt.rect;
    // Leaves gaps between neighbouring tiles. setTop keeps the bottom edge, so a row of 200 by 26
    // at 0,0 becomes a tile of 192 by 23 at 0,1.
    r.setHeight(r.height() - 2);
    r.setTop(r.top() + 1);
    r.setWidth(r.width() - 8);

    painter->save();
    const bool selected = opt.state & QStyle::State_Selected;
    const bool hover = opt.state & QStyle::State_MouseOver;
    painter->setPen(QColor(QStringLiteral("#333333")));
    if (selected) {
        painter->fillRect(r, QColor(QStringLiteral("#2e94d1")));
        painter->setPen(Qt::white);
    } else if (hover) {
        painter->fillRect(r, QColor(QStringLiteral("#ebf5fd")));
        // The border's pen is put back afterwards, or the name would be drawn in the border's
        // blue.
        const QPen pen = painter->pen();
        painter->setPen(QColor(QStringLiteral("#9fcded")));
        // One pixel less each way, since a one-pixel outline reaches past the rectangle's right
        // and bottom edges.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        painter->setPen(pen);
    } else {
        painter->fillRect(r, QColor(QStringLiteral("#f2f3f7")));
    }

    r.setLeft(r.left() + 8);
    drawDecoration(painter, r, index);
    r.setLeft(r.left() + 10);

    const QStringList keys = index.data(AttachmentList::AttachmentKeysRole).toStringList();
    const QString name = index.data(Qt::DisplayRole).toString();
    const bool whole = keys.isEmpty() ? drawALineText(painter, r, name) : drawALineTextWithKeys(painter, r, name, keys);
    if (whole) {
        // On the selected tile the size stays white like the name.
        if (!selected)
            painter->setPen(QColor(QStringLiteral("#999999")));
        // Four spaces after the name (the line helpers drop leading blanks,
        // so the gap is left as room).
        const QFontMetrics metrics = painter->fontMetrics();
        const int left = metrics.horizontalAdvance(name + QStringLiteral("    "));
        const QRect sizeRect(r.left() + left, r.top(), std::max(0, r.width() - left), r.height());
        const QString size = index.data(AttachmentList::AttachmentSizeTextRole).toString();
        if (keys.isEmpty())
            drawALineText(painter, sizeRect, size);
        else
            drawALineTextWithKeys(painter, sizeRect, size, keys);
    }
    painter->restore();
}

QSize AttachmentListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString() + QStringLiteral("    ") +
                         index.data(AttachmentList::AttachmentSizeTextRole).toString();
    // Of the 52 pixels, paint uses 26 for its insets: 8 at the right, 8 before the icon and 10
    // after it.
    int width = option.fontMetrics.horizontalAdvance(text) + 52;
    // The limit applies only when the parent is a widget. A strip 400 wide allows 330: a text of
    // 120 gets 172, one of 300 is held to 330.
    if (auto *strip = qobject_cast<QWidget *>(parent()))
        width = std::min(width, strip->width() - 70);
    return QSize(width, 26);
}

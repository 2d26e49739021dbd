/*
 * Paints the row background and the expand arrow for tree cells and sets a minimum row height.
 * drawBranch also moves the option's rectangle past the arrow slot, so whatever is drawn with that
 * option afterwards starts to its right.
 */
#include "basewidgets/TreeViewDelegate.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
constexpr int kMark = 8;
} // namespace

TreeViewDelegate::TreeViewDelegate(QObject *parent, int branchWidth, int rowHeight)
    : ItemDelegate(parent)
    , m_branchWidth(branchWidth)
    , m_rowHeight(rowHeight)
{
}

void TreeViewDelegate::drawBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &) const
{
    // Stays invalid for a plain row, which is then not filled. Selection takes precedence over
    // hover.
    QColor color;
    if (option.state & QStyle::State_Selected)
        color = (option.state & QStyle::State_HasFocus) ? QColor(0xcd, 0xe8, 0xff) : QColor(0xdd, 0xee, 0xfb);
    else if (option.state & QStyle::State_MouseOver)
        color = QColor(0xee, 0xf6, 0xfd);
    if (color.isValid())
        painter->fillRect(option.rect, color);
}

void TreeViewDelegate::drawBranch(QPainter *painter, QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect slot(option.rect.left(), option.rect.top(), m_branchWidth, option.rect.height());
    if (index.isValid() && index.model()->hasChildren(index.sibling(index.row(), 0))) {
        // In a slot 16 wide and 24 high at the origin the centre is (8, 12) and h is 4. The open
        // mark then has corners (4, 10), (12, 10), (8, 15), the closed one (6, 8), (11, 12), (6,
        // 16).
        const QPointF c = QRectF(slot).center();
        const qreal h = kMark / 2.0;
        QPainterPath mark;
        if (option.state & QStyle::State_Open) {   // pointing down
            mark.moveTo(c.x() - h, c.y() - h / 2);
            mark.lineTo(c.x() + h, c.y() - h / 2);
            mark.lineTo(c.x(), c.y() + h / 2 + 1);
        } else {                                    // pointing right
            mark.moveTo(c.x() - h / 2, c.y() - h);
            mark.lineTo(c.x() + h / 2 + 1, c.y());
            mark.lineTo(c.x() - h / 2, c.y() + h);
        }
        mark.closeSubpath();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(mark, QColor(0x88, 0x88, 0x88));
        painter->restore();
    }
    // Done for childless rows too, so that their text lines up with that of their siblings.
    option.rect.setLeft(option.rect.left() + m_branchWidth);
}

QSize TreeViewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = ItemDelegate::sizeHint(option, index);
    // m_rowHeight is a lower bound: with 24, a hint of 18 becomes 24 and one of 30 stays.
    size.setHeight(std::max(size.height(), m_rowHeight));
    return size;
}

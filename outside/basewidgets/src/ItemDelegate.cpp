/*
 * Gives item views the pieces to paint a cell: a grid line, a picture, and one line of text with
 * or without marked search keys. The picture methods move the left edge of the caller's rectangle
 * past what they drew, so drawn first they leave the rest to the text. The text methods tell
 * whether the whole line fitted.
 */
#include "basewidgets/ItemDelegate.h"

#include <QIcon>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace {

constexpr int kDecorationSize = 16;

// The [start, end) ranges of every occurrence of every key, merged where
// they touch or overlap, in text order.
std::vector<std::pair<int, int>> keyRanges(const QString &text, const QStringList &keys)
{
    std::vector<std::pair<int, int>> ranges;
    for (const QString &key : keys) {
        // An empty key is found everywhere and would advance the search by nothing, so the loop
        // would never end.
        if (key.isEmpty())
            continue;
        for (int at = text.indexOf(key, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(key, at + key.size(), Qt::CaseInsensitive))
            ranges.emplace_back(at, at + key.size());
    }
    // Sorted by start, each range needs comparing only with the last merged one. Keys "ab" and
    // "ba" in "abba" give [0,2) and [2,4), which become [0,4).
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto &r : ranges) {
        if (!merged.empty() && r.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    return merged;
}

} // namespace

ItemDelegate::ItemDelegate(QObject *parent)
    : QItemDelegate(parent)
{
}

QColor ItemDelegate::gridColor()
{
    return QColor(0xe5, 0xe5, 0xe5);
}

QColor ItemDelegate::keyBackground()
{
    return QColor(0xff, 0xd8, 0x00);
}

void ItemDelegate::drawGrid(QPainter *painter, const QRect &rect) const
{
    painter->save();
    painter->setPen(QPen(gridColor(), 1));
    // QRect's bottom is its last row of pixels, so the line lies inside the cell.
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

// The slot is the given width, or the pixmap's own when that is 0 or less. A 32x32 pixmap in a
// slot 40 wide and 20 high shrinks to 20x20 and starts 10 from the left.
void ItemDelegate::drawPixmap(QPainter *painter, QRect &rect, const QPixmap &pixmap, int width) const
{
    const int slot = width > 0 ? width : pixmap.width();
    if (!pixmap.isNull() && rect.height() > 0) {
        QSize size = pixmap.size();
        if (size.height() > rect.height())
            size.scale(size.width(), rect.height(), Qt::KeepAspectRatio);
        const int x = rect.left() + std::max(0, (slot - size.width()) / 2);
        const int y = rect.top() + (rect.height() - size.height()) / 2;
        painter->drawPixmap(QRect(QPoint(x, y), size), pixmap);
    }
    // Moves on even when nothing was drawn, so a given width keeps the following text aligned
    // across rows without a picture.
    rect.setLeft(rect.left() + slot);
}

bool ItemDelegate::drawDecoration(QPainter *painter, QRect &rect, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::DecorationRole);
    QPixmap pixmap;
    const int side = std::min(kDecorationSize, rect.height());
    if (value.canConvert<QIcon>() && value.userType() == QMetaType::QIcon)
        pixmap = qvariant_cast<QIcon>(value).pixmap(side, side);
    else if (value.userType() == QMetaType::QPixmap)
        pixmap = qvariant_cast<QPixmap>(value);
    else if (value.userType() == QMetaType::QImage)
        pixmap = QPixmap::fromImage(qvariant_cast<QImage>(value));
    // Returns before the rectangle is touched: without a picture the text starts at the cell's
    // edge.
    if (pixmap.isNull() || side <= 0)
        return false;
    // Only the height is limited: a 64x32 pixmap becomes 32x16 at side 16. Smaller ones are not
    // enlarged.
    if (pixmap.height() > side)
        pixmap = pixmap.scaledToHeight(side, Qt::SmoothTransformation);
    drawPixmap(painter, rect, pixmap, pixmap.width());
    return true;
}

bool ItemDelegate::drawALineText(QPainter *painter, const QRect &rect, const QString &text) const
{
    if (rect.width() <= 0)
        return text.isEmpty();
    const QFontMetrics metrics = painter->fontMetrics();
    // Line breaks and runs of blanks become single spaces. The result is compared with this line,
    // so such changes do not count as cut text.
    const QString line = text.simplified();
    const QString shown = metrics.elidedText(line, Qt::ElideRight, rect.width());
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    return shown == line;
}

bool ItemDelegate::drawALineTextWithKeys(QPainter *painter, const QRect &rect, const QString &text,
                                         const QStringList &keys) const
{
    if (rect.width() <= 0)
        return text.isEmpty();
    const QFontMetrics metrics = painter->fontMetrics();
    const QString line = text.simplified();
    const QString shown = metrics.elidedText(line, Qt::ElideRight, rect.width());
    // Marks stop where the shown text is cut (before the ellipsis).
    const int visible = shown == line ? line.size() : std::max(0, shown.size() - 1);

    const int textHeight = metrics.height();
    const int top = rect.top() + (rect.height() - textHeight) / 2;
    // The ranges come in text order, so the first one past the cut ends the loop. With 6
    // characters visible, [4,9) is marked as [4,6).
    for (const auto &range : keyRanges(line, keys)) {
        if (range.first >= visible)
            break;
        const int end = std::min(range.second, visible);
        const int x0 = metrics.horizontalAdvance(line.left(range.first));
        const int x1 = metrics.horizontalAdvance(line.left(end));
        const QRect mark(rect.left() + x0, top, x1 - x0, textHeight);
        painter->fillRect(mark.intersected(rect), keyBackground());
    }
    // Drawn after the marks, which would otherwise cover the letters.
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    return shown == line;
}

#include "udisk/UDiskDriverDelegate.h"

#include "udisk/UDiskSelectListModel.h"

#include "basewidgets/WidgetUtil.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

namespace {

// Wide enough for "label (mount point)" of a usual mount point, and three
// tiles to a row of the page.
constexpr int kWidth = 145;
constexpr int kHeight = 190;
constexpr int kSmallestPixels = 9;

} // namespace

int UDiskDriverDelegate::textWidth()
{
    return kWidth - 2;
}

QFont UDiskDriverDelegate::textFont(const QString &text)
{
    QFont font = GetCommonFont();
    while (font.pixelSize() > kSmallestPixels && QFontMetrics(font).horizontalAdvance(text) > textWidth())
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

void UDiskDriverDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid() || index.column() != 0)
        return;
    const QString name = index.data(UDiskSelectListModel::NameRole).toString();
    const QString freeText = index.data(UDiskSelectListModel::FreeRole).toString();
    const QString totalText = index.data(UDiskSelectListModel::TotalRole).toString();
    const bool selected = index.data(UDiskSelectListModel::SelectedRole).toBool();
    const int left = option.rect.left();
    const int top = option.rect.top();

    painter->save();
    if (selected) {
        painter->fillRect(QRect(left + 1, top + 1, kWidth - 2, kHeight - 2), QColor(244, 249, 255));
        const QPixmap mark(QStringLiteral(":/rs/mainframe/usb_selected.png"));
        if (!mark.isNull())
            painter->drawPixmap(left, top, mark);
        painter->setPen(QColor(90, 178, 236));
        painter->drawRect(QRect(left, top, kWidth, kHeight).adjusted(0, 0, -1, -1));
        painter->setPen(Qt::black);
    }
    const QPixmap disk(QStringLiteral(":/rs/mainframe/usb.png"));
    if (!disk.isNull())
        painter->drawPixmap(left + (kWidth - disk.width()) / 2, top + 13, disk);

    // The sizes are drawn whole; only a long mount point is shortened, in
    // the middle, keeping both ends.
    const auto text = [&](int y, const QString &value, bool whole) {
        const QRect box(left + 1, top + y, textWidth(), 15);
        painter->setFont(whole ? textFont(value) : GetCommonFont());
        painter->drawText(box, Qt::AlignCenter,
                          painter->fontMetrics().elidedText(value, Qt::ElideMiddle, box.width()));
    };
    painter->setPen(selected ? QColor(Qt::black) : option.palette.color(QPalette::Text));
    text(133, name, false);
    text(152, freeText, true);
    text(169, totalText, true);
    painter->restore();
}

QSize UDiskDriverDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(kWidth, kHeight);
}

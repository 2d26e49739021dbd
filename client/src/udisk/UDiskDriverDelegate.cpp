#include "udisk/UDiskDriverDelegate.h"

#include "udisk/UDiskSelectListModel.h"

#include "basewidgets/WidgetUtil.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPixmap>
#include <QTextLayout>
#include <QToolTip>

namespace {

// Four tiles to a row of the page; a name of a long mount point takes a
// second line or a smaller font (or, longer still, is elided with a tooltip).
constexpr int kWidth = 105;
constexpr int kHeight = 190;
constexpr int kSmallestPixels = 9;
constexpr int kDriveLineHeight = 15;
constexpr int kNameLines = 2;

// `text` broken into lines of the tile's width, between words where it can,
// at most `count` of them; `rest` is where the text left over begins.
QStringList Wrapped(const QString &text, const QFont &font, int count, int *rest)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    *rest = 0;
    layout.beginLayout();
    while (lines.size() < count) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(UDiskDriverDelegate::textWidth());
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        *rest = line.textStart() + line.textLength();
    }
    layout.endLayout();
    return lines;
}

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

UDiskDriverDelegate::NameLines UDiskDriverDelegate::nameLines(const QString &name)
{
    NameLines result;
    int rest = 0;
    for (QFont font = GetCommonFont(); font.pixelSize() >= kSmallestPixels;
         font.setPixelSize(font.pixelSize() - 1)) {
        result.lines = Wrapped(name, font, kNameLines, &rest);
        result.font = font;
        if (rest >= name.size())
            return result;
    }
    // Too long even so: the first line as it is, the second keeping the
    // end of the name (where the drive is mounted).
    result.font = GetCommonFont();
    result.whole = false;
    result.lines = Wrapped(name, result.font, 1, &rest);
    result.lines << QFontMetrics(result.font).elidedText(name.mid(rest).trimmed(), Qt::ElideMiddle, textWidth());
    return result;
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

    // The sizes are drawn whole; a name that needs a second line takes it
    // from the room below the picture and moves the sizes down by a line.
    const auto text = [&](int y, const QString &value, const QFont &font) {
        painter->setFont(font);
        painter->drawText(QRect(left + 1, top + y, textWidth(), kDriveLineHeight), Qt::AlignCenter, value);
    };
    painter->setPen(selected ? QColor(Qt::black) : option.palette.color(QPalette::Text));
    const NameLines set = nameLines(name);
    int y = set.lines.size() > 1 ? 125 : 133;
    for (const QString &line : set.lines) {
        text(y, line, set.font);
        y += kDriveLineHeight;
    }
    const int sizesTop = set.lines.size() > 1 ? 156 : 152;
    text(sizesTop, freeText, textFont(freeText));
    text(sizesTop + 17, totalText, textFont(totalText));
    painter->restore();
}

QSize UDiskDriverDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(kWidth, kHeight);
}

bool UDiskDriverDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const QString name = index.data(UDiskSelectListModel::NameRole).toString();
        if (!nameLines(name).whole) {
            QToolTip::showText(event->globalPos(), name, view);
            return true;
        }
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

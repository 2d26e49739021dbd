// The mail list's header painter.

#include "browse/MailListHeaderDelegate.h"

#include "browse/MailListModel.h"

#include <QPainter>

namespace {

// Paints one header section from left to right: separator or icon labels, then the title, then the
// sort arrow. Each step starts at the left edge of the same rectangle, which the step before has
// moved on, so their order is fixed. Title and arrow state come from MailListModel::headerData,
// for the section named by the index's column.
constexpr int kHeaderSlot = 20;
constexpr int kTitleIndent = 6;
constexpr int kSeparatorInset = 3;
const QColor kSeparator(0xd5, 0xd5, 0xd5);

} // namespace

MailListHeaderDelegate::MailListHeaderDelegate(QObject *parent) : MailListDelegate(parent) {}

// Takes the rectangle by reference, so that the caller's title starts from what the labels leave
// of it.
void MailListHeaderDelegate::drawHeaderIcons(QPainter *painter, QRect &rect) const
{
    drawPixmap(painter, rect, picture(QStringLiteral(":/rs/mail_account/mail_account_unread_pre.png")), kHeaderSlot);
    drawPixmap(painter, rect, picture(QStringLiteral(":/rs/mail_account/mail_account_star_pre.png")), kHeaderSlot);
    drawPixmap(painter, rect, picture(QStringLiteral(":/rs/mainframe/list_icon_accessory_normal.png")), kHeaderSlot);
}

void MailListHeaderDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const MailListModel *model = MailListModel::instance();
    if (!model)
        return;
    QStyleOptionViewItem opt(option);
    painter->save();
    QItemDelegate::drawBackground(painter, opt, index);
    const int section = index.column();
    if (section != MailListModel::SenderSection && section != MailListModel::RecipientsSection) {
        painter->setPen(kSeparator);
        painter->drawLine(opt.rect.left(), opt.rect.top() + kSeparatorInset, opt.rect.left(),
                          opt.rect.bottom() - kSeparatorInset);
    } else {
        drawHeaderIcons(painter, opt.rect);
    }
    opt.rect.setLeft(opt.rect.left() + kTitleIndent);
    const QString title = model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    QItemDelegate::drawDisplay(painter, opt, opt.rect, title);
    // Puts the arrow right behind the title: in a section without icons at x 100, a title 40
    // pixels wide gives 100 + 6 + 40 = 146.
    opt.rect.setLeft(opt.rect.left() + QFontMetrics(opt.font).horizontalAdvance(title));
    // An invalid answer converts to 0 and so draws no arrow.
    switch (model->headerData(section, Qt::Horizontal, MailListModel::SortIndicatorRole).toInt()) {
    case 1:
        drawPixmap(painter, opt.rect, picture(QStringLiteral(":/rs/mainframe/icon_sort_down.png")), kHeaderSlot);
        break;
    case 2:
        drawPixmap(painter, opt.rect, picture(QStringLiteral(":/rs/mainframe/icon_sort_up.png")), kHeaderSlot);
        break;
    default:
        break;
    }
    painter->restore();
}

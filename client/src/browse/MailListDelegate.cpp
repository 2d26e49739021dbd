// The mail list's row painter.

#include "browse/MailListDelegate.h"

#include "browse/MailListModel.h"

#include "basewidgets/TextUtil.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <utility>

namespace {

// Paints the mail list cell by cell. An index with a valid parent goes to the mail-row painter, a
// top-level one to the group-row painter; both wrap their work in save and restore, and fill the
// background and draw the grid before the content. What a cell shows is asked of its index through
// MailListModel's roles at paint time, and the model's static functions shape sizes and times. The
// selection predicate belongs to one instance, while the picture cache is shared by all.
constexpr int kSlot = 20;        // one icon slot
// Must stay three times kSlot (3 * 20 = 60): a mail row's text starts this far in, right behind
// its icons.
constexpr int kIconStrip = 60;   // the three slots
constexpr int kTextGap = 4;      // kept free at a cell's right edge
// Between the widest time and the size after it: the size's text begins at
// its column's left edge, with no margin of its own.
constexpr int kTimeSizeGap = 12;
constexpr int kBranch = 20;      // a group row's expand mark
// Rows a little lower than the trees' 30, so that the first split of the
// main window shows a page of rows above a page of the mail.
constexpr int kRowHeight = 26;

const QColor kSelectedFocus(0x2e, 0x94, 0xd1);
const QColor kSelected(0x8c, 0xb8, 0xd8);
const QColor kHovered(0xe1, 0xee, 0xf5);
const QColor kGroupBackground(0xfc, 0xfc, 0xfc);
const QColor kText(0x33, 0x33, 0x33);

} // namespace

MailListDelegate::MailListDelegate(QObject *parent) : TreeViewDelegate(parent, kBranch, kRowHeight) {}

// The predicate is called with the cell's index at each mail-row paint. Without one, a row counts
// as selected only when the option already carries State_Selected.
void MailListDelegate::setRowSelection(std::function<bool(const QModelIndex &)> isSelected)
{
    m_isRowSelected = std::move(isSelected);
}

// The reference points into the shared hash, and a later call that inserts may move its entries,
// so use it at once and do not keep it. A path that fails to load is kept as a null pixmap and not
// tried again.
const QPixmap &MailListDelegate::picture(const QString &path)
{
    static QHash<QString, QPixmap> pictures;
    auto found = pictures.find(path);
    if (found == pictures.end())
        found = pictures.insert(path, QPixmap(path));
    return found.value();
}

int MailListDelegate::timeColumnWidth(const QFont &font, int least)
{
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    // The seven days of one week, at a time of two-digit fields throughout.
    for (int day = 1; day <= 7; ++day) {
        const QDateTime time(QDate(2024, 1, day), QTime(23, 59));
        widest = std::max(widest, metrics.horizontalAdvance(MailListModel::timeText(time)));
    }
    // With a widest text of 150 pixels this gives 150 + 4 + 12 = 166, unless `least` is larger.
    // kTextGap has to be in the sum because paintMailRow takes it off the cell's right edge.
    return std::max(least, widest + kTextGap + kTimeSizeGap);
}

void MailListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.parent().isValid())
        paintMailRow(painter, option, index);
    else
        paintGroupRow(painter, option, index);
}

void MailListDelegate::paintMailRow(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    // The predicate can only add the flag; a State_Selected that came with the option stays.
    if (m_isRowSelected && m_isRowSelected(index))
        opt.state |= QStyle::State_Selected;
    const bool selected = opt.state & QStyle::State_Selected;
    const bool hovered = opt.state & QStyle::State_MouseOver;
    // Asks the widget first, because Qt sets State_HasFocus for the current item only; this way
    // all selected rows change colour together when the list gains or loses focus.
    const bool focus = opt.widget ? opt.widget->hasFocus() : bool(opt.state & QStyle::State_HasFocus);

    painter->save();
    QColor background = Qt::white;
    if (selected)
        background = focus ? kSelectedFocus : kSelected;
    else if (hovered)
        background = kHovered;
    painter->fillRect(opt.rect, background);
    painter->setBackground(QBrush());
    drawGrid(painter, opt.rect);

    QFont font = opt.font;
    // Unread mails are bold, which is why timeColumnWidth measures with a bold font.
    font.setBold(!index.data(MailListModel::ReadRole).toBool());
    painter->setFont(font);
    painter->setPen(selected ? QColor(Qt::white) : kText);

    QRect textRect = opt.rect.adjusted(0, 0, -kTextGap, 0);
    const int section = index.column();
    if (section == MailListModel::SenderSection || section == MailListModel::RecipientsSection) {
        drawStateIcons(painter, opt.rect, index, selected, hovered);
        // Only the left edge moves, the gap on the right stays: a cell from x 0 with a width of
        // 200 gets its text between 60 and 195.
        textRect.setLeft(opt.rect.left() + kIconStrip);
    }

    const QVariant value = index.data(Qt::DisplayRole);
    QString text;
    switch (section) {
    case MailListModel::SizeSection:
        text = MailListModel::sizeText(value.toInt());
        break;
    case MailListModel::TimeSection:
        text = MailListModel::timeText(value.toDateTime());
        break;
    case MailListModel::RecipientsSection:
        text = MailAddressNames(value.toStringList());
        break;
    case MailListModel::SenderSection:
        text = MailAddressName(value.toString());
        break;
    default:
        // Subject and folder name end up here. Outer white space, line breaks included, goes
        // before the first line is taken.
        text = FirstLineText(value.toString().trimmed());
        break;
    }
    // The model answers with an empty list outside a search and for the sections after the
    // subject, so those cells take the plain path.
    const QStringList keys = index.data(MailListModel::KeysRole).toStringList();
    if (keys.isEmpty())
        drawALineText(painter, textRect, text);
    else
        drawALineTextWithKeys(painter, textRect, text, keys);
    painter->restore();
}

void MailListDelegate::paintGroupRow(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    painter->save();
    painter->fillRect(option.rect, kGroupBackground);
    drawGrid(painter, option.rect);
    // The name stands in the sender or recipients cell only; the other cells of a group row keep
    // just background and grid.
    if (index.column() == MailListModel::SenderSection || index.column() == MailListModel::RecipientsSection) {
        QStyleOptionViewItem opt(option);
        drawBranch(painter, opt, index);
        QFont font = opt.font;
        font.setBold(false);
        painter->setFont(font);
        painter->setPen(kText);
        drawALineText(painter, opt.rect, index.data(Qt::DisplayRole).toString());
    }
    painter->restore();
}

// In slot 0 encrypted send wins over the read state, so such a mail shows its unread state by bold
// text alone. A read or unstarred mail gets a picture in slots 0 and 1 only while its row is
// selected or hovered; slot 2 ignores hovering.
QString MailListDelegate::stateIcon(int slot, const QModelIndex &index, bool selected, bool hovered)
{
    switch (slot) {
    case 0:
        if (index.data(MailListModel::EncryptedSendRole).toBool())
            return selected ? QStringLiteral(":/rs/mainframe/dropdown-list_icon_sensitive_press.png")
                            : QStringLiteral(":/rs/mainframe/dropdown-list_icon_sensitive.png");
        if (!index.data(MailListModel::ReadRole).toBool())
            return QStringLiteral(":/rs/mail_account/mail_account_unread_pre.png");
        return selected || hovered ? QStringLiteral(":/rs/mail_account/mail_account_read_pre.png") : QString();
    case 1:
        if (index.data(MailListModel::StarRole).toBool())
            return QStringLiteral(":/rs/mail_account/mail_account_star_pre.png");
        return selected || hovered ? QStringLiteral(":/rs/mail_account/mail_account_star_normal.png") : QString();
    case 2:
        if (index.data(MailListModel::AttachmentRole).toInt() == 0)
            return QString();
        return selected ? QStringLiteral(":/rs/mainframe/list_icon_accessory_pre.png")
                        : QStringLiteral(":/rs/mainframe/list_icon_accessory_normal.png");
    default:
        return QString();
    }
}

void MailListDelegate::drawStateIcons(QPainter *painter, QRect rect, const QModelIndex &index, bool selected,
                                      bool hovered) const
{
    for (int slot = 0; slot < 3; ++slot) {
        const QString path = stateIcon(slot, index, selected, hovered);
        // A blank slot still goes through drawPixmap, with a null pixmap, instead of being
        // skipped: the star of a read mail must stay in the second slot. The loop does not move
        // `rect` itself.
        drawPixmap(painter, rect, path.isEmpty() ? QPixmap() : picture(path), kSlot);
    }
}

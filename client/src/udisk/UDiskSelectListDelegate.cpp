/*
 * Draws one account row and turns left presses on its tick boxes into signals. Painting and press
 * handling share chooseBox, loginBox and showsLoginBox, so what is drawn and what reacts stay in
 * step. The delegate changes no data itself: it reads the row through the model's roles and leaves
 * it to the receivers of the signals to update them.
 */
#include "udisk/UDiskSelectListDelegate.h"

#include "udisk/UDiskAccountListModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

void DrawBox(QPainter *painter, const QRect &box, bool ticked)
{
    const QPixmap picture(ticked ? QStringLiteral(":/image/check_click.png") : QStringLiteral(":/image/check_normal.png"));
    // Without the picture nothing is drawn, yet the box still takes presses, since editorEvent
    // tests the rectangle alone.
    if (!picture.isNull())
        painter->drawPixmap(box, picture);
}

} // namespace

UDiskSelectListDelegate::UDiskSelectListDelegate(const UDiskAccountListModel *accounts, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_accounts(accounts)
{
}

// For a row whose top left corner is (0, 30) the box covers x 10 to 22 and y 40 to 52.
QRect UDiskSelectListDelegate::chooseBox(const QRect &row)
{
    return QRect(row.left() + 10, row.top() + 10, 13, 13);
}

QRect UDiskSelectListDelegate::loginBox(const QRect &row)
{
    return QRect(row.left() + 221, row.top() + 10, 13, 13);
}

// Asked by both paint and editorEvent, so a press where no login box is drawn does nothing.
bool UDiskSelectListDelegate::showsLoginBox(const QModelIndex &index) const
{
    return index.data(UDiskAccountListModel::ChosenRole).toBool() &&
           m_accounts->isServiceAddress(index.data(UDiskAccountListModel::AddressRole).toString());
}

void UDiskSelectListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    const QRect row = option.rect;
    const QString address = index.data(UDiskAccountListModel::AddressRole).toString();
    const bool chosen = index.data(UDiskAccountListModel::ChosenRole).toBool();
    const bool login = index.data(UDiskAccountListModel::LoginRole).toBool();

    painter->save();
    DrawBox(painter, chooseBox(row), chosen);
    // The address is 180 pixels wide and ends at 213, eight short of the login box at 221. A
    // longer one is cut in the middle, which keeps its beginning and its domain visible.
    const QRect addressBox(row.left() + 33, row.top() + 6, 200 - 20, 20);
    painter->drawText(addressBox, Qt::AlignLeft | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(address, Qt::ElideMiddle, addressBox.width()));
    if (showsLoginBox(index)) {
        DrawBox(painter, loginBox(row), login);
        painter->drawText(QRect(row.left() + 243, row.top() + 6, 80 + 100, 20), Qt::AlignLeft | Qt::AlignVCenter,
                          login ? tr("is login account") : tr("set login account"));
    }
    painter->restore();
}

QSize UDiskSelectListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The height is fixed at 30 because the boxes (10 to 23) and the texts (6 to 26) sit at fixed
    // offsets from the row's top.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 30);
}

// Presses are taken here, where the view hands them over, rather than while
// painting: a repaint never toggles a box.
bool UDiskSelectListDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                          const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonPress || !index.isValid())
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *press = static_cast<QMouseEvent *>(event);
    if (press->button() != Qt::LeftButton)
        return false;
    if (chooseBox(option.rect).contains(press->pos())) {
        emit sigAccountChecked(index);
        return true;
    }
    if (showsLoginBox(index) && loginBox(option.rect).contains(press->pos())) {
        emit sigSelectLogin(index);
        return true;
    }
    return false;
}

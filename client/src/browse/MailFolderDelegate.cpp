// Painting the folder tree's rows.
#include "browse/MailFolderDelegate.h"

#include "browse/MailFolderModel.h"

#include "kelvane/AccountMgr.h"

#include "basewidgets/WidgetUtil.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace {

// Draws a tree row in one of two layouts, picked by whether the index has a parent: account rows
// at the top level, folder rows beneath them. paint prepares its own copy of the style option and
// passes it to the layout function, which drops the highlight of an unselectable row and then
// draws background, branch and texts in that order. paintedWidth adds up the widths of the same
// parts without painting, so a change to a gap, margin or font weight has to be made in both
// places.
constexpr int kAccountRowHeight = 40;
constexpr int kPictureGap = 5;
constexpr int kCountMargin = 10;

// Changes only the delegate's copy of the option: the row can still be selected in the view, so a
// picker has to refuse it separately, as MailFolderView::selectedFolderId does.
void dropHighlight(QStyleOptionViewItem &option)
{
    option.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
}

} // namespace

MailFolderDelegate::MailFolderDelegate(QObject *parent) : TreeViewDelegate(parent)
{
}

QColor MailFolderDelegate::unreadColor()
{
    return QColor(QStringLiteral("#FE831C"));
}

void MailFolderDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    // The background is drawBackground's: the texts are drawn over it without
    // a highlight box of their own, in the text colour also when selected.
    opt.palette.setBrush(QPalette::Highlight, Qt::transparent);
    opt.palette.setColor(QPalette::HighlightedText, opt.palette.color(QPalette::Text));
    // The view paints its rows with one painter, so a pen or font set for this row must not carry
    // over to the next.
    painter->save();
    if (index.parent().isValid())
        paintFolder(painter, opt, index);
    else
        paintAccount(painter, opt, index);
    painter->restore();
}

void MailFolderDelegate::paintFolder(QPainter *painter, QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Has to precede drawBackground, which is given the state flags along with the option.
    if (!m_systemSubtreeSelectable && index.data(MailFolderModel::InSystemSubtreeRole).toBool())
        dropHighlight(option);
    drawBackground(painter, option, index);
    drawBranch(painter, option, index);

    QRect nameRect = option.rect;
    const int unread = index.data(MailFolderModel::UnreadCountRole).toInt();
    if (unread != 0 && index.data(MailFolderModel::ShowUnreadRole).toBool()) {
        const QString count = QString::number(unread);
        // QRect::right() is the last pixel inside the rectangle. For a row from 0 to 199 and a
        // count 20 wide, left is 199 - 20 - 10 = 169, the count gets 169 to 199 (31 pixels, hence
        // the + 1 below) and the name ends at 168.
        const int left = option.rect.right() - GetStringWidth(count) - kCountMargin;
        QStyleOptionViewItem countOption = option;
        countOption.font.setWeight(QFont::Bold);
        countOption.palette.setColor(QPalette::Text, unreadColor());
        countOption.palette.setColor(QPalette::HighlightedText, unreadColor());
        countOption.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        const QRect countRect(left, option.rect.top(), option.rect.right() - left + 1, option.rect.height());
        drawDisplay(painter, countOption, countRect, count);
        // The name stops short of the count instead of running under it.
        nameRect.setRight(left - 1);
    }
    drawDisplay(painter, option, nameRect, index.data(Qt::DisplayRole).toString());
}

void MailFolderDelegate::paintAccount(QPainter *painter, QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!m_accountSelectable)
        dropHighlight(option);
    drawBackground(painter, option, index);
    drawBranch(painter, option, index);
    option.font.setWeight(QFont::Bold);

    const int accountId = AccountMgr::Instance()->toAccountID(index.data(MailFolderModel::FolderIdRole).toInt());
    const QPixmap picture = accountId == -1 ? QPixmap() : AccountPixmap(accountId);
    QRect rect = option.rect;
    drawPixmap(painter, rect, picture, picture.width() + kPictureGap);
    drawDisplay(painter, option, rect, index.data(Qt::DisplayRole).toString());
}

int MailFolderDelegate::paintedWidth(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    // Qt's common style insets item text by this metric plus one on each side; with a metric of 2
    // the margin is 3 and the row grows by 6.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    QFont font = option.font;
    int width = branchWidth() + 2 * margin;
    if (!index.parent().isValid()) {
        font.setWeight(QFont::Bold);
        const int accountId = AccountMgr::Instance()->toAccountID(index.data(MailFolderModel::FolderIdRole).toInt());
        if (accountId != -1)
            width += AccountPixmap(accountId).width() + kPictureGap;
    } else {
        // Same condition as in paintFolder, so space is reserved only for a count that is drawn.
        const int unread = index.data(MailFolderModel::UnreadCountRole).toInt();
        if (unread != 0 && index.data(MailFolderModel::ShowUnreadRole).toBool())
            width += GetStringWidth(QString::number(unread)) + kCountMargin;
    }
    return width + QFontMetrics(font).horizontalAdvance(index.data(Qt::DisplayRole).toString());
}

QSize MailFolderDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = TreeViewDelegate::sizeHint(option, index);
    if (!index.parent().isValid())
        size.setHeight(kAccountRowHeight);
    return size;
}

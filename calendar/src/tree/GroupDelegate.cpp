// The calendar-group tree's row painting.
#include "tree/GroupDelegate.h"

#include "tree/GroupModel.h"
#include "util/CalendarStyle.h"

#include "basewidgets/WidgetUtil.h"
#include "kelvane/ICalendar.h"

#include <QPainter>

namespace {
// Paints a tree row from left to right on one working rectangle, with the data coming through
// GroupModel's roles. The node's type selects the picture, and placeBox() cuts the box off the
// rectangle's left so that the name drawn last starts after it.
constexpr int kTopRowHeight = 40;
// A calendar's box sits back under the empty branch slot.
constexpr int kCalendarShift = 15;
} // namespace

GroupDelegate::GroupDelegate(QObject *parent)
    : TreeViewDelegate(parent)
    , m_check(QStringLiteral(":/image/check.png"))
    , m_groupNormal(QStringLiteral(":/image/check_group_normal.png"))
    , m_groupPart(QStringLiteral(":/image/check_group_part.png"))
    , m_groupSelected(QStringLiteral(":/image/check_group_selected.png"))
{
}

// Changes the caller's rectangle: its left edge moves 13 px right while its right edge stays. In a
// row 40 px high with top 100, the box starts at 100 + (40 - 13) / 2 = 113; a row of 13 px or less
// keeps the box at its top.
QRect GroupDelegate::placeBox(QRect &rect)
{
    QRect box(rect.left(), rect.top(), kBox, kBox);
    if (rect.height() > kBox)
        box.moveTop(rect.top() + (rect.height() - kBox) / 2);
    rect.setLeft(rect.left() + kBox);
    return box;
}

void GroupDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A copy, because the option is const and its rectangle is used up step by step.
    QStyleOptionViewItem opt(option);
    drawBackground(painter, opt, index);
    drawBranch(painter, opt, index);
    const int type = index.data(GroupModel::TypeRole).toInt();
    switch (type) {
    case AccountCalendarNode: {
        const int id = index.data(GroupModel::IdRole).toInt();
        drawPixmap(painter, opt.rect, AccountPixmap(ICalendar::instance()->getAccountIdByGroupid(id)), 0);
        break;
    }
    case LocalCalendar:
    case SyncCalendar: {
        opt.rect.setLeft(opt.rect.left() - kCalendarShift);
        const QRect box = placeBox(opt.rect);
        // Only a well-formed colour is painted; anything else shows neutral.
        painter->fillRect(box, QColor(shownCalendarColor(index.data(GroupModel::ColorRole).toString())));
        // Only state 2 draws the tick; the other states show the plain colour box.
        if (index.data(GroupModel::CheckStateRole).toInt() == 2)
            painter->drawPixmap(box, m_check);
        break;
    }
    case LocalCalendarGroup:
    case SyncCalendarGroup: {
        const QRect box = placeBox(opt.rect);
        // The order is that of the check states 0, 1 and 2. With any other state no picture is
        // drawn, but its space stays reserved.
        const QPixmap *pictures[] = {&m_groupNormal, &m_groupPart, &m_groupSelected};
        const int state = index.data(GroupModel::CheckStateRole).toInt();
        if (state >= 0 && state <= 2)
            painter->drawPixmap(box, *pictures[state]);
        break;
    }
    default:
        break;
    }
    opt.rect.setLeft(opt.rect.left() + 4);
    drawDisplay(painter, opt, opt.rect, index.data(Qt::DisplayRole).toString());
}

QSize GroupDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize base = TreeViewDelegate::sizeHint(option, index);
    // Top-level rows are those without a valid parent; they keep the base width and change only
    // the height.
    if (!index.parent().isValid())
        return QSize(base.width(), kTopRowHeight);
    return base;
}

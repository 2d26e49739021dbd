/*
 * Draws one cell of the task list: grid, then text, then the extras of its column. Column 0 gets
 * the account picture before its text and column 2 the status icon over its right end. The text
 * comes from the model's display role and the icon from kStatusRole, by way of statusIcon, which
 * WorkTitleBar uses too.
 */
#include "shell/WorkDelegate.h"

#include "shell/WorkModel.h"

#include "kelvane/NotifyCodes.h"

#include "basewidgets/WidgetUtil.h"

#include <QPainter>

WorkDelegate::WorkDelegate(QObject *parent) : ItemDelegate(parent)
{
}

// The mouse matters only for running work, whose icon is the close button; an unlisted status has
// no icon.
QString WorkDelegate::statusIcon(int status, bool underMouse)
{
    switch (status) {
    case kWorkDone: return QStringLiteral(":/rs/mainframe/icon_fulfill.png");
    case kWorkRunning:
        return underMouse ? QStringLiteral(":/rs/mainframe/search-mail_icon_colse_hov.png")
                          : QStringLiteral(":/rs/mainframe/search-mail_icon_colse_normal.png");
    case kWorkFailed:
    case kWorkCancelled: return QStringLiteral(":/rs/mainframe/icon_warning.png");
    default: return QString();
    }
}

void WorkDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    const QPen pen = painter->pen();
    drawGrid(painter, option.rect);
    // Undoes any pen change made by drawGrid, so that the text keeps the view's colour.
    painter->setPen(pen);
    QRect rect = option.rect.adjusted(10, 0, 0, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (index.column() == 0) {
        drawPixmap(painter, rect, AccountPixmap(text), 0);
        rect.setLeft(rect.left() + 7);
    }
    drawALineText(painter, rect, text);
    if (index.column() == 2) {
        // Puts the icon 30 pixels from the cell's right edge: a cell 160 wide starting at 0 has a
        // rect from 10, 150 wide, so the icon starts at 130. That lies within the 40 pixels
        // Work::onClicked takes as a cancel click.
        rect.setLeft(rect.left() + rect.width() - 30);
        const QString icon = statusIcon(index.data(WorkModel::kStatusRole).toInt(),
                                        option.state & QStyle::State_MouseOver);
        if (!icon.isEmpty()) {
            const QPixmap pixmap(icon);
            painter->drawPixmap(rect.left(), rect.top() + (rect.height() - pixmap.height()) / 2, pixmap);
        }
    }
}

// The folder picker tree.
#include "browse/MailFolderView.h"

#include "browse/MailFolderDelegate.h"
#include "browse/MailFolderModel.h"

#include "basewidgets/TextUtil.h"

#include <QScrollBar>

#include <algorithm>

namespace {
// Nothing posts this pair: the picker lives for one dialog and is not reset.
constexpr int kPickerNotifyType = 17;
constexpr int kPickerNotifyCode = 0;
} // namespace

// The order matters: the rows can be hidden only once the model is set, and setRootIndex then
// hides further rows on top of the one hidden here.
MailFolderView::MailFolderView(const QModelIndex &root, bool showHeader, QWidget *parent)
    : TreeView(kPickerNotifyType, kPickerNotifyCode, showHeader, parent), m_delegate(new MailFolderDelegate(this))
{
    setItemDelegate(m_delegate);
    setModel(MailFolderModel::instance());
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/mailfolder.qss")));
    QAbstractItemModel *m = model();
    for (int row = 0; row < m->rowCount(); ++row) {
        if (m->index(row, 0).data(MailFolderModel::IsUsualFolderRole).toBool()) {
            setRowHidden(row, QModelIndex(), true);
            break;
        }
    }
    setRootIndex(root);
    expandAll();
}

// Does not call the base class, so the view's real root stays the invisible one. Rows are hidden
// and never shown again, so a picker keeps its first account. The index must be a top-level row,
// as a deeper one would match none and hide them all.
void MailFolderView::setRootIndex(const QModelIndex &index)
{
    QAbstractItemModel *m = model();
    if (!index.isValid() || !m)
        return;
    for (int row = 0; row < m->rowCount(); ++row)
        if (m->index(row, 0) != index)
            setRowHidden(row, QModelIndex(), true);
}

int MailFolderView::selectedFolderId() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty())
        return -1;
    const QModelIndex first = rows.first();
    // The delegate merely draws a refused row without highlight; the selection model may still
    // hold it, so the refusal is enforced here.
    if (!m_accountSelectable && first.data(MailFolderModel::IsAccountFolderRole).toBool())
        return -1;
    if (!m_systemSubtreeSelectable && first.data(MailFolderModel::InSystemSubtreeRole).toBool())
        return -1;
    const QVariant id = first.data(MailFolderModel::FolderIdRole);
    return id.isValid() ? id.toInt() : -1;
}

int MailFolderView::namesWidth()
{
    // Applies the style sheet first, so that viewOptions() carries the final font.
    ensurePolished();
    const QStyleOptionViewItem option = viewOptions();
    int widest = 0;
    QModelIndex row;
    for (int top = 0; top < model()->rowCount() && !row.isValid(); ++top)
        if (!isRowHidden(top, QModelIndex()))
            row = model()->index(top, 0);
    // indexBelow steps through the rows as displayed, so collapsed and hidden ones do not count.
    for (; row.isValid(); row = indexBelow(row)) {
        // With a decorated root and an indentation of 20, an account row starts at 20 and a folder
        // directly below it at 40.
        int depth = rootIsDecorated() ? 1 : 0;
        for (QModelIndex up = row.parent(); up.isValid(); up = up.parent())
            ++depth;
        widest = std::max(widest, depth * indentation() + m_delegate->paintedWidth(option, row));
    }
    const int bar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : verticalScrollBar()->sizeHint().width();
    return widest + 2 * frameWidth() + bar;
}

void MailFolderView::setAccountSelectable(bool selectable)
{
    // The flag is kept twice, here for the answer and in the delegate for the look; both must
    // change together.
    m_accountSelectable = selectable;
    m_delegate->setAccountSelectable(selectable);
}

void MailFolderView::setSystemFolderSelectable(bool selectable)
{
    m_systemSubtreeSelectable = selectable;
    m_delegate->setSystemFolderSelectable(selectable);
}

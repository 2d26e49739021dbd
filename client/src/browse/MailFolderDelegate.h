#pragma once
// Paints the rows of the folder trees (the left pane's and the pickers'):
// account rows 40 px high, bold, with the account's picture; folder rows with
// their unread count in orange at the right edge. A picker may make account
// rows or the system folders' subtrees look unselectable.

#include "basewidgets/TreeViewDelegate.h"

class MailFolderDelegate : public TreeViewDelegate {
    Q_OBJECT
public:
    explicit MailFolderDelegate(QObject *parent = nullptr);

    void setAccountSelectable(bool selectable) { m_accountSelectable = selectable; }
    void setSystemFolderSelectable(bool selectable) { m_systemSubtreeSelectable = selectable; }
    bool accountSelectable() const { return m_accountSelectable; }
    bool systemFolderSelectable() const { return m_systemSubtreeSelectable; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The width paint draws the row in: branch slot, the account's picture
    // or the unread count, and the name in its font.
    int paintedWidth(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    // The colour of the unread counts.
    static QColor unreadColor();

private:
    void paintAccount(QPainter *painter, QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintFolder(QPainter *painter, QStyleOptionViewItem &option, const QModelIndex &index) const;

    bool m_accountSelectable = true;
    bool m_systemSubtreeSelectable = true;
};

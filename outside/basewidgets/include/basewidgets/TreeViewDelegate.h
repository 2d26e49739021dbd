#pragma once
// The base delegate of the tree views: the row background by state and the
// expand/collapse mark of rows that have children, in a slot of branchWidth()
// pixels; rows at least rowHeight() pixels high.

#include "basewidgets/ItemDelegate.h"

class TreeViewDelegate : public ItemDelegate {
    Q_OBJECT
public:
    explicit TreeViewDelegate(QObject *parent = nullptr, int branchWidth = 20, int rowHeight = 30);

    int branchWidth() const { return m_branchWidth; }
    int rowHeight() const { return m_rowHeight; }

    // Selected, under the mouse or plain background over the option's rect.
    void drawBackground(QPainter *painter, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const;
    // The mark of a row with children (open or closed by QStyle::State_Open)
    // at the left of the option's rect; the rect then starts right of the slot.
    void drawBranch(QPainter *painter, QStyleOptionViewItem &option, const QModelIndex &index) const;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_branchWidth;
    int m_rowHeight;
};

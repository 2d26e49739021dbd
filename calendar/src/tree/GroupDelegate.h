#pragma once
// Paints a row of the calendar-group tree: the branch mark, then by the
// node's type the account's picture, a calendar's colour box (ticked when
// on) or a group's check picture by its state, then the name. Top-level rows
// are 40 px high.

#include "basewidgets/TreeViewDelegate.h"

#include <QPixmap>

class GroupDelegate : public TreeViewDelegate {
    Q_OBJECT
public:
    explicit GroupDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The side of a calendar's colour box and of a group's check picture.
    static constexpr int kBox = 13;

private:
    // The box at the left of `rect`, centred vertically; `rect` then starts
    // past it.
    static QRect placeBox(QRect &rect);

    QPixmap m_check;
    QPixmap m_groupNormal;
    QPixmap m_groupPart;
    QPixmap m_groupSelected;
};

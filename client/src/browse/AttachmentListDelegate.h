#pragma once
// Paints a row of the attachment strip: a coloured tile (selected, under the
// mouse, plain) with the file's icon, its name and, when the name fits, its
// size in grey; the running search's terms marked. Keeps no state.

#include "basewidgets/ItemDelegate.h"

class AttachmentListDelegate : public ItemDelegate {
    Q_OBJECT
public:
    explicit AttachmentListDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Name, four spaces and size plus 52 pixels (at most the strip's width
    // less 70), 26 high.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

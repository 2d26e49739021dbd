#pragma once
// Paints a drive of the wizard's drive page as a 145 x 190 tile: the disk
// picture, the drive's name, its free and its total space; the selected
// tile on a light background with a blue outline.

#include <QStyledItemDelegate>

class UDiskDriverDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The room of a text line of the tile, and the face a text is drawn in:
    // the interface's, a little smaller where the text would not fit whole.
    static int textWidth();
    static QFont textFont(const QString &text);
};

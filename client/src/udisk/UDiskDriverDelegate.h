#pragma once
// Paints a drive of the wizard's drive page as a 145 x 190 tile: the disk
// picture, the drive's name, its free and its total space; the selected
// tile on a light background with a blue outline.

#include <QFont>
#include <QStringList>
#include <QStyledItemDelegate>

class UDiskDriverDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Shows the whole name of a drive whose tile has to shorten it.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The room of a text line of the tile, and the face a text is drawn in:
    // the interface's, a little smaller where the text would not fit whole.
    static int textWidth();
    static QFont textFont(const QString &text);

    // How a drive's name is set on its tile: on one line or wrapped onto
    // two, in the interface's face or a little smaller; a name that two
    // lines of the smallest face cannot hold keeps its start and its end
    // around dots, and `whole` is false.
    struct NameLines {
        QFont font;
        QStringList lines;
        bool whole = true;
    };
    static NameLines nameLines(const QString &name);
};

#pragma once
// Paints the mail list's rows: a mail row with its background by state, its
// three 20-pixel icon slots (read state or encrypted send, star, attachment)
// in the first visible column and one line of text per cell with the search
// keys marked; a group row with its branch mark and name. Selection is asked
// of the list view (Qt's own is not used there).

#include "basewidgets/TreeViewDelegate.h"

class MailListDelegate : public TreeViewDelegate {
    Q_OBJECT
public:
    explicit MailListDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The state pictures of a mail row by slot (0 read state or encrypted
    // send, 1 star, 2 attachment); "" where the slot stays blank.
    static QString stateIcon(int slot, const QModelIndex &index, bool selected, bool hovered);
    // The width of a time cell that shows the longest time text of the
    // window's language (an unread row's bold text, its longest weekday), at
    // least `least`.
    static int timeColumnWidth(const QFont &font, int least);

protected:
    void paintMailRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintGroupRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void drawStateIcons(QPainter *painter, QRect rect, const QModelIndex &index, bool selected,
                        bool hovered) const;
    // A picture of the resources, loaded once.
    static const QPixmap &picture(const QString &path);
};

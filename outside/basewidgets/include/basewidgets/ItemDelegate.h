#pragma once
// Drawing helpers of the program's item delegates. The helpers that take the
// rectangle by reference draw at its left and move its left edge past what
// they drew, so a delegate paints a row from left to right:
//
//   QRect r = option.rect;
//   drawPixmap(painter, r, AccountPixmap(id), 24);   // r now starts 24 px further right
//   drawALineText(painter, r, name);

#include <QItemDelegate>
#include <QStringList>

class ItemDelegate : public QItemDelegate {
    Q_OBJECT
public:
    explicit ItemDelegate(QObject *parent = nullptr);

    // The colour of the grid line and of marked keys.
    static QColor gridColor();
    static QColor keyBackground();

    // A one-pixel line along the bottom of `rect`.
    void drawGrid(QPainter *painter, const QRect &rect) const;
    // The picture centred in a slot of `width` pixels at the left of `rect`
    // (scaled down to the rectangle's height when taller); then the left edge
    // moves by `width` (by the picture's width when `width` is 0 or less).
    void drawPixmap(QPainter *painter, QRect &rect, const QPixmap &pixmap, int width) const;
    // The decoration (icon or picture) of `index`, 16 pixels high at most, at
    // the left of `rect`; the left edge moves past it. False when the row has
    // no decoration (nothing drawn, nothing moved).
    using QItemDelegate::drawDecoration;
    bool drawDecoration(QPainter *painter, QRect &rect, const QModelIndex &index) const;
    // One line of text in the painter's font and pen, left aligned and
    // vertically centred, elided at the right. True when it fit whole.
    bool drawALineText(QPainter *painter, const QRect &rect, const QString &text) const;
    // The same line with every occurrence of every key (letter case ignored)
    // on a marked background. True when it fit whole.
    bool drawALineTextWithKeys(QPainter *painter, const QRect &rect, const QString &text,
                               const QStringList &keys) const;
};

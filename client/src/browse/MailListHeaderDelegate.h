#pragma once
// Paints one section of the mail list's header: the three icon-slot labels
// over the first column, a separator before the others, the title and,
// right after it, the sort arrow.

#include "browse/MailListDelegate.h"

class MailListHeaderDelegate : public MailListDelegate {
    Q_OBJECT
public:
    explicit MailListHeaderDelegate(QObject *parent = nullptr);

    // `index` is MailListModel::headerIndex of the section.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void drawHeaderIcons(QPainter *painter, QRect &rect) const;
};

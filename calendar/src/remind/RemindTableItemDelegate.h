#pragma once
// The reminder table's delegate: the usual cell with a light line under it.

#include <QStyledItemDelegate>

class RemindTableItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit RemindTableItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

#pragma once
// The rights editor of the unused sharing table: a combo box of
// "editAble" and "readAble".

#include <QStyledItemDelegate>

class CalendarShareTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CalendarShareTableDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

#pragma once
// The task list's table: account, description and progress of every
// background work item. It keeps nothing; each answer is read from the core
// when asked. Status under kStatusRole.

#include <QAbstractTableModel>

class WorkModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kStatusRole = Qt::UserRole + 19;

    explicit WorkModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void cancelAll();
    void cancelWork(const QModelIndex &index);
};

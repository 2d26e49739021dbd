#pragma once
// A members table for sharing a calendar: three placeholder rows, column 0
// their number. No dialog uses it and nothing edited in it is stored.

#include <QAbstractTableModel>

class CalendarShareTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CalendarShareTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int m_columnCount;
};

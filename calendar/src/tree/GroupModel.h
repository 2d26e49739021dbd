#pragma once
// The model of the calendar-group tree. It keeps nothing: every index,
// parent, row count and datum is asked of ICalendar, which keeps the nodes in
// memory. A row's node id is its index's internal id; id 0 is the invisible
// root, -1 no node.

#include <QAbstractItemModel>

class GroupModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The roles beside the display role (the node's name).
    enum Role {
        IdRole = 256,
        TypeRole = 277,
        CheckStateRole = 279,
        ColorRole = 280,
    };

    explicit GroupModel(QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The node id of `index`; 0 (the root) for an invalid one.
    static int nodeId(const QModelIndex &index);

    // Writes the whole tree to the library's debug log, for diagnosis.
    void printToLog() const;

private:
    void printNode(int id, int depth) const;
};

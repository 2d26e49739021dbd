#pragma once
// The contact list of the address-book page: the rows of one folder as the
// contacts facade lists them (sorted by name, filtered by the letter bar or
// the search text), columns name, e-mail, phone and company. The facade
// holds the folder's ids in memory; the model asks for a row's id and its
// four texts once and keeps them until the next reload, so scrolling a long
// list queries nothing again. GUI thread only.

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

class ContactListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, EmailColumn, PhoneColumn, CompanyColumn, ColumnCount };
    enum Role { ContactIdRole = Qt::UserRole };

    explicit ContactListModel(QObject *parent = nullptr);

    // Lists `folder` afresh (a search text or letter set on the facade
    // applies); the letter buckets of the folder land in letters().
    void reload(int folder);
    int folder() const { return m_folder; }
    const QList<QString> &letters() const { return m_letters; }
    // The contact of a row; -1 beyond the list.
    int contactId(int row) const;
    // The row of a contact among those fetched so far; -1 when not.
    int rowOf(int contactId) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        int id = -1;
        QString texts[ColumnCount];
    };
    const Row &row(int r) const;

    int m_folder = -2;
    int m_count = 0;
    QList<QString> m_letters;
    mutable QHash<int, Row> m_rows; // by row number, filled on first ask
};

#pragma once
// The suggestions of the recipient completion pop-up: the contacts of the
// address book that match the typed text, read row by row from the contacts
// facade when the view asks for them. Used by AddressLineEdit.

#include <QAbstractListModel>
#include <QString>

class AddressListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit AddressListModel(QObject *parent = nullptr);

    // Asks the contacts facade for the matches of `text` (at most 100); the
    // facade keeps them as its last search, which the rows read from.
    void search(const QString &text);
    // Makes every view read all rows again.
    void refresh();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // "Name<address>" for a contact with a name, the standard address alone
    // for one without, "" for neither.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QString m_searchText;
    int m_count = 0;
};

#pragma once
// The accounts of the wizard's account page, in the user's order: whether
// each goes to the disk ("chosen") and which one is the portable client's
// login account (at most one row; only an address of the service's own
// domain can be it). Roles: 256 address, 257 chosen, 258 login.

#include <QAbstractListModel>
#include <QList>

struct UDiskAccountItem {
    QString address;
    int accountId = 0;
    bool chosen = true;
    bool login = false;
};

class UDiskAccountListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { AddressRole = Qt::UserRole, ChosenRole, LoginRole };

    explicit UDiskAccountListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    QList<UDiskAccountItem> items() const { return m_items; }
    // Whether the address belongs to the service's own domain (letter case
    // counts), so that it may be the login account.
    bool isServiceAddress(const QString &address) const;

    // Chooses every row (the first address of the service's domain becomes
    // the login account) or none (no login account).
    void selectAll(bool b);
    // 1 when the chosen login account already has mail in the store (the
    // installation can start), else 0; tells sigInstallAble.
    int checkInstallable();

public slots:
    void slotAccountChecked(const QModelIndex &index);
    void slotSelectLogin(const QModelIndex &index);

signals:
    void sigInstallAble(bool bAble);

private:
    void loginToFirstServiceAddress();

    QList<UDiskAccountItem> m_items;
    QString m_domainTail;  // "@" and the service's domain; empty when none is set
};

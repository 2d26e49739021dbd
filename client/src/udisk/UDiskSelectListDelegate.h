#pragma once
// Paints an account row of the wizard's account page: a tick box that
// chooses the account, its address and, for a chosen address of the
// service's own domain, a second tick box that makes it the login account.
// A press on a tick box is turned into sigAccountChecked or sigSelectLogin.

#include <QStyledItemDelegate>

class UDiskAccountListModel;

class UDiskSelectListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `accounts` tells which addresses may be the login account.
    explicit UDiskSelectListDelegate(const UDiskAccountListModel *accounts, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The two tick boxes of a row whose rectangle is `row`.
    static QRect chooseBox(const QRect &row);
    static QRect loginBox(const QRect &row);

signals:
    void sigAccountChecked(const QModelIndex &index);
    void sigSelectLogin(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    bool showsLoginBox(const QModelIndex &index) const;

    const UDiskAccountListModel *m_accounts;
};

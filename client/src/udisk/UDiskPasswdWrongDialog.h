#pragma once
// The USB-disk edition's notice that the server refused an account's stored
// password: names the account, offers the password-reset page, closes
// with Ok.

#include "basewidgets/Dialog.h"

class QLabel;
class QPushButton;

class UDiskPasswdWrongDialog : public Dialog {
    Q_OBJECT
public:
    explicit UDiskPasswdWrongDialog(QWidget *parent = nullptr);
    ~UDiskPasswdWrongDialog() override;

    void setAccountName(const QString &name);

public slots:
    void slotForgetPasswd();

private:
    QLabel *m_pPasswdWrongLab;
    QPushButton *m_pForgetPswd;
    QLabel *m_pTipsLab;
};

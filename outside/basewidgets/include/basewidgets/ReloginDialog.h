#pragma once
// Asks again for the password of an account the server turned away. Ok
// (1024) stays disabled while the password is empty.

#include "basewidgets/Dialog.h"

class QLineEdit;

class ReloginDialog : public Dialog {
    Q_OBJECT
public:
    explicit ReloginDialog(QWidget *parent = nullptr);

    void setAccount(const QString &address);
    // For a public account: the member account whose password is asked.
    void setMemberAccount(const QString &member);
    QString password() const;

private:
    QLabel *m_account;
    QLabel *m_member;
    QLineEdit *m_password;
};

#pragma once
// The USB-disk edition's phone-number login on a disk without an account:
// eleven digits, from which the core makes the user's account on the mail
// service. exec() gives 1 once the core has taken the number, 0 when the
// dialog is closed; a number it refuses keeps the dialog open with a tip.

#include "basewidgets/Dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class LoginDialog : public Dialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget *parent = nullptr);

public slots:
    void slot_login();

private:
    QWidget *m_backWidget;
    QLabel *m_picLabel;
    QLineEdit *m_phoneEdit;
    QLabel *m_tipLabel;
    QPushButton *m_loginButton;
};

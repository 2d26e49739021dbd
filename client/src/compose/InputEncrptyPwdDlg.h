#pragma once
// Asks for the password of an encrypted send: one or more ASCII letters or
// digits, shown as dots unless the eye button is pressed. OK stays disabled
// while the field is empty; exec() gives 1024 when confirmed.

#include "basewidgets/Dialog.h"

class QLineEdit;
class QPushButton;

class InputEncrptyPwdDlg : public Dialog {
    Q_OBJECT
public:
    explicit InputEncrptyPwdDlg(QWidget *parent = nullptr);
    QString getPassword() const;

private:
    QLineEdit *m_inputPwdLineEdit;
    QPushButton *m_visableBtn;
};

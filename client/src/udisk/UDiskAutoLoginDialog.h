#pragma once
// The USB-disk edition's start on a remembered computer: "login" starts the
// first account's login with its stored password and ends at once with 2;
// "release this computer" forgets this computer and ends with 1 (the
// password login follows); closing gives 0.

#include "basewidgets/Dialog.h"

class QLabel;
class QPushButton;

class UDiskAutoLoginDialog : public Dialog {
    Q_OBJECT
public:
    enum Result { Closed = 0, Released = 1, LoggedIn = 2 };

    explicit UDiskAutoLoginDialog(QWidget *parent = nullptr);

public slots:
    void slot_login();
    void slot_release();

private:
    QLabel *m_pLogoLab;
    QLabel *m_pTipsLab;
    QPushButton *m_pLoginBtn;
    QPushButton *m_pReleaseBtn;
};

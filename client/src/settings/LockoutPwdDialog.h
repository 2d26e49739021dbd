#pragma once
// The client-lock password dialog, titled "System Lock Password". Modes:
// 0 set a password, 1 unlock (the "Remove Lock" link ends it with 0x40000),
// 2 remove the lock, 3 change the password. Accepts (1) on success.

#include "basewidgets/Dialog.h"

class QLineEdit;

class LockoutPwdDialog : public Dialog {
    Q_OBJECT
public:
    static constexpr int kRemoveLock = 0x40000;

    LockoutPwdDialog(int mode, QWidget *parent = nullptr);
    int mode() const { return m_mode; }
    int exec() override;

private:
    int m_mode;
    QLineEdit *m_password;
};

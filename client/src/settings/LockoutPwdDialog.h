#pragma once
// The client-lock password dialog, in one of four modes: SetPassword sets a
// new lock password (typed twice), Unlock unlocks the locked client ("Remove
// Lock" ends it with kRemoveLock), RemovePassword removes the lock password
// after proving the password of a mail account, ChangePassword changes it
// after the old one. exec() answers 1 when the mode's work is done. The passwords live only in its fields, which are
// cleared when it goes, and never reach a log.

#include "basewidgets/Dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class LockoutPwdDialog : public Dialog {
    Q_OBJECT
public:
    static constexpr int kRemoveLock = 0x40000; // QMessageBox::Abort

    enum Mode : int { SetPassword = 0, Unlock = 1, RemovePassword = 2, ChangePassword = 3 };

    explicit LockoutPwdDialog(int mode, QWidget *parent = nullptr);
    ~LockoutPwdDialog() override;

    int mode() const { return m_mode; }
    QLineEdit *firstEdit() const { return m_firstEdit; }
    QLineEdit *secondEdit() const { return m_secondEdit; }
    QLineEdit *thirdEdit() const { return m_thirdEdit; }
    QComboBox *accountCombo() const { return m_accountCombo; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QPushButton *removeLockButton() const { return m_removeLockButton; }

public slots:
    void slotSetLockPwd();
    void slotUnlockPwd();
    void slotRemovePwd();
    void slotChangeLockPwd();

private:
    QLineEdit *passwordEdit();
    QLabel *inputLabel(const QString &text, const char *name);
    void addRow(QVBoxLayout *layout, QLabel *label, QWidget *field, int spaceAfter);
    void addDescription(QVBoxLayout *layout, const QString &text);
    void addErrorRow(QVBoxLayout *layout);
    void buildSet(QVBoxLayout *layout);
    void buildUnlock(QVBoxLayout *layout);
    void buildRemove(QVBoxLayout *layout);
    void buildChange(QVBoxLayout *layout);
    void rewire(QPushButton *button, void (LockoutPwdDialog::*slot)());
    void showStoreError(int code);

    int m_mode;
    QLabel *m_errorLabel = nullptr;
    QLineEdit *m_firstEdit = nullptr;
    QLineEdit *m_secondEdit = nullptr;
    QLineEdit *m_thirdEdit = nullptr;
    QComboBox *m_accountCombo = nullptr;
    QPushButton *m_removeLockButton = nullptr;
};

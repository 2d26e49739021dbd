#pragma once
// The USB-disk edition's password login for the first account: the core
// checks the password against the server and answers with (0,19); success
// (with "remember" ticked, this computer is remembered) ends exec() with 1.
// Three failures lock the entry for two hours and say until when; closing
// the dialog gives 0. Only the core's answers about this dialog's account,
// while it waits for one, count.
//
// Thread rule: the bus callback runs on the core's check thread and only
// emits sig_Notify with a copy of the record; everything else runs on the
// GUI thread.

#include "basewidgets/Dialog.h"

#include "kelvane/LoginFailData.h"

#include <QDateTime>
#include <QUrl>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class UDiskLoginDialog : public Dialog {
    Q_OBJECT
public:
    static constexpr int kMaxFailures = 3;
    static constexpr int kLockSeconds = 7200;

    explicit UDiskLoginDialog(const QString &accountName, QWidget *parent = nullptr);
    ~UDiskLoginDialog() override;

    int failures() const { return m_failures; }

    // The mail service's password-reset page ("webmailhost" of
    // serverconfig.ini); empty when no host is set.
    static QUrl resetPasswordUrl();
    // Opens the password-reset page in the browser; where the installation
    // names no web-mail host, says so in a message box over `parent`.
    static void openResetPasswordPage(QWidget *parent);

    // Tests shorten the lock (milliseconds; 0 restores two hours) and set
    // the clock that the lock's end time is read from (null: the real one).
    static void setLockPeriodForTests(int ms);
    static void setClockForTests(std::function<QDateTime()> clock);

    static void notifyCallback(int code, void *data, void *context);

signals:
    void sig_Notify(LoginFailData data);

public slots:
    void slot_login();
    void slot_forgetPasswd();
    void slot_Notify(LoginFailData data);
    void slotReleaseLogin();

private:
    QString m_accountName;
    int m_accountId = 0;
    int m_failures = 0;
    bool m_waiting = false;
    QTimer *m_lockTimer;

    QWidget *m_accountRow;
    QWidget *m_passwordRow;
    QLabel *m_pAccPicLab;
    QLabel *m_pAccNameLab;
    QLabel *m_pPassWdPicLab;
    QLineEdit *m_pPssWdEdit;
    QLabel *m_pTipLab;
    QPushButton *m_pLoginBtn;
    QCheckBox *m_rememberBox;
    QPushButton *m_pForgetBtn;
};

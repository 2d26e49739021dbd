#pragma once
// The outcome of a login: the data of the login notifications (0,18) (a mail
// server refused the account) and (0,19) (a login check ended), and of the
// account-status callback. Built on the sender's stack; a GUI listener copies
// it into a queued signal (registered meta type).

#include <QMetaType>
#include <QString>

struct LoginFailData {
    int accountId = 0;
    int code = 0;   // (0,19): 0 or -11; (0,18) and the callback: the kind of failure
    QString text;   // message text; empty when there is none
};

Q_DECLARE_METATYPE(LoginFailData)

#pragma once
// The outcome of a login as the core reports it: the data of the login-check
// result (0,19) and of a server's refused login (0,18). The GUI reads it
// through the posted pointer and carries copies across threads as the Qt
// meta type "LoginFailData", so the layout (two ints, then the text) is fixed.

#include <QMetaType>
#include <QString>

struct LoginFailData {
    int accountId = 0;
    int errorCode = 0;  // (0,19): 0 success, -11 failed; (0,18): the kind of failure
    QString message;    // may be empty
};

Q_DECLARE_METATYPE(LoginFailData)

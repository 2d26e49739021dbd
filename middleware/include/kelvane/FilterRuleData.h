#pragma once
// One filter rule as the rule dialogs see it: a copy of a row of the store's
// rule table, read and saved through IFilterRule.
//
// ruleType 0: every condition switched on must hold; any other value: one
// suffices. resultType 0 moves the mail to moveFolderId, 1 deletes it for
// good, other values do nothing. Pattern texts hold ";"-separated pieces
// (a full-width "；" separates as well); size is in KB.

#include "kelvane/KelvaneGlobal.h"

#include <QString>

class KELVANE_EXPORT FilterRuleData {
public:
    int reserved = 0;  // never read or stored
    int accountId = 0;
    QString name;
    bool enable = true;
    int seqNum = 0;
    QString senderRule;
    QString recipientRule;
    QString subjectRule;
    unsigned int size = 0;
    bool sizeLess = false;  // at most `size` KB, else at least
    bool enableSender = false;
    bool enableRecipient = false;
    bool enableSubject = false;
    bool enableSize = false;
    unsigned char ruleType = 0;
    unsigned char resultType = 0;
    int moveFolderId = 0;
    bool hasMove = false;      // stored and read back only
    bool execHistory = false;  // stored and read back only

    // The sentence the rule dialog shows: the first condition that applies
    // (sender, recipient, size, subject), then what the rule does, e.g.
    // "如果邮件到达时,如果发件人包含a@x等\r\n则 放入Work文件夹".
    QString description() const;
};

#pragma once
// One mail account as every part of the client sees it: a plain value record,
// copied out of the account manager and handed back to it changed. Texts are
// UTF-8 byte strings as the configuration store keeps them; the two QString
// members only cache `email` and `alias`.

#include "kelvane/KelvaneGlobal.h"

#include <QString>

#include <cstdint>
#include <string>

class KELVANE_EXPORT MailAccount {
public:
    MailAccount();
    MailAccount(const MailAccount &other);
    MailAccount &operator=(const MailAccount &other);
    ~MailAccount();

    // "IMAP" or "imap"; every other protocol text means POP3.
    bool IsImap() const;
    // sAccount as converted on the first call; later calls (and copies) keep
    // that first address even when sAccount changes.
    QString email();
    QString password() const;
    // The account's name in the usage statistics: the user part of an address
    // of the service's own domain, else "130" and eight digits drawn once and
    // kept in the settings under the address followed by "AccountAlias".
    QString alias();

    int iID;                  // the id of the account's root folder in the mail store
    int iWeight;              // 1-based place in the account list
    std::string sAccount;     // login address; a public account carries "_" and a number
    std::string sPassword;
    std::string sDisplayName;
    std::string sSenderName;
    std::string sFolderPath;
    bool bTimedReceive;
    int iReceiveInterval;     // minutes
    bool bKeepSent;
    int iKeepDays;            // -1 without limit
    bool bReserved;
    std::string sProtocolType; // "IMAP" or "POP"
    std::string sRecServer;
    int iRecPort;
    bool bRecSSL;
    std::string sSendServer;
    int iSendPort;
    bool bSendSSL;
    bool bPublic;
    std::string sPriMailAddr;  // public account: the private account that uses it
    std::string sPriPassword;
    bool bPubUseful;
    int32_t iReserved;
    bool bUnverified;          // registered without a login check, none succeeded since
    QString qsEmailCache;
    QString qsAliasCache;
};

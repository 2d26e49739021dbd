#pragma once
// One mail to be sent, as the sender facade fills it from a draft and the
// send engine queues it. Texts are UTF-8; addresses are "Name <address>" or
// a bare address. The queue and the worker hold copies of their own.

#include <list>
#include <memory>
#include <string>

class QTemporaryDir;

struct Send_MailInfo_Tag {
    std::string sFrom;
    std::list<std::string> vecTo;
    std::list<std::string> vecCc;
    std::list<std::string> vecBcc;
    std::string sSubject;
    std::string sHtml;
    std::list<std::string> vecAttach;   // file paths
    bool bSenderHeader = false;         // write a "sender" header (public accounts)
    std::string sSenderHeader;          // its value: the private account's address
    int iWorkID = 0;                    // the record's background-work item
    int iMailID = 0;
    bool bGroupSingle = false;          // one transfer per To recipient
    bool bEncrypt = false;              // sent as a password-protected archive
    std::string sEncryptPwd;
    int iAccountID = 0;
    std::string sInReplyTo;             // a reply's In-Reply-To: the answered mail's Message-ID
    std::string sReferences;            // its References: the answered mail's, then its Message-ID
    // The folder of the pictures sHtml links to, when they were written out
    // from a saved draft: removed when the last copy of the record goes.
    std::shared_ptr<const QTemporaryDir> pictures;
};

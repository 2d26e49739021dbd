#pragma once
// Records and field codes of the older mail database "tamsin": five tables
// (mails, attachments, folders, filter rules, computer-user authorities),
// linked by value only. The store's root folder is 1; account roots are its
// children and have the folder type 1.

#include "tamsin/TamsinTypes.h"

#include <cstdint>
#include <string>

// One mail. uDbMailUid is given by the caller and unique.
class TAMSIN_EXPORT CMailInfo {
public:
    uint32_t uDbMailUid = 0;
    std::string sMailUid;          // the server UID
    dbDateTime cMailTime;          // not set until given
    std::string sSubject;
    std::string sSender;
    std::string sReceiver;         // joined with ";"
    std::string sCcReceiver;       // joined with ";"
    std::string sBccReceiver;      // joined with ";"
    uint32_t uMailSize = 0;
    bool uMailStar = false;
    int16_t iMailStatus = 0;       // bit 0: read
    bool uMailReplayFlag = false;
    bool uMailFwFlag = false;
    std::string sPlainText;
    bool uReceiveStatus = false;
    bool uFilterStatus = false;
    bool uAgentStatus = false;
    uint32_t uFolderID = 0;        // the folder holding the mail
    uint32_t uLastFolderID = 0;
    uint32_t uAccountFolderID = 0; // the account's root folder
    uint32_t uFileID = 0;
    std::string sAttachName;
};

// One attachment; the row names its own mail.
class TAMSIN_EXPORT CAttachmentInfo {
public:
    uint32_t uAttachmentId = 0;
    uint32_t uDbMailUid = 0;
    uint32_t uAttachmentSize = 0;
    std::string sAttachmentName;
};

// One folder. uFolderId is given by the caller and unique.
class TAMSIN_EXPORT CMailFolderInfo {
public:
    uint32_t uFolderId = 0;
    uint32_t uParentId = 0;
    int16_t iFolderType = 10;      // a FOLDER_TYPE
    int8_t iProtocol = 2;          // a PROTOCOL
    int16_t iSortType = 2;
    std::string sFolderName;       // never holds "/"
    std::string sLocalPath;        // the folder names from the account down, "/" between
    uint32_t uAccountId = 0;
};

// One filter rule. uRuleID is unique.
class TAMSIN_EXPORT CRuleInfo {
public:
    uint32_t uRuleID = 0;
    uint32_t uAccountID = 0;
    std::string sRuleName;
    bool uEnableRule = false;
    uint32_t uSeqNum = 0;
    std::string sSenderRule;
    std::string sRecipentRule;
    std::string sSubjectRule;
    uint32_t uSize = 0;
    bool uSizeLess = false;
    bool uEnableSender = false;
    bool uEnableRecipent = false;
    bool uEnableSubject = false;
    bool uEnableSize = false;
    uint8_t uRuleType = 0;
    uint8_t uResultType = 0;
    uint32_t uMoveFolderID = 0;
    bool uHasMove = false;
    bool uExecHistory = false;
};

// An account bound to a computer user.
class TAMSIN_EXPORT CAuthorityInfo {
public:
    uint32_t uAccountID = 0;
    std::string sComputerUser;
};

// The mail field a field setter changes. 5 and 16 select none.
enum MAIL_FIELD : int {
    MAIL_FIELD_SUBJECT = 0,          // text
    MAIL_FIELD_SENDER = 1,           // text
    MAIL_FIELD_RECEIVER = 2,         // text list, joined with ";"
    MAIL_FIELD_CC_RECEIVER = 3,      // text list
    MAIL_FIELD_BCC_RECEIVER = 4,     // text list
    MAIL_FIELD_SIZE = 6,
    MAIL_FIELD_STAR = 7,             // non-zero sets
    MAIL_FIELD_STATUS = 8,           // low 16 bits
    MAIL_FIELD_REPLAY_FLAG = 9,      // non-zero sets
    MAIL_FIELD_FW_FLAG = 10,         // non-zero sets
    MAIL_FIELD_SERVER_UID = 11,      // text
    MAIL_FIELD_PLAIN_TEXT = 12,      // text
    MAIL_FIELD_RECEIVE_STATUS = 13,  // non-zero sets
    MAIL_FIELD_FILTER_STATUS = 14,   // non-zero sets
    MAIL_FIELD_FOLDER_ID = 15,
    MAIL_FIELD_ACCOUNT_FOLDER_ID = 17,
    MAIL_FIELD_FILE_ID = 18,
    MAIL_FIELD_ATTACH_NAME = 19,     // text
};

enum FOLDER_FIELD : int {
    FOLDER_FIELD_PARENT_ID = 0,
    FOLDER_FIELD_TYPE = 1,           // low 16 bits
};

enum ATTACHMENT_FIELD : int {
    ATTACHMENT_FIELD_NAME = 1,
};

enum FOLDER_TYPE : int {
    FOLDER_TYPE_ROOT = 0,
    FOLDER_TYPE_ACCOUNT = 1,
    FOLDER_TYPE_INBOX = 3,
    FOLDER_TYPE_DRAFTS = 4,
    FOLDER_TYPE_SENT = 5,
    FOLDER_TYPE_DELETED = 6,
    FOLDER_TYPE_SPAM = 7,
    FOLDER_TYPE_USER = 10,
};

enum PROTOCOL : int {
    PROTOCOL_NONE = 0,
    PROTOCOL_POP3 = 1,
    PROTOCOL_IMAP = 2,
};

// A folder's sort type as stored (iSortType), passed through unchanged.
enum MAIL_SORT_TYPE : int {
    MAIL_SORT_TYPE_DEFAULT = 2,
};

// What a search text is looked for in.
enum SearchScope_e : int {
    SEARCH_SENDER = 0,
    SEARCH_RECEIVER = 1,
    SEARCH_SUBJECT = 2,
    SEARCH_ALL = 3,                  // receiver, sender, subject, attachment names, plain text
    SEARCH_ATTACHMENT = 4,
};

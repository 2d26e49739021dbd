#pragma once
// Codes shared by the mail store's interfaces: folder types, protocols, the
// field selectors of the mail, folder and attachment setters, and the IMAP
// commands queued for the server.

#include <cstdint>
#include <string>

// Type of a folder of the store.
enum FOLDER_TYPE : int {
    FOLDER_TYPE_ROOT = 0,     // the store root, folder 1
    FOLDER_TYPE_ACCOUNT = 1,  // an account's root folder
    FOLDER_TYPE_INBOX = 3,
    FOLDER_TYPE_DRAFTS = 4,
    FOLDER_TYPE_SENT = 5,
    FOLDER_TYPE_DELETED = 6,
    FOLDER_TYPE_SPAM = 7,
    FOLDER_TYPE_USER = 10,
};

// Protocol of a folder's account.
enum PROTOCOL : int {
    PROTOCOL_NONE = 0,
    PROTOCOL_POP3 = 1,
    PROTOCOL_IMAP = 2,
};

// Field written by a mail setter. A setter refuses the codes it does not
// take (5 and everything above 30 included).
enum MAIL_FIELD : int {
    MAIL_FIELD_SUBJECT = 0,          // text
    MAIL_FIELD_SENDER = 1,           // text
    MAIL_FIELD_RECEIVER = 2,         // text list
    MAIL_FIELD_CC_RECEIVER = 3,      // text list
    MAIL_FIELD_BCC_RECEIVER = 4,     // text list
    MAIL_FIELD_SIZE = 6,
    MAIL_FIELD_STAR = 7,             // non-zero sets
    MAIL_FIELD_STATUS = 8,           // bit 0: read
    MAIL_FIELD_REPLAY_FLAG = 9,      // non-zero sets
    MAIL_FIELD_FW_FLAG = 10,         // non-zero sets
    MAIL_FIELD_DEL_FLAG = 11,
    MAIL_FIELD_HAVE_ATTACH = 12,     // non-zero sets
    MAIL_FIELD_SERVER_UID = 13,      // text
    MAIL_FIELD_PLAIN_TEXT = 14,      // text
    MAIL_FIELD_RECEIVE_STATUS = 15,
    MAIL_FIELD_FILTER_STATUS = 16,
    MAIL_FIELD_AGENT_STATUS = 17,    // non-zero sets
    MAIL_FIELD_FOLDER_ID = 18,
    MAIL_FIELD_LAST_FOLDER_ID = 19,
    MAIL_FIELD_ACCOUNT_FOLDER_ID = 20,
    MAIL_FIELD_FILE_ID = 21,
    MAIL_FIELD_ATTACH_NAME = 22,     // text
    MAIL_FIELD_GROUP = 23,           // non-zero sets
    MAIL_FIELD_ENCRYPT = 24,         // non-zero sets
    MAIL_FIELD_SENT_LIST = 25,       // extension row text
    MAIL_FIELD_PC_FLAG = 26,         // extension row text
    MAIL_FIELD_ENCRYPTED_PWD = 27,   // extension row text
    MAIL_FIELD_COMPLETE_DELETE = 28, // iDelFalg again; 2 hides the mail for good
    MAIL_FIELD_SEND_STATUS = 29,
    MAIL_FIELD_TYPE = 30,
};

// Field written by the folder setter.
enum FOLDER_FIELD : int {
    FOLDER_FIELD_PARENT_ID = 0,
    FOLDER_FIELD_SORT_TYPE = 1,
};

// Field written by the attachment setters.
enum ATTACHMENT_FIELD : int {
    ATTACHMENT_FIELD_NAME = 1,       // text
    ATTACHMENT_FIELD_MAIL_ID = 2,
    ATTACHMENT_FIELD_FOLDER_ID = 3,
};

// Kind of change queued for an IMAP server.
enum IMAP_MAIL_EXECUTE_TYPE : int {
    IMAP_EXECUTE_APPEND = 1,         // save a local mail to a server folder
    IMAP_EXECUTE_REPLACE = 2,        // append, then delete the older message
    IMAP_EXECUTE_MOVE = 3,
    IMAP_EXECUTE_COPY = 4,
    IMAP_EXECUTE_DELETE = 5,
    IMAP_EXECUTE_FLAGGED = 9,        // set or clear \Flagged
    IMAP_EXECUTE_SEEN = 10,          // set or clear \Seen
    IMAP_EXECUTE_FOLDER_SYNC = 12,   // folder-level command of the older-mail sync
    IMAP_EXECUTE_UPLOAD_IMPORTED = 13,
};

// A request to change mails on an IMAP server, queued as CImapCommand rows.
struct MAIL_IMAP_COMMAND {
    uint16_t uType = 0;     // an IMAP_MAIL_EXECUTE_TYPE
    int16_t iValue = 0;     // flag value of types 9 and 10: 1 set, 0 cleared
    uint32_t uFolderID = 0; // folder of a folder-level command
    uint32_t uAccountID = 0;
    std::string sText;      // stored as the row's server UID by addImapCommand
};

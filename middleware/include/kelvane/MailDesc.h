#pragma once
// How a producer of mail (the POP3 and IMAP receivers, the imports) hands
// messages to the store: CCMIStorage::addNewMail and CCMIStorage::MailImport
// one at a time, CCMIStorage::addNewMails a batch.

#include <string>

struct MailDesc {
    // 1: the text is the whole message (also written to its content file);
    // 2: the text is the header only, the body is fetched later.
    int iKind = 1;
    int iFolderID = -1;  // destination folder; 0 is refused
    // 1: mail of a POP3 account (a new mail runs the filter rules);
    // 2: mail of an IMAP account (a mail already stored under the same UID in
    //    the folder keeps its record and takes only the state handed over).
    int iMode = 1;
    int iSize = 0;       // message size in bytes (the server's, for a header)
    std::string sUID;    // POP3 UIDL text or IMAP UID in decimal
};

// The server's state of the message; a null pointer hands none over.
struct MailDescExt {
    bool bSeen = false;  // \Seen
    bool bStar = false;  // \Flagged
    std::string sExtra;  // not used by the store
};

// One message of a batch handed to CCMIStorage::addNewMails.
struct MailArrival {
    std::string text;
    MailDesc desc;
    bool hasExt = false;  // whether `ext` holds the server's state
    MailDescExt ext;
    int result = 0;       // set by the store: what addNewMail would return
    // Older mail a person asked to collect: stored and listed like any
    // other, but not counted as new mail arrived.
    bool older = false;
};

// The whole message of a stored header, handed to CCMIStorage::storeBodies.
struct BodyArrival {
    unsigned mailId = 0;
    std::string text;
    int result = 0;       // set by the store: 0 stored, or a negative code
};

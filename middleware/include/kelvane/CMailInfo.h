#pragma once
// One stored mail: a row of the table "CMailInfo". Crosses between the
// store, the facades and the transport by value.

#include <sqlstore/DateTime.h>

#include <cstdint>
#include <string>

// The send status of a mail (CMailInfo::iSendStatus).
inline constexpr int kSendNever = 0;
inline constexpr int kSendUnsent = 1;
inline constexpr int kSendFailed = 2;
inline constexpr int kSendSent = 3;
inline constexpr int kSendCancelled = 4;
// Handed to the server: set once the last byte of the message is handed to
// the connection and replaced by the outcome when the transfer ends. A mail
// that keeps it was being sent when the program ended, and may have been
// delivered; one that ended before that point still says unsent.
inline constexpr int kSendSending = 5;

class CMailInfo {
public:
    uint32_t uDbMailUid = 0;       // mail id, given by the store at insert
    std::string sSubject;
    std::string sSender;
    std::string sReceiver;         // To addresses joined with ";"
    std::string sCcReceiver;       // Cc addresses joined with ";"
    std::string sBccReceiver;      // Bcc addresses joined with ";"
    sqlstore::DateTime cMailTime;  // not valid until set
    uint32_t uMailSize = 0;
    bool uMailStar = false;
    int16_t iMailStatus = 0;       // bit 0: read
    bool uMailReplayFlag = false;
    bool uMailFwFlag = false;
    int16_t iDelFalg = 0;          // 2: deleted for good, hidden from listings
    std::string sMailUid;          // UID on the server; empty for a local mail
    std::string sPlainText;
    int16_t iReceiveStatus = 0;
    int16_t iFilterStatus = 0;
    bool uAgentStatus = false;
    uint32_t uFolderID = 0;
    uint32_t uLastFolderID = 0;    // folder before the last move
    uint32_t uAccountFolderID = 0; // the account id
    uint32_t uFileID = 0;
    std::string sAttachName;
    bool uHaveAttach = false;
    bool uMailGroup = false;       // every recipient gets a copy of its own
    bool uEncrypt = false;
    int16_t iSendStatus = 0;       // 0 never sent, 1 unsent, 2 failed, 3 sent, 4 cancelled, 5 being sent (kSend...)
    int16_t iMailType = 0;         // 3: temporary mail of an opened .eml file
};

#pragma once
// One change queued for an IMAP server until the transport has carried it
// out: a row of the table "CImapCommand".

#include <cstdint>
#include <string>

class CImapCommand {
public:
    uint32_t uCommandID = 0;              // given by the store at insert
    uint32_t uDbMailUid = 0xFFFFFFFFu;    // the mail; all ones for a folder-level command
    int16_t iType = -1;                   // an IMAP_MAIL_EXECUTE_TYPE
    int16_t iStatus = -1;                 // the command's value
    std::string sMailUid;                 // server UID, or the command's text
    uint32_t uSrcFolderID = 0xFFFFFFFFu;  // where the message lies on the server
    uint32_t uDesFolderID = 0xFFFFFFFFu;  // where it goes, or lies locally
    uint32_t uAccountID = 0xFFFFFFFFu;
    uint32_t uSize = 0xFFFFFFFFu;
};

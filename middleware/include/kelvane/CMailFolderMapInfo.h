#pragma once
// Link of a mail to a folder: a row of the table "CMailFolderMapInfo".
// The table exists in every store; nothing writes it.

#include <cstdint>
#include <string>

class CMailFolderMapInfo {
public:
    uint32_t uDbMailUid = 0;
    std::string sMailUid;
    uint32_t uFolderId = 0;
    uint32_t cMailRef = 0;    // id of the CMailInfo row, 0 for none
    uint32_t cFolderRef = 0;  // id of the CMailFolderInfo row, 0 for none
};

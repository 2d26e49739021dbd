#pragma once
// One folder of the store (the root and the account roots included): a row of
// the table "CMailFolderInfo".

#include <cstdint>
#include <string>

// The sort code a folder the user makes (or imports) starts with: by time,
// newest first.
constexpr int16_t kUserFolderSortType = 97;

class CMailFolderInfo {
public:
    uint32_t uFolderId = 0;           // given by the store at insert; the root is 1
    uint32_t uParentId = 0xFFFFFFFFu; // 0 for the root, 1 for account roots
    int16_t iSortType = kUserFolderSortType;
    int16_t iFolderType = 10;         // a FOLDER_TYPE
    int8_t iProtocol = 2;             // a PROTOCOL
    uint32_t uAccountId = 0;
    std::string sFolderName;
    std::string sLocalPath;           // parent's path + "/" + name
};

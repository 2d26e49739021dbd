#pragma once
// One attachment of a stored mail: a row of the table "CAttachmentInfo".

#include <sqlstore/DateTime.h>

#include <cstdint>
#include <string>

class CAttachmentInfo {
public:
    uint32_t uDbMailUid = 0;
    uint32_t uAttachmentId = 0;   // given by the store at insert
    uint32_t uFolderID = 0;
    uint32_t uAttachmentSize = 0;
    std::string sAttachmentName;
    sqlstore::DateTime uTime;     // the mail's date
    uint32_t uAccountId = 0;
};

#pragma once
// Link of a mail to an attachment: a row of the table "CMailAttachMapInfo".
// The table exists in every store; nothing writes it.

#include <cstdint>

class CMailAttachMapInfo {
public:
    uint32_t uDbMailUid = 0;
    uint32_t uAttachmentId = 0;
    uint32_t cMailRef = 0;    // id of the CMailInfo row, 0 for none
    uint32_t cAttachRef = 0;  // id of the CAttachmentInfo row, 0 for none
};

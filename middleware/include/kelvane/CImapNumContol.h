#pragma once
// The highest server UID known for a folder (or, keyed by an account id, for
// the account): a row of the table "CImapNumContol".

#include <cstdint>

class CImapNumContol {
public:
    uint32_t uFolderID = 0xFFFFFFFFu;
    uint32_t uImapID = 0xFFFFFFFFu;
};

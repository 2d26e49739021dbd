#pragma once
// The IMAP connection the core's background workers use: the same engine as
// CcxSocketImap, listing all mailboxes without a reference.

#include "imap/CcxSocketImap.h"

class CcxWinSocketImap : public CcxSocketImap {
public:
    using CcxSocketImap::ListMailboxes;
    std::unique_ptr<CcxImapMailBox> ListMailboxes() { return ListMailboxes(std::string()); }
};

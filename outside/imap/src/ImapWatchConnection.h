#pragma once
// The engine with what the mail agent asks beyond the public operations:
// a folder's state in one short command and the flags of a UID range, only those
// changed since a mod-sequence where the server offers CONDSTORE.
// Private to the library; the rules of CcxSocketImap hold (one thread,
// GetError after a failure, Abort from another thread).

#include "imap/CcxSocketImap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ImapFolderStatus {
    uint64_t messages = 0;
    uint32_t uidValidity = 0; // 0: the server did not tell it
    uint32_t uidNext = 0;     // 0: the server did not tell it
    uint64_t highestModSeq = 0;
    bool hasModSeq = false;   // the mailbox keeps mod-sequences
};

struct ImapMessageFlags {
    uint32_t uid = 0;
    bool seen = false;
    bool flagged = false;
};

class ImapWatchConnection : public CcxSocketImap {
public:
    // After Login: whether the server keeps mod-sequences (CONDSTORE), and
    // whether it reports expunged UIDs (QRESYNC, enabled here when offered).
    bool hasCondstore();
    bool enableQresync();

    // The folder's messages, UIDVALIDITY and UIDNEXT: STATUS, or with
    // `withModSeq` EXAMINE (CONDSTORE), which also tells HIGHESTMODSEQ and
    // leaves the folder selected read-only.
    std::optional<ImapFolderStatus> Status(const std::string &name, bool withModSeq);

    // In the selected mailbox: UID FETCH first:last (FLAGS), with
    // `changedSince` only the messages changed after that mod-sequence
    // (CHANGEDSINCE), and with `vanished` also the UIDs expunged since then
    // (VANISHED, QRESYNC enabled). Answers outside the range are ignored.
    // A listing of the whole mailbox (1:*, no mod-sequence) that holds
    // another number of messages than the mailbox's count fails
    // (AnswerBelied): a message it leaves out must not be taken for gone.
    bool FetchFlags(uint32_t first, uint32_t last, uint64_t changedSince, bool vanished,
                    std::vector<ImapMessageFlags> &flags, std::vector<uint32_t> &vanishedUids);
};

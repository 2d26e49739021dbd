#pragma once
// What the receive passes, the folder refresh and the older-mail downloads
// share: opening an account's connection, storing the headers (or the whole
// messages) of a list of server UIDs block by block, and deleting the local
// mails that a folder no longer holds on the server (ReconcileRemovedMails).
//
// Headers are fetched a block of UIDs at a time, newest block first, the
// block's NOOP, search and fetch, and those of the next few blocks, in one
// write (CcxSocketImap::FetchHeaderBlocks);
// a block is parsed as soon as it is fetched, and the next ones fetched while
// the last one is written. The first block is stored alone in one
// transaction (CCMIStorage::addNewMails), and the blocks that came in while
// one was written are stored together in the next. A UID is a number of its
// folder: every look-up here is scoped to the folder.

#include "kelvane/CImapCommand.h"
#include "kelvane/StoreTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCMIStorage;
class CcxMessageSet;
class CcxSocketImap;
class MailAccount;
class WorkerStop;

// The step at which an opening stopped; Open when the session is open.
enum class ImapOpening { Connect, Login, Open };

// The one opening of an IMAP session for every pass, replay, older-mail
// download and body worker: setSsl by the account's flag, Connect, Login.
// 0, or GetError's code (4 refused login, 3 locked account, 2 connection
// failed...); `reached`, when given, tells the step that failed.
int OpenImapSession(CcxSocketImap &imap, const MailAccount &account, ImapOpening *reached = nullptr);

// A server UID as the store keeps it ("123"); 0 for a text that is not a
// whole number from 1 to 4,294,967,295.
uint64_t ParseServerUid(const std::string &text);

// The UIDs named by the queued commands of that type of the account whose
// source (or destination) folder is `folderId`.
std::vector<uint64_t> QueuedCommandUids(CCMIStorage *store, unsigned accountId, IMAP_MAIL_EXECUTE_TYPE type,
                                        unsigned folderId, bool byDestination);
// Removes from `uids` the first entry equal to each of `drop`.
template <typename T>
void RemoveFirstEqual(std::vector<T> &uids, const std::vector<uint64_t> &drop)
{
    for (uint64_t uid : drop)
        for (auto it = uids.begin(); it != uids.end(); ++it)
            if (static_cast<uint64_t>(*it) == uid) {
                uids.erase(it);
                break;
            }
}

// Takes out of `uids`, a server's answer to the search for a folder's new
// mail ("UID n:*"), the older mail it names. A server reads a range above
// its highest UID as that UID (RFC 3501), so a folder with nothing new
// answers with its newest mail. New mail lies above the folder's newest
// stored mail (`local`, ascending) or, with none stored, above the number the
// folder was given when its account was numbered; a UID below that which the
// folder does not hold is older mail, the older-mail download's, and is
// never stored (nor announced) as new. A UID the folder holds stays: storing
// it again only takes its state. A folder with no stored mail and no number
// of its own keeps every UID: it was empty when the account was numbered, or
// made since, so all its mail is new (whatever number the search started at).
void DropOlderMail(CCMIStorage *store, unsigned folderId, const std::vector<uint32_t> &local,
                   std::vector<uint64_t> &uids);

// One header stored by StoreServerHeaders or StoreServerMessages.
struct StoredHeader {
    unsigned mailId = 0;
    uint64_t uid = 0;
    bool whole = false; // stored with its text (StoreServerMessages), not its header only
};

// Called on a storing thread after each block's commit, in block order, with
// the headers stored (newest first), the UIDs of the block that the server
// no longer had, and those whose header came but was not stored (a commit
// rolled back, a mail the store refused; newest first): the server still
// holds them, a later fetch must ask for them again. False stops the
// fetching of further blocks; those fetched and not yet being written are
// dropped.
using StoredBlockFunction = std::function<bool(
    const std::vector<StoredHeader> &stored, const std::vector<uint64_t> &missing, const std::vector<uint64_t> &failed)>;

// What a pass keeps of how far it came, written in the commits of its
// blocks, on the storing thread: `block` is told of each block as
// afterBlock is, but inside the commit's transaction, before the commit
// (its answer is not asked); `write` then runs once in that transaction,
// so what it writes is committed with the blocks or not at all;
// `committed` runs after each commit, once afterBlock has been told of each
// of its blocks. Each may be empty.
struct CommitKeeping {
    StoredBlockFunction block;
    std::function<void()> write;
    std::function<void()> committed;
};

// Fetches and stores the headers of `uids` (ascending, as a search answers)
// of the folder selected on `imap`, as header-only arrivals of `folderId`.
// 0 when every block was fetched; -1 when a fetch failed (imap.GetError()
// tells why) or the stop was asked for. Blocks stored before stay stored.
// Blocks that came in while one was stored are stored in one commit.
int StoreServerHeaders(CcxSocketImap &imap, unsigned folderId, const std::vector<uint64_t> &uids,
                       const StoredBlockFunction &afterBlock, WorkerStop *stop = nullptr,
                       const CommitKeeping *keeping = nullptr);

// Fetches and stores the whole messages of `uids` as StoreServerHeaders does
// their headers: newest first, a block of kHeaderBlock UIDs at a time, as
// IMAP arrivals with their text, so each header comes once, with its body.
// Of each block the sizes are asked first; the messages then come in batches
// of at most kBodyBatchMails mails or kBodyBatchBytes bytes (a larger message
// alone), several batches asked in one write; each batch is parsed as it
// comes and stored while the next are fetched, batches that came in while
// one was written stored together. A message larger than kWholeMessageBytes
// is stored from its header only (StoredHeader::whole false), for a body
// worker to fetch. The mails are older mail a person asked for (listed, not
// announced as new). 0 when every block was fetched; -1 as for StoreServerHeaders.
int StoreServerMessages(CcxSocketImap &imap, unsigned folderId, const std::vector<uint64_t> &uids,
                        const StoredBlockFunction &afterBlock, WorkerStop *stop = nullptr);

// UIDs per fetched block: the engine answers up to 1000 in one round trip.
constexpr size_t kHeaderBlock = 1000;
// Header blocks asked in one write (CcxSocketImap::FetchHeaderBlocks), so the
// server sends them without waiting for each block's answer to be read.
constexpr size_t kHeaderBlocksAsked = 4;
// The largest message StoreServerMessages fetches whole.
constexpr unsigned long long kWholeMessageBytes = 32ull << 20;

// Deletes every stored mail of folder F whose UID (from `local`) the range
// search `answer` does not hold, except mails that queued move, copy or
// replace commands of the account bring into F. Posts (8,0) {3, F, mail id}
// and reloads the shown list for each. Takes the answer and frees it.
void ReconcileRemovedMails(std::unique_ptr<CcxMessageSet> answer, const std::vector<uint32_t> &local,
                           CCMIStorage *store, unsigned accountId, unsigned folderId);

// What the selected folder holds on the server of the range of its stored
// mails (`local`, ascending, not empty): the UIDs, and their read and star
// state when the range was listed (`listed`). A search answer is taken only
// while it agrees with the store: one that misses a stored UID, or holds one
// outside the range, is checked against the listing of the range (UID FETCH
// a:b (UID FLAGS)), and a listing that belies it makes the connection list
// its ranges from then on, as it does once its searches disagreed before.
// Some servers read a bounded UID search as message numbers, and a stored
// mail is never taken for removed on such an answer. Nor on a listing that
// disagrees with the mailbox (cut short, empty, too long: see
// CcxSocketImap::FetchFlags): that is logged and nothing is removed until a
// later pass looks again. False when the server could not be asked or its
// listing was belied.
struct HeldRange {
    std::vector<uint64_t> uids; // ascending
    bool listed = false;
    std::vector<uint64_t> seen, flagged; // ascending, when listed
};
bool ReadHeldRange(CcxSocketImap &imap, const std::vector<uint32_t> &local, HeldRange &out);

// Posts (8,0) with a single (folder, mail) pair.
void PostSyncChange(int operation, unsigned folderId, unsigned mailId);

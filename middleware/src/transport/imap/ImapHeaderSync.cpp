// Connections, header blocks and removed mails, shared by the IMAP passes.

#include "transport/imap/ImapHeaderSync.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/MailAccount.h"
#include "kelvane/MailDesc.h"
#include "kelvane/NotifyCodes.h"
#include "transport/MailListCalls.h"
#include "store/ArrivalStream.h"
#include "transport/imap/ImapBodyBatch.h"
#include "util/CoreUtil.h"
#include "util/WorkerStop.h"

#include "base/Notify.h"
#include "imap/CcxSocketImap.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_set>

int OpenImapSession(CcxSocketImap &imap, const MailAccount &account, ImapOpening *reached)
{
    ImapOpening ignored;
    ImapOpening &step = reached ? *reached : ignored;
    step = ImapOpening::Connect;
    if (account.bRecSSL)
        imap.setSsl(true);
    if (!imap.Connect(account.sRecServer, account.iRecPort))
        return imap.GetError() ? imap.GetError() : CcxImapConnectionLost;
    step = ImapOpening::Login;
    if (!imap.Login(account.sAccount, account.sPassword))
        return imap.GetError() ? imap.GetError() : CcxImapConnectionLost;
    step = ImapOpening::Open;
    return 0;
}

uint64_t ParseServerUid(const std::string &text)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
    return n <= 0xFFFFFFFFull ? n : 0;
}

std::vector<uint64_t> QueuedCommandUids(CCMIStorage *store, unsigned accountId, IMAP_MAIL_EXECUTE_TYPE type,
                                        unsigned folderId, bool byDestination)
{
    std::vector<CImapCommand> commands;
    store->getImapCommandByAccountID(accountId, type, commands);
    std::vector<uint64_t> uids;
    for (const CImapCommand &command : commands) {
        const uint32_t folder = byDestination ? command.uDesFolderID : command.uSrcFolderID;
        const uint64_t uid = ParseServerUid(command.sMailUid);
        if (folder == folderId && uid)
            uids.push_back(uid);
    }
    return uids;
}

void DropOlderMail(CCMIStorage *store, unsigned folderId, const std::vector<uint32_t> &local,
                   std::vector<uint64_t> &uids)
{
    uint64_t lowestNew = 0;
    unsigned number = 0;
    if (!local.empty())
        lowestNew = uint64_t(local.back()) + 1;
    else if (store->GetImapNumControl(folderId, number) == 0)
        lowestNew = uint64_t(number) + 1;
    const auto older = [&](uint64_t uid) {
        return uid < lowestNew && !std::binary_search(local.begin(), local.end(), static_cast<uint32_t>(uid));
    };
    uids.erase(std::remove_if(uids.begin(), uids.end(), older), uids.end());
}

void PostSyncChange(int operation, unsigned folderId, unsigned mailId)
{
    SyncChangeData change;
    change.operation = operation;
    change.mails.push_back({static_cast<int>(folderId), static_cast<int>(mailId)});
    ExecNotify(kNotifySync, kSyncChanged, &change);
}

namespace {

struct FetchedBlock {
    std::vector<MailArrival> arrivals;   // newest first
    std::vector<uint64_t> uids;          // of the arrivals
    std::vector<uint64_t> missing;
};

// The block of fetched mails (headers, or whole messages when `whole`),
// newest first, only those asked for; what was asked and not given is missing.
FetchedBlock TakeBlock(std::vector<CcxEmail *> mails, unsigned folderId, const std::vector<uint64_t> &wanted,
                       bool whole)
{
    const std::unordered_set<uint64_t> asked(wanted.begin(), wanted.end());
    std::set<uint64_t> seen;
    mails.erase(std::remove_if(mails.begin(), mails.end(),
                               [&](CcxEmail *mail) {
                                   return !mail || !asked.count(mail->getUID()) || !seen.insert(mail->getUID()).second;
                               }),
                mails.end());
    std::sort(mails.begin(), mails.end(), [](CcxEmail *a, CcxEmail *b) { return a->getUID() > b->getUID(); });
    FetchedBlock block;
    for (CcxEmail *mail : mails) {
        MailArrival arrival;
        arrival.text = whole ? mail->takeMime() : mail->getHeader();
        // An empty message (or header) is still a mail of the folder: it is
        // stored with an empty header section, not refused and lost.
        if (arrival.text.empty())
            arrival.text = "\r\n";
        arrival.desc.iKind = whole ? 1 : 2;
        arrival.desc.iFolderID = static_cast<int>(folderId);
        arrival.desc.iMode = 2;
        arrival.desc.iSize = static_cast<int>(static_cast<uint32_t>(mail->getSizeOfMime()));
        arrival.desc.sUID = std::to_string(mail->getUID());
        arrival.hasExt = true;
        arrival.ext.bSeen = mail->getSeen();
        arrival.ext.bStar = mail->getStar();
        block.arrivals.push_back(std::move(arrival));
        block.uids.push_back(mail->getUID());
    }
    for (uint64_t uid : wanted)
        if (!seen.count(uid))
            block.missing.push_back(uid);
    std::sort(block.missing.rbegin(), block.missing.rend());
    return block;
}

std::vector<CcxEmail *> MailsOf(CcxEmailBundle &bundle)
{
    std::vector<CcxEmail *> mails;
    for (int i = 0; i < bundle.get_MessageCount(); ++i)
        mails.push_back(bundle.GetEmail(i));
    return mails;
}

} // namespace

namespace {

// The headers of the block that its arrivals' results say are stored.
std::vector<StoredHeader> StoredOf(const FetchedBlock &block)
{
    std::vector<StoredHeader> stored;
    for (size_t i = 0; i < block.arrivals.size(); ++i)
        if (block.arrivals[i].result >= 0)
            stored.push_back({static_cast<unsigned>(block.arrivals[i].result), block.uids[i],
                              block.arrivals[i].desc.iKind == 1});
    return stored;
}

// The UIDs of the block whose header came and whose arrival is not stored.
std::vector<uint64_t> FailedOf(const FetchedBlock &block)
{
    std::vector<uint64_t> failed;
    for (size_t i = 0; i < block.arrivals.size(); ++i)
        if (block.arrivals[i].result < 0)
            failed.push_back(block.uids[i]);
    return failed;
}

// What the stream calls once the block is stored: afterBlock with the
// headers stored, the UIDs missing and those not stored. The function owns
// the block.
ArrivalStream::Stored StoredBlock(std::shared_ptr<FetchedBlock> block, const StoredBlockFunction &afterBlock)
{
    return [block, &afterBlock] {
        return !afterBlock || afterBlock(StoredOf(*block), block->missing, FailedOf(*block));
    };
}

// Hands a block to the stream; `storing`, when given, is told of it inside
// its commit's transaction.
bool Hand(ArrivalStream &stream, FetchedBlock block, const StoredBlockFunction &afterBlock,
          const StoredBlockFunction *storing = nullptr)
{
    auto owned = std::make_shared<FetchedBlock>(std::move(block));
    ArrivalStream::Storing told;
    if (storing && *storing) {
        FetchedBlock *of = owned.get();
        told = [of, storing] { (*storing)(StoredOf(*of), of->missing, FailedOf(*of)); };
    }
    return stream.hand(owned->arrivals, StoredBlock(owned, afterBlock), std::move(told));
}

// The block's mails marked as older mail: StoreServerMessages fetches only
// mail below what the receive passes fetch, so none of it is announced as new.
FetchedBlock OlderMail(FetchedBlock block)
{
    for (MailArrival &arrival : block.arrivals)
        arrival.older = true;
    return block;
}

// The UIDs of `uids`, ascending and without repeats or numbers that are no UID.
std::vector<uint64_t> SortedUids(const std::vector<uint64_t> &uids)
{
    std::vector<uint64_t> sorted;
    sorted.reserve(uids.size());
    for (uint64_t uid : uids)
        if (uid > 0 && uid <= 0xFFFFFFFFull)
            sorted.push_back(uid);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

} // namespace

int StoreServerHeaders(CcxSocketImap &imap, unsigned folderId, const std::vector<uint64_t> &uids,
                       const StoredBlockFunction &afterBlock, WorkerStop *stop, const CommitKeeping *keeping)
{
    const std::vector<uint64_t> sorted = SortedUids(uids);

    ArrivalStream stream(CCMIStorage::getInstance(), keeping ? keeping->committed : nullptr,
                         keeping ? keeping->write : nullptr);
    int result = 0;
    bool wanted = true;
    size_t end = sorted.size();
    while (end > 0 && wanted) {
        // The next few blocks, newest first, asked together.
        std::vector<std::vector<uint64_t>> blocks;
        while (end > 0 && blocks.size() < kHeaderBlocksAsked) {
            const size_t begin = end > kHeaderBlock ? end - kHeaderBlock : 0;
            blocks.emplace_back(sorted.begin() + static_cast<long>(begin), sorted.begin() + static_cast<long>(end));
            end = begin;
        }
        if (stop && stop->stopped()) {
            result = -1;
            break;
        }
        // Each block is handed as soon as it is answered; once no more are
        // wanted, the rest of the answers are only read.
        const bool fetched = imap.FetchHeaderBlocks(blocks, [&](size_t i, std::unique_ptr<CcxEmailBundle> &headers) {
            if (!wanted)
                return;
            FetchedBlock block = TakeBlock(MailsOf(*headers), folderId, blocks[i], false);
            headers.reset();
            wanted = Hand(stream, std::move(block), afterBlock, keeping ? &keeping->block : nullptr);
        });
        if (!fetched) {
            result = -1;
            break;
        }
    }
    stream.finish();
    return result;
}

namespace {

// Most bytes of whole messages asked in one write: what a server sends out
// of order is held until its batch is complete.
constexpr unsigned long long kMessagesAskedAtOnce = 8 * kBodyBatchBytes;

struct SizedUid {
    uint64_t uid = 0;
    unsigned long long size = 0;
};

// The batches of `wanted` (newest first) as FetchMessages asks them: at
// most kBodyBatchMails mails or kBodyBatchBytes bytes each, a larger
// message alone.
std::vector<std::vector<uint64_t>> BatchesOf(const std::vector<SizedUid> &wanted)
{
    std::vector<std::vector<uint64_t>> batches;
    unsigned long long bytes = 0;
    for (const SizedUid &mail : wanted) {
        if (batches.empty() || batches.back().size() >= kBodyBatchMails || bytes + mail.size > kBodyBatchBytes) {
            batches.emplace_back();
            bytes = 0;
        }
        batches.back().push_back(mail.uid);
        bytes += mail.size;
    }
    return batches;
}

// Fetches the whole messages of one block (its sizes known) and hands them
// over a batch at a time; false when a fetch failed or no more is wanted
// (`wanted` then false).
bool FetchWholeBlock(CcxSocketImap &imap, unsigned folderId, const std::vector<SizedUid> &mails,
                     ArrivalStream &stream, const StoredBlockFunction &afterBlock, bool &wanted)
{
    const std::vector<std::vector<uint64_t>> batches = BatchesOf(mails);
    std::map<uint64_t, unsigned long long> sizeOf;
    for (const SizedUid &mail : mails)
        sizeOf.emplace(mail.uid, mail.size);
    size_t next = 0;
    while (next < batches.size() && wanted) {
        // Batches up to the bound asked at once, at least one.
        std::vector<std::vector<uint64_t>> asks;
        unsigned long long bytes = 0;
        while (next < batches.size() && (asks.empty() || bytes < kMessagesAskedAtOnce)) {
            for (uint64_t uid : batches[next])
                bytes += sizeOf[uid];
            asks.push_back(batches[next++]);
        }
        const bool fetched = imap.FetchMessages(asks, [&](size_t ask, std::vector<CcxEmail> &messages) {
            if (!wanted)
                return;
            std::vector<CcxEmail *> taken;
            for (CcxEmail &message : messages)
                taken.push_back(&message);
            wanted = Hand(stream, OlderMail(TakeBlock(taken, folderId, asks[ask], true)), afterBlock);
        });
        if (!fetched)
            return false;
    }
    return wanted;
}

} // namespace

int StoreServerMessages(CcxSocketImap &imap, unsigned folderId, const std::vector<uint64_t> &uids,
                        const StoredBlockFunction &afterBlock, WorkerStop *stop)
{
    const std::vector<uint64_t> sorted = SortedUids(uids);

    ArrivalStream stream(CCMIStorage::getInstance());
    bool wanted = true;
    int result = 0;
    size_t end = sorted.size();
    while (end > 0 && wanted) {
        const size_t begin = end > kHeaderBlock ? end - kHeaderBlock : 0;
        const std::vector<uint64_t> blockUids(sorted.begin() + static_cast<long>(begin),
                                              sorted.begin() + static_cast<long>(end));
        end = begin;
        if (stop && stop->stopped()) {
            result = -1;
            break;
        }
        std::unique_ptr<CcxEmailBundle> sizes = imap.FetchSizes(blockUids);
        if (!sizes) {
            result = -1;
            break;
        }
        // Newest first; the ones the server no longer has are told with the
        // first batch, the large ones come as headers.
        std::vector<SizedUid> whole;
        std::vector<uint64_t> large;
        std::set<uint64_t> held;
        for (CcxEmail *mail : MailsOf(*sizes)) {
            if (!held.insert(mail->getUID()).second)
                continue;
            if (mail->getSizeOfMime() > kWholeMessageBytes)
                large.push_back(mail->getUID());
            else
                whole.push_back({mail->getUID(), mail->getSizeOfMime()});
        }
        sizes.reset();
        std::sort(whole.begin(), whole.end(), [](const SizedUid &a, const SizedUid &b) { return a.uid > b.uid; });
        FetchedBlock gone;
        for (auto uid = blockUids.rbegin(); uid != blockUids.rend(); ++uid)
            if (!held.count(*uid))
                gone.missing.push_back(*uid);
        if (!gone.missing.empty() && !(wanted = Hand(stream, std::move(gone), afterBlock)))
            break;
        if (!whole.empty() && !FetchWholeBlock(imap, folderId, whole, stream, afterBlock, wanted)) {
            result = wanted ? -1 : 0;
            break;
        }
        if (!large.empty() && wanted) {
            std::sort(large.begin(), large.end());
            std::unique_ptr<CcxEmailBundle> headers = imap.FetchHeaderBlock(large);
            if (!headers) {
                result = -1;
                break;
            }
            wanted = Hand(stream, OlderMail(TakeBlock(MailsOf(*headers), folderId, large, false)), afterBlock);
        }
    }
    stream.finish();
    return result;
}

namespace {

// Whether a search of the range of `local` answered `found` as a server
// that reads UIDs as UIDs would: every stored UID there, none outside.
bool AgreesWithStore(const std::vector<uint64_t> &found, const std::vector<uint32_t> &local)
{
    if (!found.empty() && (found.front() < local.front() || found.back() > local.back()))
        return false;
    return std::all_of(local.begin(), local.end(),
                       [&found](uint32_t uid) { return std::binary_search(found.begin(), found.end(), uint64_t(uid)); });
}

bool ListRange(CcxSocketImap &imap, const std::vector<uint32_t> &local, HeldRange &out)
{
    CcxFlagListing listing;
    if (!imap.FetchFlags(local.front(), local.back(), listing)) {
        if (imap.GetError() == CcxImapAnswerBelied)
            KelvaneLog().warn("IMAP: the server's listing of UIDs %u:%u does not agree with its mailbox; no mail is "
                              "taken for removed until a later look: %s",
                              local.front(), local.back(), imap.lastErrorText().c_str());
        return false;
    }
    out = HeldRange();
    out.listed = true;
    out.uids = std::move(listing.uids);
    out.seen = std::move(listing.seen);
    out.flagged = std::move(listing.flagged);
    return true;
}

} // namespace

bool ReadHeldRange(CcxSocketImap &imap, const std::vector<uint32_t> &local, HeldRange &out)
{
    if (local.empty())
        return false;
    if (imap.SearchesDisagree())
        return ListRange(imap, local, out);
    std::unique_ptr<CcxMessageSet> found =
        imap.Search("UID " + std::to_string(local.front()) + ":" + std::to_string(local.back()), true);
    if (!found)
        return false;
    std::vector<uint64_t> uids = found->getMessageSet();
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    if (AgreesWithStore(uids, local)) {
        out = HeldRange();
        out.uids = std::move(uids);
        return true;
    }
    if (!ListRange(imap, local, out))
        return false;
    if (out.uids != uids)
        imap.DistrustSearches();
    return true;
}

void ReconcileRemovedMails(std::unique_ptr<CcxMessageSet> answer, const std::vector<uint32_t> &local,
                           CCMIStorage *store, unsigned accountId, unsigned folderId)
{
    if (!answer || !store)
        return;
    std::vector<uint32_t> candidates = local;
    for (IMAP_MAIL_EXECUTE_TYPE type : {IMAP_EXECUTE_MOVE, IMAP_EXECUTE_COPY, IMAP_EXECUTE_REPLACE})
        RemoveFirstEqual(candidates, QueuedCommandUids(store, accountId, type, folderId, true));
    const std::vector<uint64_t> &server = answer->getMessageSet();
    const std::unordered_set<uint64_t> held(server.begin(), server.end());
    for (uint32_t uid : candidates) {
        if (held.count(uid))
            continue;
        // Only the mail of this folder: the same UID elsewhere is another mail.
        int mailId = 0;
        if (store->getTamsinid(folderId, std::to_string(uid), mailId) != 0 || mailId < 0)
            mailId = 0;
        if (mailId > 0)
            store->deleteMail(static_cast<unsigned>(mailId));
        PostSyncChange(kIdsRemoved, folderId, static_cast<unsigned>(mailId));
        if (const auto reloadShown = MailList().reloadShown)
            reloadShown();
    }
}

// Bodies of stored IMAP headers, fetched and stored a batch at a time.

#include "transport/imap/ImapBodyBatch.h"

#include "kelvane/CCMIStorage.h"
#include "transport/imap/ImapHeaderSync.h"
#include "util/WorkerStop.h"

#include "imap/CcxSocketImap.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace {

// Resolves local mail ids to folder, UID and size, sorts them so that the mails of a folder are
// adjacent, then fetches and stores them batch by batch. The sorted list does not change during a
// run, so one index marks both the progress and, after a stop or a lost connection, the mails
// handed back. The number of the selected folder is shared with the caller, which lets consecutive
// batches, and later calls on the same connection, skip a repeated selection.
struct Wanted {
    unsigned mailId = 0;
    unsigned folder = 0;
    uint64_t uid = 0;
    unsigned long long size = 0;
};

// The mails of the list that can be asked for, grouped by folder in the order
// their folders first come, each group in list order.
std::vector<Wanted> plan(CCMIStorage *store, const std::vector<unsigned> &mailIds)
{
    std::vector<CMailInfo> heads;
    store->getMailHeads(mailIds, heads);
    std::unordered_map<unsigned, const CMailInfo *> byId;
    // The map points into `heads`, which must not change while it is in use.
    for (const CMailInfo &head : heads)
        byId.emplace(head.uDbMailUid, &head);
    std::map<unsigned, size_t> folderOrder;
    std::vector<Wanted> wanted;
    for (unsigned id : mailIds) {
        const auto head = byId.find(id);
        if (head == byId.end())
            continue;
        const uint64_t uid = ParseServerUid(head->second->sMailUid);
        if (!uid || head->second->uFolderID == 0)
            continue;
        // A folder keeps the rank of its first mail, as emplace ignores a key already there:
        // folders 7, 3, 7 give 7 rank 0 and 3 rank 1.
        folderOrder.emplace(head->second->uFolderID, folderOrder.size());
        wanted.push_back({id, head->second->uFolderID, uid, head->second->uMailSize});
    }
    std::stable_sort(wanted.begin(), wanted.end(), [&](const Wanted &a, const Wanted &b) {
        return folderOrder[a.folder] < folderOrder[b.folder];
    });
    return wanted;
}

// The end of the batch that starts at `begin`: one folder, bounded in mails and bytes.
size_t batchEnd(const std::vector<Wanted> &wanted, size_t begin)
{
    size_t end = begin;
    unsigned long long bytes = 0;
    while (end < wanted.size() && end - begin < kBodyBatchMails && wanted[end].folder == wanted[begin].folder) {
        bytes += wanted[end].size;
        // The first mail is taken whatever its size, so a batch is never empty and the caller's
        // loop advances. With mails of 3 MB and 2 MB the second would make 5 MB, over the 4 MB
        // bound, and starts the next batch.
        if (end > begin && bytes > kBodyBatchBytes)
            break;
        ++end;
    }
    return end;
}

bool selectFolder(CcxSocketImap &imap, CCMIStorage *store, unsigned folder, unsigned &selected)
{
    if (folder == selected)
        return true;
    // Cleared first because a failed SELECT leaves no mailbox selected; even the former folder
    // must then be selected again.
    selected = 0;
    const std::string name = store->getImapLocalPath(folder).toUtf8().toStdString();
    if (name.empty() || !imap.SelectMailbox(name))
        return false;
    selected = folder;
    return true;
}

// Fetches and stores one batch; false when the connection was lost.
bool fetchBatch(CcxSocketImap &imap, CCMIStorage *store, const Wanted *first, const Wanted *last)
{
    std::vector<uint64_t> uids;
    // UIDs are unique only within a folder, so this lookup relies on the batch holding one folder.
    std::unordered_map<uint64_t, unsigned> idOfUid;
    for (const Wanted *w = first; w != last; ++w) {
        uids.push_back(w->uid);
        idOfUid.emplace(w->uid, w->mailId);
    }
    auto fetched = imap.FetchUIDsAsMime(uids);
    // Any other failure counts as tried: the batch is passed over without bodies and the run goes
    // on.
    if (!fetched)
        return imap.GetError() != CcxImapConnectionLost;
    std::vector<BodyArrival> bodies;
    bodies.reserve(fetched->size());
    for (auto &message : *fetched) {
        BodyArrival body;
        body.mailId = idOfUid[message.first];
        body.text = std::move(message.second);
        bodies.push_back(std::move(body));
    }
    fetched.reset();
    store->storeBodies(bodies);
    return true;
}

} // namespace

int FetchImapBodies(CcxSocketImap &imap, std::vector<unsigned> &mailIds, unsigned &selected, const WorkerStop &stop)
{
    CCMIStorage *store = CCMIStorage::getInstance();
    const std::vector<Wanted> wanted = plan(store, mailIds);
    int result = 0;
    size_t begin = 0;
    while (begin < wanted.size()) {
        if (stop.stopped()) {
            result = -1;
            break;
        }
        const size_t end = batchEnd(wanted, begin);
        if (!selectFolder(imap, store, wanted[begin].folder, selected)) {
            if (imap.GetError() == CcxImapConnectionLost) {
                result = CcxImapConnectionLost;
                break;
            }
            // The folder is gone from the server: none of its mails can come.
            const unsigned folder = wanted[begin].folder;
            while (begin < wanted.size() && wanted[begin].folder == folder)
                ++begin;
            continue;
        }
        // `end` may equal the size, so the end pointer is computed instead of indexing
        // `wanted[end]`.
        if (!fetchBatch(imap, store, &wanted[begin], &wanted[0] + end)) {
            selected = 0;
            result = CcxImapConnectionLost;
            break;
        }
        begin = end;
    }
    std::vector<unsigned> left;
    // `begin` still stands at the batch that failed: if the second of 450 small mails' batches in
    // one folder fails, 250 ids go back.
    for (size_t i = begin; result != 0 && i < wanted.size(); ++i)
        left.push_back(wanted[i].mailId);
    mailIds.swap(left);
    return result;
}

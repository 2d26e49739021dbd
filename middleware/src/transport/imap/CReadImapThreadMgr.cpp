// The refresh of the folder the user opens.

#include "transport/imap/CReadImapThreadMgr.h"
#include "base/NotifyCodes.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/MailAccount.h"
#include "transport/imap/ImapHeaderSync.h"
#include "util/WorkerStop.h"

#include "imap/CcxSocketImap.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_set>

CReadImapThreadMgr::~CReadImapThreadMgr()
{
    // Stopped first, so no refresh outlives the list it reports to.
    m_workers.stopAll();
}

int CReadImapThreadMgr::setCurrentFolder(unsigned folderId)
{
    if (folderId == m_currentFolder)
        return 0;
    m_currentFolder = folderId;
    unsigned accountId = 0;
    if (CCMIStorage::getInstance()->getAccountId(folderId, accountId) != 0 || accountId == 0)
        return 0;
    MailAccount account;
    if (AccountMgr::Instance()->Get(static_cast<int>(accountId), account) != 0 || !account.IsImap())
        return 0;
    startThread(folderId);
    return 0;
}

// A refresh still running keeps running; a finished one runs again.
void CReadImapThreadMgr::startThread(unsigned folderId)
{
    m_workers.startStoppable(static_cast<int>(folderId), [folderId] {
        return [folderId](WorkerStop &stop) { RefreshImapFolder(folderId, stop); };
    });
}

namespace {

std::vector<std::string> AsTexts(const std::vector<uint32_t> &uids)
{
    std::vector<std::string> out;
    out.reserve(uids.size());
    for (uint32_t uid : uids)
        out.push_back(std::to_string(uid));
    return out;
}

// Splits the local UIDs by whether the server's answer holds them and hands
// both lists to the setter, each only when not empty.
template <typename Setter>
void ApplyServerState(const std::vector<uint32_t> &uids, const CcxMessageSet &answer, Setter set)
{
    const std::unordered_set<uint64_t> on(answer.getMessageSet().begin(), answer.getMessageSet().end());
    std::vector<uint32_t> yes, no;
    for (uint32_t uid : uids)
        (on.count(uid) ? yes : no).push_back(uid);
    if (!yes.empty())
        set(AsTexts(yes), true);
    if (!no.empty())
        set(AsTexts(no), false);
}

// Headers that came and were not stored lie below newer ones that were, where
// no search for new mail reaches: the folder's unfinished range is widened to
// hold them, and the next receive pass fetches them.
void StoreNewHeaders(CcxSocketImap &imap, unsigned folderId, const std::vector<uint64_t> &uids, WorkerStop &stop)
{
    uint64_t lowest = UINT32_MAX, highest = 0;
    StoreServerHeaders(
        imap, folderId, uids,
        [&](const std::vector<StoredHeader> &stored, const std::vector<uint64_t> &, const std::vector<uint64_t> &failed) {
            for (const StoredHeader &header : stored)
                PostSyncChange(kIdsAdded, folderId, header.mailId);
            for (uint64_t uid : failed) {
                lowest = std::min(lowest, uid);
                highest = std::max(highest, uid);
            }
            return true;
        },
        &stop);
    if (highest == 0)
        return;
    CCMIStorage *store = CCMIStorage::getInstance();
    uint32_t low = 0, high = 0;
    if (store->getImapPassRange(folderId, low, high) == 0 && low != 0 && high >= low) {
        lowest = std::min<uint64_t>(lowest, low);
        highest = std::max<uint64_t>(highest, high);
    }
    store->setImapPassRange(folderId, static_cast<uint32_t>(lowest), static_cast<uint32_t>(highest));
}

} // namespace

void RefreshImapFolder(unsigned folderId, WorkerStop &stop)
{
    CCMIStorage *store = CCMIStorage::getInstance();
    unsigned accountId = 0;
    MailAccount account;
    if (store->getAccountId(folderId, accountId) != 0 || accountId == 0
        || AccountMgr::Instance()->Get(static_cast<int>(accountId), account) != 0)
        return;
    const std::string serverPath = store->getImapLocalPath(folderId).toUtf8().toStdString();
    std::vector<uint32_t> local;
    store->getMailsUIDInFolder(folderId, local);

    CcxSocketImap imap;
    const StoppableSocket stoppable(stop, imap);
    auto open = [&] { return OpenImapSession(imap, account) == 0 && imap.SelectMailbox(serverPath); };

    if (local.empty()) {
        unsigned number = 0;
        if (store->GetImapNumControl(folderId, number) != 0
            && store->GetImapNumControl(accountId, number) != 0)
            return;
        if (!open())
            return;
        std::unique_ptr<CcxMessageSet> found = imap.Search("UID " + std::to_string(uint64_t(number) + 1) + ":*", true);
        if (!found)
            return;
        std::vector<uint64_t> uids = found->getMessageSet();
        DropOlderMail(store, folderId, local, uids);
        // A queued delete may name a message with no record here: what a move
        // left marked deleted on a server whose expunge waits.
        for (IMAP_MAIL_EXECUTE_TYPE type : {IMAP_EXECUTE_REPLACE, IMAP_EXECUTE_MOVE, IMAP_EXECUTE_DELETE})
            RemoveFirstEqual(uids, QueuedCommandUids(store, accountId, type, folderId, false));
        StoreNewHeaders(imap, folderId, uids, stop);
        imap.Logout();
        return;
    }

    std::sort(local.begin(), local.end());
    const std::string min = std::to_string(local.front());
    const std::string max = std::to_string(local.back());
    if (!open())
        return;
    std::unique_ptr<CcxMessageSet> found = imap.Search("UID " + std::to_string(uint64_t(local.back()) + 1) + ":*", true);
    if (!found)
        return;
    // The flags come with the range when it was listed: a server whose range
    // search was belied reads the flag searches the same wrong way.
    HeldRange range;
    const bool held = ReadHeldRange(imap, local, range);
    std::unique_ptr<CcxMessageSet> seen, flagged;
    if (held && range.listed) {
        seen = std::make_unique<CcxMessageSet>(range.seen);
        flagged = std::make_unique<CcxMessageSet>(range.flagged);
    } else if (held) {
        seen = imap.Search("UID " + min + ":" + max + " SEEN", true);
        flagged = imap.Search("UID " + min + ":" + max + " FLAGGED", true);
    }

    std::vector<uint64_t> uids = found->getMessageSet();
    DropOlderMail(store, folderId, local, uids);
    for (IMAP_MAIL_EXECUTE_TYPE type : {IMAP_EXECUTE_MOVE, IMAP_EXECUTE_DELETE, IMAP_EXECUTE_REPLACE})
        RemoveFirstEqual(uids, QueuedCommandUids(store, accountId, type, folderId, false));
    StoreNewHeaders(imap, folderId, uids, stop);
    if (stop.stopped())
        return;

    if (held)
        ReconcileRemovedMails(std::make_unique<CcxMessageSet>(std::move(range.uids)), local, store, accountId, folderId);

    // A mail whose read or star change still waits in the queue keeps it:
    // the store judges that in the transaction that writes the server's
    // state, so a change the user makes while this refresh runs stays.
    // A listing's flags hold even when no mail has them; an empty search
    // answer is not trusted with every mail's state.
    if (seen && (range.listed || !seen->getMessageSet().empty())) {
        std::vector<uint32_t> mine = local;
        for (IMAP_MAIL_EXECUTE_TYPE type : {IMAP_EXECUTE_MOVE, IMAP_EXECUTE_COPY})
            RemoveFirstEqual(mine, QueuedCommandUids(store, accountId, type, folderId, true));
        ApplyServerState(mine, *seen, [&](const std::vector<std::string> &texts, bool on) {
            store->setRead(folderId, texts, on);
        });
    }
    if (flagged && (range.listed || !flagged->getMessageSet().empty())) {
        ApplyServerState(local, *flagged, [&](const std::vector<std::string> &texts, bool on) {
            store->setStar(folderId, texts, on);
        });
    }
    imap.Logout();
}

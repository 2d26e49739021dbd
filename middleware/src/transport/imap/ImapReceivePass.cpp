// The receive and timer passes of IMAP accounts and their body download.

#include "transport/imap/ImapReceivePass.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/MailAccount.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/WorkDescription.h"
#include "transport/imap/ImapAgentCallback.h"
#include "transport/imap/ImapBodyBatch.h"
#include "transport/imap/ImapCommandReplay.h"
#include "transport/imap/ImapHeaderSync.h"
#include "transport/TransportWorkers.h"
#include "util/WorkerStop.h"

#include "base/Notify.h"
#include "base/WorkInfo.h"
#include "imap/CcxWinSocketImap.h"

#include <QObject>

#include <algorithm>
#include <mutex>

namespace {

// The pass's work item: status and description, and the notification that
// reports a change ((9,37) for the receive pass, (9,36) for the timer pass).
class PassWork {
public:
    PassWork(int accountId, bool timer) : m_changeCode(timer ? kWorkCreated : kWorkChanged)
    {
        m_id = NewWorkInfo(accountId, QObject::tr("package"), 0, 0);
        m_item = WorkInfoAt(m_id);
    }

    void set(int status, int code)
    {
        SetWorkDescription(m_item, code, -1, -1, status);
    }
    void created() { post(kWorkCreated); }
    void postChange() { post(m_changeCode); }
    int itemId() const { return m_id; }

private:
    void post(int code)
    {
        int id = m_id;
        ExecNotify(kNotifyWorkItem, code, &id);
    }

    int m_id = -1;
    QSharedPointer<WorkInfo> m_item;
    int m_changeCode;
};

void PostAccountStored(int accountId)
{
    int id = accountId;
    ExecNotify(kNotifyStored, kAccountMailStored, &id);
}

// The UID range a pass works on in a folder, kept in the store while it is stored in part.
// Blocks are stored newest first, so each stored block lowers the top of the range, and
// what a pass that died (or lost its connection) leaves is the part below what it stored:
// the next pass fetches it with the new mail (AddUnfinishedRange). The range is written in
// the commits of the blocks themselves, so it is in the store from the first commit that
// stores mail on, never before it (until then the search for new mail finds all of it) and
// never in a transaction of its own. A header that came and was not stored (its commit
// rolled back) holds the top at its UID for the rest of the pass, and the range is then
// kept when the pass ends, so the next pass asks for it again although newer mail was stored.
class PassRange {
public:
    // `leftKept`: an earlier pass left a range for the folder.
    PassRange(CCMIStorage *store, unsigned folder, const std::vector<uint64_t> &uids, bool leftKept)
        : m_store(store), m_folder(folder)
    {
        // One block is stored in one transaction: all or nothing, no range to
        // keep, unless an earlier pass left one, which that block's commit (or
        // the pass's end, when there is none) clears.
        if (uids.size() <= kHeaderBlock && !leftKept)
            return;
        if (!uids.empty()) {
            const auto bounds = std::minmax_element(uids.begin(), uids.end());
            m_low = *bounds.first;
            m_high = *bounds.second;
        } else {
            m_low = 1;
        }
        m_writing = m_high;
        m_kept = true;
    }

    // Inside a commit of blocks, before it (on the storing thread; blocks come
    // one at a time): the top the range will have once they are committed.
    void blockStoring(const std::vector<StoredHeader> &stored, const std::vector<uint64_t> &gone,
                      const std::vector<uint64_t> &failed)
    {
        lower(m_writing, stored, gone, failed);
    }

    // Inside each commit, once its blocks are told: the range kept is lowered
    // once for them all, in the same commit as their rows, so a range kept
    // is never below a header that is not stored.
    void write()
    {
        if (!m_kept || (m_writing == m_high && m_inStore))
            return;
        if (m_writing < m_low)
            m_store->clearImapPassRange(m_folder);
        else
            m_store->setImapPassRange(m_folder, static_cast<uint32_t>(m_low), static_cast<uint32_t>(m_writing));
    }

    // After a block's commit, with what was stored: the top of the range kept.
    void blockStored(const std::vector<StoredHeader> &stored, const std::vector<uint64_t> &gone,
                     const std::vector<uint64_t> &failed)
    {
        lower(m_high, stored, gone, failed);
        // A header stored: its commit, which wrote the range, went through.
        if (m_kept && !stored.empty())
            m_inStore = true;
    }

    // After each commit, once its blocks are told: a commit that failed kept
    // the range as it was, and the next one starts from what was stored.
    void committed() { m_writing = m_high; }

    void passFinished()
    {
        // Every header stored: the commit of the last one cleared the range.
        if (!m_kept || (!m_floor && m_inStore && m_high < m_low))
            return;
        if (m_floor)
            m_store->setImapPassRange(m_folder, static_cast<uint32_t>(m_low), static_cast<uint32_t>(m_high));
        else
            m_store->clearImapPassRange(m_folder);
    }

private:
    // Never below a header not stored, of this block or one before.
    void lower(uint64_t &high, const std::vector<StoredHeader> &stored, const std::vector<uint64_t> &gone,
               const std::vector<uint64_t> &failed)
    {
        if (!m_kept)
            return;
        for (uint64_t uid : failed)
            m_floor = std::max(m_floor, uid);
        uint64_t lowest = high + 1;
        for (const StoredHeader &header : stored)
            lowest = std::min(lowest, header.uid);
        for (uint64_t uid : gone)
            lowest = std::min(lowest, uid);
        if (lowest <= high)
            high = std::max(lowest - 1, std::min(high, m_floor));
    }

    CCMIStorage *m_store;
    unsigned m_folder;
    uint64_t m_low = 0, m_high = 0;
    uint64_t m_writing = 0; // the top once the commit being written is
    uint64_t m_floor = 0;   // the highest UID whose header was not stored
    bool m_kept = false;
    bool m_inStore = false; // a commit that wrote the range went through
};

// Adds to `uids` the UIDs of the folder's unfinished range that the server still holds and
// the folder does not (`local`, sorted); `kept` tells whether there is such a range. False
// when the server could not be asked.
bool AddUnfinishedRange(CcxSocketImap &imap, CCMIStorage *store, unsigned folder,
                        const std::vector<uint32_t> &local, std::vector<uint64_t> &uids, bool &kept)
{
    uint32_t low = 0, high = 0;
    kept = store->getImapPassRange(folder, low, high) == 0 && low != 0 && high >= low;
    if (!kept)
        return true;
    std::unique_ptr<CcxMessageSet> held =
        imap.Search("UID " + std::to_string(low) + ":" + std::to_string(high), true);
    if (!held)
        return imap.GetError() != CcxImapConnectionLost;
    for (uint64_t uid : held->getMessageSet())
        if (uid >= low && uid <= high)
            uids.push_back(uid);
    // What the folder holds is not fetched again (a search "n:*" answers the newest mail
    // even when it is below n).
    const auto stored = [&local](uint64_t uid) {
        return uid <= 0xFFFFFFFFull && std::binary_search(local.begin(), local.end(), static_cast<uint32_t>(uid));
    };
    uids.erase(std::remove_if(uids.begin(), uids.end(), stored), uids.end());
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    return true;
}

// What one pass carries from step to step.
struct Pass {
    Pass(int id, bool isTimer, WorkerStop &workerStop, const MailAccount &of, CCMIStorage *into, PassWork &item)
        : accountId(id), timer(isTimer), stop(workerStop), account(of), store(into), work(item)
    {
    }

    int accountId;
    bool timer;
    WorkerStop &stop;
    MailAccount account;
    CCMIStorage *store;
    PassWork &work;
    unsigned number = 0;          // the account's numbering: the UIDs a first pass leaves alone
    std::mutex newMailMutex;
    std::vector<unsigned> newMail; // stored by the pass, for the body download

    int fail(int code)
    {
        work.set(kWorkFailed, code);
        work.postChange();
        return -1;
    }
};

// The queued commands of a receive pass, replayed before it receives; false
// when the server refused the login (reported).
bool ReplayQueuedCommands(Pass &pass)
{
    pass.work.postChange();
    using Step = int (*)(const MailAccount &, CCMIStorage *);
    int refused = 0;
    for (Step step : {Step(ReplayImapFlagCommands), Step(ReplayImapServerCommands), Step(ReplayImapAppendCommands)}) {
        pass.work.postChange();
        if ((refused = step(pass.account, pass.store)) == 4)
            break;
    }
    if (refused != 4) {
        pass.work.postChange();
        refused = ReplayImapUploadCommands(pass.account, pass.store, pass.work.itemId());
    }
    if (refused != 4)
        return true;
    pass.fail(kWorkTextNone);
    int id = pass.accountId, code = 4;
    NotifyImapLoginError(id, code);
    return false;
}

// The pass's session, opened; false when it could not be (the work item
// says why, and a refused login is reported).
bool OpenPassSession(Pass &pass, CcxSocketImap &imap)
{
    ImapOpening reached = ImapOpening::Connect;
    if (OpenImapSession(imap, pass.account, &reached) == 0)
        return true;
    int error = imap.GetError();
    if (reached == ImapOpening::Connect) {
        // A server that cannot be reached says so: the item must not go on
        // reading "receiving" beside its failure icon.
        const bool locked = !pass.timer && error == CcxImapAccountLocked;
        pass.fail(locked ? kWorkTextAccountLocked : kWorkTextReceiveFailed);
        return false;
    }
    int id = pass.accountId;
    if (pass.timer) {
        pass.fail(kWorkTextReceiveFailed);
        NotifyImapLoginError(id, error);
        pass.fail(kWorkTextReceiveFailed);
        return false;
    }
    if (error == CcxImapLoginRefused) {
        pass.work.set(kWorkFailed, kWorkTextPasswordError);
        int code = 4;
        NotifyImapLoginError(id, code);
    } else {
        pass.work.set(kWorkFailed, error == CcxImapAccountLocked ? kWorkTextAccountLocked : kWorkTextReceiveFailed);
    }
    pass.work.postChange();
    return false;
}

// The server's folders mapped onto the account's, and the folder tree told.
bool ListServerFolders(Pass &pass, CcxSocketImap &imap)
{
    std::unique_ptr<CcxImapMailBox> list = imap.ListMailboxes(std::string());
    if (!list)
        return false;
    MapServerFolderList(pass.account, *list);
    NotifyIdList ids;
    ids.operation = kIdsReload;
    ids.ids.push_back(pass.accountId);
    ExecNotify(kNotifyFolderTree, kFolderTreeChanged, &ids);
    return true;
}

// The UIDs of the folder's new mail: above the newest stored one (or the
// numbering), with an unfinished range of an earlier pass (`rangeKept`: there
// is one); the receive pass first removes the mails the server no longer
// holds. False when the server could not be asked.
bool NewMailUids(Pass &pass, CcxSocketImap &imap, unsigned folder, std::vector<uint64_t> &uids, bool &rangeKept)
{
    std::vector<uint32_t> local;
    pass.store->getMailsUIDInFolder(folder, local);
    std::sort(local.begin(), local.end());
    const uint64_t from = local.empty() ? uint64_t(pass.number) + 1 : uint64_t(local.back()) + 1;
    const unsigned accountId = static_cast<unsigned>(pass.accountId);
    if (!pass.timer && !local.empty()) {
        HeldRange held;
        if (ReadHeldRange(imap, local, held))
            ReconcileRemovedMails(std::make_unique<CcxMessageSet>(std::move(held.uids)), local, pass.store, accountId,
                                  folder);
    }
    std::unique_ptr<CcxMessageSet> found = imap.Search("UID " + std::to_string(from) + ":*", true);
    if (!found)
        return false;
    uids = found->getMessageSet();
    DropOlderMail(pass.store, folder, local, uids);
    if (!AddUnfinishedRange(imap, pass.store, folder, local, uids, rangeKept))
        return false;
    if (!uids.empty()) {
        // Mails whose move, delete or replacement is still queued (the
        // receive pass's replay could not carry it out) are not brought
        // back: the mail would be held twice.
        for (IMAP_MAIL_EXECUTE_TYPE type : {IMAP_EXECUTE_MOVE, IMAP_EXECUTE_DELETE, IMAP_EXECUTE_REPLACE})
            RemoveFirstEqual(uids, QueuedCommandUids(pass.store, accountId, type, folder, false));
    }
    return true;
}

// One folder's new mail brought in: 0, 1 for a folder passed over, -1 when
// the pass must end.
int ReceiveFolder(Pass &pass, CcxSocketImap &imap, unsigned folder)
{
    const std::string name = pass.store->getImapLocalPath(folder).toUtf8().toStdString();
    if (name.empty() || !imap.SelectMailbox(name)) {
        // A folder the server will not open (a container of folders, or
        // one deleted meanwhile) is passed over; a lost connection ends.
        return imap.GetError() == CcxImapConnectionLost ? -1 : 1;
    }
    std::vector<uint64_t> uids;
    bool rangeKept = false;
    if (!NewMailUids(pass, imap, folder, uids, rangeKept))
        return -1;
    PassRange range(pass.store, folder, uids, rangeKept);
    CommitKeeping keeping;
    keeping.block = [&range](const std::vector<StoredHeader> &stored, const std::vector<uint64_t> &gone,
                             const std::vector<uint64_t> &failed) {
        range.blockStoring(stored, gone, failed);
        return true;
    };
    keeping.write = [&range] { range.write(); };
    keeping.committed = [&range] { range.committed(); };
    const int rc = StoreServerHeaders(
        imap, folder, uids,
        [&](const std::vector<StoredHeader> &stored, const std::vector<uint64_t> &gone,
            const std::vector<uint64_t> &failed) {
            range.blockStored(stored, gone, failed);
            std::lock_guard<std::mutex> lock(pass.newMailMutex);
            for (const StoredHeader &header : stored)
                pass.newMail.push_back(header.mailId);
            return true;
        },
        &pass.stop, &keeping);
    if (rc != 0)
        return -1;
    range.passFinished();
    return 0;
}

int RunPass(int accountId, bool timer, WorkerStop &stop)
{
    MailAccount account;
    const bool haveAccount = AccountMgr::Instance()->Get(accountId, account) == 0;
    CCMIStorage *store = CCMIStorage::getInstance();
    if (timer && (!haveAccount || !store))
        return -1;

    PassWork work(accountId, timer);
    work.set(kWorkRunning, timer ? kWorkTextCheckingNew : kWorkTextReceiving);
    work.created();
    Pass pass(accountId, timer, stop, account, store, work);
    if (!haveAccount || !store)
        return pass.fail(kWorkTextReceiveFailed);
    if (!timer && !ReplayQueuedCommands(pass))
        return -1;

    work.postChange();
    CcxSocketImap imap;
    const StoppableSocket stoppable(stop, imap);
    if (!OpenPassSession(pass, imap))
        return -1;
    if (!ListServerFolders(pass, imap) || store->GetImapNumControl(static_cast<unsigned>(accountId), pass.number) != 0)
        return pass.fail(kWorkTextReceiveFailed);

    std::vector<unsigned> folders;
    store->GetAllFoldersInAccount(static_cast<unsigned>(accountId), folders);
    for (unsigned folder : folders) {
        if (stop.stopped())
            return pass.fail(kWorkTextReceiveFailed);
        if (ReceiveFolder(pass, imap, folder) < 0) {
            // A pass that ends inside a folder ends as every pass that
            // stored its folders does, whoever started it: what waits for
            // the account's pass (the new-mail notice, the list's reload of
            // what the folders before stored) is told it ended.
            PostAccountStored(accountId);
            return pass.fail(kWorkTextReceiveFailed);
        }
    }
    imap.Logout();
    PostAccountStored(accountId);
    StartImapBodyDownload(account, pass.newMail);
    work.set(kWorkDone, kWorkTextDone);
    work.postChange();
    return 0;
}

void DownloadBodies(const MailAccount &account, std::vector<unsigned> stack, WorkerStop &stop)
{
    CcxWinSocketImap imap;
    const StoppableSocket stoppable(stop, imap);
    if (OpenImapSession(imap, account) != 0)
        return;
    // The list comes newest first; the bodies are fetched oldest first.
    std::reverse(stack.begin(), stack.end());
    unsigned selected = 0;
    if (FetchImapBodies(imap, stack, selected, stop) == 0)
        imap.Logout();
}

} // namespace

int ImapReceivePass(int accountId, WorkerStop &stop)
{
    return RunPass(accountId, false, stop);
}

int ImapTimerPass(int accountId, WorkerStop &stop)
{
    return RunPass(accountId, true, stop);
}

int RefuseImapReceivePass(int accountId)
{
    PassWork work(accountId, false);
    work.set(kWorkRunning, kWorkTextReceiving);
    work.created();
    work.set(kWorkFailed, kWorkTextReceiveFailed);
    work.postChange();
    return -1;
}

void StartImapBodyDownload(const MailAccount &account, const std::vector<unsigned> &mailIds)
{
    if (mailIds.empty())
        return;
    // A stack: the mail stored last comes first.
    std::vector<unsigned> stack(mailIds.begin(), mailIds.end());
    TransportWorkers::instance().start(
        [account, stack](WorkerStop &stop) { DownloadBodies(account, stack, stop); });
}

// The download of older IMAP mail.

#include "transport/imap/CSyncOldImapThreadMgr.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/IMailFolder.h"
#include "kelvane/IMailReceiver.h"
#include "kelvane/IWork.h"
#include "kelvane/NotifyCodes.h"
#include "transport/imap/ImapAgentCallback.h"
#include "transport/imap/ImapHeaderSync.h"
#include "transport/imap/OldMailBodyWorkers.h"
#include "transport/WorkerStop.h"
#include "util/CoreUtil.h"

#include "base/Notify.h"
#include "base/WorkInfo.h"
#include "imap/CcxSocketImap.h"

#include <QObject>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <climits>
#include <set>
#include <sys/syscall.h>
#include <unistd.h>

std::chrono::milliseconds OldMailAccountSync::s_turnPause = std::chrono::seconds(2);

namespace {

// Failed searches in a row after which a per-folder download gives up.
constexpr int kMaxSearchFailures = 3;

void PostWork(int code, int workId)
{
    int id = workId;
    ExecNotify(kNotifyWorkItem, code, &id);
}

void Describe(const QSharedPointer<WorkInfo> &work, int code, int a, int b)
{
    if (work)
        SetWorkDescription(work, code, a, b);
}

// `stored` older mails fewer in the folder and the account. One notice per
// stored block: each notice rewrites "kelvane.conf", so one per mail would
// cost a file write per header.
void PostCountDown(int accountId, int workId, int folderId, int stored = 1)
{
    if (stored <= 0)
        return;
    UnsyncCountData data;
    data.accountId = accountId;
    data.eventNumber = workId;
    data.folderId = folderId;
    data.count = -stored;
    ExecNotify(kNotifyUnsync, kUnsyncCountChanged, &data);
}

// A UID the server says is gone: logged and queued as a type-12 command, so
// the next per-folder download of the folder tries it again.
void RecordMissing(CCMIStorage *store, const MailAccount &account, unsigned folderId, uint64_t uid)
{
    const std::string local = store->serverPath2LocalPath(store->getImapLocalPath(folderId).toUtf8().toStdString());
    KelvaneLog().warnStream() << "[Th-" << static_cast<long>(::syscall(SYS_gettid)) << "]:" << account.sAccount
                              << ":" << local << " UID=" << static_cast<long long>(uid) << " Missing";
    MAIL_IMAP_COMMAND command;
    command.uType = IMAP_EXECUTE_FOLDER_SYNC;
    command.uFolderID = folderId;
    command.uAccountID = static_cast<uint32_t>(account.iID);
    command.sText = std::to_string(uid);
    store->addImapCommand({command});
}

// Message-number criteria of the block of up to 1001 numbers ending at `last`.
std::string SequenceBlock(int64_t last)
{
    return last <= 1000 ? "1:" + std::to_string(last) : std::to_string(last - 1000) + ":" + std::to_string(last);
}

std::vector<uint32_t> SortedLocalUids(CCMIStorage *store, unsigned folderId)
{
    std::vector<uint32_t> local;
    store->getMailsUIDInFolder(folderId, local);
    std::sort(local.begin(), local.end());
    return local;
}

// The number stored for the folder, else for the account; false when none.
bool NumberOf(CCMIStorage *store, unsigned folderId, unsigned accountId, unsigned &number)
{
    return store->GetImapNumControl(folderId, number) == 0 || store->GetImapNumControl(accountId, number) == 0;
}

} // namespace

// ---- Per-folder download -------------------------------------------------------------

CSyncOldImapThread::CSyncOldImapThread(const MailAccount &account, int folderId, int number)
    : m_account(account), m_folderId(folderId), m_number(number), m_stop(std::make_unique<WorkerStop>())
{
}

CSyncOldImapThread::~CSyncOldImapThread()
{
    stop();
    wait();
}

void CSyncOldImapThread::stop()
{
    m_stop->stop();
}

void CSyncOldImapThread::run()
{
    const unsigned folder = static_cast<unsigned>(m_folderId);
    const int accountId = m_account.iID;
    OldMailBodyRegistry &bodies = OldMailBodyRegistry::perFolder();
    const int workId = NewWorkInfo(m_folderId, QObject::tr("package"), 0, 0);
    m_workId = workId;
    QSharedPointer<WorkInfo> work = WorkInfoAt(workId);
    if (work) {
        work->status = kWorkRunning;
        if (m_number > 0)
            work->total = m_number;
    }
    Describe(work, 6, -1, m_folderId);
    PostWork(kWorkCreated, workId);
    CCMIStorage *store = CCMIStorage::getInstance();
    auto finish = [&](int status, int code) {
        if (work) {
            work->status = status;
            if (status != 1) {
                work->total = 0;
                work->done = 0;
            }
        }
        Describe(work, code, -1, -1);
        PostWork(kWorkChanged, workId);
    };
    if (!store) {
        finish(2, 11);
        return;
    }
    PostWork(kWorkChanged, workId);

    const std::string serverPath = store->getImapLocalPath(folder).toUtf8().toStdString();
    const std::vector<uint32_t> local = SortedLocalUids(store, folder);

    CcxSocketImap imap;
    const StoppableSocket stoppable(*m_stop, imap);
    if (m_account.bRecSSL)
        imap.setSsl(true);
    if (!imap.Connect(m_account.sRecServer, m_account.iRecPort)) {
        finish(2, 11);
        bodies.clearFlag(accountId);
        return;
    }
    if (!imap.Login(m_account.sAccount, m_account.sPassword)) {
        finish(2, 11);
        int id = accountId, code = imap.GetError();
        NotifyImapLoginError(id, code);
        bodies.clearFlag(accountId);
        return;
    }
    if (serverPath.empty() || !imap.SelectMailbox(serverPath)) {
        // Failed, not left running: the item would show a download forever.
        finish(2, 11);
        bodies.clearFlag(accountId);
        return;
    }

    int number = m_number;
    bool lost = false;
    auto storeBlock = [&](const std::vector<uint64_t> &uids, int &count) {
        const int rc = StoreServerHeaders(
            imap, folder, uids,
            [&](const std::vector<StoredHeader> &stored, const std::vector<uint64_t> &missing) {
                std::vector<unsigned> ids;
                for (const StoredHeader &header : stored) {
                    ++count;
                    if (work)
                        ++work->done;
                    ids.push_back(header.mailId);
                }
                bodies.queue(m_account, ids);
                PostCountDown(accountId, -1, m_folderId, static_cast<int>(stored.size()));
                for (uint64_t uid : missing)
                    RecordMissing(store, m_account, folder, uid);
                return true;
            },
            m_stop.get());
        if (rc != 0 && (imap.GetError() == CcxImapConnectionLost || m_stop->stopped()))
            lost = true;
    };
    auto stopped = [&] {
        return m_stop->stopped() || (work && work->isStop());
    };
    auto end = [&] {
        finish(0, 18);
        int id = accountId;
        ExecNotify(kNotifyStored, kAccountMailStored, &id);
        bodies.clearFlag(accountId);
    };

    // UIDs the server reported missing earlier are tried again first.
    std::vector<CImapCommand> missing;
    store->getImapCommandByFolderID(folder, IMAP_EXECUTE_FOLDER_SYNC, missing);
    for (const CImapCommand &command : missing) {
        if (command.uSrcFolderID != folder)
            continue;
        if (stopped()) {
            finish(0, 18);
            bodies.clearFlag(accountId);
            return;
        }
        const uint64_t uid = ParseServerUid(command.sMailUid);
        if (!uid) {
            store->deleteImapCommand(command.uCommandID);
            continue;
        }
        // Still missing, or not fetched now: the command stays queued.
        bool fetched = false;
        StoreServerHeaders(
            imap, folder, {uid},
            [&](const std::vector<StoredHeader> &stored, const std::vector<uint64_t> &) {
                for (const StoredHeader &header : stored) {
                    fetched = true;
                    if (work)
                        ++work->done;
                    bodies.queue(m_account, header.mailId);
                }
                PostCountDown(accountId, -1, m_folderId, static_cast<int>(stored.size()));
                return true;
            },
            m_stop.get());
        if (!fetched)
            continue;
        if (number > 0)
            --number;
        store->deleteImapCommand(command.uCommandID);
    }

    if (local.empty()) {
        unsigned stored = 0;
        if (!NumberOf(store, folder, static_cast<unsigned>(accountId), stored)) {
            finish(2, 11);
            bodies.clearFlag(accountId);
            return;
        }
        if (number <= 0) {
            end();
            return;
        }
        const std::optional<uint64_t> status = imap.StatusOfMailbox(serverPath);
        if (!status || *status < 1) {
            finish(0, 18);
            bodies.clearFlag(accountId);
            return;
        }
        int64_t remaining = static_cast<int64_t>(std::min<uint64_t>(*status, UINT32_MAX));
        std::deque<uint64_t> queue;
        int fetched = 0;
        int failures = 0;
        while (fetched < number) {
            if (stopped()) {
                finish(0, 18);
                bodies.clearFlag(accountId);
                return;
            }
            if (queue.empty()) {
                if (remaining < 1)
                    break;
                std::unique_ptr<CcxMessageSet> found = imap.Search(SequenceBlock(remaining), true);
                if (!found) {
                    if (imap.GetError() == CcxImapConnectionLost || ++failures >= kMaxSearchFailures)
                        break;
                    m_stop->pause(OldMailAccountSync::s_turnPause);
                    continue;
                }
                failures = 0;
                remaining -= 1001;
                for (uint64_t uid : found->getMessageSet())
                    if (uid <= stored)
                        queue.push_back(uid);
                continue;
            }
            // The highest UIDs first, as many as are still wanted.
            std::vector<uint64_t> block;
            while (!queue.empty() && block.size() < kHeaderBlock && fetched + int(block.size()) < number) {
                block.push_back(queue.back());
                queue.pop_back();
            }
            storeBlock(block, fetched);
            if (lost) {
                finish(2, 11);
                bodies.clearFlag(accountId);
                return;
            }
            PostWork(kWorkChanged, workId);
        }
        end();
        return;
    }

    if (number > 0) {
        uint64_t lowest = local.front();
        uint64_t first = 1;
        if (std::unique_ptr<CcxMessageSet> one = imap.Search("1:1", true))
            if (!one->getMessageSet().empty())
                first = one->getMessageSet().front();
        int fetched = 0;
        int failures = 0;
        while (fetched < number && lowest > first) {
            if (stopped()) {
                finish(0, 18);
                bodies.clearFlag(accountId);
                return;
            }
            std::string criteria;
            if (lowest >= 1002)
                criteria = "UID " + std::to_string(lowest - 1001) + ":" + std::to_string(lowest - 1);
            else if (lowest >= 2)
                criteria = "UID 1:" + std::to_string(lowest - 1);
            else
                criteria = "UID 1:1";
            std::unique_ptr<CcxMessageSet> found = imap.Search(criteria, true);
            if (!found) {
                if (imap.GetError() == CcxImapConnectionLost || ++failures >= kMaxSearchFailures)
                    break;
                m_stop->pause(OldMailAccountSync::s_turnPause);
                continue;
            }
            failures = 0;
            lowest = lowest > 1001 ? lowest - 1001 : 0;
            const std::vector<uint64_t> &answer = found->getMessageSet();
            if (answer.empty())
                continue;
            const size_t budget = std::min<size_t>(answer.size(), static_cast<size_t>(number - fetched));
            const std::vector<uint64_t> block(answer.end() - static_cast<long>(budget), answer.end());
            storeBlock(block, fetched);
            if (lost) {
                finish(2, 11);
                bodies.clearFlag(accountId);
                return;
            }
            PostWork(kWorkChanged, workId);
        }
    }
    end();
}

// ---- Account-level download ------------------------------------------------------

OldMailAccountSync::~OldMailAccountSync()
{
    stop();
}

void OldMailAccountSync::stop()
{
    if (m_stop)
        m_stop->stop();
    if (m_thread.joinable())
        m_thread.join();
}

void OldMailAccountSync::setCurrentFolder(int folderId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_currentFolder = folderId;
}

void OldMailAccountSync::start(int rootId, int count)
{
    if (m_running)
        return;
    // An earlier download has ended: its thread is joined before the next.
    if (m_thread.joinable())
        m_thread.join();
    m_accountId = rootId;
    std::vector<unsigned> folders;
    CCMIStorage::getInstance()->GetAllFoldersInAccount(static_cast<unsigned>(rootId), folders);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
        for (unsigned folder : folders) {
            OldMailFolderEntry entry;
            entry.folderId = static_cast<int>(folder);
            const int known = IMailReceiver::instance()->unSyncOldNumber(static_cast<int>(folder));
            entry.remaining = known > 0 ? known : 0;
            entry.target = count < 0 ? entry.remaining : std::min(count, entry.remaining);
            m_entries.push_back(std::move(entry));
        }
    }
    const int workId = NewWorkInfo(rootId, QObject::tr("package"), 0, 0);
    m_workId = workId;
    QSharedPointer<WorkInfo> work = WorkInfoAt(workId);
    if (work) {
        work->status = kWorkRunning;
        if (count > 0)
            work->total = count;
    }
    Describe(work, 3, rootId, -1);
    PostWork(kWorkCreated, workId);
    m_stop = std::make_unique<WorkerStop>();
    m_running = true;
    try {
        m_thread = std::thread([this] { run(*m_stop); });
    } catch (const std::system_error &) {
        m_running = false;
        fail(kWorkTextReceiveFailed);
    }
}

void OldMailAccountSync::fail(int code)
{
    m_running = false;
    QSharedPointer<WorkInfo> work = WorkInfoAt(m_workId);
    if (work)
        work->status = kWorkFailed;
    Describe(work, code, -1, -1);
    PostWork(kWorkChanged, m_workId);
}

int OldMailAccountSync::run(WorkerStop &stop)
{
    const int workId = m_workId;
    QSharedPointer<WorkInfo> work = WorkInfoAt(workId);
    if (!work) {
        m_running = false;
        return 1;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_entries.empty()) {
            fail(kWorkTextReceiveFailed);
            return 0;
        }
    }
    OldMailBodyRegistry &bodies = OldMailBodyRegistry::accountLevel();
    CCMIStorage *store = CCMIStorage::getInstance();
    MailAccount account;
    if (AccountMgr::Instance()->Get(m_accountId, account) != 0) {
        fail(kWorkTextReceiveFailed);
        return 2;
    }
    CcxSocketImap imap;
    const StoppableSocket stoppable(stop, imap);
    if (account.bRecSSL)
        imap.setSsl(true);
    if (!imap.Connect(account.sRecServer, account.iRecPort)) {
        fail(kWorkTextReceiveFailed);
        return 3;
    }
    if (!imap.Login(account.sAccount, account.sPassword)) {
        fail(kWorkTextReceiveFailed);
        int id = m_accountId, code = imap.GetError();
        NotifyImapLoginError(id, code);
        return 4;
    }
    int selected = m_accountId + 1;
    if (!imap.SelectMailbox(store->getImapLocalPath(static_cast<unsigned>(selected)).toUtf8().toStdString())) {
        fail(kWorkTextReceiveFailed);
        return 5;
    }
    Describe(work, 3, m_accountId, -1);
    PostWork(kWorkChanged, workId);

    auto endWith = [&](int status, int code, int result) {
        m_running = false;
        work->status = status;
        work->total = 0;
        work->done = 0;
        Describe(work, code, -1, -1);
        PostWork(kWorkChanged, workId);
        bodies.clearFlag(m_accountId);
        return result;
    };
    // A failed turn: the entry is given up after a few in a row.
    auto failedTurn = [&](int folderId) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
                if (it->folderId == folderId && ++it->failures >= kMaxFailures) {
                    m_entries.erase(it);
                    break;
                }
        }
        stop.pause(s_turnPause);
    };
    auto removeEntry = [&](int folderId) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->folderId == folderId) {
                m_entries.erase(it);
                break;
            }
    };

    while (!stop.stopped() && !work->isStop()) {
        OldMailFolderEntry entry;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_entries.empty())
                break;
            auto pick = std::find_if(m_entries.begin(), m_entries.end(),
                                     [this](const OldMailFolderEntry &e) { return e.folderId == m_currentFolder; });
            entry = pick != m_entries.end() ? *pick : m_entries.front();
        }
        const unsigned folder = static_cast<unsigned>(entry.folderId);
        if (entry.folderId != -1 && entry.folderId != selected) {
            const std::string name = store->getImapLocalPath(folder).toUtf8().toStdString();
            if (name.empty() || !imap.SelectMailbox(name)) {
                if (imap.GetError() == CcxImapConnectionLost)
                    return endWith(2, 11, 6);
                failedTurn(entry.folderId);
                continue;
            }
            selected = entry.folderId;
            Describe(work, 3, m_accountId, -1);
        }
        work->total = entry.target;
        work->done = entry.fetched;
        PostWork(kWorkChanged, workId);

        if (entry.uids.empty()) {
            const std::vector<uint32_t> local = SortedLocalUids(store, folder);
            uint64_t lowest = 0xFFFFFFFFull;
            unsigned number = 0;
            // Older mail lies below the oldest stored mail, or up to the
            // folder's number when nothing is stored.
            uint64_t bound = lowest + 1;
            if (!local.empty()) {
                lowest = local.front();
                bound = lowest;
            } else if (NumberOf(store, folder, static_cast<unsigned>(m_accountId), number)) {
                lowest = number;
                bound = uint64_t(number) + 1;
            }
            if (entry.remaining < 1) {
                removeEntry(entry.folderId);
                continue;
            }
            std::unique_ptr<CcxMessageSet> one = imap.Search("1:1", true);
            if (!one) {
                if (imap.GetError() == CcxImapConnectionLost)
                    return endWith(2, 11, 6);
                failedTurn(entry.folderId);
                continue;
            }
            const uint64_t first = one->getMessageSet().empty() ? 1 : one->getMessageSet().front();
            if (static_cast<uint32_t>(lowest) < static_cast<uint32_t>(first)) {
                removeEntry(entry.folderId);
                continue;
            }
            std::unique_ptr<CcxMessageSet> found = imap.Search(SequenceBlock(entry.remaining), true);
            if (!found || found->getMessageSet().empty()) {
                if (!found && imap.GetError() == CcxImapConnectionLost)
                    return endWith(2, 11, 6);
                failedTurn(entry.folderId);
                continue;
            }
            entry.remaining -= 1001;
            // A count gone stale may reach mail already stored: only older
            // mail is queued.
            for (uint64_t uid : found->getMessageSet())
                if (uid < bound)
                    entry.uids.push_back(uid);
        }
        if (entry.fetched >= entry.target) {
            removeEntry(entry.folderId);
            continue;
        }

        std::vector<uint64_t> block;
        while (!entry.uids.empty() && block.size() < kHeaderBlock
               && entry.fetched + static_cast<int>(block.size()) < entry.target) {
            block.push_back(entry.uids.back());
            entry.uids.pop_back();
        }
        std::set<uint64_t> handled;
        const int rc = StoreServerHeaders(
            imap, folder, block,
            [&](const std::vector<StoredHeader> &stored, const std::vector<uint64_t> &missing) {
                std::vector<unsigned> ids;
                for (const StoredHeader &header : stored) {
                    handled.insert(header.uid);
                    ++entry.fetched;
                    ++work->done;
                    ids.push_back(header.mailId);
                }
                bodies.queue(account, ids);
                PostCountDown(m_accountId, workId, entry.folderId, static_cast<int>(stored.size()));
                for (uint64_t uid : missing) {
                    handled.insert(uid);
                    RecordMissing(store, account, folder, uid);
                }
                return true;
            },
            &stop);
        if (rc != 0) {
            if (imap.GetError() == CcxImapConnectionLost || stop.stopped())
                return endWith(2, 11, 6);
            // What the failed fetch left is taken again next turn.
            for (auto it = block.rbegin(); it != block.rend(); ++it)
                if (!handled.count(*it))
                    entry.uids.push_back(*it);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (OldMailFolderEntry &e : m_entries)
                if (e.folderId == entry.folderId) {
                    const int failures = rc != 0 ? e.failures : 0;
                    e = entry;
                    e.failures = failures;
                }
        }
        if (rc != 0)
            failedTurn(entry.folderId);
    }
    imap.Logout();
    return endWith(0, 18, 0);
}

// ---- Manager -------------------------------------------------------------------------

CSyncOldImapThreadMgr::~CSyncOldImapThreadMgr()
{
    stopAll();
}

void CSyncOldImapThreadMgr::stopAll()
{
    for (auto &entry : m_threads)
        entry.second->stop();
    for (auto &entry : m_accounts)
        entry.second->stop();
    m_threads.clear();
}

CSyncOldImapThread *CSyncOldImapThreadMgr::folderThread(int folderId)
{
    auto it = m_threads.find(folderId);
    return it == m_threads.end() ? nullptr : it->second.get();
}

OldMailAccountSync *CSyncOldImapThreadMgr::accountSync(int accountId)
{
    auto it = m_accounts.find(accountId);
    return it == m_accounts.end() ? nullptr : it->second.get();
}

int CSyncOldImapThreadMgr::syncOld(int folderId, int number)
{
    if (IMailFolder::Instance()->GetType(folderId) == FOLDER_TYPE_ACCOUNT) {
        std::unique_ptr<OldMailAccountSync> &state = m_accounts[folderId];
        if (!state)
            state = std::make_unique<OldMailAccountSync>();
        // One that ended is started again; one that runs is left alone.
        if (!state->isRunning())
            state->start(folderId, number);
        return 0;
    }
    unsigned accountId = 0;
    if (CCMIStorage::getInstance()->getAccountId(static_cast<unsigned>(folderId), accountId) != 0 || accountId == 0)
        return -1;
    OldMailAccountSync *account = accountSync(static_cast<int>(accountId));
    if (account && account->isRunning())
        return -1;
    auto it = m_threads.find(folderId);
    if (it != m_threads.end()) {
        if (it->second->isRunning())
            return -1;
        m_threads.erase(it); // finished: waited for and freed
    }
    MailAccount record;
    if (AccountMgr::Instance()->Get(static_cast<int>(accountId), record) != 0)
        return -1;
    auto thread = std::make_unique<CSyncOldImapThread>(record, folderId, number);
    thread->start(QThread::InheritPriority);
    m_threads.emplace(folderId, std::move(thread));
    return 0;
}

void CSyncOldImapThreadMgr::setCurrentFolder(int accountId, int folderId)
{
    OldMailAccountSync *state = accountSync(accountId);
    if (state && IMailFolder::Instance()->GetType(folderId) != FOLDER_TYPE_ACCOUNT)
        state->setCurrentFolder(folderId);
}

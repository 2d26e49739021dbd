// The download of older IMAP mail.

#include "transport/imap/CSyncOldImapThreadMgr.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/WorkDescription.h"
#include "transport/imap/ImapAgentCallback.h"
#include "transport/imap/ImapHeaderSync.h"
#include "transport/imap/OldMailBodyWorkers.h"
#include "util/WorkerStop.h"
#include "util/CoreUtil.h"
#include "util/Registered.h"

#include "base/Notify.h"
#include "base/WorkInfo.h"
#include "imap/CcxSocketImap.h"

#include <QObject>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <set>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

std::chrono::milliseconds OldMailAccountSync::s_turnPause = std::chrono::seconds(2);

namespace {

Registered<std::function<int(int)>> &olderMailCounts()
{
    static Registered<std::function<int(int)>> slot;
    return slot;
}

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

// A download went down to the folder's first mail: nothing older is left
// there. Said whole, not as a count down: a count taken while the receive
// pass stored a mail of the same range stays one above what is left, and
// would show a mail to collect for ever.
void PostNothingLeft(int accountId, int workId, int folderId)
{
    UnsyncCountData data;
    data.accountId = accountId;
    data.eventNumber = workId;
    data.folderId = folderId;
    data.count = 0;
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

// The stored mails that came without their text (too large to fetch whole
// with the others): the body worker fetches them.
std::vector<unsigned> HeadersOnly(const std::vector<StoredHeader> &stored)
{
    std::vector<unsigned> ids;
    for (const StoredHeader &header : stored)
        if (!header.whole)
            ids.push_back(header.mailId);
    return ids;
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

void SetOlderMailCounts(std::function<int(int folderId)> count)
{
    olderMailCounts().set(std::move(count));
}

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

namespace {

// One run of a per-folder download: its work item, its connection and its
// steps. The steps say how the run ends; the end is written once (close).
class FolderDownload {
public:
    enum class End { Failed, LoginFailed, Stopped, Done };

    FolderDownload(const MailAccount &account, int folderId, int number, WorkerStop &stop)
        : m_account(account), m_folderId(folderId), m_folder(static_cast<unsigned>(folderId)), m_number(number),
          m_stop(stop), m_bodies(OldMailBodyRegistry::perFolder()), m_store(CCMIStorage::getInstance()),
          m_stoppable(stop, m_imap)
    {
    }

    // The work item of the download, posted as created; its id.
    int begin()
    {
        m_workId = NewWorkInfo(m_folderId, QObject::tr("package"), 0, 0);
        m_work = WorkInfoAt(m_workId);
        if (m_work && m_number > 0)
            m_work->total = m_number;
        SetWorkDescription(m_work, kWorkTextReceivingFolder, -1, m_folderId, kWorkRunning);
        PostWork(kWorkCreated, m_workId);
        return m_workId;
    }

    void run()
    {
        if (!m_store) {
            finish(kWorkFailed, kWorkTextReceiveFailed);
            return;
        }
        PostWork(kWorkChanged, m_workId);
        const End end = download();
        if (end == End::Done && m_reachedBottom)
            PostNothingLeft(m_account.iID, -1, m_folderId);
        close(end);
    }

private:
    End download()
    {
        m_serverPath = m_store->getImapLocalPath(m_folder).toUtf8().toStdString();
        const std::vector<uint32_t> local = SortedLocalUids(m_store, m_folder);
        const End opened = open();
        if (opened != End::Done)
            return opened;
        if (!retryMissing())
            return End::Stopped;
        return local.empty() ? fetchFromTheTop() : fetchBelow(local.front());
    }

    // Connected, logged in and the folder selected; else how the run ends
    // (failed, not left running: the item would show a download forever).
    End open()
    {
        ImapOpening reached = ImapOpening::Open;
        if (OpenImapSession(m_imap, m_account, &reached) != 0)
            return reached == ImapOpening::Login ? End::LoginFailed : End::Failed;
        if (m_serverPath.empty() || !m_imap.SelectMailbox(m_serverPath))
            return End::Failed;
        return End::Done;
    }

    // UIDs the server reported missing earlier are tried again first; a
    // UID still missing, or not fetched now, keeps its command queued.
    // False when the download was stopped.
    bool retryMissing()
    {
        std::vector<CImapCommand> missing;
        m_store->getImapCommandByFolderID(m_folder, IMAP_EXECUTE_FOLDER_SYNC, missing);
        for (const CImapCommand &command : missing) {
            if (command.uSrcFolderID != m_folder)
                continue;
            if (stopped())
                return false;
            const uint64_t uid = ParseServerUid(command.sMailUid);
            if (!uid) {
                m_store->deleteImapCommand(command.uCommandID);
                continue;
            }
            bool fetched = false;
            StoreServerMessages(
                m_imap, m_folder, {uid},
                [&](const std::vector<StoredHeader> &stored, const std::vector<uint64_t> &,
                    const std::vector<uint64_t> &) {
                    fetched = fetched || !stored.empty();
                    if (m_work)
                        m_work->done += static_cast<int>(stored.size());
                    m_bodies.queue(m_account, HeadersOnly(stored));
                    PostCountDown(m_account.iID, -1, m_folderId, static_cast<int>(stored.size()));
                    return true;
                },
                &m_stop);
            if (!fetched)
                continue;
            if (m_number > 0)
                --m_number;
            m_store->deleteImapCommand(command.uCommandID);
        }
        return true;
    }

    // Nothing stored yet: the newest mails up to the folder's number, by
    // blocks of sequence numbers from the top.
    End fetchFromTheTop()
    {
        unsigned stored = 0;
        if (!NumberOf(m_store, m_folder, static_cast<unsigned>(m_account.iID), stored))
            return End::Failed;
        if (m_number <= 0)
            return End::Done;
        const std::optional<uint64_t> status = m_imap.StatusOfMailbox(m_serverPath);
        if (!status || *status < 1)
            return End::Stopped;
        int64_t remaining = static_cast<int64_t>(std::min<uint64_t>(*status, UINT32_MAX));
        SearchBlocks blocks;
        blocks.more = [&remaining] { return remaining >= 1; };
        blocks.criteria = [&remaining] { return SequenceBlock(remaining); };
        blocks.next = [&remaining] { remaining -= 1001; };
        blocks.takes = [stored](uint64_t uid) { return uid <= stored; };
        return fetchDownwards(blocks);
    }

    // Mail stored: the older mails below the lowest stored UID, searched by
    // blocks of UIDs downwards.
    End fetchBelow(uint64_t lowest)
    {
        if (m_number <= 0)
            return End::Done;
        uint64_t first = 1;
        if (std::unique_ptr<CcxMessageSet> one = m_imap.Search("1:1", true))
            if (!one->getMessageSet().empty())
                first = one->getMessageSet().front();
        SearchBlocks blocks;
        blocks.more = [&lowest, first] { return lowest > first; };
        blocks.criteria = [&lowest] {
            if (lowest >= 1002)
                return "UID " + std::to_string(lowest - 1001) + ":" + std::to_string(lowest - 1);
            if (lowest >= 2)
                return "UID 1:" + std::to_string(lowest - 1);
            return std::string("UID 1:1");
        };
        blocks.next = [&lowest] { lowest = lowest > 1001 ? lowest - 1001 : 0; };
        blocks.takes = [](uint64_t) { return true; };
        return fetchDownwards(blocks);
    }

    // Where a download searches, block by block downwards: whether a block
    // is left, its search criteria, the step to the block below it, and
    // whether a UID found there is one to take.
    struct SearchBlocks {
        std::function<bool()> more;
        std::function<std::string()> criteria;
        std::function<void()> next;
        std::function<bool(uint64_t uid)> takes;
    };

    // The highest UIDs taken, as many as are still wanted, searched a block
    // at a time downwards, then stored together; again until the number is
    // reached or no block is left.
    End fetchDownwards(const SearchBlocks &blocks)
    {
        int fetched = 0;
        int failures = 0;
        bool searching = true;
        bool left = false;  // an older mail found but not wanted
        while (fetched < m_number && blocks.more() && searching) {
            std::vector<uint64_t> wanted;
            while (blocks.more() && wanted.size() < static_cast<size_t>(m_number - fetched)) {
                if (stopped())
                    return End::Stopped;
                std::unique_ptr<CcxMessageSet> found;
                const Turn turn = search(blocks.criteria(), failures, found);
                if (turn == Turn::GiveUp) {
                    searching = false;
                    break;
                }
                if (turn == Turn::Again)
                    continue;
                blocks.next();
                const std::vector<uint64_t> &answer = found->getMessageSet();
                for (auto uid = answer.rbegin(); uid != answer.rend(); ++uid) {
                    if (!blocks.takes(*uid))
                        continue;
                    if (wanted.size() < static_cast<size_t>(m_number - fetched))
                        wanted.push_back(*uid);
                    else
                        left = true;
                }
            }
            if (stopped())
                return End::Stopped;
            if (!wanted.empty() && !storeBlock(wanted, fetched))
                return End::Failed;
        }
        m_reachedBottom = !blocks.more() && searching && !left;
        return End::Done;
    }

    // One search of a download loop. A failed one pauses before the loop's
    // next turn; the loop gives up when the connection is lost or after
    // kMaxSearchFailures failures in a row (`failures` counts them).
    enum class Turn { Answered, Again, GiveUp };
    Turn search(const std::string &criteria, int &failures, std::unique_ptr<CcxMessageSet> &found)
    {
        found = m_imap.Search(criteria, true);
        if (found) {
            failures = 0;
            return Turn::Answered;
        }
        if (m_imap.GetError() == CcxImapConnectionLost || ++failures >= kMaxSearchFailures)
            return Turn::GiveUp;
        m_stop.pause(OldMailAccountSync::s_turnPause);
        return Turn::Again;
    }

    // Stores the messages of a block; false when the connection was lost or
    // the download stopped on the way.
    bool storeBlock(const std::vector<uint64_t> &uids, int &count)
    {
        const int rc = StoreServerMessages(
            m_imap, m_folder, uids,
            [&](const std::vector<StoredHeader> &stored, const std::vector<uint64_t> &missing,
                const std::vector<uint64_t> &failed) {
                count += static_cast<int>(stored.size());
                if (m_work)
                    m_work->done += static_cast<int>(stored.size());
                m_bodies.queue(m_account, HeadersOnly(stored));
                PostCountDown(m_account.iID, -1, m_folderId, static_cast<int>(stored.size()));
                // What came and was not stored lies above the older mail the
                // next download fetches: it is tried again with the missing.
                for (const std::vector<uint64_t> *uids : {&missing, &failed})
                    for (uint64_t uid : *uids)
                        RecordMissing(m_store, m_account, m_folder, uid);
                PostWork(kWorkChanged, m_workId);
                return !stopped();
            },
            &m_stop);
        return !(rc != 0 && (m_imap.GetError() == CcxImapConnectionLost || m_stop.stopped()));
    }

    bool stopped() const { return m_stop.stopped() || (m_work && m_work->isStop()); }

    void finish(int status, int code)
    {
        if (m_work && status != kWorkRunning) {
            m_work->total = 0;
            m_work->done = 0;
        }
        SetWorkDescription(m_work, code, -1, -1, status);
        PostWork(kWorkChanged, m_workId);
    }

    void close(End end)
    {
        const bool failed = end == End::Failed || end == End::LoginFailed;
        finish(failed ? kWorkFailed : kWorkDone, failed ? kWorkTextReceiveFailed : kWorkTextDone);
        if (end == End::LoginFailed) {
            int id = m_account.iID, code = m_imap.GetError();
            NotifyImapLoginError(id, code);
        }
        if (end == End::Done) {
            int id = m_account.iID;
            ExecNotify(kNotifyStored, kAccountMailStored, &id);
        }
        m_bodies.clearFlag(m_account.iID);
    }

    const MailAccount &m_account;
    const int m_folderId;
    const unsigned m_folder;
    int m_number;
    WorkerStop &m_stop;
    OldMailBodyRegistry &m_bodies;
    CCMIStorage *m_store;
    CcxSocketImap m_imap;
    const StoppableSocket m_stoppable;
    std::string m_serverPath;
    bool m_reachedBottom = false;  // every older mail of the folder is stored
    int m_workId = -1;
    QSharedPointer<WorkInfo> m_work;
};

} // namespace

void CSyncOldImapThread::run()
{
    FolderDownload download(m_account, m_folderId, m_number, *m_stop);
    m_workId = download.begin();
    download.run();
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
    const std::function<int(int)> olderCount = olderMailCounts().get();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
        m_folderCount = folders.size();
        m_foldersEmptied = 0;
        for (unsigned folder : folders) {
            OldMailFolderEntry entry;
            entry.folderId = static_cast<int>(folder);
            const int known = olderCount ? olderCount(static_cast<int>(folder)) : 0;
            entry.remaining = known > 0 ? known : 0;
            entry.target = count < 0 ? entry.remaining : std::min(count, entry.remaining);
            m_entries.push_back(std::move(entry));
        }
    }
    const int workId = NewWorkInfo(rootId, QObject::tr("package"), 0, 0);
    m_workId = workId;
    QSharedPointer<WorkInfo> work = WorkInfoAt(workId);
    if (work && count > 0)
        work->total = count;
    SetWorkDescription(work, kWorkTextSyncing, rootId, -1, kWorkRunning);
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
    SetWorkDescription(work, code, -1, -1, kWorkFailed);
    PostWork(kWorkChanged, m_workId);
}

// The connection and the work item of one run of an account-level download.
struct OldMailAccountSync::Session {
    Session(WorkerStop &stop, QSharedPointer<WorkInfo> work, int workId)
        : stop(stop), work(std::move(work)), workId(workId), stoppable(stop, imap)
    {
    }

    WorkerStop &stop;
    QSharedPointer<WorkInfo> work;
    const int workId;
    MailAccount account;
    CcxSocketImap imap;
    const StoppableSocket stoppable;
    CCMIStorage *store = CCMIStorage::getInstance();
    OldMailBodyRegistry &bodies = OldMailBodyRegistry::accountLevel();
    int selected = -1;  // the folder the connection has selected
};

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
    Session session(stop, work, workId);
    if (const int refused = open(session))
        return refused;
    Describe(work, kWorkTextSyncing, m_accountId, -1);
    PostWork(kWorkChanged, workId);

    OldMailFolderEntry entry;
    while (!stop.stopped() && !work->isStop() && nextEntry(entry)) {
        Turn turn = selectFolder(session, entry);
        if (turn == Turn::Go)
            turn = queueOlder(session, entry);
        if (turn == Turn::Go)
            turn = fetchBlock(session, entry);
        if (turn == Turn::Lost)
            return endWith(session, kWorkFailed, kWorkTextReceiveFailed, 6);
    }
    session.imap.Logout();
    if (m_foldersEmptied == m_folderCount)
        PostNothingLeft(m_accountId, workId, m_accountId);
    return endWith(session, kWorkDone, kWorkTextDone, 0);
}

// The account's connection with its first folder selected; 0, or the run's
// result when it cannot be opened (the item has failed then).
int OldMailAccountSync::open(Session &session)
{
    if (AccountMgr::Instance()->Get(m_accountId, session.account) != 0) {
        fail(kWorkTextReceiveFailed);
        return 2;
    }
    ImapOpening reached = ImapOpening::Open;
    if (OpenImapSession(session.imap, session.account, &reached) != 0) {
        fail(kWorkTextReceiveFailed);
        if (reached != ImapOpening::Login)
            return 3;
        int id = m_accountId, code = session.imap.GetError();
        NotifyImapLoginError(id, code);
        return 4;
    }
    session.selected = m_accountId + 1;
    const unsigned first = static_cast<unsigned>(session.selected);
    if (!session.imap.SelectMailbox(session.store->getImapLocalPath(first).toUtf8().toStdString())) {
        fail(kWorkTextReceiveFailed);
        return 5;
    }
    return 0;
}

// The entry of the folder the user looks at, else the first; false when
// none is left.
bool OldMailAccountSync::nextEntry(OldMailFolderEntry &entry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_entries.empty())
        return false;
    auto pick = std::find_if(m_entries.begin(), m_entries.end(),
                             [this](const OldMailFolderEntry &e) { return e.folderId == m_currentFolder; });
    entry = pick != m_entries.end() ? *pick : m_entries.front();
    return true;
}

OldMailAccountSync::Turn OldMailAccountSync::selectFolder(Session &session, const OldMailFolderEntry &entry)
{
    if (entry.folderId != -1 && entry.folderId != session.selected) {
        const std::string name =
            session.store->getImapLocalPath(static_cast<unsigned>(entry.folderId)).toUtf8().toStdString();
        if (name.empty() || !session.imap.SelectMailbox(name))
            return failedTurn(session, entry.folderId);
        session.selected = entry.folderId;
        Describe(session.work, kWorkTextSyncing, m_accountId, -1);
    }
    session.work->total = entry.target;
    session.work->done = entry.fetched;
    PostWork(kWorkChanged, session.workId);
    return Turn::Go;
}

// With no UIDs queued: the folder's older UIDs, as many as the entry still
// wants, searched a block of 1001 numbers at a time from the newest down. An
// entry with nothing older left, or with all it wanted, is dropped.
OldMailAccountSync::Turn OldMailAccountSync::queueOlder(Session &session, OldMailFolderEntry &entry)
{
    if (entry.uids.empty()) {
        const unsigned folder = static_cast<unsigned>(entry.folderId);
        const std::vector<uint32_t> local = SortedLocalUids(session.store, folder);
        uint64_t lowest = 0xFFFFFFFFull;
        unsigned number = 0;
        // Older mail lies below the oldest stored mail, or up to the
        // folder's number when nothing is stored.
        uint64_t bound = lowest + 1;
        if (!local.empty()) {
            lowest = local.front();
            bound = lowest;
        } else if (NumberOf(session.store, folder, static_cast<unsigned>(m_accountId), number)) {
            lowest = number;
            bound = uint64_t(number) + 1;
        }
        std::unique_ptr<CcxMessageSet> one = session.imap.Search("1:1", true);
        if (!one)
            return failedTurn(session, entry.folderId);
        const uint64_t first = one->getMessageSet().empty() ? 1 : one->getMessageSet().front();
        // Stored down to the first mail (or numbered below it): nothing older.
        if (local.empty() ? static_cast<uint32_t>(lowest) < static_cast<uint32_t>(first)
                          : static_cast<uint32_t>(lowest) <= static_cast<uint32_t>(first)) {
            PostNothingLeft(m_accountId, session.workId, entry.folderId);
            ++m_foldersEmptied;
            return removeEntry(entry.folderId);
        }
        if (entry.remaining < 1)
            return removeEntry(entry.folderId);
        const size_t wanted = static_cast<size_t>(std::max(0, entry.target - entry.fetched));
        while (entry.remaining >= 1 && entry.uids.size() < wanted) {
            std::unique_ptr<CcxMessageSet> found = session.imap.Search(SequenceBlock(entry.remaining), true);
            if (!found || found->getMessageSet().empty()) {
                // What the blocks before gave is fetched; a first block that
                // fails makes the turn a failed one.
                if (!entry.uids.empty())
                    break;
                return found ? failedTurn(session, entry.folderId, false) : failedTurn(session, entry.folderId);
            }
            entry.remaining -= 1001;
            // A count gone stale may reach mail already stored: only older
            // mail is queued. Each block is older than those before it: it
            // goes in front of them, so the highest UID stays at the back.
            const std::vector<uint64_t> &answer = found->getMessageSet();
            for (auto uid = answer.rbegin(); uid != answer.rend(); ++uid)
                if (*uid < bound)
                    entry.uids.push_front(*uid);
        }
    }
    if (entry.fetched >= entry.target)
        return removeEntry(entry.folderId);
    return Turn::Go;
}

// Whether the turn of `folderId` goes on: not when the download is stopped,
// or when the user now looks at another folder the download still has.
bool OldMailAccountSync::turnGoesOn(const Session &session, int folderId)
{
    if (session.stop.stopped() || session.work->isStop())
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_currentFolder == folderId
        || std::none_of(m_entries.begin(), m_entries.end(),
                        [this](const OldMailFolderEntry &e) { return e.folderId == m_currentFolder; });
}

// Stores the queued messages the entry still wants, newest first, and
// writes the entry back; what a failed fetch, a stop or a change of the
// shown folder left is taken again in a later turn.
OldMailAccountSync::Turn OldMailAccountSync::fetchBlock(Session &session, OldMailFolderEntry &entry)
{
    const unsigned folder = static_cast<unsigned>(entry.folderId);
    std::vector<uint64_t> block;
    while (!entry.uids.empty() && entry.fetched + static_cast<int>(block.size()) < entry.target) {
        block.push_back(entry.uids.back());
        entry.uids.pop_back();
    }
    std::set<uint64_t> handled;
    const int rc = StoreServerMessages(
        session.imap, folder, block,
        [&](const std::vector<StoredHeader> &stored, const std::vector<uint64_t> &missing,
            const std::vector<uint64_t> &) {
            // What was not stored is not handled: the turn tries it again.
            for (const StoredHeader &header : stored) {
                handled.insert(header.uid);
                ++entry.fetched;
                ++session.work->done;
            }
            session.bodies.queue(session.account, HeadersOnly(stored));
            PostCountDown(m_accountId, session.workId, entry.folderId, static_cast<int>(stored.size()));
            for (uint64_t uid : missing) {
                handled.insert(uid);
                RecordMissing(session.store, session.account, folder, uid);
            }
            PostWork(kWorkChanged, session.workId);
            return turnGoesOn(session, entry.folderId);
        },
        &session.stop);
    if (rc != 0 && (session.imap.GetError() == CcxImapConnectionLost || session.stop.stopped()))
        return Turn::Lost;
    for (auto it = block.rbegin(); it != block.rend(); ++it)
        if (!handled.count(*it))
            entry.uids.push_back(*it);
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
        return failedTurn(session, entry.folderId, false);
    return Turn::Again;
}

// A failed turn: a lost connection ends the run (unless `mayBeLost` is
// false: the failure was the server's answer); else the entry is given up
// after a few failures in a row.
OldMailAccountSync::Turn OldMailAccountSync::failedTurn(Session &session, int folderId, bool mayBeLost)
{
    if (mayBeLost && session.imap.GetError() == CcxImapConnectionLost)
        return Turn::Lost;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->folderId == folderId && ++it->failures >= kMaxFailures) {
                m_entries.erase(it);
                break;
            }
    }
    session.stop.pause(s_turnPause);
    return Turn::Again;
}

OldMailAccountSync::Turn OldMailAccountSync::removeEntry(int folderId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->folderId == folderId) {
            m_entries.erase(it);
            break;
        }
    return Turn::Again;
}

int OldMailAccountSync::endWith(Session &session, int status, int code, int result)
{
    m_running = false;
    session.work->total = 0;
    session.work->done = 0;
    SetWorkDescription(session.work, code, -1, -1, status);
    PostWork(kWorkChanged, session.workId);
    session.bodies.clearFlag(m_accountId);
    return result;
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
    if (CCMIStorage::getInstance()->mailFolderType(folderId) == FOLDER_TYPE_ACCOUNT) {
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
    if (state && CCMIStorage::getInstance()->mailFolderType(folderId) != FOLDER_TYPE_ACCOUNT)
        state->setCurrentFolder(folderId);
}

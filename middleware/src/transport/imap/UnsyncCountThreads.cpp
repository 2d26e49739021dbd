// Counting older mail on the server.

#include "transport/imap/UnsyncCountThreads.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/UnsyncCountData.h"
#include "transport/imap/ImapHeaderSync.h"

#include "base/Notify.h"
#include "imap/CcxSocketImap.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>
#include <system_error>

// Counts, on a background thread per request, the server messages of each folder that precede the
// oldest one known locally, and posts each result as a notification. A start copies the accounts
// into its thread, which works through them from the back; for each it reads folders and queued
// commands from the store, then opens one session for all its folders. Each worker owns its stop
// flag, which is checked between accounts and between searches and also cuts the retry pause
// short. The mutex guards just the worker list and the stopping flag, not the counting.
std::chrono::milliseconds UnsyncCountThreads::s_retryPause = std::chrono::milliseconds(500);

namespace {

void PostCount(int accountId, int folderId, uint64_t count)
{
    UnsyncCountData data;
    data.accountId = accountId;
    data.folderId = folderId;
    // The notification carries an int, so larger counts are capped: 3000000000 is posted as
    // 2147483647.
    data.count = static_cast<int>(std::min<uint64_t>(count, INT_MAX));
    ExecNotify(kNotifyUnsync, kUnsyncCountChanged, &data);
}

// The UIDs of queued moves and deletes that still lie in the folder on the
// server.
void QueuedUids(const std::vector<CImapCommand> &commands, unsigned folderId, std::set<uint64_t> &uids)
{
    for (const CImapCommand &command : commands) {
        if (command.uSrcFolderID != folderId)
            continue;
        char *end = nullptr;
        const unsigned long long uid = std::strtoull(command.sMailUid.c_str(), &end, 10);
        // Only text that is a number to its last character counts: "42" is taken, while "", "42x"
        // and "0" are passed over.
        if (end != command.sMailUid.c_str() && *end == '\0' && uid > 0)
            uids.insert(uid);
    }
}

} // namespace

bool UnsyncCountThreads::start(const std::vector<MailAccount> &accounts)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping)
        return false;
    auto worker = std::make_unique<Worker>();
    // The thread gets a plain pointer to the heap object, which stays put when its unique_ptr
    // moves into the list.
    Worker *w = worker.get();
    try {
        w->thread = std::thread([w, accounts] {
            for (auto it = accounts.rbegin(); it != accounts.rend() && !w->stop.stopped(); ++it)
                countAccount(*it, w->stop);
        });
    } catch (const std::system_error &) {
        return false;
    }
    m_workers.push_back(std::move(worker));
    return true;
}

void UnsyncCountThreads::stopAll()
{
    std::list<std::unique_ptr<Worker>> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the same lock as the swap, so no start can add a worker that would miss being
        // joined.
        m_stopping = true;
        workers.swap(m_workers);
    }
    // All are told to stop before the first join, so they wind down side by side; the joins run
    // without the mutex.
    for (auto &w : workers)
        w->stop.stop();
    for (auto &w : workers)
        if (w->thread.joinable())
            w->thread.join();
}

void UnsyncCountThreads::countAccount(const MailAccount &account, WorkerStop &stop)
{
    CCMIStorage *store = CCMIStorage::getInstance();
    std::vector<unsigned> folders;
    store->GetAllFoldersInAccount(static_cast<unsigned>(account.iID), folders);
    if (folders.empty())
        return;
    std::vector<CImapCommand> queued;
    store->getImapCommandByAccountID(static_cast<unsigned>(account.iID), IMAP_EXECUTE_MOVE, queued);
    store->getImapCommandByAccountID(static_cast<unsigned>(account.iID), IMAP_EXECUTE_DELETE, queued);

    CcxSocketImap imap;
    // Declared after the socket it is given, so it is destroyed first on every return path.
    const StoppableSocket stoppable(stop, imap);
    if (OpenImapSession(imap, account) != 0)
        return;

    for (unsigned folder : folders) {
        const std::string name = store->getImapLocalPath(folder).toUtf8().toStdString();
        std::optional<uint64_t> status;
        for (int tries = 0; !status && tries < kStatusTries; ++tries) {
            if (tries > 0 && !stop.pause(s_retryPause))
                return;
            status = imap.StatusOfMailbox(name);
            if (!status && imap.GetError() == CcxImapConnectionLost)
                return; // the rest of the account waits for the next count
        }
        if (!status)
            continue;
        if (*status == 0) {
            PostCount(account.iID, static_cast<int>(folder), 0);
            continue;
        }
        std::vector<int> local;
        store->getMailsUIDInFolder(folder, local);
        std::set<uint64_t> uids;
        for (int uid : local)
            if (uid > 0)
                uids.insert(static_cast<uint64_t>(uid));
        // Mails queued to leave still lie on the server. With local UID 50 and queued UID 40 the
        // search begins at 40, so that mail is not counted as older.
        QueuedUids(queued, folder, uids);
        if (!imap.SelectMailbox(name)) {
            if (imap.GetError() == CcxImapConnectionLost)
                return;
            continue;
        }
        if (uids.empty()) {
            unsigned number = 0;
            if (store->GetImapNumControl(folder, number) != 0)
                number = 0;
            // With no UID to start from, the folder's stored number is the bound and the position
            // found is posted whole, without the minus one used below.
            const std::optional<uint64_t> seq = imap.SearchSIDByUID(number);
            if (seq)
                PostCount(account.iID, static_cast<int>(folder), *seq);
            continue;
        }
        // The set is ascending, so the first UID the server can place is the oldest one still
        // there; one it cannot place gives way to the next. Position 121 means 120 older messages.
        for (uint64_t uid : uids) {
            if (stop.stopped())
                return;
            const std::optional<uint64_t> seq = imap.SearchSIDByUID(uid);
            if (seq) {
                PostCount(account.iID, static_cast<int>(folder), *seq > 0 ? *seq - 1 : 0);
                break;
            }
            if (imap.GetError() == CcxImapConnectionLost)
                return;
        }
    }
    imap.Logout();
}

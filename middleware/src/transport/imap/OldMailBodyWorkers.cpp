// The body workers of the older-mail downloads.

#include "transport/imap/OldMailBodyWorkers.h"

#include "transport/imap/ImapBodyBatch.h"
#include "transport/imap/ImapHeaderSync.h"
#include "transport/TransportWorkers.h"
#include "util/WorkerStop.h"

#include "imap/CcxWinSocketImap.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

std::chrono::milliseconds OldMailBodyRegistry::s_idle = std::chrono::seconds(10);
std::chrono::milliseconds OldMailBodyRegistry::s_retryPause = std::chrono::seconds(5);

struct OldMailBodyRegistry::Impl {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, std::vector<unsigned>> pending;
    std::map<int, bool> wanted;
    std::map<int, bool> running;
    // The account's login was refused: no worker starts again until the
    // download that wanted it ends, so a wrong password costs one attempt.
    std::map<int, bool> refused;

    void work(const MailAccount &account, WorkerStop &stop);
};

OldMailBodyRegistry::OldMailBodyRegistry() : d(std::make_shared<Impl>())
{
}

OldMailBodyRegistry::~OldMailBodyRegistry() = default;

OldMailBodyRegistry &OldMailBodyRegistry::accountLevel()
{
    static OldMailBodyRegistry *registry = new OldMailBodyRegistry; // workers may outlive static destruction
    return *registry;
}

OldMailBodyRegistry &OldMailBodyRegistry::perFolder()
{
    static OldMailBodyRegistry *registry = new OldMailBodyRegistry;
    return *registry;
}

void QueueOldMailBody(const MailAccount &account, unsigned mailId)
{
    OldMailBodyRegistry::perFolder().queue(account, mailId);
}

void OldMailBodyRegistry::queue(const MailAccount &account, const std::vector<unsigned> &mailIds)
{
    if (mailIds.empty())
        return;
    std::shared_ptr<Impl> impl = d;
    std::lock_guard<std::mutex> lock(impl->mutex);
    std::vector<unsigned> &pending = impl->pending[account.iID];
    pending.insert(pending.end(), mailIds.begin(), mailIds.end());
    impl->changed.notify_all();
    if (impl->running[account.iID] || impl->refused[account.iID])
        return;
    impl->wanted[account.iID] = true;
    impl->running[account.iID] = true;
    const bool started = TransportWorkers::instance().start(
        [impl, account](WorkerStop &stop) { impl->work(account, stop); });
    if (!started)
        impl->running[account.iID] = false;
}

void OldMailBodyRegistry::clearFlag(int accountId)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->wanted[accountId] = false;
    d->refused[accountId] = false;
    d->changed.notify_all();
}

void OldMailBodyRegistry::clearAll()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    for (auto &flag : d->wanted)
        flag.second = false;
    d->changed.notify_all();
}

bool OldMailBodyRegistry::hasWorker(int accountId)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->running[accountId];
}

void OldMailBodyRegistry::Impl::work(const MailAccount &account, WorkerStop &stop)
{
    const int id = account.iID;
    std::unique_ptr<CcxWinSocketImap> imap;
    std::unique_ptr<StoppableSocket> stoppable;
    unsigned selected = 0;
    bool loginRefused = false;

    // Wakes the worker's waits when the registry changes or the stop comes.
    auto isWanted = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return wanted[id];
    };
    // A logged-in connection; false when none can be had (refused, stopped,
    // or no longer wanted after a failed attempt).
    auto connect = [&]() -> bool {
        while (!imap) {
            if (stop.stopped() || loginRefused)
                return false;
            stoppable.reset();
            auto socket = std::make_unique<CcxWinSocketImap>();
            socket->setTimeout(60);
            stoppable = std::make_unique<StoppableSocket>(stop, *socket);
            const int rc = OpenImapSession(*socket, account);
            if (rc == 0) {
                imap = std::move(socket);
                selected = 0;
                return true;
            }
            stoppable.reset();
            if (rc == CcxImapLoginRefused) {
                loginRefused = true;
                return false;
            }
            if (!isWanted() || !stop.pause(OldMailBodyRegistry::s_retryPause))
                return false;
        }
        return true;
    };
    // The list's bodies, a batch at a time; a batch whose connection is lost
    // is tried once more over a new one, then its first mail is given up
    // (the start-up body fetch takes it at the next start).
    auto fetch = [&](std::vector<unsigned> list) {
        int lostInARow = 0;
        while (!list.empty() && !stop.stopped()) {
            if (!connect())
                return;
            const size_t before = list.size();
            if (FetchImapBodies(*imap, list, selected, stop) != CcxImapConnectionLost)
                return;
            stoppable.reset();
            imap.reset();
            lostInARow = list.size() < before ? 1 : lostInARow + 1;
            if (lostInARow >= 2 && !list.empty()) {
                list.erase(list.begin());
                lostInARow = 0;
            }
        }
    };
    auto takeList = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<unsigned> list;
        list.swap(pending[id]);
        return list;
    };

    while (!stop.stopped() && !loginRefused) {
        std::vector<unsigned> list = takeList();
        if (list.empty()) {
            std::unique_lock<std::mutex> lock(mutex);
            if (!wanted[id])
                break;
            changed.wait_for(lock, OldMailBodyRegistry::s_idle,
                             [&] { return !wanted[id] || !pending[id].empty(); });
            continue;
        }
        fetch(std::move(list));
    }
    // The flag is clear: what was queued meanwhile is still fetched.
    if (!stop.stopped() && !loginRefused)
        fetch(takeList());
    if (imap)
        imap->Logout();
    stoppable.reset();
    std::lock_guard<std::mutex> lock(mutex);
    running[id] = false;
    if (loginRefused) {
        refused[id] = true;
        pending[id].clear(); // the start-up body fetch takes them at the next start
    }
}

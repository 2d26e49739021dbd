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

namespace {

// A worker's connection, made when it is needed and made again after a loss.
struct BodySession {
    BodySession(const MailAccount &of, WorkerStop &workerStop) : account(of), stop(workerStop) {}

    const MailAccount &account;
    WorkerStop &stop;
    std::unique_ptr<CcxWinSocketImap> imap;
    std::unique_ptr<StoppableSocket> stoppable;
    unsigned selected = 0;
    bool loginRefused = false;

    void drop()
    {
        stoppable.reset();
        imap.reset();
    }
};

} // namespace

struct OldMailBodyRegistry::Impl {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, std::vector<unsigned>> pending;
    std::map<int, bool> wanted;
    std::map<int, bool> running;
    // The account's login was refused: no worker starts again until the
    // download that wanted it ends, so a wrong password costs one attempt.
    std::map<int, bool> refused;

    void runWorker(const MailAccount &account, WorkerStop &stop);
    bool isWanted(int id);
    bool connect(BodySession &session);
    void fetch(BodySession &session, std::vector<unsigned> list);
    std::vector<unsigned> takeList(int id);
    void finish(BodySession &session);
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
        [impl, account](WorkerStop &stop) { impl->runWorker(account, stop); });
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

bool OldMailBodyRegistry::Impl::isWanted(int id)
{
    std::lock_guard<std::mutex> lock(mutex);
    return wanted[id];
}

// A logged-in connection; false when none can be had (refused, stopped, or
// no longer wanted after a failed attempt).
bool OldMailBodyRegistry::Impl::connect(BodySession &session)
{
    while (!session.imap) {
        if (session.stop.stopped() || session.loginRefused)
            return false;
        session.stoppable.reset();
        auto socket = std::make_unique<CcxWinSocketImap>();
        socket->setTimeout(60);
        session.stoppable = std::make_unique<StoppableSocket>(session.stop, *socket);
        const int rc = OpenImapSession(*socket, session.account);
        if (rc == 0) {
            session.imap = std::move(socket);
            session.selected = 0;
            return true;
        }
        session.stoppable.reset();
        if (rc == CcxImapLoginRefused) {
            session.loginRefused = true;
            return false;
        }
        if (!isWanted(session.account.iID) || !session.stop.pause(OldMailBodyRegistry::s_retryPause))
            return false;
    }
    return true;
}

// The list's bodies, a batch at a time; a batch whose connection is lost is
// tried once more over a new one, then its first mail is given up (the
// start-up body fetch takes it at the next start).
void OldMailBodyRegistry::Impl::fetch(BodySession &session, std::vector<unsigned> list)
{
    int lostInARow = 0;
    while (!list.empty() && !session.stop.stopped()) {
        if (!connect(session))
            return;
        const size_t before = list.size();
        if (FetchImapBodies(*session.imap, list, session.selected, session.stop) != CcxImapConnectionLost)
            return;
        session.drop();
        lostInARow = list.size() < before ? 1 : lostInARow + 1;
        if (lostInARow >= 2 && !list.empty()) {
            list.erase(list.begin());
            lostInARow = 0;
        }
    }
}

std::vector<unsigned> OldMailBodyRegistry::Impl::takeList(int id)
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<unsigned> list;
    list.swap(pending[id]);
    return list;
}

// The worker's end: its connection closed and its account free for the next.
void OldMailBodyRegistry::Impl::finish(BodySession &session)
{
    const int id = session.account.iID;
    if (session.imap)
        session.imap->Logout();
    session.stoppable.reset();
    std::lock_guard<std::mutex> lock(mutex);
    running[id] = false;
    if (session.loginRefused) {
        refused[id] = true;
        pending[id].clear(); // the start-up body fetch takes them at the next start
    }
}

void OldMailBodyRegistry::Impl::runWorker(const MailAccount &account, WorkerStop &stop)
{
    const int id = account.iID;
    BodySession session(account, stop);
    while (!stop.stopped() && !session.loginRefused) {
        std::vector<unsigned> list = takeList(id);
        if (list.empty()) {
            // Waits until the registry changes or the stop comes.
            std::unique_lock<std::mutex> lock(mutex);
            if (!wanted[id])
                break;
            changed.wait_for(lock, OldMailBodyRegistry::s_idle, [&] { return !wanted[id] || !pending[id].empty(); });
            continue;
        }
        fetch(session, std::move(list));
    }
    // The flag is clear: what was queued meanwhile is still fetched.
    if (!stop.stopped() && !session.loginRefused)
        fetch(session, takeList(id));
    finish(session);
}

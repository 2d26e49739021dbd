/*
 * Runs one account's mail jobs on a single thread: enqueue() and the auto-receive timer feed
 * run(), which takes one job at a time and hands it to execute(). The job opens its own
 * Pop3Session and reports to the handler through call(), on this same thread. One mutex guards the
 * queue, the timer, the time-out and the state of the running job. It is released while a job
 * runs, so cancel() and shutdown() can reach a job that waits for the server, and a handler can
 * call back into the worker. The worker must be held by a shared_ptr before its thread is started.
 */
#include "Pop3Worker.h"

#include "Pop3Log.h"
#include "Pop3Session.h"
#include "pop3/cmEventHandler.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

namespace {

constexpr uint64_t kMaxMessageBytes = 256ull << 20;
constexpr int kMaxAutoMinutes = 366 * 24 * 60; // longer intervals wait a year

} // namespace

// Starts no thread: shared_from_this() does not work until a shared_ptr owns the worker, hence the
// separate start().
Pop3Worker::Pop3Worker(std::unique_ptr<cmUserAccount> account, int timeoutSeconds)
    : m_account(std::move(account))
    , m_timeout(timeoutSeconds)
{
}

Pop3Worker::~Pop3Worker()
{
    shutdown();
}

void Pop3Worker::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    startThread();
}

// The caller holds m_mutex. A joinable m_thread means the thread exists already; after a shutdown
// nothing is started and the result is false.
bool Pop3Worker::startThread()
{
    if (m_stop || m_thread.joinable())
        return !m_stop;
    try {
        // The thread keeps its worker alive, so a worker shut down from its
        // own thread (an account deleted by its handler) can finish its call first.
        std::shared_ptr<Pop3Worker> self = shared_from_this();
        m_thread = std::thread([self] { self->run(); });
        return true;
    } catch (const std::system_error &e) {
        // Out of threads: the jobs wait in the queue, and the next one asked
        // for tries to start the thread again.
        pop3Log().error("POP3 %s: no job thread: %s", m_account->getUserName().c_str(), e.what());
        return false;
    }
}

void Pop3Worker::shutdown()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        // Jobs still waiting are dropped here without a report to the handler.
        m_queue.clear();
        if (m_running) {
            m_runningCancelled = true;
            if (m_runningStatus)
                m_runningStatus->cancel();
        }
        // Moved out under the lock but joined after it is released: run() needs the mutex to see
        // m_stop, so joining with it held would deadlock. A second shutdown finds no thread here
        // and returns.
        thread = std::move(m_thread);
    }
    m_wake.notify_all();
    if (!thread.joinable())
        return;
    // A thread cannot join itself. When the handler causes the shutdown, the thread is detached
    // and leaves run() once its current job has returned.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

void Pop3Worker::enqueue(Job job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(job));
        startThread();
    }
    m_wake.notify_all();
}

void Pop3Worker::cancel(int workId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running && m_runningWorkId == workId) {
        // The flag is what the job's own checks see; cancelling the stream status is for a job
        // that is waiting on the network and reaches no check.
        m_runningCancelled = true;
        if (m_runningStatus)
            m_runningStatus->cancel();
    }
    // A queued job is reported as cancelled when its turn comes, from this
    // account's thread like every other report.
    for (Job &job : m_queue)
        if (job.workId == workId)
            job.cancelled = true;
}

void Pop3Worker::setAutoInterval(int minutes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Negative values become 0, which turns the timer off; 600000 becomes 527040.
        m_autoMinutes = std::clamp(minutes, 0, kMaxAutoMinutes);
        m_nextAuto = Clock::now() + std::chrono::minutes(m_autoMinutes);
        startThread();
    }
    m_wake.notify_all();
}

void Pop3Worker::setTimeout(int seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timeout = std::max(1, seconds);
}

void Pop3Worker::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Evaluated again after every wake-up, because a wake-up may be spurious or come from
            // a changed interval.
            auto due = [&] { return m_autoMinutes > 0 && Clock::now() >= m_nextAuto; };
            auto ready = [&] { return m_stop || !m_queue.empty() || due(); };
            while (!ready()) {
                if (m_autoMinutes > 0)
                    m_wake.wait_until(lock, m_nextAuto);
                else
                    m_wake.wait(lock);
            }
            if (m_stop)
                return;
            // Requested jobs go before the timed one. A timer that runs out during a long job
            // stays due, and gives one receive job however many intervals have passed.
            if (!m_queue.empty()) {
                job = std::move(m_queue.front());
                m_queue.pop_front();
            } else {
                // The job's number keeps its default from Job; the next interval counts from now,
                // the start of this job, not from its end.
                job.kind = Job::Receive;
                job.notify = false; // the engine's own timed job
                m_nextAuto = Clock::now() + std::chrono::minutes(m_autoMinutes);
            }
            m_running = true;
            m_runningWorkId = job.workId;
            m_runningCancelled = job.cancelled;
            // A fresh status for each job, so that the cancellation of one job cannot stop the
            // connection of the next.
            m_runningStatus = std::make_shared<mailnet::StreamStatus>();
        }
        // Runs without the mutex: isCancelled() and open() lock it themselves, and it is not
        // recursive.
        execute(job);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_runningStatus.reset();
    }
}

void Pop3Worker::execute(Job &job)
{
    if (isCancelled()) {
        exception(job, CANCEL_OK, "cancelled before it started");
        return;
    }
    switch (job.kind) {
    case Job::Receive:
        receive(job);
        break;
    case Job::Count:
        count(job);
        break;
    case Job::Stat:
        statistics(job);
        break;
    case Job::List:
        list(job);
        break;
    case Job::Delete:
        remove(job);
        break;
    }
}

bool Pop3Worker::isCancelled()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runningCancelled;
}

// Reports an outcome by code, good ones included; cancellations and completed deletions are not
// logged.
void Pop3Worker::exception(const Job &job, int code, const std::string &text)
{
    if (code != CANCEL_OK && code != DEL_OK)
        pop3Log().info("POP3 %s: job %d: code %d: %s", m_account->getUserName().c_str(), job.workId, code, text.c_str());
    call(job, [&](cmEventHandler &h) { h.Email_excption_callback(job.workId, code, text); });
}

// Returns the handler's answer, or 0 when it threw, so a message with content whose handler threw
// does not count as stored. `data` mostly points to a local of the job and must not be kept by the
// handler after the call.
long Pop3Worker::deliver(const Job &job, int type, void *data, long size, const std::string &uid)
{
    long answer = 0;
    call(job, [&](cmEventHandler &h) { answer = h.Email_receive_callback(job.workId, type, data, size, uid); });
    return answer;
}

template <typename F>
void Pop3Worker::call(const Job &job, F f)
{
    // An exception of the handler must not end the account's thread (and the
    // process with it): it is logged and the job goes on.
    cmEventHandler *h = m_account->handler();
    // Set before each call because all jobs of the account share the handler; otherwise the false
    // of a timed job would remain for the next requested one.
    h->m_bNotify = job.notify;
    try {
        f(*h);
    } catch (const std::exception &e) {
        pop3Log().error("POP3 handler of %s threw: %s", m_account->getUserName().c_str(), e.what());
    } catch (...) {
        pop3Log().error("POP3 handler of %s threw", m_account->getUserName().c_str());
    }
}

void Pop3Worker::phase(const Job &job, int value)
{
    deliver(job, RECV_PHASE, &value, sizeof value);
}

// Tells the handler only about changes, so a row of jobs on a reachable server gives one report.
void Pop3Worker::setOnline(const Job &job, bool online)
{
    if (m_online == int(online))
        return;
    m_online = int(online);
    call(job, [&](cmEventHandler &h) { h.Email_status_callback(online); });
}

// Cancellation is tested first because it also breaks the connection, which would otherwise be
// reported as LNK_ERROR. `code` is used only when the session is still usable.
void Pop3Worker::failed(Job &job, const Pop3Session &session, int code)
{
    if (isCancelled())
        exception(job, CANCEL_OK, "cancelled");
    else if (session.connectionLost())
        exception(job, LNK_ERROR, session.error());
    else
        exception(job, code, session.error());
}

// Connects and logs in. On false the failure has been reported already, with a code of its own.
bool Pop3Worker::open(Job &job, Pop3Session &session)
{
    // One copy serves both connect and login, so a setter called in between cannot mix old and new
    // settings.
    const cmUserAccount::Settings settings = m_account->settings();
    int timeout;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        timeout = m_timeout;
    }
    if (!session.connect(settings, timeout)) {
        if (isCancelled()) {
            exception(job, CANCEL_OK, "cancelled");
            return false;
        }
        setOnline(job, false);
        exception(job, session.addressRejected() ? VERITIFY_URL : LNK_ERROR, session.error());
        return false;
    }
    // Online means the server was reached; a login refused afterwards does not change it.
    setOnline(job, true);
    if (!session.login(settings.user, settings.password)) {
        failed(job, session, session.credentialsRefused() ? VERITIFY_USCA : LNK_ERROR);
        return false;
    }
    int loggedIn = 1;
    deliver(job, RECV_AUTH, &loggedIn, sizeof loggedIn);
    return true;
}

void Pop3Worker::receive(Job &job)
{
    // m_runningStatus is read without the lock here: only this thread assigns it, in run().
    Pop3Session session(m_runningStatus);
    phase(job, 0);
    if (!open(job, session))
        return;
    std::vector<Pop3Session::Entry> entries;
    if (!session.list(entries)) {
        failed(job, session, REVC_FAILD_TOTAL);
        return;
    }
    phase(job, 1);
    std::list<std::string> stored;
    call(job, [&](cmEventHandler &h) { h.Email_search_callback(stored); });
    std::set<std::string> known(stored.begin(), stored.end());

    // New: listed after the newest stored message; older: not stored, listed before it.
    size_t newestStored = 0;
    // newestStored is one past the last stored entry. With A, B, C, D listed and B stored it is 2:
    // A is older, C and D are new. With nothing stored it is 0 and all are new.
    for (size_t i = 0; i < entries.size(); ++i)
        if (known.count(entries[i].uid))
            newestStored = i + 1;
    // These point into `entries`, which must not change until the loop over the targets is done.
    std::vector<const Pop3Session::Entry *> newer;
    std::vector<const Pop3Session::Entry *> older;
    std::set<std::string> taken;
    for (size_t i = 0; i < entries.size(); ++i) {
        // A UID listed twice is taken once, at its first place.
        if (known.count(entries[i].uid) || !taken.insert(entries[i].uid).second)
            continue;
        (i >= newestStored ? newer : older).push_back(&entries[i]);
    }
    int onServer = static_cast<int>(entries.size());
    deliver(job, RECV_COUNT, &onServer, sizeof onServer);
    int olderCount = static_cast<int>(older.size());
    deliver(job, RECV_UNRECEIVED, &olderCount, 0);

    std::vector<const Pop3Session::Entry *> targets;
    if (job.number == 0) {
        targets = newer;
    } else {
        // Reversed to give the newest first: older A, B, C with number 2 gives C, B. A negative
        // number skips the cut and takes them all.
        targets.assign(older.rbegin(), older.rend());
        if (job.number > 0 && targets.size() > static_cast<size_t>(job.number))
            targets.resize(static_cast<size_t>(job.number));
    }

    phase(job, 2);
    int receivedNow = 0;
    const int total = static_cast<int>(targets.size());
    for (int i = 0; i < total; ++i) {
        const Pop3Session::Entry &entry = *targets[static_cast<size_t>(i)];
        if (isCancelled()) {
            exception(job, CANCEL_OK, "cancelled");
            return;
        }
        std::string message;
        if (entry.size > kMaxMessageBytes) {
            exception(job, REVC_FAILD, "message " + entry.uid + " is larger than 256 MiB: not received");
        } else if (!session.retrieve(entry.index, message)) {
            // A lost connection or a cancellation ends the job; a refusal of this one message is
            // reported and the loop goes on.
            if (session.connectionLost() || isCancelled()) {
                failed(job, session, REVC_FAILD);
                return;
            }
            exception(job, REVC_FAILD, session.error());
        } else {
            const long size = static_cast<long>(message.size());
            // Only an answer equal to the size counts as stored. The UID then joins `known`, which
            // keeps it out of the remaining count below.
            if (deliver(job, RECV_MAIL, &message[0], size, entry.uid) == size) {
                ++receivedNow;
                known.insert(entry.uid);
            } else {
                exception(job, REVC_INTRGRITY, "the store did not take message " + entry.uid);
            }
        }
        // Sent for failed messages too, so the progress reaches `total`.
        call(job, [&](cmEventHandler &h) {
            h.Email_proccess_callback(job.workId, total, i + 1, entry.index, static_cast<int64_t>(entry.size));
        });
    }
    // This job marked nothing for deletion, so a failed QUIT costs only the logout report and the
    // final result still follows.
    if (session.quit())
        deliver(job, RECV_LOGOUT, nullptr, 0);
    // Counts distinct UIDs still not stored, older ones included: in the example above, after C
    // and D are received, A is left and the result is 1, with 2 received now.
    std::set<std::string> left;
    for (const auto &entry : entries)
        if (!known.count(entry.uid))
            left.insert(entry.uid);
    int remaining = static_cast<int>(left.size());
    deliver(job, RECV_DONE, &remaining, receivedNow);
}

void Pop3Worker::count(Job &job)
{
    Pop3Session session(m_runningStatus);
    if (!open(job, session))
        return;
    std::vector<Pop3Session::Entry> entries;
    if (!session.list(entries)) {
        failed(job, session, REVC_FAILD_TOTAL);
        return;
    }
    std::list<std::string> stored;
    call(job, [&](cmEventHandler &h) { h.Email_search_callback(stored); });
    const std::set<std::string> known(stored.begin(), stored.end());
    size_t newestStored = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (known.count(entries[i].uid))
            newestStored = i + 1;
    std::set<std::string> counted;
    for (size_t i = 0; i < entries.size(); ++i) {
        const bool isNew = i >= newestStored;
        // Above 0 takes every message not stored; 0 needs isNew true, below 0 needs it false. With
        // A, B, C, D listed and B stored, 1 gives 3, 0 gives 2 and -1 gives 1.
        if (!known.count(entries[i].uid) && (job.number > 0 || (job.number == 0) == isNew))
            counted.insert(entries[i].uid);
    }
    session.quit();
    int result = static_cast<int>(counted.size());
    // The size -1 tells this answer from that of receive(), which passes a count of 0 or more.
    deliver(job, RECV_DONE, &result, -1);
}

void Pop3Worker::statistics(Job &job)
{
    Pop3Session session(m_runningStatus);
    unsigned count = 0;
    uint64_t bytes = 0;
    if (!open(job, session)) {
        exception(job, STAT_FAILD, session.error());
        return;
    }
    if (!session.stat(count, bytes)) {
        if (session.connectionLost() || isCancelled())
            failed(job, session, STAT_FAILD);
        exception(job, STAT_FAILD, session.error());
        return;
    }
    session.quit();
    // The total is split into low and high word: 5368709120 bytes become {1073741824, 1}. The size
    // argument carries the message count, not the length of the data.
    uint32_t words[2] = {static_cast<uint32_t>(bytes & 0xffffffffu), static_cast<uint32_t>(bytes >> 32)};
    deliver(job, RECV_STAT, words, static_cast<long>(count));
}

void Pop3Worker::list(Job &job)
{
    Pop3Session session(m_runningStatus);
    std::vector<Pop3Session::Entry> entries;
    if (!open(job, session)) {
        exception(job, STAT_FAILD, session.error());
        return;
    }
    if (!session.list(entries)) {
        if (session.connectionLost() || isCancelled())
            failed(job, session, STAT_FAILD);
        exception(job, STAT_FAILD, session.error());
        return;
    }
    session.quit();
    size_t first = 0;
    // The newest are at the end of the list: 10 entries with number 3 start at position 7. A
    // number of 0 or less, or one beyond the list, keeps them all.
    if (job.number > 0 && entries.size() > static_cast<size_t>(job.number))
        first = entries.size() - static_cast<size_t>(job.number);
    std::vector<uint64_t> pairs;
    for (size_t i = first; i < entries.size(); ++i) {
        pairs.push_back(entries[i].index);
        pairs.push_back(entries[i].size);
    }
    // Two values per message, number then size, so half the length is the message count.
    deliver(job, RECV_LIST, pairs.data(), static_cast<long>(pairs.size() / 2));
}

void Pop3Worker::remove(Job &job)
{
    Pop3Session session(m_runningStatus);
    // Starts with every UID requested and is shortened only after a successful QUIT, so an early
    // end reports them all as not deleted.
    std::list<std::string> notDeleted = job.uids;
    // Each way out of this method passes here, so the handler gets the list after the code, on
    // failure as well.
    auto finish = [&](int code, const std::string &text) {
        exception(job, code, text);
        long count = static_cast<long>(notDeleted.size());
        deliver(job, RECV_DELETED, &notDeleted, count);
    };
    if (!open(job, session)) {
        finish(DEL_FAILD, session.error());
        return;
    }
    std::vector<Pop3Session::Entry> entries;
    if (!session.list(entries)) {
        if (session.connectionLost() || isCancelled())
            failed(job, session, DEL_FAILD);
        finish(DEL_FAILD, session.error());
        return;
    }
    std::map<std::string, unsigned> indexOf;
    for (const auto &entry : entries)
        indexOf.emplace(entry.uid, entry.index);

    // UIDs the server no longer holds are done; the others wait for QUIT.
    std::list<std::string> marked;
    std::list<std::string> refused;
    for (const std::string &uid : job.uids) {
        auto found = indexOf.find(uid);
        // Neither marked nor refused, so the UID drops out of the final list and counts as
        // deleted.
        if (found == indexOf.end())
            continue;
        if (isCancelled())
            break;
        if (session.remove(found->second))
            marked.push_back(uid);
        else if (session.connectionLost())
            break;
        else
            refused.push_back(uid);
    }
    if (isCancelled() || session.connectionLost()) {
        // Nothing is deleted before a successful QUIT.
        finish(isCancelled() ? CANCEL_OK : DEL_FAILD, isCancelled() ? "cancelled" : session.error());
        return;
    }
    if (!session.quit()) {
        finish(DEL_FAILD, session.error());
        return;
    }
    // Asked for A, B and C, with C not on the server and B refused: A is marked, B alone is
    // reported, and the code is DEL_FAILD although A is gone.
    notDeleted = refused;
    if (notDeleted.empty())
        finish(DEL_OK, std::to_string(marked.size()) + " messages deleted");
    else
        finish(DEL_FAILD, "the server refused to delete " + std::to_string(notDeleted.size()) + " messages");
}

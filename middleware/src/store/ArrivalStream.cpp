// ArrivalStream: batches of arrivals stored on a thread of their own.

#include "store/ArrivalStream.h"

// Passes batches from the handing thread to one storing thread through m_waiting; m_mutex guards
// the queue and its flags. hand() starts a batch's parse and queues it, run() takes batches out in
// order, and store() waits for their parses, stores them together and runs the callbacks. Once a
// `stored` answers false, m_wanted stays false: hand() refuses new batches, and those still queued
// are dropped without their callbacks being run.
ArrivalStream::ArrivalStream(CCMIStorage *store, std::function<void()> committed, std::function<void()> committing)
    : m_store(store), m_committed(std::move(committed)), m_committing(std::move(committing))
{
}

ArrivalStream::~ArrivalStream()
{
    finish();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool ArrivalStream::hand(std::vector<MailArrival> &arrivals, Stored stored, Storing storing)
{
    Batch batch;
    batch.arrivals = &arrivals;
    batch.stored = std::move(stored);
    batch.storing = std::move(storing);
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_waiting.size() < kMostWaiting || !m_wanted; });
        if (!m_wanted)
            return false;
    }
    if (!arrivals.empty()) {
        CCMIStorage *store = m_store;
        // Started outside the lock, so the storing thread is not held up. A future from std::async
        // waits for its task when destroyed.
        batch.parsed = std::async(std::launch::async, [store, &arrivals] { return store->parseNewMails(arrivals, true); });
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.push_back(std::move(batch));
    }
    m_changed.notify_all();
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    return true;
}

void ArrivalStream::finish()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Batches being stored have already left m_waiting, so an empty queue alone does not mean the
    // work is done.
    m_changed.wait(lock, [this] { return m_waiting.empty() && !m_storing; });
}

void ArrivalStream::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    bool first = true;
    for (;;) {
        m_changed.wait(lock, [this] { return !m_waiting.empty() || m_closing; });
        if (m_waiting.empty())
            return;
        std::vector<Batch> batches;
        // With 5 batches waiting, the first round takes 1 and the next takes the other 4 plus any
        // handed meanwhile; once no more are wanted, it takes 0.
        const size_t take = !m_wanted ? 0 : first ? 1 : m_waiting.size();
        for (size_t i = 0; i < take; ++i) {
            batches.push_back(std::move(m_waiting.front()));
            m_waiting.pop_front();
        }
        // Batches handed after a `stored` asked for no more are dropped (their
        // parses, and the files written ahead, with them).
        std::deque<Batch> dropped;
        if (!m_wanted)
            dropped.swap(m_waiting);
        first = false;
        m_storing = true;
        // Taking batches made room, so a waiting hand() can go on before the long store begins.
        m_changed.notify_all();
        lock.unlock();
        dropped.clear();
        const bool wanted = batches.empty() || store(batches);
        // Freed before m_storing is cleared, so finish() returns only after the callbacks, and any
        // arrivals they own, are gone.
        batches.clear();
        lock.lock();
        m_wanted = m_wanted && wanted;
        m_storing = false;
        m_changed.notify_all();
    }
}

bool ArrivalStream::store(std::vector<Batch> &batches)
{
    std::vector<std::shared_ptr<CCMIStorage::ParsedArrivals>> parses;
    std::vector<std::pair<std::vector<MailArrival> *, CCMIStorage::ParsedArrivals *>> parsed;
    for (Batch &batch : batches) {
        if (batch.arrivals->empty())
            continue;
        // Blocks until this batch's parse is done; `parses` keeps the results alive for the bare
        // pointers in `parsed`.
        parses.push_back(batch.parsed.valid() ? batch.parsed.get() : nullptr);
        parsed.emplace_back(batch.arrivals, parses.back().get());
    }
    // What the caller keeps per batch goes into the batches' own commit.
    const auto beforeCommit = [this, &batches] {
        for (Batch &batch : batches)
            if (batch.storing)
                batch.storing();
        if (m_committing)
            m_committing();
    };
    if (!parsed.empty())
        m_store->addNewMails(parsed, beforeCommit);
    else
        beforeCommit();
    bool wanted = true;
    // Every batch stored is told, even after one that wants no more.
    for (Batch &batch : batches)
        if (batch.stored && !batch.stored())
            wanted = false;
    if (m_committed)
        m_committed();
    return wanted;
}

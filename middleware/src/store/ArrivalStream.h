#pragma once
// Batches of arrivals stored one after another on a storing thread of
// their own while the next ones are fetched, parsed and their content files
// written: a receive pass, an older-mail download and the store benchmark
// hand their batches to it. A batch's parse, and the writing of its whole
// messages' files under temporary names, begin as it is handed, on a thread
// of the batch's own; the storing thread then has only the rows, the
// renames, the sync and the commit to do, so one batch's sync and commit
// overlap the next batches' parse and files. Storing a batch takes longer
// than fetching one, so batches that came in while one was stored are
// stored together, in one transaction and one sync (CCMIStorage::addNewMails
// of several batches); the first batch is stored alone, so the first mails
// show as soon as they can. What every stored mail is promised
// (CCMIStorage::addNewMails) holds for each batch.
//
// One storing thread for the whole stream keeps the store's connection, and
// the statements prepared on it, from batch to batch.

#include "kelvane/CCMIStorage.h"
#include "kelvane/MailDesc.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ArrivalStream {
public:
    // `committed`, when given, is called on the storing thread after each
    // commit, once its batches are told. `committing`, when given, is called
    // on the storing thread inside each commit's transaction, once its
    // batches' `storing` have run: a caller that keeps something per batch
    // (how far a pass came) writes it there once for them all, in the same
    // commit as the batches (with no arrivals to store, in a transaction of
    // its own).
    explicit ArrivalStream(CCMIStorage *store, std::function<void()> committed = nullptr,
                           std::function<void()> committing = nullptr);
    // Waits until every batch handed is stored.
    ~ArrivalStream();
    ArrivalStream(const ArrivalStream &) = delete;
    ArrivalStream &operator=(const ArrivalStream &) = delete;

    // Called on the storing thread once a batch is committed (each
    // arrival's result set), in the order the batches were handed; false
    // asks for no further batches.
    using Stored = std::function<bool()>;
    // Called on the storing thread inside the batch's transaction, once each
    // arrival's result is set and before the commit (which may still fail:
    // `stored` tells what came of it), in the order the batches were handed.
    using Storing = std::function<void()>;

    // Hands `arrivals` over (the caller keeps them alive and unchanged until
    // `stored` has run; `stored` may own them): first waits while
    // kMostWaiting batches wait to be stored, so what is fetched ahead stays
    // bounded. False, with the batch not stored, once a `stored` has asked
    // for no further batches.
    bool hand(std::vector<MailArrival> &arrivals, Stored stored, Storing storing = nullptr);
    // Waits until every batch handed is stored.
    void finish();

    // The batches waiting are stored together, with one sync and one commit,
    // the two waits for the disk: the more may wait, the fewer of those (a
    // batch of whole messages holds at most a few MiB).
    static constexpr size_t kMostWaiting = 8;

private:
    // `stored` may own the arrivals that the parse reads: it is declared
    // first, so a batch dropped unstored waits for its parse (and removes
    // the files it wrote) before the arrivals go.
    struct Batch {
        std::vector<MailArrival> *arrivals = nullptr;
        Stored stored;
        Storing storing;
        std::future<std::shared_ptr<CCMIStorage::ParsedArrivals>> parsed;
    };

    void run();
    // Stores the batches in one transaction, then tells each in turn.
    bool store(std::vector<Batch> &batches);

    CCMIStorage *const m_store;
    const std::function<void()> m_committed;
    const std::function<void()> m_committing;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_waiting; // handed and not yet being stored
    bool m_storing = false;
    bool m_wanted = true;
    bool m_closing = false;
    std::thread m_thread;
};

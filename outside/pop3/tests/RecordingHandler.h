/*
 * Callbacks record their arguments under one mutex, and those that can end a wait also signal the
 * condition variable that waitFor sleeps on. Accepted mail adds its UID to the set that later
 * searches are answered from, so one handler used for several jobs behaves like a store that
 * remembers. Results stay in public fields, and the counters run on across jobs.
 */
#pragma once
// A POP3 event handler for the tests: records every call, plays the store
// (answers the search with its UIDs, keeps or refuses messages) and lets the
// test wait for the end of a job.

#include "pop3/cmEventHandler.h"
#include "testsupport/HangLimit.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class RecordingHandler : public cmEventHandler {
public:
    struct Exception {
        int workId;
        int code;
        std::string text;
    };

    explicit RecordingHandler(std::atomic<int> *destroyed = nullptr) : m_destroyed(destroyed) {}
    ~RecordingHandler() override
    {
        // The counter belongs to the caller and must outlive the handler.
        if (m_destroyed)
            ++*m_destroyed;
    }

    void Email_status_callback(bool online) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        onlineStates.push_back(online);
    }

    void Email_excption_callback(int workId, int code, const std::string &text) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        exceptions.push_back({workId, code, text});
        changed.notify_all();
    }

    long Email_receive_callback(int workId, int type, void *data, long size, const std::string &uid) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        types.push_back(type);
        switch (type) {
        case RECV_MAIL:
            // A refused mail leaves only its type on record; returning 0 here also skips the
            // notification, which no waiter needs.
            if (refuse.count(uid))
                return 0;
            messages[uid] = std::string(static_cast<const char *>(data), static_cast<size_t>(size));
            received.push_back(uid);
            stored.insert(uid);
            return size;
        case RECV_DONE:
            doneCount = *static_cast<int *>(data);
            doneSize = size;
            ++jobsDone;
            break;
        case RECV_DELETED:
            notDeleted = *static_cast<std::list<std::string> *>(data);
            ++jobsDone;
            break;
        case RECV_STAT:
            statCount = size;
            // The low word comes first: words {5, 1} give 4294967301. The cast must precede the
            // shift, since shifting a 32-bit value by 32 is undefined.
            statBytes = static_cast<const uint32_t *>(data)[0] | uint64_t(static_cast<const uint32_t *>(data)[1]) << 32;
            ++jobsDone;
            break;
        case RECV_LIST:
            // Here size counts pairs, so 3 entries copy 6 numbers.
            listed.assign(static_cast<const uint64_t *>(data), static_cast<const uint64_t *>(data) + 2 * size);
            ++jobsDone;
            break;
        default:
            break;
        }
        changed.notify_all();
        return size;
    }

    void Email_search_callback(std::list<std::string> &uids) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        uids.assign(stored.begin(), stored.end());
    }

    // Waits until `jobs` jobs ended with an answer or `failures` exceptions came.
    bool waitFor(int jobs, size_t failures = 1, std::chrono::seconds limit = testsupport::kHangLimit)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // True can mean failure as well as success. Totals are cumulative: a second job needs jobs
        // = 2, and after one counted failure the default returns at once.
        return changed.wait_for(lock, limit, [&] { return jobsDone >= jobs || failureCount() >= failures; });
    }

    // Takes no lock because waitFor calls it with the non-recursive mutex held; other callers must
    // hold it themselves.
    size_t failureCount() const
    {
        size_t n = 0;
        for (const auto &e : exceptions)
            n += e.code != REVC_INTRGRITY && e.code != DEL_OK && e.code != REVC_FAILD;
        return n;
    }

    std::vector<int> codes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int> result;
        for (const auto &e : exceptions)
            result.push_back(e.code);
        return result;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::string> stored;
    std::set<std::string> refuse;
    std::map<std::string, std::string> messages;
    std::vector<std::string> received;
    std::vector<int> types;
    std::vector<Exception> exceptions;
    std::vector<bool> onlineStates;
    std::list<std::string> notDeleted;
    std::vector<uint64_t> listed;
    int jobsDone = 0;
    // -1 tells "no answer yet" from a count of zero.
    int doneCount = -1;
    long doneSize = 0;
    long statCount = -1;
    uint64_t statBytes = 0;

private:
    std::atomic<int> *m_destroyed;
};

#pragma once
// What the readers of the task list see of the work items made while a watch
// lives: each item's text and status at each of its notifications (read
// together, as the list reads them on (9,36) and (9,37)), and every pair that
// a thread reading all of them over and over met in between. A text belongs to
// one state: a reader that meets it beside two statuses saw one of them with
// another state's text (the empty text excepted: a new item's and a finished
// pass's).

#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"
#include "base/WorkInfo.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class TaskItemWatch {
public:
    using Pair = std::pair<QString, int>;

    TaskItemWatch() : m_first(WorkInfoTotalNumber())
    {
        AddNotify(kNotifyWorkItem, &TaskItemWatch::onNotify, this);
        m_reader = std::thread([this] { readAll(); });
    }
    ~TaskItemWatch()
    {
        stop();
        DeleteNotify(&TaskItemWatch::onNotify, this);
    }
    TaskItemWatch(const TaskItemWatch &) = delete;
    TaskItemWatch &operator=(const TaskItemWatch &) = delete;

    // The reader thread ends (what it met stays).
    void stop()
    {
        m_stop = true;
        if (m_reader.joinable())
            m_reader.join();
    }

    // The pairs of the item's notifications, in order.
    std::vector<Pair> notified(int workId) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_notified.find(workId);
        return found == m_notified.end() ? std::vector<Pair>() : found->second;
    }
    // The items made since the watch began that were notified.
    std::vector<int> items() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int> out;
        for (const auto &entry : m_notified)
            out.push_back(entry.first);
        return out;
    }
    // Every text met beside more than one status, with the statuses.
    std::vector<std::string> mixed() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::map<QString, std::set<int>> statuses;
        for (const auto &entry : m_notified)
            for (const Pair &pair : entry.second)
                statuses[pair.first].insert(pair.second);
        for (const auto &entry : m_read)
            for (const Pair &pair : entry.second)
                statuses[pair.first].insert(pair.second);
        std::vector<std::string> out;
        for (const auto &[text, seen] : statuses) {
            if (text.isEmpty() || seen.size() < 2)
                continue;
            std::string line = "\"" + text.toStdString() + "\" with";
            for (int status : seen)
                line += " " + std::to_string(status);
            out.push_back(line);
        }
        return out;
    }
    // How many pairs the reader thread met (it read while the jobs ran).
    size_t readPairs() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t n = 0;
        for (const auto &entry : m_read)
            n += entry.second.size();
        return n;
    }

private:
    static void onNotify(int code, void *data, void *context)
    {
        if ((code != kWorkCreated && code != kWorkChanged) || !data)
            return;
        auto *self = static_cast<TaskItemWatch *>(context);
        const int id = *static_cast<int *>(data);
        const QSharedPointer<WorkInfo> item = WorkInfoAt(id);
        if (!item || id < self->m_first)
            return;
        const Pair pair = item->textAndStatus();
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_notified[id].push_back(pair);
    }

    void readAll()
    {
        while (!m_stop) {
            const int last = WorkInfoTotalNumber();
            for (int id = m_first; id < last; ++id) {
                const QSharedPointer<WorkInfo> item = WorkInfoAt(id);
                if (!item)
                    continue;
                const Pair pair = item->textAndStatus();
                std::lock_guard<std::mutex> lock(m_mutex);
                m_read[id].insert(pair);
            }
            // Paced, so that on a machine of two cores the jobs keep theirs.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    const int m_first;
    mutable std::mutex m_mutex;
    std::map<int, std::vector<Pair>> m_notified;
    std::map<int, std::set<Pair>> m_read;
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
};

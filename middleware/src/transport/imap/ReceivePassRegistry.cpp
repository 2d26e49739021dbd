// The registry of running passes.

#include "transport/imap/ReceivePassRegistry.h"

#include "transport/WorkerStop.h"

#include <chrono>
#include <system_error>

struct ReceivePassRegistry::Pass {
    WorkerStop stop;
    std::thread thread;
};

bool ReceivePassRegistry::start(int accountId, ImapPassKind kind)
{
    joinFinished();
    std::unique_lock<std::timed_mutex> lock(m_mutex, std::chrono::milliseconds(10));
    if (!lock.owns_lock() || m_stopping || m_running.count(accountId))
        return false;
    auto pass = std::make_shared<Pass>();
    try {
        // The entry and the handle are in place before the pass can end: its
        // end waits for this lock.
        pass->thread = std::thread([this, accountId, kind, pass] {
            RunImapPass(accountId, kind, pass->stop);
            finish(accountId, pass);
        });
    } catch (const std::system_error &) {
        return false;
    }
    m_running.emplace(accountId, pass);
    return true;
}

void ReceivePassRegistry::finish(int accountId, const std::shared_ptr<Pass> &pass)
{
    std::lock_guard<std::timed_mutex> lock(m_mutex);
    auto it = m_running.find(accountId);
    if (it != m_running.end() && it->second == pass)
        m_running.erase(it);
    // Its own handle: joined by the next start or by stopAll once it returns.
    if (pass->thread.joinable())
        m_finished.push_back(std::move(pass->thread));
}

bool ReceivePassRegistry::running(int accountId)
{
    std::lock_guard<std::timed_mutex> lock(m_mutex);
    return m_running.count(accountId) > 0;
}

void ReceivePassRegistry::joinFinished()
{
    std::vector<std::thread> finished;
    {
        std::lock_guard<std::timed_mutex> lock(m_mutex);
        finished.swap(m_finished);
    }
    for (std::thread &t : finished)
        t.join();
}

void ReceivePassRegistry::stopAll()
{
    std::vector<std::shared_ptr<Pass>> running;
    {
        std::lock_guard<std::timed_mutex> lock(m_mutex);
        m_stopping = true;
        for (auto &entry : m_running)
            running.push_back(entry.second);
    }
    for (auto &pass : running)
        pass->stop.stop();
    // A pass removes its entry and hands its handle over when it ends.
    for (;;) {
        joinFinished();
        {
            std::lock_guard<std::timed_mutex> lock(m_mutex);
            if (m_running.empty() && m_finished.empty())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

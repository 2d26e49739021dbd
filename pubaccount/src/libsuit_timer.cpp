#include "sorrelby/libsuit_timer.h"

#include <QTimer>

#include <map>
#include <mutex>

namespace {

// Running timers by identifier. Qt hands out timer identifiers process-wide,
// so one table serves the timers of every thread.
struct TimerTable {
    std::mutex lock;
    std::map<std::uintptr_t, libsuit_timer *> owners;
};

TimerTable &table()
{
    static TimerTable t;
    return t;
}

} // namespace

libsuit_timer::libsuit_timer() = default;

libsuit_timer::~libsuit_timer()
{
    stop();
}

int libsuit_timer::start(unsigned int elapse)
{
    if (m_timer)
        stop();
    auto timer = std::make_unique<QTimer>();
    // QTimer takes a signed interval; longer ones are clamped.
    timer->start(elapse > 0x7fffffffu ? 0x7fffffff : static_cast<int>(elapse));
    if (!timer->isActive() || timer->timerId() <= 0)
        return 0;
    const auto id = static_cast<std::uintptr_t>(timer->timerId());
    QObject::connect(timer.get(), &QTimer::timeout, [id] { TimerProc(id); });
    {
        TimerTable &t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        t.owners.emplace(id, this);  // an identifier already present keeps its entry
    }
    m_id = id;
    m_timer = std::move(timer);
    return static_cast<int>(m_id);
}

int libsuit_timer::stop()
{
    if (!m_timer)
        return 0;
    delTimer();
    // Deleting the timer also drops a tick already queued for it.
    m_timer.reset();
    m_id = 0;
    return 1;
}

void libsuit_timer::delTimer()
{
    TimerTable &t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    const auto found = t.owners.find(m_id);
    if (found != t.owners.end() && found->second == this)
        t.owners.erase(found);
}

void libsuit_timer::TimerProc(std::uintptr_t timerId)
{
    libsuit_timer *owner = nullptr;
    {
        TimerTable &t = table();
        std::lock_guard<std::mutex> guard(t.lock);
        const auto found = t.owners.find(timerId);
        if (found != t.owners.end())
            owner = found->second;
    }
    // Outside the lock: timeout() may stop or restart timers.
    if (owner)
        owner->timeout();
}

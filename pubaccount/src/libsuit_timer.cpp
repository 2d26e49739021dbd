#include "sorrelby/libsuit_timer.h"

#include <QTimer>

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
    QObject::connect(timer.get(), &QTimer::timeout, [this] { timeout(); });
    // QTimer takes a signed interval; longer ones are clamped.
    timer->start(elapse > 0x7fffffffu ? 0x7fffffff : static_cast<int>(elapse));
    if (!timer->isActive() || timer->timerId() <= 0)
        return 0;
    m_id = timer->timerId();
    m_timer = std::move(timer);
    return m_id;
}

int libsuit_timer::stop()
{
    if (!m_timer)
        return 0;
    // Deleting the timer also drops a tick already queued for it.
    m_timer.reset();
    m_id = 0;
    return 1;
}

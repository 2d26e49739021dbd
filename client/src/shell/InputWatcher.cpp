#include "shell/InputWatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <utility>

InputWatcher::~InputWatcher() = default;

AppInputWatcher::AppInputWatcher() = default;

AppInputWatcher::~AppInputWatcher()
{
    if (m_seen && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void AppInputWatcher::watch(std::function<void()> seen)
{
    if (!m_seen && QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    m_seen = std::move(seen);
}

bool AppInputWatcher::isWatching() const
{
    return bool(m_seen);
}

bool AppInputWatcher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        if (m_seen) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Not from inside the filter: the callback may delete widgets
            // that are still receiving this event.
            QTimer::singleShot(0, this, [seen = std::move(m_seen)] { seen(); });
            m_seen = nullptr;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event); // the input is never consumed
}

/*
 * Reports the user's next input once, then rests until watch() is called again. AppInputWatcher
 * puts an event filter on the application and takes it off at the first input event;
 * XssInputWatcher polls the X server's idle time with a timer and takes a drop as input. In both,
 * a stored callback means that watching is on, and it is cleared before the callback runs.
 */
#include "shell/InputWatcher.h"

#include "services/OrvanaLog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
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
    // A stored callback means that the filter is in place already, so a second watch() just swaps
    // the callback.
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
            // A moved-from function has no defined content; without this line isWatching() could
            // still say true.
            m_seen = nullptr;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event); // the input is never consumed
}

// Xlib's macros (KeyPress, None, Bool...) collide with Qt's names: included
// only below the code that uses Qt's.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <log4cpp/Category.hh>

XssInputWatcher *XssInputWatcher::create()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    int event = 0;
    int error = 0;
    if (!XScreenSaverQueryExtension(display, &event, &error)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return new XssInputWatcher(display);
}

XssInputWatcher::XssInputWatcher(void *display) : m_display(display), m_timer(new QTimer(this))
{
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &XssInputWatcher::pollIdle);
}

XssInputWatcher::~XssInputWatcher()
{
    XCloseDisplay(static_cast<Display *>(m_display));
}

long XssInputWatcher::idle() const
{
    auto *display = static_cast<Display *>(m_display);
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info)
        return -1;
    long result = -1;
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        result = long(info->idle);
    XFree(info);
    return result;
}

void XssInputWatcher::watch(std::function<void()> seen)
{
    m_seen = std::move(seen);
    m_lastIdle = idle();
    m_timer->start();
}

bool XssInputWatcher::isWatching() const
{
    return bool(m_seen);
}

void XssInputWatcher::pollIdle()
{
    const long now = idle();
    // A fall from 5000 to 100 is input, a rise to 5250 is not. If either reading is -1, the new
    // one just becomes the base for the next poll.
    if (now >= 0 && m_lastIdle >= 0 && now < m_lastIdle) {
        m_timer->stop();
        // The state is cleared before the call, so the callback may call watch() again; the return
        // below then keeps the new m_lastIdle.
        auto seen = std::move(m_seen);
        m_seen = nullptr;
        if (seen)
            seen();
        return;
    }
    m_lastIdle = now;
}

InputWatcher *DefaultInputWatcher()
{
    static InputWatcher *watcher = [] () -> InputWatcher * {
        // Under X11 without a usable extension the application's own events serve as well.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            if (XssInputWatcher *xss = XssInputWatcher::create())
                return xss; // lives as long as the program
        OrvanaLog().info("new-mail tip: the application's own input events tell that the user is back");
        return new AppInputWatcher;
    }();
    return watcher;
}

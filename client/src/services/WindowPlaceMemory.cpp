// A window's place written to its setting as it changes, and read back.
#include "services/WindowPlaceMemory.h"

#include "services/ShellServices.h"

#include "basewidgets/WidgetUtil.h"

#include <QEvent>
#include <QWidget>

#include <utility>

WindowPlaceMemory::WindowPlaceMemory(QWidget *window, QString key, double screenShare, QSize least,
                                     std::function<bool()> maximized)
    : QObject(window), m_window(window), m_key(std::move(key)), m_screenShare(screenShare), m_least(least),
      m_maximized(std::move(maximized))
{
    window->installEventFilter(this);
}

QString WindowPlaceMemory::remembered() const
{
    return ShellServices::instance()->setting(m_key);
}

bool WindowPlaceMemory::place() const
{
    return PlaceWindow(m_window, remembered(), m_screenShare, m_least);
}

bool WindowPlaceMemory::eventFilter(QObject *watched, QEvent *event)
{
    // The window's geometry and state are already the new ones when these
    // events are delivered.
    if (watched == m_window
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize
            || event->type() == QEvent::WindowStateChange))
        remember();
    return QObject::eventFilter(watched, event);
}

// A minimised or hidden window keeps the place it had when last shown.
void WindowPlaceMemory::remember()
{
    if (!m_window->isVisible() || m_window->isMinimized())
        return;
    const QString place = WindowPlaceText(m_window, m_maximized());
    ShellServices *services = ShellServices::instance();
    if (services->setting(m_key) != place)
        services->setSetting(m_key, place);
}

// The rectangle the pop-ups stay inside.
#include "util/PageGeometry.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

// The QPointer turns null by itself when the page is deleted, so calendarPageRect cannot get a
// stale pointer.
QPointer<QWidget> &registeredPage()
{
    static QPointer<QWidget> page;
    return page;
}

} // namespace

void registerCalendarPage(QWidget *page)
{
    registeredPage() = page;
}

QRect calendarPageRect(const QPoint &anchor)
{
    if (QWidget *page = registeredPage())
        return QRect(page->mapToGlobal(QPoint(0, 0)), page->size());
    // screenAt gives null for a point outside every screen, hence the primary screen as second
    // choice; without any screen the result is a null rectangle.
    QScreen *screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The rectangle the pop-ups stay inside.
#include "util/PageGeometry.h"

#include "fennwick/CalendarPage.h"

#include <QGuiApplication>
#include <QScreen>

QRect calendarPageRect(const QPoint &anchor)
{
    if (CalendarPage *page = CalendarPage::instance())
        return QRect(page->mapToGlobal(QPoint(0, 0)), page->size());
    QScreen *screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

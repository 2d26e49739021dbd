// The activity editor window and its registry.
#include "editor/NewActivitiesWindow.h"

#include <QCloseEvent>

namespace {

QList<NewActivitiesWindow *> &registry()
{
    static QList<NewActivitiesWindow *> open;
    return open;
}

} // namespace

NewActivitiesWindow *NewActivitiesWindow::open(QSharedPointer<CalendarActionData> action, bool editing)
{
    if (NewActivitiesWindow *window = find(action)) {
        window->show();
        return window;
    }
    auto *window = new NewActivitiesWindow(std::move(action), editing);
    registry().append(window);
    window->show();
    return window;
}

NewActivitiesWindow *NewActivitiesWindow::openNew(int calendarId)
{
    auto *window = new NewActivitiesWindow(calendarId);
    registry().append(window);
    window->show();
    return window;
}

NewActivitiesWindow *NewActivitiesWindow::find(const QSharedPointer<CalendarActionData> &action)
{
    for (NewActivitiesWindow *window : registry())
        if (window->m_action == action)
            return window;
    return nullptr;
}

QList<NewActivitiesWindow *> NewActivitiesWindow::windows()
{
    return registry();
}

void NewActivitiesWindow::closeAll()
{
    const QList<NewActivitiesWindow *> open = registry(); // closing edits the registry
    for (NewActivitiesWindow *window : open)
        window->close();
}

NewActivitiesWindow::NewActivitiesWindow(QSharedPointer<CalendarActionData> action, bool editing)
    : m_editing(editing)
    , m_action(std::move(action))
{
}

NewActivitiesWindow::NewActivitiesWindow(int calendarId)
    : m_editing(false)
    , m_action(QSharedPointer<CalendarActionData>::create())
{
    m_action->calendarId = calendarId;
    m_action->remindOnDevice = 1;
}

NewActivitiesWindow::~NewActivitiesWindow()
{
    // Also a window destroyed without a close event leaves the registry.
    registry().removeAll(this);
}

void NewActivitiesWindow::closeEvent(QCloseEvent *event)
{
    const bool listed = registry().removeOne(this);
    event->accept();
    if (listed)
        deleteLater();
}

#pragma once
// The window in which an activity is created or edited: a title bar, the
// tool bar and the form. Every road into the editor goes through open() or
// openNew(); a registry of the open windows (GUI thread only) makes a second
// open() of the same record object show the window that already edits it.
// A closed window leaves the registry and is deleted later.

#include "basewidgets/StretchWidget.h"

#include "message/CalendarData.h"

#include <QList>
#include <QSharedPointer>

class NewActivitiesSubject;
class NewActivitiesToolBar;
class TitleBar;

class NewActivitiesWindow : public StretchWidget {
    Q_OBJECT
public:
    // The window of `action` (the same object, not an equal record); a new
    // one when none is open. Shown either way. A new activity (not editing)
    // gets the default times on the day its caller put into startTime
    // (today when it has none) and remindOnDevice 1.
    static NewActivitiesWindow *open(QSharedPointer<CalendarActionData> action, bool editing);
    // A new window for a new activity in calendar `calendarId`.
    static NewActivitiesWindow *openNew(int calendarId);
    // The open window of `action`, null when none.
    static NewActivitiesWindow *find(const QSharedPointer<CalendarActionData> &action);
    // The open windows, in opening order.
    static QList<NewActivitiesWindow *> windows();
    static void closeAll();

    NewActivitiesWindow(QSharedPointer<CalendarActionData> action, bool editing);
    explicit NewActivitiesWindow(int calendarId);
    ~NewActivitiesWindow() override;

    QSharedPointer<CalendarActionData> action() const { return m_action; }
    bool isEditing() const { return m_editing; }
    TitleBar *titleBar() const { return m_titleBar; }
    NewActivitiesToolBar *toolBar() const { return m_toolBar; }
    NewActivitiesSubject *form() const { return m_form; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build();

    bool m_editing;
    QSharedPointer<CalendarActionData> m_action;
    TitleBar *m_titleBar = nullptr;
    NewActivitiesToolBar *m_toolBar = nullptr;
    NewActivitiesSubject *m_form = nullptr;
};

#pragma once
// The window in which an activity is created or edited. Every road into the
// editor goes through open() or openNew(); a registry of the open windows
// makes a second open() of the same record object show the window that
// already edits it.

#include "basewidgets/StretchWidget.h"

#include "message/CalendarData.h"

#include <QList>
#include <QSharedPointer>

class NewActivitiesWindow : public StretchWidget {
    Q_OBJECT
public:
    // The window of `action` (the same object, not an equal record); a new
    // one when none is open. Shown either way.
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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_editing;
    QSharedPointer<CalendarActionData> m_action;
};

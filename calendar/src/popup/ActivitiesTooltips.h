#pragma once
// The card of one activity, shown beside the widget clicked for it, with
// edit and delete buttons. It destroys itself when closed.

#include "basewidgets/QssWidget.h"

#include "message/CalendarData.h"

#include <QSharedPointer>

class ActivitiesTooltips : public QssWidget {
    Q_OBJECT
public:
    explicit ActivitiesTooltips(QSharedPointer<CalendarActionData> action, QWidget *parent = nullptr);

    QSharedPointer<CalendarActionData> action() const { return m_action; }

public slots:
    void showAbout(QWidget *target);

signals:
    // The card deleted its activity.
    void sigUpdate();

private:
    QSharedPointer<CalendarActionData> m_action;
};

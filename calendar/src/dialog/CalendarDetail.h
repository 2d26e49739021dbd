#pragma once
// A read-only dialog with one calendar's name and explanation, filled by
// its caller through the two setters; no buttons, closed from its title bar.

#include "basewidgets/Dialog.h"

class QLabel;

class CalendarDetail : public Dialog {
    Q_OBJECT
public:
    explicit CalendarDetail(QWidget *parent = nullptr);

    void setCalendarName(const QString &name);
    void setExplanation(const QString &text);

private:
    QLabel *m_calendarName;
    QLabel *m_explanation;
};

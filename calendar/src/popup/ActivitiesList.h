#pragma once
// The floating list of one day's activities, opened from a day cell's
// overflow button. It destroys itself when closed.

#include "basewidgets/QssWidget.h"

#include <QDate>

class ActivitiesList : public QssWidget {
    Q_OBJECT
public:
    explicit ActivitiesList(const QDate &day, QWidget *parent = nullptr);

    QDate day() const { return m_day; }
    // Places the panel at `anchor` (global coordinates).
    void showAt(const QPoint &anchor);

private:
    QDate m_day;
};

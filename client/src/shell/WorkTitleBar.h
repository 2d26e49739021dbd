#pragma once
// The task list's title bar at the foot of the right column.

#include "basewidgets/QssWidget.h"

class QLabel;

class WorkTitleBar : public QssWidget {
    Q_OBJECT
public:
    explicit WorkTitleBar(int mode, QWidget *parent = nullptr);

signals:
    void sigExpandClicked();

private:
    int m_mode;
};

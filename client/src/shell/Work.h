#pragma once
// The task list panel that floats over the foot of the right column.

#include "basewidgets/QssWidget.h"

class Work : public QssWidget {
    Q_OBJECT
public:
    explicit Work(QWidget *parent = nullptr);

signals:
    void sigStatusChanged(int workId, int status);
};

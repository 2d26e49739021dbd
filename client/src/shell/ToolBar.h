#pragma once
// The main tool bar: a stack of four command pages chosen by the title
// bar's tabs.

#include <QStackedWidget>

class ToolBar : public QStackedWidget {
    Q_OBJECT
public:
    explicit ToolBar(QWidget *parent = nullptr);

public slots:
    // Pages 0 to 3; any other index does nothing.
    void setPage(int index);

signals:
    void sigRespondTriggered();
    void sigRespondAllTriggered();
    void sigForwardTriggered();
};

#pragma once
// The task list's title bar: the description of the latest work item, and
// the collapse button (mode 0, on the panel) or no button (mode 1, the
// collapsed bar at the foot of the main window). Follows (4,28). The
// USB-disk edition shows the counts of all tasks with a state icon, the
// expand button on the collapsed bar, and takes a left click anywhere on
// the bar for its button.

#include "basewidgets/QssWidget.h"

class QLabel;
class QPushButton;

class WorkTitleBar : public QssWidget {
    Q_OBJECT
public:
    explicit WorkTitleBar(int mode, QWidget *parent = nullptr);
    ~WorkTitleBar() override;

    QLabel *iconLabel() const { return m_iconLabel; }
    QLabel *textLabel() const { return m_textLabel; }
    QPushButton *collapseButton() const { return m_collapse; }
    QPushButton *expandButton() const { return m_expand; }

public slots:
    void updateText();

signals:
    void sigCollapseClicked();
    void sigExpandClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void createButtons();
    static void notifyCallback(int code, void *data, void *context);

    QLabel *m_iconLabel;
    QLabel *m_textLabel;
    int m_mode;
    QPushButton *m_collapse;
    QPushButton *m_expand;
};

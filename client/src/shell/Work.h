#pragma once
// The task list panel: every background work item with its account,
// description, progress and status; "Cancel All" while work runs, "Finish"
// once everything ended. Reads the core at each refresh and follows (4,28).
// The main window floats it over the foot of its right column.

#include "basewidgets/QssWidget.h"

class QPushButton;
class TableView;
class WorkModel;
class WorkTitleBar;

class Work : public QssWidget {
    Q_OBJECT
public:
    explicit Work(QWidget *parent = nullptr);
    ~Work() override;

    TableView *view() const { return m_view; }
    WorkModel *model() const { return m_model; }
    WorkTitleBar *titleBar() const { return m_titleBar; }
    QPushButton *cancelAllButton() const { return m_cancelAllButton; }
    QPushButton *finishButton() const { return m_finishButton; }
    // How often the view was reset (tests tell a repaint from a reset).
    int resets() const { return m_resets; }

public slots:
    void updateView();
    void updateButton();

signals:
    void sigStatusChanged(int mailId, int status);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static void notifyCallback(int code, void *data, void *context);
    void onClicked(const QModelIndex &index);

    WorkTitleBar *m_titleBar;
    TableView *m_view;
    WorkModel *m_model;
    QPushButton *m_cancelAllButton;
    QPushButton *m_finishButton;
    int m_resets = 0;
};

#pragma once
// The tool bar of the activity editor window. Only "SaveAndClose" is placed;
// the delete and repetition-period buttons exist, named and (delete) wired,
// but the bar does not offer them.

#include "basewidgets/QssWidget.h"

class QPushButton;

class NewActivitiesToolBar : public QssWidget {
    Q_OBJECT
public:
    explicit NewActivitiesToolBar(QWidget *parent = nullptr);
    ~NewActivitiesToolBar() override;

signals:
    void sigSaveAndCloseBtnClicked();
    void sigDeleteBtnClicked();

private:
    QPushButton *m_saveToolbarBtn;
    // Children of the bar, hidden and outside its layout.
    QPushButton *m_delToolbarBtn;
    QPushButton *m_repeatBtn;
};

#pragma once
// The row of buttons between a writer window's title bar and its writer. It
// holds nothing of the mail: each button emits a signal that the window
// connects to the writer. AddBCC and Mass to single are toggles; the writer
// and the shared action 26 can set their state from outside.

#include "basewidgets/QssWidget.h"

class QPushButton;

class MailWriterToolBar : public QssWidget {
    Q_OBJECT
public:
    explicit MailWriterToolBar(QWidget *parent = nullptr);

    // A new separator ("Separator"), drawn by the style sheet.
    static QssWidget *createSeparator();

signals:
    void sigSaveToolbarBtnClicked();
    void sigEnclosureToolbarBtnClicked();
    void sigAddressorToolbarBtnClicked();
    void sigContactsToolbarBtnClicked();
    void sigAddBCCToolbarBtnClicked(bool checked);
    void sigMassToolbarBtnClicked(bool checked);

public slots:
    void slotSaveToolbarBtnClicked();
    void slotEnclosureToolbarBtnClicked();
    void slotAddressorToolbarBtnClicked();
    void slotContactsToolbarBtnClicked();
    // Checks or unchecks AddBCC without emitting anything.
    void slotSetBCCBtnState(bool isChecked);

private:
    void initMembers();
    void initUi();
    void initTexts();
    void initConnections();

    QPushButton *m_saveToolbarBtn;
    QPushButton *m_enclosureToolbarBtn;
    QPushButton *m_addressorToolbarBtn;
    QPushButton *m_addBCCToolbarBtn;
    QPushButton *m_contactsToolbarBtn;
    QPushButton *m_massToolbarBtn;
};

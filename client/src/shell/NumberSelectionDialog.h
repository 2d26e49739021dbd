#pragma once
// Asks how much of a folder's older mail to collect: all of it, or only the
// most recent N. Run by MainWindow::collectOldMail when more mails wait on
// the server than the collect limit allows. The USB-disk edition speaks of
// synchronising, proposes the configured receive count and leads on to the
// disk's space check with "next step".

#include "basewidgets/Dialog.h"

class ComboBox;
class QRadioButton;

class NumberSelectionDialog : public Dialog {
    Q_OBJECT
public:
    NumberSelectionDialog(int folderId, int number, QWidget *parent = nullptr);

    // The chosen count; for all of them -1 (the USB-disk edition: the
    // number of mails waiting, which its space check needs).
    int count() const;

    // The counts offered for `number` mails not received: 100, 200, ... up
    // to 600 and not above the number, then the number itself when it is
    // not a multiple of 100.
    static QStringList countItems(int number);

    QRadioButton *allButton() const { return m_all; }
    QRadioButton *recentButton() const { return m_recent; }
    ComboBox *countBox() const { return m_countBox; }

private:
    void createWidgets(int folderId, int number);
    void initUi();

    QLabel *m_label;
    QRadioButton *m_all;
    QRadioButton *m_recent;
    ComboBox *m_countBox;
    int m_number;
};

#pragma once
// The backup program's window: how much space the backup needs, the target
// folder (at first the first removable volume, else the home folder), and
// the buttons to change it and to start.

#include "basewidgets/Dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class SelectPathDlg : public Dialog {
    Q_OBJECT
public:
    explicit SelectPathDlg(QWidget *parent = nullptr);

    qint64 neededSize() const { return m_needed; }

private slots:
    void slotSelctPath();
    void slotRemoval();

private:
    qint64 m_needed;
    QLabel *m_pTipLab;
    QLineEdit *m_pLineEdit;
    QPushButton *m_pSelectBtn;
    QPushButton *m_pRemovalBtn;
};

#pragma once
// The USB-disk edition's first page on a disk without an account: a guide
// picture and "next step" (exec() gives 1); closing it gives 0.

#include <QDialog>

class QPushButton;
class UdishTitleBar;

class GuideDialog : public QDialog {
    Q_OBJECT
public:
    explicit GuideDialog(QWidget *parent = nullptr);

    int exec() override;

private:
    UdishTitleBar *m_titleBar;
    QPushButton *m_pNextStepBtn;
};

#pragma once
// The first page of the USB-disk installation wizard: the user agreement.
// "next step" (only while "have read and agreen" is ticked) ends exec() with
// 1; "cancel", once confirmed, and the title bar's close end it with 0.

#include <QDialog>
#include <QUrl>

class QCheckBox;
class QPushButton;
class UdishTitleBar;

class UDiskInstallWget : public QDialog {
    Q_OBJECT
public:
    explicit UDiskInstallWget(QWidget *parent = nullptr);
    ~UDiskInstallWget() override;

    int exec() override;

    // The service's user agreement on its help host ("helphost" of
    // serverconfig.ini); empty when no host is set.
    static QUrl agreementUrl();

private slots:
    void slotCancel();
    void slotNextStep();
    void slotEnterUserDeal();
    void slotChecked(int iStatus);

private:
    UdishTitleBar *m_pTitleBar;
    QPushButton *m_pUserDealBtn;
    QPushButton *m_pCancelBtn;
    QPushButton *m_pNextStepBtn;
    QCheckBox *m_pCheckBox;
};

#pragma once
// The second page of the USB-disk installation wizard: the removable drives
// as tiles, the first selected. "next step" (only while a drive is listed)
// ends exec() with QMessageBox::Ok, "last step" with QMessageBox::No;
// "redetection" asks the core for the drives again. With no drive the page
// shows an error picture and a tip instead of the list.

#include "basewidgets/Dialog.h"

#include <memory>

class QLabel;
class QListView;
class QPushButton;
class UDiskDriverDelegate;
class UDiskSelectListModel;

class DetectionDevicesWget : public Dialog {
    Q_OBJECT
public:
    explicit DetectionDevicesWget(QWidget *parent = nullptr);
    ~DetectionDevicesWget() override;

    // The letter of the selected drive, 0 when none is listed.
    char selectedDrive() const;
    UDiskSelectListModel *model() const { return m_model.get(); }

private slots:
    void slotReDetection();
    void slotPreStep();
    void slotNextStep();

private:
    void updateDeviceState();

    QPushButton *m_pDetectionBtn;
    QPushButton *m_pPreStepBtn;
    QPushButton *m_pNextStepBtn;
    QWidget *m_pTopWget;
    QWidget *m_pMiddleWget;
    QLabel *m_pPicLab;
    QLabel *m_pTipsLab;
    QLabel *m_pSelectLab;
    QLabel *m_pLineLab;
    QListView *m_pListView;
    std::unique_ptr<UDiskSelectListModel> m_model;
    std::unique_ptr<UDiskDriverDelegate> m_delegate;
};

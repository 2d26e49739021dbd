#pragma once
// The USB-disk edition's question whether to send again every mail whose
// sending failed: "send all" ends exec() with Ok; "No Remind" is stored at
// each click ("NoRemind" "1" or "0"), whichever button ends the dialog.

#include "basewidgets/Dialog.h"

class QCheckBox;
class QLabel;

class UDiskSendAllDialog : public Dialog {
    Q_OBJECT
public:
    explicit UDiskSendAllDialog(int count, QWidget *parent = nullptr);
    ~UDiskSendAllDialog() override;

public slots:
    void slotNotRemind();

private:
    QLabel *m_pTipLab;
    QCheckBox *m_pCheckBox;
    int m_count;
};

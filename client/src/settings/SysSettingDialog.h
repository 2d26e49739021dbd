#pragma once
// The system settings dialog, one for the program, shown without blocking.

#include "basewidgets/Dialog.h"

class SysSettingDialog : public Dialog {
    Q_OBJECT
public:
    static SysSettingDialog *instance();
    static void closeInstance();
    static int closeInstanceCalls();

private:
    SysSettingDialog();
};

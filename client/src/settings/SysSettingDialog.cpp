#include "settings/SysSettingDialog.h"

#include <QPointer>

namespace {
QPointer<SysSettingDialog> dialog;
int closeCount = 0;
} // namespace

SysSettingDialog::SysSettingDialog() : Dialog(tr("System Setting"))
{
    setAttribute(Qt::WA_DeleteOnClose);
}

SysSettingDialog *SysSettingDialog::instance()
{
    if (!dialog)
        dialog = new SysSettingDialog;
    return dialog;
}

void SysSettingDialog::closeInstance()
{
    ++closeCount;
    if (dialog)
        dialog->close();
}

int SysSettingDialog::closeInstanceCalls()
{
    return closeCount;
}

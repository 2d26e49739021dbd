// The sensitive-word warning.
#include "compose/ConfirmEncrptyDialog.h"

#include "basewidgets/TextUtil.h"
#include "services/ShellServices.h"

// Takes a ready-made warning box and changes only its looks and the words on its two buttons, so
// exec() still answers with the plain OK and Cancel codes.
ConfirmEncrptyDialog::ConfirmEncrptyDialog(QWidget *parent)
    : Messagebox(Messagebox::Warning, tr("tips"),
                 tr("The message contains sensitive information, you can delete the classified information to "
                    "send or encryption to send"),
                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
{
    InitShellResources();
    // Appended, so that rules already set on the box stay in force.
    setStyleSheet(styleSheet() + ReadAllText(QStringLiteral(":/rs/confirmencrptydlg.qss")));
    setBtnText(QMessageBox::Ok, tr("Delete the classified information"));
    setBtnText(QMessageBox::Cancel, tr("Secure Mail"));
}

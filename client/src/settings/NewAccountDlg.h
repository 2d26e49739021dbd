#pragma once
// The new-account dialog. Until the account dialogs are built it only asks
// whether to go on: accepting opens the main window without an account.

#include "basewidgets/Dialog.h"

class NewAccountDlg : public Dialog {
    Q_OBJECT
public:
    explicit NewAccountDlg(QWidget *parent = nullptr);
    // 1 when the user went on (an account was added), 0 otherwise.
    int exec() override;
};

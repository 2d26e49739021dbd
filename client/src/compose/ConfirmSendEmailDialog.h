#pragma once
// Asks before a mail is sent with Ctrl+Return (mode 0), offering to stop
// asking; mode 1 warns about recipients who may not receive the mail and
// lists them. exec() gives 1024 (OK) or 4194304 (Cancel).

#include "basewidgets/Dialog.h"

class QCheckBox;
class QLabel;
class QListWidget;

class ConfirmSendEmailDialog : public Dialog {
    Q_OBJECT
public:
    explicit ConfirmSendEmailDialog(int mode, QWidget *parent = nullptr);

    // Mode 0: whether "Not prompted again" is ticked.
    bool isNoPromptChecked() const;
    // Mode 1: one row per recipient.
    void addContacts(const QStringList &contacts);

private:
    int m_mode;
    QLabel *m_textLabel = nullptr;
    QCheckBox *m_isNoPromptCheckBox = nullptr;
    QListWidget *m_contantsListWidget = nullptr;
    QLabel *m_suggestLabel = nullptr;
};

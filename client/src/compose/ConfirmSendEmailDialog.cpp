// The Ctrl+Return send confirmation and the recipient warning.
#include "compose/ConfirmSendEmailDialog.h"

#include "basewidgets/TextUtil.h"
#include "services/ShellServices.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Builds one of two dialogs, chosen once by the mode: a question with a check box, or a warning
// with a list of recipients. The widgets of the other mode stay null, and both methods test for
// that, so either may be called in any mode. In mode 1 the caller fills the list with
// addContacts() before exec(), which blocks until the dialog is closed.
ConfirmSendEmailDialog::ConfirmSendEmailDialog(int mode, QWidget *parent)
    : Dialog(tr("tips"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent), m_mode(mode)
{
    InitShellResources();
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/confirmSendEmailDialog.qss")));
    // The width is the same for both modes; the height is fixed in each branch, to suit what that
    // branch shows.
    setFixedWidth(400);
    if (m_mode == 0) {
        m_textLabel = new QLabel(tr("You enter Ctrl+Enter key,are you sure to send this email immediately? "));
        m_textLabel->setObjectName(QStringLiteral("m_confrimTextLabel"));
        m_textLabel->setWordWrap(true);
        m_isNoPromptCheckBox = new QCheckBox(tr("Not prompted again"));
        m_isNoPromptCheckBox->setObjectName(QStringLiteral("m_isNoPromptCheckBox"));
        auto *layout = new QVBoxLayout(contentWidget());
        layout->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_textLabel, 0, Qt::AlignCenter);
        layout->addWidget(m_isNoPromptCheckBox, 0, Qt::AlignCenter);
        setFixedHeight(160);
    } else if (m_mode == 1) {
        m_textLabel = new QLabel(tr("The following the recipient may be in the office area, will not receive the "
                                    "email, whether to continue to send?"));
        m_textLabel->setWordWrap(true);
        m_contantsListWidget = new QListWidget;
        m_contantsListWidget->setObjectName(QStringLiteral("m_contantsListWidget"));
        m_suggestLabel = new QLabel(tr("You are advised to office in the area to try to use network mailbox"));
        m_suggestLabel->setObjectName(QStringLiteral("suggestLabel"));
        m_suggestLabel->setWordWrap(true);
        auto *layout = new QVBoxLayout(contentWidget());
        layout->setContentsMargins(20, 16, 20, 0);
        layout->setSpacing(0);
        layout->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_textLabel);
        layout->addSpacing(6);
        layout->addWidget(m_contantsListWidget);
        layout->addSpacing(10);
        layout->addWidget(m_suggestLabel);
        layout->addStretch();
        setBtnText(QMessageBox::Ok, tr("proceed to send"));
        setFixedHeight(226);
    }
}

// False in mode 1, where the box does not exist; the null test has to stay in front of the call.
bool ConfirmSendEmailDialog::isNoPromptChecked() const
{
    return m_isNoPromptCheckBox && m_isNoPromptCheckBox->isChecked();
}

// Appends, so repeated calls add up and a recipient given twice is listed twice. Does nothing in
// mode 0.
void ConfirmSendEmailDialog::addContacts(const QStringList &contacts)
{
    if (m_contantsListWidget)
        m_contantsListWidget->addItems(contacts);
}

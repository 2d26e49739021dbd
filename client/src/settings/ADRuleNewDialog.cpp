// The filter-rule editor opened from the mail list.

#include "settings/ADRuleNewDialog.h"

#include "shell/ShellServices.h"

#include "kelvane/IMail.h"
#include "kelvane/IMailList.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

ADRuleNewDialog::ADRuleNewDialog(QWidget *parent)
    : Dialog(tr("New Rule"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
    , m_nameEdit(new QLineEdit)
{
    const std::vector<MailAccount> accounts = ShellServices::instance()->accounts();
    const int shown = IMailList::instance()->currentMailAccountID();
    for (const MailAccount &account : accounts)
        if (account.iID == shown)
            m_rule.accountId = shown;
    if (m_rule.accountId == 0 && !accounts.empty())
        m_rule.accountId = accounts.front().iID;
    auto *form = new QFormLayout(contentWidget());
    form->addRow(tr("Rule name"), m_nameEdit);
}

void ADRuleNewDialog::setMailId(int mailId)
{
    if (mailId == 0)
        return;
    IMail *mail = IMail::instance();
    m_rule.senderRule = mail->Sender(mailId);
    m_rule.subjectRule = mail->Subject(mailId);
    m_rule.enableSender = true;
    m_rule.enableSubject = true;
    m_nameEdit->setText(tr("sender contain") + m_rule.senderRule);
}

FilterRuleData ADRuleNewDialog::ruleData()
{
    m_rule.name = m_nameEdit->text().trimmed();
    return m_rule;
}

#include "settings/LockoutPwdDialog.h"

#include "shell/ShellServices.h"

#include "kelvane/AccountMgr.h"

#include "basewidgets/Messagebox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LockoutPwdDialog::LockoutPwdDialog(int mode, QWidget *parent)
    : Dialog(tr("System Lock Password"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
    , m_mode(mode)
    , m_password(new QLineEdit)
{
    m_password->setEchoMode(QLineEdit::Password);
    auto *layout = new QVBoxLayout(contentWidget());
    layout->addWidget(new QLabel(mode == 1 ? tr("Unlock Password") : tr("Lock Password")));
    layout->addWidget(m_password);
    if (mode == 1) {
        auto *remove = new QPushButton(tr("Remove Lock"));
        remove->setObjectName(QStringLiteral("removeLockBtn"));
        remove->setFlat(true);
        connect(remove, &QPushButton::clicked, this, [this] { done(kRemoveLock); });
        layout->addWidget(remove);
    }
    resize(380, 200);
}

int LockoutPwdDialog::exec()
{
    for (;;) {
        const int result = Dialog::exec();
        if (result != QMessageBox::Ok)
            return result;
        const QString typed = m_password->text();
        if (m_mode == 1) {
            if (typed == ShellServices::instance()->lockPassword())
                return QDialog::Accepted;
            Messagebox::warning(tr("tips"), tr("The password is error,please repeat input!"));
            continue;
        }
        if (m_mode == 2) {
            // Removing the lock needs the password of one of the mail accounts.
            bool matches = false;
            for (const MailAccount &account : ShellServices::instance()->accounts())
                matches = matches || (!typed.isEmpty() && typed.toStdString() == account.sPassword);
            if (!matches) {
                Messagebox::warning(tr("tips"), tr("The password is error,please repeat input!"));
                continue;
            }
            if (AccountMgr *mgr = AccountMgr::Instance())
                mgr->setLockPassword(QString());
            return QDialog::Accepted;
        }
        if (typed.isEmpty())
            continue;
        AccountMgr *mgr = AccountMgr::Instance();
        return mgr && mgr->setLockPassword(typed) == 0 ? QDialog::Accepted : 0;
    }
}

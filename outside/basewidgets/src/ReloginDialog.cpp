/*
 * Asks for an account's password again after the server has refused it. The constructor builds a
 * form in the base dialog's content widget; the setters fill its labels and password() reads the
 * field. Ok is enabled only while the field holds text.
 */
#include "basewidgets/ReloginDialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ReloginDialog::ReloginDialog(QWidget *parent)
    : Dialog(tr("Login again"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
{
    setObjectName("ReloginDialog");
    textLabel()->setText(tr("The server refused the password. Enter the password again."));

    m_account = new QLabel(contentWidget());
    m_account->setObjectName("accountLabel");
    m_member = new QLabel(contentWidget());
    m_member->setObjectName("memberLabel");
    m_password = new QLineEdit(contentWidget());
    m_password->setObjectName("passwordEdit");
    m_password->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout(contentWidget());
    form->setContentsMargins(40, 20, 40, 20);
    form->setSpacing(12);
    form->addRow(tr("Account:"), m_account);
    form->addRow(tr("Member:"), m_member);
    form->addRow(tr("Password:"), m_password);
    form->labelForField(m_member)->setVisible(false);
    m_member->setVisible(false);

    // textChanged does not fire for the initial empty field, so Ok starts disabled here.
    button(QMessageBox::Ok)->setEnabled(false);
    connect(m_password, &QLineEdit::textChanged, this,
            [this](const QString &text) { button(QMessageBox::Ok)->setEnabled(!text.isEmpty()); });
    setMinimumWidth(420);
}

void ReloginDialog::setAccount(const QString &address)
{
    m_account->setText(address);
}

void ReloginDialog::setMemberAccount(const QString &member)
{
    m_member->setText(member);
    // The cast relies on the constructor having given the content widget a QFormLayout. addRow
    // made the row's label, so it is found through its field.
    auto *form = static_cast<QFormLayout *>(contentWidget()->layout());
    form->labelForField(m_member)->setVisible(!member.isEmpty());
    m_member->setVisible(!member.isEmpty());
}

QString ReloginDialog::password() const
{
    return m_password->text();
}

// The client-lock password dialog: its four modes and their checks.

#include "settings/LockoutPwdDialog.h"

#include "services/ShellServices.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/TitleBar.h"

#include "base/CTrans.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds one of four password forms from shared row helpers and connects its confirming button to
// the slot that does the mode's work. Each build method makes just the fields its mode needs, so
// the other widget pointers stay null. The confirming button is disabled while a field is empty;
// once pressed, its slot checks the input, works through ShellServices and accepts. A failed check
// or a refused store writes to the error label and leaves the dialog open for another try.
constexpr int kMaxLength = 20;
// The slots for setting and changing refuse anything shorter: five characters fail, six pass.
// Unlocking and removing only compare with what is stored, so they have no length check.
constexpr int kMinLength = 6;

// Replaces the red border that slotSetLockPwd() puts on the first field. A widget's own sheet
// takes precedence over the dialog's, so the hover, focus and disabled looks are spelled out here
// as well.
const char kGreyBorder[] = "QLineEdit { border: 1px solid #999999; }"
                           "QLineEdit:hover, QLineEdit:focus { border: 1px solid #2e94d1; }"
                           "QLineEdit:disabled { border: 1px solid #d3d3d3; }";

} // namespace

LockoutPwdDialog::LockoutPwdDialog(int mode, QWidget *parent)
    : Dialog(tr("System Lock Password"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
    , m_mode(mode)
{
    // Must run before the sheet is read, since the path lies in Qt's resource system. The text is
    // appended to the sheet the base dialog has already set, so both apply.
    InitShellResources();
    setStyleSheet(styleSheet() + ReadAllText(QStringLiteral(":/rs/lockoutpwddlg.qss")));
    auto *layout = new QVBoxLayout(contentWidget());
    layout->setSpacing(0);
    // ChangePassword has three input rows and no description, hence its smaller top margin here
    // and the slightly greater height below.
    layout->setContentsMargins(20, mode == ChangePassword ? 6 : 16, 20, 0);
    switch (mode) {
    case SetPassword:
        buildSet(layout);
        break;
    case Unlock:
        buildUnlock(layout);
        break;
    case RemovePassword:
        buildRemove(layout);
        break;
    // Any value other than the three named above builds the change form, as the mode is a plain
    // int.
    default:
        buildChange(layout);
        break;
    }
    resize(420, mode == ChangePassword ? 230 : 220);
}

LockoutPwdDialog::~LockoutPwdDialog()
{
    // Nothing of a typed password stays behind in the widgets.
    for (QLineEdit *edit : {m_firstEdit, m_secondEdit, m_thirdEdit})
        if (edit)
            edit->clear();
}

// The edit is made without a parent; it gets one when addRow() places it in the layout of the
// content widget. The field itself stops input at 20 characters, which is why the slots check only
// the lower bound.
QLineEdit *LockoutPwdDialog::passwordEdit()
{
    auto *edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(kMaxLength);
    return edit;
}

// The common minimum width lines up the fields of successive rows, as long as no translated label
// needs more than 110 pixels. The name becomes the object name, by which a style sheet can select
// the label.
QLabel *LockoutPwdDialog::inputLabel(const QString &text, const char *name)
{
    auto *label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(110);
    return label;
}

// The field has the only stretch, so it takes the width that the label and the gap leave. At the
// initial width of 420 that is at most 265: 420 less two margins of 20, the label's 110 and the
// gap of 5.
void LockoutPwdDialog::addRow(QVBoxLayout *layout, QLabel *label, QWidget *field, int spaceAfter)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addSpacing(5);
    row->addWidget(field, 1);
    layout->addLayout(row);
    layout->addSpacing(spaceAfter);
}

void LockoutPwdDialog::addDescription(QVBoxLayout *layout, const QString &text)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    auto *description = new QLabel(text);
    description->setObjectName(QStringLiteral("m_descriptionLabel"));
    description->setWordWrap(true);
    row->addWidget(description, 1);
    row->addStretch();
    layout->addLayout(row);
    layout->addSpacing(16);
}

// The stretch in front pushes the message to the right edge. buildUnlock() makes its own row
// instead, because there the message shares the line with the Remove Lock button.
void LockoutPwdDialog::addErrorRow(QVBoxLayout *layout)
{
    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(QStringLiteral("m_errorTipsLabel"));
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addStretch(1);
    row->addWidget(m_errorLabel);
    layout->addLayout(row);
}

// Drops every connection of the button's clicked signal, whoever made it, and then connects the
// slot. A handler left from the base dialog would run beside the slot and could close the dialog
// before the input is checked. Further handlers for clicked must be connected after this call, or
// they are lost.
void LockoutPwdDialog::rewire(QPushButton *button, void (LockoutPwdDialog::*slot)())
{
    disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    connect(button, &QPushButton::clicked, this, slot);
}

void LockoutPwdDialog::buildSet(QVBoxLayout *layout)
{
    getTitleBar()->setLeftTitle(tr("System Lock Password"));
    addDescription(layout, tr("Password lock for locking the client in order to protect the important information."));
    m_firstEdit = passwordEdit();
    m_firstEdit->setPlaceholderText(tr("Please enter a password within 20"));
    m_secondEdit = passwordEdit();
    addRow(layout, inputLabel(tr("Input password:"), "m_firstInputLabel"), m_firstEdit, 11);
    addRow(layout, inputLabel(tr("Confirm password:"), "m_secondInputLabel"), m_secondEdit, 8);
    addErrorRow(layout);

    QPushButton *ok = button(QMessageBox::Ok);
    ok->setEnabled(false);
    rewire(ok, &LockoutPwdDialog::slotSetLockPwd);
    rewire(button(QMessageBox::Cancel), &QDialog::reject);
    auto update = [this, ok] { ok->setEnabled(!m_firstEdit->text().isEmpty() && !m_secondEdit->text().isEmpty()); };
    // The red border goes once the text reaches six characters, without waiting for Ok. The lambda
    // holds its own copy of update, since the local variable is gone when buildSet() returns.
    connect(m_firstEdit, &QLineEdit::textChanged, this, [this, update](const QString &text) {
        if (text.length() >= kMinLength)
            m_firstEdit->setStyleSheet(QLatin1String(kGreyBorder));
        update();
    });
    connect(m_secondEdit, &QLineEdit::textChanged, this, update);
}

void LockoutPwdDialog::buildUnlock(QVBoxLayout *layout)
{
    getTitleBar()->setLeftTitle(tr("Relieve Lock"));
    addDescription(layout, tr("Please enter the lock password to unlock."));
    m_firstEdit = passwordEdit();
    addRow(layout, inputLabel(tr("Lock password:"), "m_firstInputLabel"), m_firstEdit, 8);
    m_errorLabel = new QLabel;
    m_errorLabel->setObjectName(QStringLiteral("m_errorTipsLabel"));
    m_removeLockButton = new QPushButton(tr("Remove Lock"));
    m_removeLockButton->setObjectName(QStringLiteral("m_removeLockBtn"));
    // A push button in a dialog is auto-default unless told otherwise; switched off, Enter is not
    // drawn to this button instead of Ok.
    m_removeLockButton->setAutoDefault(false);
    m_removeLockButton->setFlat(true);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(m_errorLabel);
    row->addStretch(1);
    row->addWidget(m_removeLockButton);
    layout->addLayout(row);
    layout->addStretch(1);

    QPushButton *ok = button(QMessageBox::Ok);
    ok->setEnabled(false);
    rewire(ok, &LockoutPwdDialog::slotUnlockPwd);
    rewire(button(QMessageBox::Cancel), &QDialog::reject);
    // Ends the dialog without comparing or storing anything. The caller must tell this code from
    // the 1 of accept() and the 0 of reject().
    connect(m_removeLockButton, &QPushButton::clicked, this, [this] { done(kRemoveLock); });
    connect(m_firstEdit, &QLineEdit::textChanged, this, [ok](const QString &text) { ok->setEnabled(!text.isEmpty()); });
}

void LockoutPwdDialog::buildRemove(QVBoxLayout *layout)
{
    getTitleBar()->setLeftTitle(tr("Remove Lock"));
    addDescription(layout, tr("Please select a mail account for validation."));
    m_accountCombo = new QComboBox;
    m_accountCombo->setObjectName(QStringLiteral("m_accountComboBox"));
    for (const MailAccount &account : ShellServices::instance()->accounts())
        m_accountCombo->addItem(CTrans::StdString2QString(account.sAccount));
    m_secondEdit = passwordEdit();
    addRow(layout, inputLabel(tr("Mail Account:"), "m_firstInputLabel"), m_accountCombo, 11);
    addRow(layout, inputLabel(tr("Mail Password:"), "m_secondInputLabel"), m_secondEdit, 8);
    addErrorRow(layout);

    // The two standard buttons trade roles: the one created as Cancel removes the lock, the one
    // created as Ok goes back. The dialog's result is still right, because rewire() replaces both
    // actions and only slotRemovePwd() accepts. The default mark moves along, so Enter means
    // remove.
    QPushButton *remove = button(QMessageBox::Cancel);
    QPushButton *back = button(QMessageBox::Ok);
    remove->setText(tr("remove"));
    remove->setEnabled(false);
    back->setDefault(false);
    remove->setDefault(true);
    back->setText(tr("return"));
    rewire(remove, &LockoutPwdDialog::slotRemovePwd);
    rewire(back, &QDialog::reject);
    connect(m_secondEdit, &QLineEdit::textChanged, this,
            [remove](const QString &text) { remove->setEnabled(!text.isEmpty()); });
}

void LockoutPwdDialog::buildChange(QVBoxLayout *layout)
{
    getTitleBar()->setLeftTitle(tr("Change Lock Password"));
    m_firstEdit = passwordEdit();
    m_secondEdit = passwordEdit();
    m_thirdEdit = passwordEdit();
    addRow(layout, inputLabel(tr("Old password:"), "m_firstInputLabel"), m_firstEdit, 9);
    addRow(layout, inputLabel(tr("New password:"), "m_secondInputLabel"), m_secondEdit, 9);
    addRow(layout, inputLabel(tr("Confirm password:"), "m_thirdInputLabel"), m_thirdEdit, 8);
    addErrorRow(layout);
    layout->addSpacing(8);

    QPushButton *ok = button(QMessageBox::Ok);
    ok->setEnabled(false);
    rewire(ok, &LockoutPwdDialog::slotChangeLockPwd);
    rewire(button(QMessageBox::Cancel), &QDialog::reject);
    auto update = [this, ok] {
        ok->setEnabled(!m_firstEdit->text().isEmpty() && !m_secondEdit->text().isEmpty()
                       && !m_thirdEdit->text().isEmpty());
    };
    for (QLineEdit *edit : {m_firstEdit, m_secondEdit, m_thirdEdit})
        connect(edit, &QLineEdit::textChanged, this, update);
}

void LockoutPwdDialog::showStoreError(int code)
{
    m_errorLabel->setText(tr("Set Lock Password error.Error code:%1").arg(code));
}

// The length is checked before the repetition, so two equal entries of five characters get the
// length message. Only a code of 0 from the store closes the dialog.
void LockoutPwdDialog::slotSetLockPwd()
{
    const QString password = m_firstEdit->text();
    if (password.length() < kMinLength) {
        m_errorLabel->setText(tr("Password length of 6 to 20 characters"));
        m_firstEdit->setStyleSheet(QStringLiteral("border:1px solid #ff0000; "));
        return;
    }
    if (m_secondEdit->text() != password) {
        m_errorLabel->setText(tr("Verify password input, please input again"));
        return;
    }
    const int code = ShellServices::instance()->setLockPassword(password);
    if (code != 0) {
        showStoreError(code);
        return;
    }
    accept();
}

void LockoutPwdDialog::slotUnlockPwd()
{
    if (m_firstEdit->text() == ShellServices::instance()->lockPassword()) {
        accept();
        return;
    }
    m_errorLabel->setText(tr("The password is error,please repeat input!"));
}

void LockoutPwdDialog::slotRemovePwd()
{
    ShellServices *services = ShellServices::instance();
    const std::string address = CTrans::QString2StdString(m_accountCombo->currentText());
    const std::string typed = CTrans::QString2StdString(m_secondEdit->text());
    bool proven = false;
    // Address and password must match within one account; the password of another account in the
    // list proves nothing for the selected one.
    for (const MailAccount &account : services->accounts())
        if (account.sAccount == address && account.sPassword == typed) {
            proven = true;
            break;
        }
    if (!proven) {
        m_errorLabel->setText(tr("The password is error,please repeat input!"));
        return;
    }
    // An empty password stands for no lock. The isLock setting is written only after the store has
    // succeeded, so a failure does not switch the setting off while the password remains.
    const int code = services->setLockPassword(QString());
    if (code != 0) {
        showStoreError(code);
        return;
    }
    services->setSetting(QStringLiteral("isLock"), QStringLiteral("false"));
    accept();
}

// The old password is checked first, so nothing is said about the new one until the old one is
// right. Then come the repetition and the length: a new password of five characters typed twice
// the same passes the second check and fails the third.
void LockoutPwdDialog::slotChangeLockPwd()
{
    ShellServices *services = ShellServices::instance();
    if (m_firstEdit->text() != services->lockPassword()) {
        m_errorLabel->setText(tr("The original password mistake, please enter again"));
        return;
    }
    const QString password = m_secondEdit->text();
    if (m_thirdEdit->text() != password) {
        m_errorLabel->setText(tr("Verify password input, please input again"));
        return;
    }
    if (password.length() < kMinLength) {
        m_errorLabel->setText(tr("Password length of 6 to 20 characters"));
        return;
    }
    const int code = services->setLockPassword(password);
    if (code != 0) {
        // Said as setting a password says it, rather than leaving the user
        // to believe the change was made.
        showStoreError(code);
        return;
    }
    Messagebox::information(tr("tips"), tr("Change lock password success"), QMessageBox::Ok);
    accept();
}

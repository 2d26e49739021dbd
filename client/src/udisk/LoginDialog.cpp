/*
 * Takes a phone number and asks the core to make an account from it. Input is narrowed in two
 * stages: the edit field admits digits up to the full length, and the login slot turns away what
 * is empty or too short before the core is asked. The dialog is accepted only on the core's
 * acceptance code; each other outcome leaves it open with a tip.
 */
#include "udisk/LoginDialog.h"

#include "services/ShellServices.h"

#include "basewidgets/TextUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// AccountMgr::NewAccount: accepted, or one account is already being made.
constexpr int kAccepted = -10;
constexpr int kCreationPending = -18;
// Serves both as the field's maximum length and as the slot's minimum, so a number that is passed
// on has exactly this many digits.
constexpr int kPhoneDigits = 11;

} // namespace

LoginDialog::LoginDialog(QWidget *parent)
    : Dialog(tr("Nimboudisk"), QMessageBox::NoButton, QMessageBox::NoButton, parent)
    , m_backWidget(new QWidget)
    , m_picLabel(new QLabel)
    , m_phoneEdit(new QLineEdit)
    , m_tipLabel(new QLabel)
    , m_loginButton(new QPushButton)
{
    InitShellResources();
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/logindialog.qss")));
    // The pattern has to match the whole text, so a typed letter is refused at once. It sets no
    // length, which the maximum below and the slot take care of.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);

    m_backWidget->setObjectName(QStringLiteral("backwidget"));
    m_picLabel->setObjectName(QStringLiteral("phonePicLab"));
    m_phoneEdit->setPlaceholderText(tr("input phone number"));
    m_phoneEdit->setValidator(digits);
    m_phoneEdit->setMaxLength(kPhoneDigits);
    m_tipLabel->setObjectName(QStringLiteral("tipLab"));
    m_tipLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_loginButton->setObjectName(QStringLiteral("m_pLoginBtn"));
    m_loginButton->setFlat(true);
    m_loginButton->setText(tr("login"));

    auto *row = new QHBoxLayout(m_backWidget);
    row->addWidget(m_picLabel);
    row->addWidget(m_phoneEdit);
    row->setSpacing(0);
    row->setContentsMargins(1, 1, 1, 1);

    auto *page = new QVBoxLayout(contentWidget());
    page->addSpacing(77);
    page->addWidget(m_backWidget);
    page->addSpacing(6);
    page->addWidget(m_tipLabel);
    page->addSpacing(16);
    page->addWidget(m_loginButton);
    page->addSpacing(90);
    page->setSpacing(0);
    page->setContentsMargins(100, 0, 100, 0);

    setFixedSize(500, 340);
    m_picLabel->setFixedSize(45, 34);
    if (QWidget *buttonRow = findChild<QWidget *>(QStringLiteral("bottomWidget")))
        buttonRow->hide();
    connect(m_loginButton, &QPushButton::clicked, this, &LoginDialog::slot_login);
}

// Ten digits stop at the length check; eleven go to the core. There -10 closes the dialog with
// accept(), -18 reports a creation still running, and any other code shows the number as not
// valid. The user can then correct the number and press the button again.
void LoginDialog::slot_login()
{
    const QString number = m_phoneEdit->text();
    if (number.isEmpty()) {
        m_tipLabel->setText(tr("password is empty"));
        return;
    }
    if (number.size() < kPhoneDigits) {
        m_tipLabel->setText(tr("phone number shuold 11"));
        return;
    }
    // Only an account the core took lets the road go on; a refused one
    // would open the main window without any account.
    const int result = ShellServices::instance()->newAccount(number);
    if (result == kAccepted) {
        accept();
        return;
    }
    m_tipLabel->setText(result == kCreationPending ? tr("account creation already under way")
                                                   : tr("phone number is not valid"));
}

// The encrypted-send password dialog.
#include "compose/InputEncrptyPwdDlg.h"

#include "basewidgets/TextUtil.h"
#include "basewidgets/TitleBar.h"
#include "services/ShellServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// Builds the whole dialog here and leaves two connections to run it: the eye button switches how
// the password is shown, and each change of the text decides whether OK can be pressed. The caller
// runs exec() and then reads getPassword() while the dialog still exists. The field must stay
// declared before the button, because members are initialised in that order and the button takes
// the field as its parent.
InputEncrptyPwdDlg::InputEncrptyPwdDlg(QWidget *parent)
    : Dialog(tr("Email encrypt"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton, parent),
      m_inputPwdLineEdit(new QLineEdit),
      m_visableBtn(new QPushButton(m_inputPwdLineEdit))
{
    InitShellResources();
    getTitleBar()->setLeftTitle(tr("Email encrypt"));
    setStyleSheet(styleSheet() + ReadAllText(QStringLiteral(":/rs/inputencrptypwddlg.qss")));
    setFixedSize(400, 180);

    m_inputPwdLineEdit->setObjectName(QStringLiteral("m_inputPwdLineEdit"));
    m_inputPwdLineEdit->setTextMargins(0, 0, 27, 0);
    m_inputPwdLineEdit->setEchoMode(QLineEdit::Password);
    // The pattern must match the whole text, so a paste such as "ab 1" is refused. It allows an
    // empty field; the state of OK is what rules that out.
    m_inputPwdLineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[a-zA-Z0-9]*")), m_inputPwdLineEdit));
    m_visableBtn->setObjectName(QStringLiteral("m_visableBtn"));
    m_visableBtn->setCheckable(true);
    // A click on the eye leaves the keyboard in the password field.
    m_visableBtn->setFocusPolicy(Qt::NoFocus);
    m_visableBtn->setCursor(Qt::ArrowCursor);
    // Placed by hand, which relies on the fixed dialog size: 400 less the margins of 20 + 20 and
    // the spacing of 5 leaves a field of 355. The button covers 330 to 352, and the text margin of
    // 27 stops the text at 328.
    m_visableBtn->setGeometry(330, 1, 22, 22);

    auto *prompt = new QLabel(tr("The recipient, enter the following password to check email:"));
    auto *first = new QHBoxLayout;
    first->setContentsMargins(0, 0, 0, 0);
    first->setSpacing(0);
    first->addWidget(prompt);
    first->addStretch();
    auto *second = new QHBoxLayout;
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(0);
    second->addWidget(m_inputPwdLineEdit);
    second->addSpacing(5);
    auto *layout = new QVBoxLayout(contentWidget());
    layout->setContentsMargins(20, 26, 20, 0);
    layout->setSpacing(0);
    layout->addLayout(first);
    layout->addSpacing(8);
    layout->addLayout(second);
    layout->addStretch();

    // The button comes from the Dialog base, so it is looked up by its object name. It starts
    // disabled because textChanged is not sent for the field's initial empty text.
    QPushButton *ok = findChild<QPushButton *>(QStringLiteral("okBtn"));
    if (ok)
        ok->setEnabled(false);
    connect(m_visableBtn, &QPushButton::clicked, this, [this](bool checked) {
        m_inputPwdLineEdit->setEchoMode(checked ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(m_inputPwdLineEdit, &QLineEdit::textChanged, this, [ok](const QString &text) {
        if (ok)
            ok->setEnabled(!text.isEmpty());
    });
}

// Gives the real characters in either echo mode, and also after a cancel, so check the result of
// exec() first.
QString InputEncrptyPwdDlg::getPassword() const
{
    return m_inputPwdLineEdit->text();
}

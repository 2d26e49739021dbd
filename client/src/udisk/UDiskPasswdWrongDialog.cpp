/*
 * Tells the user that the password held for one account was refused, in a fixed-size box with an
 * Ok button. The constructor builds the label and the link row and leaves the message empty;
 * setAccountName fills it in. A click on the link goes through slotForgetPasswd to
 * UDiskLoginDialog, which picks the page and reports a missing host over this dialog.
 */
#include "udisk/UDiskPasswdWrongDialog.h"

#include "udisk/UDiskLoginDialog.h"

#include "services/OrvanaLog.h"
#include "services/ShellServices.h"

#include "basewidgets/TextUtil.h"


#include <log4cpp/Category.hh>

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

UDiskPasswdWrongDialog::UDiskPasswdWrongDialog(QWidget *parent)
    : Dialog(tr("tips"), QMessageBox::Ok, QMessageBox::Ok, parent)
    , m_pPasswdWrongLab(new QLabel)
    , m_pForgetPswd(new QPushButton)
    , m_pTipsLab(new QLabel)
{
    InitShellResources();
    // Appended to the sheet the base class has set, so the common dialog style stays in force.
    setStyleSheet(styleSheet() + ReadAllText(QStringLiteral(":/rs/udiskpasswdwrongdialog.qss")));
    m_pPasswdWrongLab->setObjectName(QStringLiteral("m_pPasswdWrongLab"));
    m_pPasswdWrongLab->setWordWrap(true);
    m_pForgetPswd->setObjectName(QStringLiteral("m_pForgetPswd"));
    m_pForgetPswd->setCursor(Qt::PointingHandCursor);
    m_pTipsLab->setObjectName(QStringLiteral("m_pTipsLab"));
    m_pTipsLab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *link = new QHBoxLayout;
    // The expanding spacer takes the spare width and pushes the hint and its link to the right
    // edge.
    link->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    link->addWidget(m_pTipsLab);
    link->addWidget(m_pForgetPswd);
    link->addItem(new QSpacerItem(1, 1, QSizePolicy::Fixed, QSizePolicy::Expanding));
    link->setSpacing(0);
    link->setContentsMargins(0, 0, 0, 0);

    auto *page = new QVBoxLayout(contentWidget());
    page->addWidget(m_pPasswdWrongLab);
    page->addSpacing(20);
    page->addLayout(link);
    page->setSpacing(0);
    page->setContentsMargins(30, 1, 30, 15);

    setFixedSize(410, 210);
    connect(m_pForgetPswd, &QPushButton::clicked, this, &UDiskPasswdWrongDialog::slotForgetPasswd);
    m_pTipsLab->setText(tr("not modify password"));
    m_pForgetPswd->setText(tr("search password"));
}

UDiskPasswdWrongDialog::~UDiskPasswdWrongDialog()
{
    // Drops connections made from this dialog's own signals. The link's clicked connection has the
    // button as its sender and is not affected.
    disconnect();
}

void UDiskPasswdWrongDialog::setAccountName(const QString &name)
{
    m_pPasswdWrongLab->setText(tr("dear user, you mail %1 password is wrong").arg(name));
}

void UDiskPasswdWrongDialog::slotForgetPasswd()
{
    UDiskLoginDialog::openResetPasswordPage(this);
}

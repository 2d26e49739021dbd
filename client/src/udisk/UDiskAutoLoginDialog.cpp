/*
 * Offers a remembered computer two ways on: log in with the stored account, or forget the
 * computer. Each slot does its work first and then ends the dialog, and the result code tells the
 * caller which way was taken. The login is only started here, so that code says nothing about
 * whether it succeeded.
 */
#include "udisk/UDiskAutoLoginDialog.h"

#include "udisk/RememberedComputer.h"

#include "services/ShellServices.h"

#include "basewidgets/TextUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Two equal stretching spacers keep the widget in the middle. The row has no parent until the
// caller adds it to the page layout, which then owns it and gives the widget its parent.
QHBoxLayout *CentredRow(QWidget *widget)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    row->addWidget(widget);
    row->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    return row;
}

} // namespace

UDiskAutoLoginDialog::UDiskAutoLoginDialog(QWidget *parent)
    : Dialog(QString(), QMessageBox::NoButton, QMessageBox::NoButton, parent)
    , m_pLogoLab(new QLabel)
    , m_pTipsLab(new QLabel)
    , m_pLoginBtn(new QPushButton)
    , m_pReleaseBtn(new QPushButton)
{
    InitShellResources();
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/udiskautologindialog.qss")));
    m_pLogoLab->setObjectName(QStringLiteral("m_pLogoLab"));
    m_pTipsLab->setObjectName(QStringLiteral("m_pTipsLab"));
    m_pTipsLab->setAlignment(Qt::AlignCenter);
    m_pLoginBtn->setObjectName(QStringLiteral("m_pLoginBtn"));
    m_pLoginBtn->setFlat(true);
    m_pReleaseBtn->setObjectName(QStringLiteral("m_pReleaseBtn"));
    m_pReleaseBtn->setFlat(true);

    auto *page = new QVBoxLayout(contentWidget());
    page->addSpacing(30);
    page->addLayout(CentredRow(m_pLogoLab));
    page->addSpacing(6);
    page->addLayout(CentredRow(m_pTipsLab));
    page->addSpacing(50);
    // Added directly, not through CentredRow(), so the button can spread over the width between
    // the side margins.
    page->addWidget(m_pLoginBtn);
    page->addSpacing(50);
    page->addLayout(CentredRow(m_pReleaseBtn));
    page->setSpacing(0);
    page->setContentsMargins(100, 0, 100, 40);

    setFixedSize(500, 340);
    m_pLogoLab->setFixedSize(260, 32);
    if (QWidget *buttonRow = findChild<QWidget *>(QStringLiteral("bottomWidget")))
        buttonRow->hide();
    m_pTipsLab->setText(tr("udisk version"));
    m_pLoginBtn->setText(tr("login"));
    m_pReleaseBtn->setText(tr("release this computer"));
    connect(m_pLoginBtn, &QPushButton::clicked, this, &UDiskAutoLoginDialog::slot_login);
    connect(m_pReleaseBtn, &QPushButton::clicked, this, &UDiskAutoLoginDialog::slot_release);
}

// The account list is a local copy, so the reference to its first entry stays valid through the
// login call. Without an account no login is started, and the dialog ends with the same result.
void UDiskAutoLoginDialog::slot_login()
{
    ShellServices *services = ShellServices::instance();
    const std::vector<MailAccount> accounts = services->accounts();
    // The check's outcome reaches the main window through the core's
    // notifications; the road does not wait for it.
    if (!accounts.empty()) {
        const MailAccount &first = accounts.front();
        services->login(QString::fromUtf8(first.sAccount.c_str()), QString::fromUtf8(first.sPassword.c_str()),
                        first.sProtocolType);
    }
    done(LoggedIn);
}

void UDiskAutoLoginDialog::slot_release()
{
    ReleaseThisComputer();
    // accept() ends with QDialog::Accepted, which is 1, so Released has to keep that value. The
    // entry is removed before the caller gets control back.
    accept();
}

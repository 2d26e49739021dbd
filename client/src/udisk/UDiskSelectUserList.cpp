/*
 * Lets the user choose the accounts to install and reports the choice to the wizard. The account
 * model inside the list view holds the whole choice: the "mail account" box writes to it, the
 * model's signal switches the install button, and installParams reads it. The two buttons end the
 * dialog with different result codes, after which the caller collects the parameters.
 */
#include "udisk/UDiskSelectUserList.h"

#include "udisk/UDiskAccountListModel.h"
#include "udisk/UDiskUserSelectView.h"

#include "services/ShellServices.h"

#include "basewidgets/TextUtil.h"
#include "basewidgets/TitleBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

UDiskSelectUserList::UDiskSelectUserList(QWidget *parent)
    : Dialog(tr("Nimboudisk"), QMessageBox::NoButton, QMessageBox::NoButton, parent)
    , m_pTipsLab(new QLabel)
    , m_pSelectAllBox(new QCheckBox)
    , m_pPreStepBtn(new QPushButton)
    , m_pInstallBtn(new QPushButton)
    , m_pListView(new UDiskUserSelectView)
    , m_pLineLab(new QLabel)
    , m_selectWidget(new QWidget)
{
    InitShellResources();
    m_pTipsLab->setObjectName(QStringLiteral("m_pTipsLab"));
    m_pSelectAllBox->setObjectName(QStringLiteral("m_pSelectAllBox"));
    m_pPreStepBtn->setObjectName(QStringLiteral("m_pPreStepBtn"));
    m_pInstallBtn->setObjectName(QStringLiteral("m_pInstallBtn"));
    m_pListView->setObjectName(QStringLiteral("m_pListView"));
    m_pLineLab->setObjectName(QStringLiteral("m_pLineLab"));
    m_selectWidget->setObjectName(QStringLiteral("selectWidget"));
    m_pSelectAllBox->setCheckable(true);
    // Set before the connection below, which listens to clicked and not to toggled; setting the
    // box from code therefore leaves the model's choices untouched.
    m_pSelectAllBox->setChecked(true);

    auto *select = new QHBoxLayout(m_selectWidget);
    select->setSpacing(0);
    select->setContentsMargins(11, 1, 0, 1);
    select->addWidget(m_pSelectAllBox);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(m_selectWidget);
    column->addWidget(m_pListView);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    bottom->setContentsMargins(20, 5, 20, 5);
    bottom->addWidget(m_pTipsLab);
    bottom->addStretch();
    bottom->addWidget(m_pPreStepBtn);
    bottom->addSpacing(10);
    bottom->addWidget(m_pInstallBtn);

    auto *content = new QVBoxLayout(contentWidget());
    content->setSpacing(0);
    content->setContentsMargins(1, 1, 1, 1);
    content->addLayout(column);
    content->addWidget(m_pLineLab);
    content->addLayout(bottom);

    // The page has its own button row, so the base dialog's one, looked up by object name, is
    // hidden if it exists.
    if (QWidget *buttonRow = findChild<QWidget *>(QStringLiteral("bottomWidget")))
        buttonRow->hide();
    // Replaces the base dialog's sheet instead of adding to it.
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/udiskselectuserlist.qss")));
    setFixedSize(500, 380);
    getTitleBar()->setPopuParam(true);

    UDiskAccountListModel *model = m_pListView->accountModel();
    // sigInstallAble is connected only further down, so the button's starting state has to be
    // asked for directly.
    if (model->checkInstallable() == 0)
        m_pInstallBtn->setEnabled(false);

    m_pTipsLab->setText(tr("select account, export 1000"));
    m_pSelectAllBox->setText(tr("mail account"));
    m_pPreStepBtn->setText(tr("last step"));
    m_pInstallBtn->setText(tr("install"));

    connect(m_pSelectAllBox, &QCheckBox::clicked, this, &UDiskSelectUserList::slotSelectAllClicked);
    connect(m_pPreStepBtn, &QPushButton::clicked, this, &UDiskSelectUserList::slotLastStep);
    connect(m_pInstallBtn, &QPushButton::clicked, this, &UDiskSelectUserList::slotInstall);
    connect(model, &UDiskAccountListModel::sigInstallAble, this, &UDiskSelectUserList::slotInstallAble);
}

UDiskSelectUserList::~UDiskSelectUserList() = default;

// loginAccountId is written only when an item is marked as login, so the caller must give it a
// starting value. The login mark and the choice are tested separately. With account 7 chosen and
// account 9 chosen and marked as login, the id becomes 9 and two entries are appended, for 7 and
// 9, each with 1000 mails.
void UDiskSelectUserList::installParams(int &loginAccountId, std::vector<UDISK_ACCOUNT> &accounts, bool online) const
{
    for (const UDiskAccountItem &item : m_pListView->accountModel()->items()) {
        if (item.login)
            loginAccountId = item.accountId;
        if (item.chosen) {
            UDISK_ACCOUNT account;
            account.accountId = item.accountId;
            account.mailCount = kMailCount;
            account.online = online;
            accounts.push_back(account);
        }
    }
}

void UDiskSelectUserList::slotSelectAllClicked()
{
    // Qt changes the box before it emits clicked, so isChecked() is already the new state.
    m_pListView->accountModel()->selectAll(m_pSelectAllBox->isChecked());
}

void UDiskSelectUserList::slotInstallAble(bool bAble)
{
    m_pInstallBtn->setEnabled(bAble);
}

void UDiskSelectUserList::slotLastStep()
{
    // Save stores nothing here. It is the code that UDiskWizardSteps reads as a step back to the
    // drive page.
    done(QMessageBox::Save);
}

void UDiskSelectUserList::slotInstall()
{
    done(QMessageBox::Ok);
}

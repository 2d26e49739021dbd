/*
 * Shows the agreement page and lets the user go on, leave or read the agreement outside the
 * program. The tick box drives the next button through slotChecked. Going on accepts the dialog,
 * while the cancel button asks for confirmation first. The agreement's address is built from a
 * server setting each time it is asked for, and without that setting a message is shown instead.
 */
#include "udisk/UDiskInstallWget.h"

#include "services/OrvanaLog.h"
#include "services/ShellServices.h"

#include "basewidgets/Dialog.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/UdishTitleBar.h"


#include <log4cpp/Category.hh>

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

UDiskInstallWget::UDiskInstallWget(QWidget *parent)
    : QDialog(parent)
    , m_pUserDealBtn(new QPushButton)
    , m_pCancelBtn(new QPushButton)
    , m_pNextStepBtn(new QPushButton)
    , m_pCheckBox(new QCheckBox)
{
    InitShellResources();
    setWindowFlags(Qt::FramelessWindowHint);
    m_pTitleBar = new UdishTitleBar(this, QString(), true);
    m_pTitleBar->setBtnEnable(false, true);
    m_pTitleBar->setObjectName(QStringLiteral("m_pTitleBar"));

    m_pUserDealBtn->setObjectName(QStringLiteral("m_pUserDealBtn"));
    m_pCancelBtn->setObjectName(QStringLiteral("m_pCancelBtn"));
    m_pNextStepBtn->setObjectName(QStringLiteral("m_pNextStepBtn"));
    m_pCheckBox->setObjectName(QStringLiteral("m_pCheckBox"));
    m_pUserDealBtn->setCursor(Qt::PointingHandCursor);
    m_pCheckBox->setCheckable(true);
    // Ticked before stateChanged is connected, so slotChecked does not run for it; the next button
    // is enabled by default and already agrees with the box.
    m_pCheckBox->setChecked(true);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    bottom->setContentsMargins(10, 0, 10, 10);
    bottom->addWidget(m_pCheckBox);
    bottom->addWidget(m_pUserDealBtn);
    bottom->addStretch();
    bottom->addWidget(m_pCancelBtn);
    bottom->addSpacing(10);
    bottom->addWidget(m_pNextStepBtn);

    auto *page = new QVBoxLayout(this);
    page->setSpacing(0);
    page->setContentsMargins(1, 6, 1, 1);
    page->addWidget(m_pTitleBar);
    page->addStretch();
    page->addLayout(bottom);

    // The words of the page, over its picture: where the disk goes.
    auto *title = new QLabel(tr("Nimbo mail on your USB disk"), this);
    title->setObjectName(QStringLiteral("m_pTitleLabel"));
    title->setAlignment(Qt::AlignCenter);
    // Title and introduction are placed by hand, outside the layout, over the room its stretch
    // leaves free. The coordinates hold because the page is fixed at 500 x 380: 20 + 460 leaves 20
    // on the right as on the left, so the centred text sits in the middle.
    title->setGeometry(20, 66, 460, 32);
    auto *intro = new QLabel(tr("Install the mail client with your accounts and mail on a USB disk,\n"
                                "and read your mail on any computer you plug it into."),
                             this);
    intro->setObjectName(QStringLiteral("m_pIntroLabel"));
    intro->setAlignment(Qt::AlignCenter);
    intro->setGeometry(20, 240, 460, 44);

    setStyleSheet(ReadAllText(QStringLiteral(":/rs/udiskinstallwget.qss")));
    setFixedSize(500, 380);

    m_pUserDealBtn->setText(tr("Nimboudisk user deal"));
    m_pCancelBtn->setText(tr("cancel"));
    m_pNextStepBtn->setText(tr("next step"));
    m_pCheckBox->setText(tr("have read and agreen"));

    connect(m_pCancelBtn, &QPushButton::clicked, this, &UDiskInstallWget::slotCancel);
    connect(m_pNextStepBtn, &QPushButton::clicked, this, &UDiskInstallWget::slotNextStep);
    connect(m_pUserDealBtn, &QPushButton::clicked, this, &UDiskInstallWget::slotEnterUserDeal);
    connect(m_pCheckBox, &QCheckBox::stateChanged, this, &UDiskInstallWget::slotChecked);
}

UDiskInstallWget::~UDiskInstallWget()
{
    disconnect();
}

int UDiskInstallWget::exec()
{
    // The hook has to be scheduled first, since QDialog::exec returns only once the page has
    // ended.
    ScheduleDialogHook(this);
    return QDialog::exec();
}

QUrl UDiskInstallWget::agreementUrl()
{
    const QString host = ShellServices::instance()->serverSetting(QStringLiteral("helphost"));
    // The default QUrl is invalid, and that is what slotEnterUserDeal tests to tell a missing
    // setting from an address it can open.
    if (host.isEmpty())
        return QUrl();
    return QUrl(QStringLiteral("http://%1/statichtml/0/Content/1013.html").arg(host));
}

void UDiskInstallWget::slotCancel()
{
    // close() makes QDialog reject, so exec() returns 0; an answer other than Ok leaves the page
    // as it was.
    if (Messagebox::question(tr("NimboUDisk"), tr("are you sure quit install"), QMessageBox::Ok | QMessageBox::Cancel,
                             QMessageBox::Ok) == QMessageBox::Ok)
        close();
}

void UDiskInstallWget::slotNextStep()
{
    accept();
}

void UDiskInstallWget::slotEnterUserDeal()
{
    const QUrl url = agreementUrl();
    if (!url.isValid()) {
        OrvanaLog().warn("UDiskInstallWget: no help host (serverconfig.ini helphost), the user agreement cannot be shown");
        Messagebox::information(tr("NimboUDisk"),
                                tr("This installation names no address of the user agreement. Ask whoever set it "
                                   "up to give \"helphost\" in config/serverconfig.ini."),
                                QMessageBox::Ok, QMessageBox::Ok, this);
        return;
    }
    // Opening the agreement neither ends the page nor changes the tick.
    QDesktopServices::openUrl(url);
}

void UDiskInstallWget::slotChecked(int iStatus)
{
    // The state is a Qt::CheckState: 0 is unchecked and disables the next button, 2 is checked and
    // enables it.
    m_pNextStepBtn->setEnabled(iStatus != 0);
}

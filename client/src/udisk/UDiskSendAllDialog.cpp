/*
 * Asks for confirmation before a number of mails are sent, and offers to suppress the question in
 * future. The dialog sends nothing: its caller acts on the result of exec(). The tick box works
 * apart from the buttons and writes its setting through ShellServices.
 */
#include "udisk/UDiskSendAllDialog.h"

#include "services/ShellServices.h"

#include "basewidgets/TextUtil.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

UDiskSendAllDialog::UDiskSendAllDialog(int count, QWidget *parent)
    : Dialog(tr("tips"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
    , m_pTipLab(new QLabel)
    , m_pCheckBox(new QCheckBox)
    , m_count(count)
{
    InitShellResources();
    m_pTipLab->setObjectName(QStringLiteral("m_pTipLab"));
    m_pTipLab->setWordWrap(true);
    m_pCheckBox->setObjectName(QStringLiteral("m_pCheckBox"));

    auto *row = new QHBoxLayout;
    row->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    row->addWidget(m_pCheckBox);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 10);
    auto *content = new QVBoxLayout(contentWidget());
    content->addWidget(m_pTipLab);
    content->addLayout(row);
    content->setSpacing(0);
    content->setContentsMargins(30, 1, 30, 1);

    // The count is fixed at construction; 3 puts "3" in place of %1 in the translated text.
    m_pTipLab->setText(tr("send %1 all mail").arg(m_count));
    m_pCheckBox->setText(tr("No Remind"));
    // Changes the caption alone; the button still answers with QMessageBox::Ok.
    setBtnText(QMessageBox::Ok, tr("send all"));
    setStyleSheet(styleSheet() + ReadAllText(QStringLiteral(":/rs/udisksendalldialog.qss")));
    setMinimumSize(410, 190);
    connect(m_pCheckBox, &QCheckBox::clicked, this, &UDiskSendAllDialog::slotNotRemind);
}

UDiskSendAllDialog::~UDiskSendAllDialog() = default;

void UDiskSendAllDialog::slotNotRemind()
{
    // Written at once, so Cancel does not take it back; unticking the box writes "0" again.
    ShellServices::instance()->setSetting(QStringLiteral("NoRemind"),
                                          m_pCheckBox->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

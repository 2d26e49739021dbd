/*
 * Shows a frameless welcome page with its own title bar, whose one button accepts the dialog. The
 * title bar and the button sit in a layout, while the two lines of text are placed by fixed
 * coordinates, so the window size and those coordinates belong together.
 */
#include "udisk/GuideDialog.h"

#include "services/ShellServices.h"

#include "basewidgets/Dialog.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/UdishTitleBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

GuideDialog::GuideDialog(QWidget *parent) : QDialog(parent), m_pNextStepBtn(new QPushButton)
{
    InitShellResources();
    setWindowFlags(Qt::FramelessWindowHint);
    m_titleBar = new UdishTitleBar(this, tr("Nimbo udisk"), false);
    m_titleBar->setObjectName(QStringLiteral("titlebar"));
    m_pNextStepBtn->setObjectName(QStringLiteral("m_pNextStepBtn"));
    m_pNextStepBtn->setFlat(true);
    m_pNextStepBtn->setMinimumSize(80, 26);

    auto *bottom = new QHBoxLayout;
    bottom->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    bottom->addWidget(m_pNextStepBtn);
    bottom->setSpacing(0);
    bottom->setContentsMargins(0, 0, 20, 0);

    auto *page = new QVBoxLayout(this);
    page->addWidget(m_titleBar);
    // The stretching spacer pushes the button row down to the bottom margin.
    page->addItem(new QSpacerItem(1, 1, QSizePolicy::Fixed, QSizePolicy::Expanding));
    page->addLayout(bottom);
    page->setSpacing(0);
    page->setContentsMargins(1, 1, 1, 20);

    // The words of the guide, under its picture of the three steps.
    auto *title = new QLabel(tr("Your mailbox travels on this USB disk"), this);
    title->setObjectName(QStringLiteral("m_pTitleLabel"));
    title->setAlignment(Qt::AlignCenter);
    // Both labels stay outside the layout: 20 + 460 + 20 fills the width of 500, so the text is
    // centred in the window. The title ends at 262 and the intro runs from 264 to 284, above the
    // button row.
    title->setGeometry(20, 238, 460, 24);
    auto *intro = new QLabel(tr("Log in with your mobile phone number to begin."), this);
    intro->setObjectName(QStringLiteral("m_pIntroLabel"));
    intro->setAlignment(Qt::AlignCenter);
    intro->setGeometry(20, 264, 460, 20);

    m_pNextStepBtn->setText(tr("next step"));
    connect(m_pNextStepBtn, &QPushButton::clicked, this, &QDialog::accept);
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/guidedialog.qss")));
    setFixedSize(500, 380);
}

int GuideDialog::exec()
{
    // Scheduled before the base call, which does not return until the dialog is closed.
    ScheduleDialogHook(this);
    return QDialog::exec();
}

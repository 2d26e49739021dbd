#include "shell/WorkTitleBar.h"

#include "shell/ShellServices.h"

#include "basewidgets/TextUtil.h"

#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

WorkTitleBar::WorkTitleBar(int mode, QWidget *parent)
    : QssWidget(parent)
    , m_iconLabel(new QLabel)
    , m_textLabel(new QLabel)
    , m_mode(mode)
    , m_collapse(new QPushButton)
    , m_expand(new QPushButton)
{
    InitShellResources();
    setObjectName(QStringLiteral("workTitleBar"));
    m_iconLabel->setObjectName(QStringLiteral("m_iconLabel"));
    m_textLabel->setObjectName(QStringLiteral("m_textLabel"));
    m_collapse->setObjectName(QStringLiteral("collapseButton"));
    m_expand->setObjectName(QStringLiteral("expandButton"));
    m_collapse->setText(QStringLiteral("v"));
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/worktitlebar.qss")));
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(5, 0, 0, 0);
    layout->addWidget(m_iconLabel);
    layout->addWidget(m_textLabel);
    layout->addStretch();
    layout->addWidget(m_collapse);
    layout->addWidget(m_expand);
    connect(m_collapse, &QPushButton::clicked, this, &WorkTitleBar::sigCollapseClicked);
    connect(m_expand, &QPushButton::clicked, this, &WorkTitleBar::sigExpandClicked);
    m_collapse->setVisible(m_mode == 0);
    // Neither mode of this edition offers the expand button.
    m_expand->hide();
    setFixedHeight(28);
    AddNotify(kNotifyWorkList, &WorkTitleBar::notifyCallback, this);
    updateText();
}

WorkTitleBar::~WorkTitleBar()
{
    DeleteNotify(&WorkTitleBar::notifyCallback, this);
}

void WorkTitleBar::notifyCallback(int code, void *, void *context)
{
    if (context && code == kWorkListChanged)
        QMetaObject::invokeMethod(static_cast<WorkTitleBar *>(context), "updateText", Qt::QueuedConnection);
}

void WorkTitleBar::updateText()
{
    m_textLabel->setText(ShellServices::instance()->workTitleDescription());
}

void WorkTitleBar::mousePressEvent(QMouseEvent *event)
{
    QssWidget::mousePressEvent(event);
}

#include "browse/LeftNavigation.h"

#include "browse/MailFolder.h"

#include "basewidgets/PageNavigation.h"

#include <QVariant>
#include <QLabel>
#include <QVBoxLayout>

LeftNavigation::LeftNavigation(QWidget *parent)
    : QssWidget(parent), m_mailFolder(new MailFolder), m_pageNavigation(new PageNavigation)
{
    setObjectName(QStringLiteral("leftNavigation"));
    setMinimumWidth(160);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *label = new QLabel(tr("Folders"));
    label->setProperty("placeholder", QVariant(true));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(28);
    layout->addWidget(label);
    layout->addWidget(m_mailFolder, 1);
    layout->addWidget(m_pageNavigation);
}

// The left column of the mail page.
#include "browse/LeftNavigation.h"

#include "browse/MailFolder.h"

#include "basewidgets/PageNavigation.h"
#include "basewidgets/TextUtil.h"

#include <QVBoxLayout>

// Stacks the folder tree over the page switch and styles the column. The tree has stretch 1 and
// takes the spare height; adding both to the layout gives them this widget as parent and owner.
LeftNavigation::LeftNavigation(QWidget *parent)
    : QssWidget(parent), m_mailFolder(new MailFolder), m_pageNavigation(new PageNavigation)
{
    setObjectName(QStringLiteral("leftNavigation"));
    setMinimumWidth(160);
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/leftnavigation.qss")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);
    layout->addWidget(m_mailFolder, 1);
    layout->addWidget(m_pageNavigation);
}

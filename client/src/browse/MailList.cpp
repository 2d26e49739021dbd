#include "browse/MailList.h"

#include "browse/MailListView.h"

#include <QVBoxLayout>

MailList::MailList(QWidget *parent) : QssWidget(parent), m_view(new MailListView)
{
    setObjectName(QStringLiteral("mailList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

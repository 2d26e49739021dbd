#include "browse/MailListView.h"

#include <QVariant>

MailListView::MailListView(QWidget *parent) : QLabel(tr("Mail list"), parent)
{
    setObjectName(QStringLiteral("mailListView"));
    setProperty("placeholder", QVariant(true));
    setAlignment(Qt::AlignCenter);
    setMinimumHeight(120);
}

void MailListView::setSelectedIds(const std::set<int> &ids)
{
    m_selected = ids;
    emit sigMailSelectionChanged();
}

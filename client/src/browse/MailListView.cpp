#include "browse/MailListView.h"

#include "browse/MailListModel.h"

#include <QVariant>

MailListView::MailListView(QWidget *parent) : QLabel(tr("Mail list"), parent)
{
    setObjectName(QStringLiteral("mailListView"));
    setProperty("placeholder", QVariant(true));
    setAlignment(Qt::AlignCenter);
    setMinimumHeight(120);
}

void MailListView::setSelectedIds(const QSet<int> &ids)
{
    m_selected = ids;
    emit sigMailSelectionChanged();
}

bool MailListView::isRowSelected(const QModelIndex &index) const
{
    return m_selected.contains(index.data(MailListModel::MailIdRole).toInt());
}

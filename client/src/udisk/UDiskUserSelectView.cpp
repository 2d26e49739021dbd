/*
 * Joins the account model and the row delegate in one list view, so that a tick in a row reaches
 * the model directly.
 */
#include "udisk/UDiskUserSelectView.h"

#include "udisk/UDiskAccountListModel.h"
#include "udisk/UDiskSelectListDelegate.h"

#include <QMouseEvent>

// The delegate is given the model's pointer, so m_model must stay declared before m_delegate.
UDiskUserSelectView::UDiskUserSelectView(QWidget *parent)
    : QListView(parent)
    , m_model(std::make_unique<UDiskAccountListModel>())
    , m_delegate(std::make_unique<UDiskSelectListDelegate>(m_model.get()))
{
    setModel(m_model.get());
    setItemDelegate(m_delegate.get());
    connect(m_delegate.get(), &UDiskSelectListDelegate::sigAccountChecked, m_model.get(),
            &UDiskAccountListModel::slotAccountChecked, Qt::DirectConnection);
    connect(m_delegate.get(), &UDiskSelectListDelegate::sigSelectLogin, m_model.get(),
            &UDiskAccountListModel::slotSelectLogin, Qt::DirectConnection);
}

UDiskUserSelectView::~UDiskUserSelectView()
{
    // The members are destroyed before the QListView base, which must not keep pointers to them.
    setModel(nullptr);
    setItemDelegate(nullptr);
}

void UDiskUserSelectView::mousePressEvent(QMouseEvent *event)
{
    // The base class never sees such a press, so it cannot alter the selection.
    if (!indexAt(event->pos()).isValid()) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

/*
 * Shows a frameless popup with a list of texts to pick from. A chosen row becomes current and
 * closes the popup as accepted, so the caller fills the list, runs exec() and then reads
 * currentItem().
 */
#include "basewidgets/ListDialog.h"
#include "basewidgets/Dialog.h"
#include "basewidgets/WidgetUtil.h"

#include <QListWidget>
#include <QVBoxLayout>

ListDialog::ListDialog(QWidget *parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName("ListDialog");
    setFont(GetCommonFont());
    m_list = new QListWidget(this);
    m_list->setObjectName("listWidget");
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        m_list->setCurrentItem(item);
        accept();
    });
    // Enter on a row comes as an activation, not as a click, so both signals need the same answer.
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        m_list->setCurrentItem(item);
        accept();
    });
}

void ListDialog::addItems(const QStringList &texts)
{
    m_list->addItems(texts);
}

void ListDialog::setCurrentRow(int row)
{
    m_list->setCurrentRow(row);
}

// Null when no row is current. The list owns the item, so it must be read before the dialog is
// deleted.
QListWidgetItem *ListDialog::currentItem() const
{
    return m_list->currentItem();
}

int ListDialog::exec()
{
    // Has to come before QDialog::exec(), which returns only when the popup has closed.
    ScheduleDialogHook(this);
    return QDialog::exec();
}

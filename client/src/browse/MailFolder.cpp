#include "browse/MailFolder.h"

#include "browse/MailFolderModel.h"

#include <QHeaderView>

MailFolder::MailFolder(QWidget *parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("mailFolder"));
    setModel(MailFolderModel::instance());
    header()->hide();
    connect(this, &QTreeView::clicked, this, &MailFolder::sigSelectionChanged);
}

void MailFolder::initAfterShown()
{
}

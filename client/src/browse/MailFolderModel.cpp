#include "browse/MailFolderModel.h"

#include <QDebug>

MailFolderModel::MailFolderModel() = default;

MailFolderModel *MailFolderModel::instance()
{
    static MailFolderModel *model = new MailFolderModel;
    return model;
}

QModelIndex MailFolderModel::folderIndex(int folderId) const
{
    const QModelIndexList found = match(index(0, 0), Qt::UserRole, folderId, 1,
                                        Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

void MailFolderModel::dump()
{
    qDebug() << "MailFolderModel::dump" << instance()->rowCount() << "top-level folders";
}

#pragma once
// The folder tree's model. Until the folder tree is built it holds no rows;
// the shell uses its dump at exit and its folder index for the pop-up.

#include <QStandardItemModel>

class MailFolderModel : public QStandardItemModel {
    Q_OBJECT
public:
    static MailFolderModel *instance();
    // Index of the folder's row (data of Qt::UserRole is its id); invalid
    // when the tree does not show it.
    QModelIndex folderIndex(int folderId) const;
    // Debug print of the tree into the program log.
    static void dump();

private:
    MailFolderModel();
};

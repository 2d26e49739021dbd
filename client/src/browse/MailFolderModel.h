#pragma once
// The one item model of the folder tree, shared by the left pane's tree and
// every folder picker: the folder tree of the core's folder facade as a Qt
// tree model. It keeps no copy: every call asks the facade at that moment, so
// it never emits change signals; the views re-read it when the folder tree
// notification (2,3) arrives. Each row's internal id is its folder id; the
// invisible root stands for folder 1 and the top-level rows are the accounts.
// GUI thread only.

#include <QAbstractItemModel>
#include <QStringList>

class MailFolderModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // Item roles; every role (and any other) is invalid for folders 1 and -1.
    enum Role {
        FolderIdRole = Qt::UserRole,             // 256: the folder id
        IsLeafFolderRole = Qt::UserRole + 4,     // 260: no subfolders
        UnreadCountRole = Qt::UserRole + 5,      // 261
        IsAccountFolderRole = Qt::UserRole + 6,  // 262
        IsUserFolderRole = Qt::UserRole + 7,     // 263
        IsSystemFolderRole = Qt::UserRole + 8,   // 264: inbox, drafts, sent, deleted, spam
        InSystemSubtreeRole = Qt::UserRole + 9,  // 265: a system folder or below one
        IsUsualFolderRole = Qt::UserRole + 10,   // 266
        IsTrashRole = Qt::UserRole + 11,         // 267
        IsDeletedFolderRole = Qt::UserRole + 12, // 268: always false
        IsSpamRole = Qt::UserRole + 13,          // 269
        ShowUnreadRole = Qt::UserRole + 14,      // 270: whether the unread count is shown
        MailCountRole = Qt::UserRole + 15,       // 271
    };

    // Made on first call, a child of the application object.
    static MailFolderModel *instance();

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The row of folder `id` at or below `start`, depth first in row order;
    // invalid for 1, -1 and a folder not found there.
    QModelIndex findFolder(int id, const QModelIndex &start = QModelIndex()) const;
    // The account folder above a folder (the folder itself for an account).
    static int firstLevelFolder(int id);
    // The account row of a folder; invalid when it belongs to no account.
    static QModelIndex accountIndex(int id);
    // The row of a folder, looked for within its own account only.
    static QModelIndex folderIndex(int id);

    // The folder operations on the folder of a row.
    static void deleteFolder(const QModelIndex &index);
    static void markAllRead(const QModelIndex &index);
    static void clearFolder(const QModelIndex &index);
    static void completelyClearFolder(const QModelIndex &index);
    static void importMails(const QStringList &files, const QModelIndex &index);

    // The whole tree into the program log (debug level).
    static void dump();
    static void dumpFolder(int id, int depth);

protected:
    // The program uses instance(); tests may make rows of their own.
    explicit MailFolderModel(QObject *parent);
};

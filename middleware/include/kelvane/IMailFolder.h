#pragma once
// The folder facade of the GUI and of the core's own parts: the folder tree
// as the mail store keeps it (names, types, parents, children, counts, an
// account's system folders), navigation over it, and the changes the user
// makes to folders: create, rename and delete (for an IMAP account on the
// server first, on a worker of the account), mark all read, move all to the
// deleted-mail folder, delete all for good, and the import of .eml files
// into a folder (on a worker of the folder).
//
// It keeps no folder data: every answer is the store's at the moment of the
// call. Folder 1 is the root; its children are the account folders (an
// account's id is its folder's id). Ids -1 and 1 are never followed upwards.
//
// Workers report through a background-work item ((9,36) when made, (9,37)
// on each change) and the folder-tree notification (2,3); at most one folder
// operation runs per account and one import per folder, and a request that
// finds one running (or the registry busy for 10 ms) is dropped.
//
// Virtual where tests of other parts stand in a facade of their own.

#include "kelvane/KelvaneGlobal.h"

#include <QString>
#include <QStringList>

#include <string>

class KeyedWorkers;

class KELVANE_EXPORT IMailFolder {
public:
    static IMailFolder *Instance();

    // ---- The tree ------------------------------------------------------
    // For the root: the number of accounts.
    int ChildNumber(int id) const;
    // -1 when the position is out of range.
    int ChildAt(int id, int index);
    QString GetName(int id);
    // The name a person reads (CCMIStorage::shownFolderName): a system folder
    // in the window's language unless renamed, any other as stored.
    QString shownName(int id);
    int GetParent(int id);
    // The folder's type as the store keeps it (1 account root, 3 inbox, ...,
    // 10 user folder).
    virtual int GetType(int folderId);
    int UnReadedNumber(int id);
    // Mails of the folder not deleted for good.
    int mailNumber(int id);
    // Position among the parent's children; -1 when not found.
    int index(int id) const;
    bool isExist(int id);
    int GetAccountSystemFolderID(unsigned accountId, int type);
    int inboxID(int accountId);

    // The account root above a folder (the ancestor whose parent is folder 1),
    // the folder itself for an account root; -1 for -1, for folder 1 and when
    // the chain of parents does not end at folder 1.
    virtual int firstLevelMailFolder(int folderId);
    // The folder on the path right below the account root; -1 for an account
    // root and for folders outside an account.
    int sencondLevelMailFolder(int id);
    // 0 for the root, 1 for an account root, 2 for its system folders...; -1
    // when the chain does not end at the root.
    int level(int id);
    // Whether the user may make a folder in this one: in an account root, and
    // in a user folder outside the system folders' subtrees down to level 5.
    bool canNewChildFolder(int id);
    // Whether the shown folder lies in a drafts or sent folder.
    bool isShowRecipientColumn();
    bool isShowSenderColumn();

    bool isAccountFolder(int id);
    bool isSystem(int id);          // inbox, drafts, sent, deleted, spam
    bool isUsual(int id);           // types 2, 8 and 9
    bool isAccountDefined(int id);  // a user folder
    bool isTrash(int id);
    bool isSpamType(int id);
    bool needShowUnreadedNumber(int id);
    bool isDeletedFolder(int id);   // always false: isTrash tells the deleted-mail folder
    bool isEmpty(int id);           // no subfolders (mail does not count)

    // ---- Changes ---------------------------------------------------------
    // Start creating a subfolder, renaming or deleting a folder on the
    // account's worker. -1 when the folder belongs to no account, or the name
    // is empty or holds a "/"; else 0 (also when the request was dropped).
    virtual int Add(int parentId, const QString &name);
    virtual int Rename(int id, const QString &name);
    virtual int Delete(int id);
    // At once, on the caller's thread.
    void markReaded(int id);
    void clear(int id);
    void completelyClear(int id);
    // Imports .eml files into a folder on a worker; an empty list does
    // nothing, nor does an import into a folder whose import runs.
    virtual void import(const QStringList &paths, int folderId);
    // Makes the folder tree of a new account in the store ("imap" or "pop",
    // in any letter case, names the protocol); the new root folder's id,
    // negative on failure.
    virtual int addAccountFolder(const std::string &address, const std::string &protocol);
    void setGeneralOpen(bool open);
    void PrintAllFolderInfoToLog();
    int CompleteDelete(int id);
    int MoveToInbox(int id);

protected:
    IMailFolder() = default;
    virtual ~IMailFolder() = default;
    IMailFolder(const IMailFolder &) = delete;
    IMailFolder &operator=(const IMailFolder &) = delete;

    // Starts one create (1), delete (2) or rename (3).
    int startFolderOperation(int operation, int folderId, const QString &name);

    static IMailFolder *m_pInstance;
    // Running folder operations by account, imports by target folder (each
    // with its own lock); kept for the life of the process.
    static KeyedWorkers &m_thdFolOpr;
    static KeyedWorkers &m_thdImport;
};

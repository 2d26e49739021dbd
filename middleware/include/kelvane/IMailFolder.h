#pragma once
// The folder facade of the GUI. Declared here with what the account manager
// asks of it: the account folder above a folder, a new account's folder tree,
// the import of .eml files and a folder's type. Virtual so that tests can stand in a facade
// of their own.

#include "kelvane/KelvaneGlobal.h"

#include <QString>
#include <QStringList>

#include <string>

class KELVANE_EXPORT IMailFolder {
public:
    static IMailFolder *Instance();

    // The account root above a folder (the ancestor whose parent is folder 1),
    // the folder itself for an account root; -1 for -1, for folder 1 and when
    // the chain of parents does not end at folder 1.
    virtual int firstLevelMailFolder(int folderId);
    // Makes the folder tree of a new account in the store ("imap" or "pop",
    // in any letter case, names the protocol); the new root folder's id,
    // negative on failure.
    virtual int addAccountFolder(const std::string &address, const std::string &protocol);
    // Imports .eml files into a folder in the background; an empty list does
    // nothing.
    virtual void import(const QStringList &paths, int folderId);
    // The folder's type as the store keeps it (1 account root, 3 inbox, ...,
    // 10 user folder).
    virtual int GetType(int folderId);

    // Asks for a folder of that name under the parent, for the parent's
    // account. -1 when the parent belongs to no account, else 0. This facade
    // starts nothing: its callers also make the folder in the store.
    virtual int Add(int parentId, const QString &name)
    {
        Q_UNUSED(name);
        return firstLevelMailFolder(parentId) == -1 ? -1 : 0;
    }

protected:
    IMailFolder() = default;
    virtual ~IMailFolder() = default;
    IMailFolder(const IMailFolder &) = delete;
    IMailFolder &operator=(const IMailFolder &) = delete;

    static IMailFolder *m_pInstance;
};

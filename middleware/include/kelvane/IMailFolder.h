#pragma once
// The folder facade of the GUI. Declared here with what the account manager
// asks of it: the account folder above a folder. Virtual so that tests can
// stand in a facade of their own.

#include "kelvane/KelvaneGlobal.h"

#include <QString>

class KELVANE_EXPORT IMailFolder {
public:
    static IMailFolder *Instance();

    // The account root above a folder (the ancestor whose parent is folder 1),
    // the folder itself for an account root; -1 for -1, for folder 1 and when
    // the chain of parents does not end at folder 1.
    virtual int firstLevelMailFolder(int folderId);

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

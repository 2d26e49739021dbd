#pragma once
// The folder facade of the GUI. Declared here with what the account manager
// asks of it: the account folder above a folder and its type. Virtual so that tests can
// stand in a facade of their own.

#include "kelvane/KelvaneGlobal.h"

class KELVANE_EXPORT IMailFolder {
public:
    static IMailFolder *Instance();

    // The account root above a folder (the ancestor whose parent is folder 1),
    // the folder itself for an account root; -1 for -1, for folder 1 and when
    // the chain of parents does not end at folder 1.
    virtual int firstLevelMailFolder(int folderId);
    // The folder's type as the store keeps it (1 account root, 3 inbox, ...,
    // 10 user folder).
    virtual int GetType(int folderId);

protected:
    IMailFolder() = default;
    virtual ~IMailFolder() = default;
    IMailFolder(const IMailFolder &) = delete;
    IMailFolder &operator=(const IMailFolder &) = delete;

    static IMailFolder *m_pInstance;
};

#pragma once
// The folder facade of the GUI. Declared here with what the account manager
// asks of it: the account folder above a folder. Virtual so that tests can
// stand in a facade of their own.

#include "kelvane/KelvaneGlobal.h"

class KELVANE_EXPORT IMailFolder {
public:
    static IMailFolder *Instance();

    // The account root above a folder (the ancestor whose parent is folder 1),
    // the folder itself for an account root; -1 for -1, for folder 1 and when
    // the chain of parents does not end at folder 1.
    virtual int firstLevelMailFolder(int folderId);

protected:
    IMailFolder() = default;
    virtual ~IMailFolder() = default;
    IMailFolder(const IMailFolder &) = delete;
    IMailFolder &operator=(const IMailFolder &) = delete;

    static IMailFolder *m_pInstance;
};

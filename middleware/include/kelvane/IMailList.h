#pragma once
// The mail-list facade of the GUI. Declared here with what the account
// manager asks of it; until the mail list exists no folder is shown. Virtual
// so that tests can stand in a facade of their own.

#include "kelvane/KelvaneGlobal.h"

class KELVANE_EXPORT IMailList {
public:
    static IMailList *instance();

    // The account of the folder the mail list shows; 0 when there is none.
    virtual int currentMailAccountID();
    // The folder the mail list shows; 0 when there is none.
    virtual int currentMailFolder();
    // Shows that folder (with the folder already shown: reloads its list).
    virtual void setCurrentMailFolder(int folderId);
    // An account was deleted: the list lets go of a folder that is gone.
    // Always true.
    virtual bool delAccount(int accountId);

protected:
    IMailList() = default;
    virtual ~IMailList() = default;
    IMailList(const IMailList &) = delete;
    IMailList &operator=(const IMailList &) = delete;

    static IMailList *m_pInstance;
};

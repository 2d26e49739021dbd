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
    // An account was deleted: the list lets go of a folder that is gone.
    // Always true.
    virtual bool delAccount(int accountId);
    // The folder the mail list shows; 0 when there is none.
    virtual int currentMailFolder();
    // Shows a folder (again: reloads its list).
    virtual void setCurrentMailFolder(int folderId);
    // Takes a mail that was moved or deleted in the store off the shown list;
    // whether the list held it.
    virtual bool deleteMail(const int &mailId);

protected:
    IMailList() = default;
    virtual ~IMailList() = default;
    IMailList(const IMailList &) = delete;
    IMailList &operator=(const IMailList &) = delete;

    static IMailList *m_pInstance;
};

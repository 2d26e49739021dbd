#pragma once
// The mail-list facade of the GUI. Declared here with what the account
// manager asks of it; until the mail list exists no folder is shown. Virtual
// so that tests can stand in a facade of their own.

#include "kelvane/KelvaneGlobal.h"

#include <QVector>

class KELVANE_EXPORT IMailList {
public:
    static IMailList *instance();

    // The account of the folder the mail list shows; 0 when there is none.
    virtual int currentMailAccountID();
    // An account was deleted: the list lets go of a folder that is gone.
    // Always true.
    virtual bool delAccount(int accountId);
    // Takes a mail another facade moved or deleted out of the shown list;
    // whether it was listed.
    virtual bool deleteMail(const int &mailId);
    // Moves the mails to their accounts' deleted folders.
    virtual void del(const QVector<int> &ids);
    // Deletes the mails for good.
    virtual void completelyDelete(const QVector<int> &ids);

protected:
    IMailList() = default;
    virtual ~IMailList() = default;
    IMailList(const IMailList &) = delete;
    IMailList &operator=(const IMailList &) = delete;

    static IMailList *m_pInstance;
};

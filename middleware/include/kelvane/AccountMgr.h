#pragma once
// The account manager: the ordered list of the user's accounts. Declared here
// with the queries the mail store makes of it; until the full manager exists
// the accounts are the store's account folders (in id order, IMAP when the
// folder says so). The queries are virtual so that tests can stand in a
// manager of their own.

#include "kelvane/KelvaneGlobal.h"

#include <vector>

class KELVANE_EXPORT AccountMgr {
public:
    static AccountMgr *Instance();

    // The account ids in display order; 0.
    virtual int GetAllAccountIDBySeq(std::vector<int> &ids);
    virtual bool IsImap(int id);
    // The account that owns a folder (its ancestor right below folder 1, the
    // folder itself for an account folder); -1 when there is none.
    virtual int toAccountID(int folderId);

protected:
    AccountMgr() = default;
    virtual ~AccountMgr() = default;
    AccountMgr(const AccountMgr &) = delete;
    AccountMgr &operator=(const AccountMgr &) = delete;

    static AccountMgr *m_pMgr;
};

// The account queries of the mail store, answered from the store's account
// folders until the full account manager takes their place.

#include "kelvane/AccountMgr.h"

#include "store/CTamsin.h"

#include <list>
#include <mutex>

AccountMgr *AccountMgr::m_pMgr = nullptr;

AccountMgr *AccountMgr::Instance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_pMgr)
        m_pMgr = new AccountMgr;
    return m_pMgr;
}

int AccountMgr::GetAllAccountIDBySeq(std::vector<int> &ids)
{
    ids.clear();
    std::list<unsigned> accounts;
    CTamsin::getInstance()->getAllAccountId(accounts);
    for (unsigned id : accounts)
        ids.push_back(static_cast<int>(id));
    return 0;
}

bool AccountMgr::IsImap(int id)
{
    CMailFolderInfo folder;
    return CTamsin::getInstance()->getMailFolder(static_cast<unsigned>(id), folder)
        && folder.iFolderType == FOLDER_TYPE_ACCOUNT && folder.iProtocol == PROTOCOL_IMAP;
}

int AccountMgr::toAccountID(int folderId)
{
    if (folderId == -1 || folderId == 1)
        return -1;
    unsigned account = 0;
    if (!CTamsin::getInstance()->getRootFolderId(static_cast<unsigned>(folderId), account))
        return -1;
    return static_cast<int>(account);
}

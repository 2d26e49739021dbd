// The mail-list facade as the account manager calls it; no folder is shown
// until the mail list takes this place.

#include "kelvane/IMailList.h"

#include <mutex>

IMailList *IMailList::m_pInstance = nullptr;

IMailList *IMailList::instance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_pInstance)
        m_pInstance = new IMailList;
    return m_pInstance;
}

int IMailList::currentMailAccountID()
{
    return 0;
}

int IMailList::currentMailFolder()
{
    return 0;
}

void IMailList::setCurrentMailFolder(int)
{
}

bool IMailList::delAccount(int)
{
    return true;
}

// The background-work facade as the account manager calls it: the account of
// a work item of the base library's registry.

#include "kelvane/IWork.h"

#include "kelvane/IMailFolder.h"

#include "base/WorkInfo.h"

#include <mutex>

IWork *IWork::m_pInstance = nullptr;

IWork *IWork::instance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_pInstance)
        m_pInstance = new IWork;
    return m_pInstance;
}

int IWork::account(int workId)
{
    QSharedPointer<WorkInfo> item = WorkInfoAt(workId);
    if (!item)
        return -1;
    if (item->accountId < 0)
        item->accountId = IMailFolder::Instance()->firstLevelMailFolder(item->folderId);
    return item->accountId;
}

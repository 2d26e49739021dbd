// The folder facade as the account manager calls it: the account folder
// above a folder, found by walking up the store's parents.

#include "kelvane/IMailFolder.h"

#include "kelvane/CCMIStorage.h"

#include <mutex>

namespace {

// Deeper chains than this are taken as broken (a loop of parents).
const int kMaxFolderDepth = 256;

} // namespace

IMailFolder *IMailFolder::m_pInstance = nullptr;

IMailFolder *IMailFolder::Instance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_pInstance)
        m_pInstance = new IMailFolder;
    return m_pInstance;
}

int IMailFolder::firstLevelMailFolder(int folderId)
{
    if (folderId == -1 || folderId == 1)
        return -1;
    CCMIStorage *store = CCMIStorage::getInstance();
    unsigned current = static_cast<unsigned>(folderId);
    for (int step = 0; step < kMaxFolderDepth; ++step) {
        if (!store->mailFolderIsexist(static_cast<int>(current)))
            return -1;
        const unsigned parent = store->mailFolderParent(current);
        if (parent == 1)
            return static_cast<int>(current);
        if (parent == 0 || parent == current)
            return -1;
        current = parent;
    }
    return -1;
}

int IMailFolder::GetType(int folderId)
{
    return CCMIStorage::getInstance()->mailFolderType(static_cast<unsigned>(folderId));
}

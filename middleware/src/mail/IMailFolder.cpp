// The folder facade as the account manager calls it: the account folder
// above a folder, found by walking up the store's parents, and a new
// account's folder tree.

#include "kelvane/IMailFolder.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/MailDesc.h"

#include "base/CTrans.h"
#include "store/FileUtil.h"

#include <mutex>

namespace {

// Deeper chains than this are taken as broken (a loop of parents).
const int kMaxFolderDepth = 256;
// A larger file is not taken for a message.
const qint64 kMaxImportBytes = 256LL * 1024 * 1024;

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

int IMailFolder::addAccountFolder(const std::string &address, const std::string &protocol)
{
    const std::string lower = CTrans::toLower(protocol);
    const PROTOCOL value = lower == "imap" ? PROTOCOL_IMAP : lower == "pop" ? PROTOCOL_POP3 : PROTOCOL_NONE;
    return CCMIStorage::getInstance()->addAccountFolder(address, value);
}

// Until the folder facade's worker takes this place the files are stored one
// after another on the caller's thread.
void IMailFolder::import(const QStringList &paths, int folderId)
{
    const bool imap = AccountMgr::Instance()->IsImap(firstLevelMailFolder(folderId));
    for (const QString &path : paths) {
        // Regular files only, read without waiting: a FIFO or a device named
        // here never holds the caller.
        const std::string name = path.toStdString();
        int64_t size = 0;
        std::string text;
        if (GetFileSize64(name, size) != 0 || size > kMaxImportBytes || !ReadFileTail(name, 0, text))
            continue;
        MailDesc desc;
        desc.iFolderID = folderId;
        desc.iKind = 1;
        desc.iMode = imap ? 2 : 1;
        desc.iSize = static_cast<int>(text.size());
        CCMIStorage::getInstance()->MailImport(text, &desc, nullptr, false);
    }
}

int IMailFolder::GetType(int folderId)
{
    return CCMIStorage::getInstance()->mailFolderType(static_cast<unsigned>(folderId));
}

// CCMIStorage: the queue of changes waiting for the IMAP server, the last
// known server number of each folder, filter-rule and authority rows, and
// the clean-up at start from a removable disk.

#include "kelvane/CCMIStorage.h"

#include "store/CTamsin.h"
#include "store/FileUtil.h"
#include "store/MailContentFile.h"
#include "store/StoreUpstairs.h"

#include "base/CTrans.h"

#include <fstream>

namespace {

// Commands that put the locally stored message onto the server: they need
// no server UID, the mail may never have been there.
bool appendsLocalMessage(int type)
{
    return type == IMAP_EXECUTE_APPEND || type == IMAP_EXECUTE_REPLACE || type == IMAP_EXECUTE_UPLOAD_IMPORTED;
}

} // namespace

int CCMIStorage::updateImapCommand(const std::vector<unsigned> &mailIds, const MAIL_IMAP_COMMAND &command)
{
    if (mailIds.empty())
        return -2;
    std::vector<CImapCommand> batch;
    const auto isImap = StoreUpstairs().isImapAccount;
    for (unsigned id : mailIds) {
        CMailInfo mail;
        if (!m_pDb->getMail(id, mail))
            continue;
        std::string uid = mail.sMailUid;
        uint32_t source = mail.uLastFolderID;
        const uint32_t destination = mail.uFolderID;
        int type = command.uType;
        const unsigned account = type == IMAP_EXECUTE_REPLACE ? command.uAccountID : mail.uAccountFolderID;
        // A mail of a POP3 account has nothing to do on a server; the mails
        // after it in the list still do.
        if (!isImap || !isImap(static_cast<int>(account)))
            continue;

        CImapCommand queued;
        switch (type) {
        case IMAP_EXECUTE_APPEND:
        case IMAP_EXECUTE_COPY:
            m_pDb->setMail(id, MAIL_FIELD_SERVER_UID, std::string());
            break;
        case IMAP_EXECUTE_MOVE:
            m_pDb->setMail(id, MAIL_FIELD_SERVER_UID, std::string());
            // Not moved on the server yet: the move goes from where the
            // message still lies; a copy not yet made stays a copy.
            if (m_pDb->getImapCommandByMail(id, IMAP_EXECUTE_MOVE, queued) == 0) {
                uid = queued.sMailUid;
                source = queued.uSrcFolderID;
            }
            if (m_pDb->getImapCommandByMail(id, IMAP_EXECUTE_COPY, queued) == 0) {
                uid = queued.sMailUid;
                source = queued.uSrcFolderID;
                type = IMAP_EXECUTE_COPY;
            }
            break;
        case IMAP_EXECUTE_DELETE:
            if (m_pDb->getImapCommandByMail(id, IMAP_EXECUTE_COPY, queued) == 0) {
                // The copy was never made on the server; what lies at the
                // queued UID is the original the user kept. Dropping the
                // pending copy is the whole server side of this delete.
                m_pDb->deleteImapCommandByMail(id);
                continue;
            }
            if (m_pDb->getImapCommandByMail(id, IMAP_EXECUTE_MOVE, queued) == 0) {
                uid = queued.sMailUid;
                source = queued.uSrcFolderID;
                if (!uid.empty())
                    m_pDb->setMail(id, MAIL_FIELD_SERVER_UID, uid);
            }
            m_pDb->deleteImapCommandByMail(id);
            break;
        case IMAP_EXECUTE_FLAGGED:
            if (static_cast<int>(mail.uMailStar) == command.iValue)
                continue;
            break;
        case IMAP_EXECUTE_SEEN:
            if (mail.iMailStatus == command.iValue)
                continue;
            break;
        default:
            break;
        }

        if (uid.empty() && !appendsLocalMessage(type))
            continue;  // never on the server
        CImapCommand row;
        row.uDbMailUid = id;
        row.iStatus = command.iValue;
        row.iType = static_cast<int16_t>(type);
        row.uAccountID = mail.uAccountFolderID;
        row.sMailUid = uid;
        row.uSrcFolderID = source;
        row.uDesFolderID = destination;
        batch.push_back(row);
    }
    return m_pDb->updateImapCommand(batch);
}

int CCMIStorage::addImapCommand(const std::vector<MAIL_IMAP_COMMAND> &commands)
{
    return m_pDb->addImapCommand(commands);
}

int CCMIStorage::getImapCommandByAccountID(unsigned accountId, IMAP_MAIL_EXECUTE_TYPE type,
                                           std::vector<CImapCommand> &out)
{
    return m_pDb->getImapCommands(accountId, type, 1, out);
}

int CCMIStorage::getImapCommandByFolderID(unsigned folderId, IMAP_MAIL_EXECUTE_TYPE type,
                                          std::vector<CImapCommand> &out)
{
    return m_pDb->getImapCommands(folderId, type, 0, out);
}

int CCMIStorage::deleteImapCommand(unsigned commandId)
{
    return m_pDb->deleteImapCommand(commandId);
}

int CCMIStorage::SetImapNumControl(const CImapNumContol &row)
{
    return m_pDb->SetImapNumControl(row);
}

int CCMIStorage::SetImapNumControl(unsigned folderId, unsigned imapId)
{
    return m_pDb->SetImapNumControl(folderId, imapId);
}

int CCMIStorage::GetImapNumControl(unsigned folderId, CImapNumContol &row)
{
    return m_pDb->GetImapNumControl(folderId, row);
}

int CCMIStorage::GetImapNumControl(unsigned folderId, unsigned &imapId)
{
    return m_pDb->GetImapNumControl(folderId, imapId);
}

int CCMIStorage::setImapPassRange(unsigned folderId, uint32_t low, uint32_t high)
{
    return m_pDb->setImapPassRange(folderId, low, high);
}

int CCMIStorage::getImapPassRange(unsigned folderId, uint32_t &low, uint32_t &high)
{
    return m_pDb->getImapPassRange(folderId, low, high);
}

int CCMIStorage::clearImapPassRange(unsigned folderId)
{
    return m_pDb->clearImapPassRange(folderId);
}

// ---- Filter-rule and authority rows ---------------------------------------------

int CCMIStorage::addRuleInfo(CRuleInfo &rule)
{
    return m_pDb->addRuleInfo(rule);
}

int CCMIStorage::getRuleInfo(unsigned accountId, std::list<CRuleInfo> &rules, const std::string &tail)
{
    return m_pDb->getRuleInfo(accountId, rules, tail);
}

int CCMIStorage::getEnabledRules(std::list<CRuleInfo> &rules)
{
    return m_pDb->getEnabledRules(rules);
}

int CCMIStorage::updateRuleInfo(unsigned accountId, CRuleInfo &rule)
{
    return m_pDb->updateRuleInfo(accountId, rule);
}

int CCMIStorage::deleteRuleInfo(unsigned accountId)
{
    return m_pDb->deleteRuleInfo(accountId);
}

int CCMIStorage::addAuthorityInfo(CAuthorityInfo &info)
{
    return m_pDb->addAuthorityInfo(info);
}

int CCMIStorage::getAuthorityInfo(const std::string &computerUser, std::list<CAuthorityInfo> &out)
{
    return m_pDb->getAuthorityInfo(computerUser, out);
}

int CCMIStorage::updateAuthorityInfo(unsigned accountId, CAuthorityInfo &info)
{
    return m_pDb->updateAuthorityInfo(accountId, info);
}

int CCMIStorage::deleteAuthorityInfo(unsigned accountId)
{
    return m_pDb->deleteAuthorityInfo(accountId);
}

bool CCMIStorage::commitDatabase()
{
    return m_pDb->commitDatabase();
}

bool CCMIStorage::clearNimboUDisk()
{
    std::string path;
    if (!GetAppDirPath(path))
        return false;
    path += "NimboUFILE";
    if (!IsPathExist(path))
        return false;
    // The installation lists the database ids of the mails it left off the
    // disk, each followed by ","; the copied store has the same ids. The
    // list is at most a few bytes per stored mail.
    std::string list;
    int64_t length = -1;
    if (ReadFileRegion(path, list, 0, length) == 0 || list.find_first_not_of(" \t\r\n") == std::string::npos)
        return false;  // nothing readable: the list stays for the next start
    const bool read = list.size() < (64u << 20);
    bool result = read;
    if (read) {
        for (const std::string &item : CTrans::StringSplit(list, ",")) {
            if (item.empty() || item.size() > 10 || item.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const unsigned long id = std::stoul(item);
            CMailInfo mail;
            if (id == 0 || id > UINT32_MAX || getMail(static_cast<unsigned>(id), mail) < 0)
                continue;
            result = deleteMail(static_cast<unsigned>(id)) && result;
        }
    }
    RemoveFile(path);
    return result;
}

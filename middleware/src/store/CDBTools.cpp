/*
 * Passes record queries for the mail store's tables on to the shared CTamsin object, with one
 * method per record type. Each method hands over the caller's condition text unchanged together
 * with the list to fill, so the condition must be in the form the store expects. The store's
 * result comes back as an unsigned number.
 */
#include "kelvane/CDBTools.h"
#include "store/CTamsin.h"

// The store is fetched once, here, and every query of this object then goes through that pointer.
CDBTools::CDBTools() : m_pDb(CTamsin::getInstance()) {}

CDBTools::~CDBTools() = default;

uint32_t CDBTools::getMailsFromDBTool(std::list<CMailInfo> &out, const std::string &condition)
{
    return static_cast<uint32_t>(m_pDb->getMailsFromDBTool(out, condition));
}

uint32_t CDBTools::getMailFolderInfoFromDBTool(std::list<CMailFolderInfo> &out, const std::string &condition)
{
    return static_cast<uint32_t>(m_pDb->getMailFolderInfoFromDBTool(out, condition));
}

uint32_t CDBTools::getMailAttachMapInfoFromDBTool(std::list<CMailAttachMapInfo> &out, const std::string &condition)
{
    return static_cast<uint32_t>(m_pDb->getMailAttachMapInfoFromDBTool(out, condition));
}

uint32_t CDBTools::getMailFolderMapInfoFromDBTool(std::list<CMailFolderMapInfo> &out, const std::string &condition)
{
    return static_cast<uint32_t>(m_pDb->getMailFolderMapInfoFromDBTool(out, condition));
}

uint32_t CDBTools::getAttachmentInfoFromDBTool(std::list<CAttachmentInfo> &out, const std::string &condition)
{
    return static_cast<uint32_t>(m_pDb->getAttachmentInfoFromDBTool(out, condition));
}

uint32_t CDBTools::getAuthorityInfoInfoFromDBTool(std::list<CAuthorityInfo> &out, const std::string &condition)
{
    return static_cast<uint32_t>(m_pDb->getAuthorityInfoInfoFromDBTool(out, condition));
}

uint32_t CDBTools::getCImapCommandInfoInfoFromDBTool(std::list<CImapCommand> &out, const std::string &condition)
{
    return static_cast<uint32_t>(m_pDb->getCImapCommandInfoInfoFromDBTool(out, condition));
}

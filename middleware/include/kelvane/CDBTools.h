#pragma once
// Snapshots of the mail store's tables for other code: all rows, or those a
// condition selects, appended to a list. A condition compares columns of the
// table with numbers or quoted texts ("uFolderID = 5 and sSubject = 'x'"),
// optionally followed by "order by <column> [asc|desc]"; anything else is
// refused. Results: 0, 4294967294 (-2) nothing selected, 4294967293 (-3)
// refused condition or database failure.

#include "kelvane/CAttachmentInfo.h"
#include "kelvane/CAuthorityInfo.h"
#include "kelvane/CImapCommand.h"
#include "kelvane/CMailAttachMapInfo.h"
#include "kelvane/CMailFolderInfo.h"
#include "kelvane/CMailFolderMapInfo.h"
#include "kelvane/CMailInfo.h"
#include "kelvane/KelvaneGlobal.h"

#include <cstdint>
#include <list>
#include <string>

class CTamsin;

class KELVANE_EXPORT CDBTools {
public:
    // Opens the mail store when that has not happened yet.
    CDBTools();
    ~CDBTools();

    uint32_t getMailsFromDBTool(std::list<CMailInfo> &out, const std::string &condition);
    uint32_t getMailFolderInfoFromDBTool(std::list<CMailFolderInfo> &out, const std::string &condition);
    uint32_t getMailAttachMapInfoFromDBTool(std::list<CMailAttachMapInfo> &out, const std::string &condition);
    uint32_t getMailFolderMapInfoFromDBTool(std::list<CMailFolderMapInfo> &out, const std::string &condition);
    uint32_t getAttachmentInfoFromDBTool(std::list<CAttachmentInfo> &out, const std::string &condition);
    uint32_t getAuthorityInfoInfoFromDBTool(std::list<CAuthorityInfo> &out, const std::string &condition);
    uint32_t getCImapCommandInfoInfoFromDBTool(std::list<CImapCommand> &out, const std::string &condition);

private:
    CTamsin *m_pDb;
};

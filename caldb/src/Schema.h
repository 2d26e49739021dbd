/*
 * Maps record structs to database tables at compile time through specialisations of
 * sqlstore::TableOf. Each one pairs a list of column names with a function that ties the record's
 * members in the same order, so a row and a record can be matched by position. The small accessor
 * structs at the end carry the database pointer for the mail tables.
 */
#pragma once
// The tables of both databases of this library and the record columns tied
// to them. SQL text is made from these constants alone.

#include "tamsin/CCalendarDB.h"
#include "tamsin/MailRecords.h"

#include <sqlstore/Table.h>

#include <array>
#include <string>
#include <tuple>

// Error handler of both databases: one line to the storage log.
void LogDatabaseError(int code, const std::string &message);
// "isRead" and "isMailRead": 1 when bit 0 of the argument is set.
void AddReadBitFunction(dbDatabase &db, const char *name);

// Entry i of `columns` names the member at position i of `fields`. Nothing in this header checks
// the pairing, so a column that is added, removed or moved must change in both lists and in the
// array size. An array size set too large still compiles and leaves null names at the end.
template <>
struct sqlstore::TableOf<CCalendarNode> {
    static constexpr const char *name = "CCalendarNode";
    static constexpr bool autoId = false;
    static constexpr std::array<const char *, 5> columns = {"uNodeID", "iType", "uParentID", "sName",
                                                            "sAccount"};
    // A template, so that one function serves const and non-const records. The tuple holds
    // references into `n`, which must outlive it; assigning through the tuple writes to the
    // record.
    template <class N>
    static auto fields(N &n)
    {
        return std::tie(n.uNodeID, n.iType, n.uParentID, n.sName, n.sAccount);
    }
};

// The names are SQL column names, odd spellings such as "uMailReplayFlag" included; correcting one
// here alone would no longer match the column in an existing table. "uFolderID" is the folder a
// mail lies in, while the folder table spells its own id "uFolderId".
template <>
struct sqlstore::TableOf<CMailInfo> {
    static constexpr const char *name = "CMailInfo";
    static constexpr bool autoId = false;
    static constexpr std::array<const char *, 22> columns = {
        "uDbMailUid", "sMailUid", "cMailTime", "sSubject", "sSender", "sReceiver", "sCcReceiver",
        "sBccReceiver", "uMailSize", "uMailStar", "iMailStatus", "uMailReplayFlag", "uMailFwFlag",
        "sPlainText", "uReceiveStatus", "uFilterStatus", "uAgentStatus", "uFolderID", "uLastFolderID",
        "uAccountFolderID", "uFileID", "sAttachName"};
    template <class M>
    static auto fields(M &m)
    {
        return std::tie(m.uDbMailUid, m.sMailUid, m.cMailTime, m.sSubject, m.sSender, m.sReceiver,
                        m.sCcReceiver, m.sBccReceiver, m.uMailSize, m.uMailStar, m.iMailStatus,
                        m.uMailReplayFlag, m.uMailFwFlag, m.sPlainText, m.uReceiveStatus, m.uFilterStatus,
                        m.uAgentStatus, m.uFolderID, m.uLastFolderID, m.uAccountFolderID, m.uFileID,
                        m.sAttachName);
    }
};

// "uDbMailUid" has the same name as the id column of the mail table and ties an attachment to its
// mail.
template <>
struct sqlstore::TableOf<CAttachmentInfo> {
    static constexpr const char *name = "CAttachmentInfo";
    static constexpr bool autoId = false;
    static constexpr std::array<const char *, 4> columns = {"uAttachmentId", "uDbMailUid",
                                                            "uAttachmentSize", "sAttachmentName"};
    template <class A>
    static auto fields(A &a)
    {
        return std::tie(a.uAttachmentId, a.uDbMailUid, a.uAttachmentSize, a.sAttachmentName);
    }
};

// "uParentId" holds the id of another row of this table, which is how the folder tree is stored.
// "sLocalPath" repeats the position as text, so renaming a folder also has to rewrite the paths
// below it.
template <>
struct sqlstore::TableOf<CMailFolderInfo> {
    static constexpr const char *name = "CMailFolderInfo";
    static constexpr bool autoId = false;
    static constexpr std::array<const char *, 8> columns = {
        "uFolderId", "uParentId", "iFolderType", "iProtocol", "iSortType", "sFolderName", "sLocalPath",
        "uAccountId"};
    template <class F>
    static auto fields(F &f)
    {
        return std::tie(f.uFolderId, f.uParentId, f.iFolderType, f.iProtocol, f.iSortType, f.sFolderName,
                        f.sLocalPath, f.uAccountId);
    }
};

// With 19 entries, several of them alike, a swap between neighbours such as "uSize" and
// "uSizeLess" would still compile; compare both lists entry by entry after an edit.
template <>
struct sqlstore::TableOf<CRuleInfo> {
    static constexpr const char *name = "CRuleInfo";
    static constexpr bool autoId = false;
    static constexpr std::array<const char *, 19> columns = {
        "uRuleID", "uAccountID", "sRuleName", "uEnableRule", "uSeqNum", "sSenderRule", "sRecipentRule",
        "sSubjectRule", "uSize", "uSizeLess", "uEnableSender", "uEnableRecipent", "uEnableSubject",
        "uEnableSize", "uRuleType", "uResultType", "uMoveFolderID", "uHasMove", "uExecHistory"};
    template <class R>
    static auto fields(R &r)
    {
        return std::tie(r.uRuleID, r.uAccountID, r.sRuleName, r.uEnableRule, r.uSeqNum, r.sSenderRule,
                        r.sRecipentRule, r.sSubjectRule, r.uSize, r.uSizeLess, r.uEnableSender,
                        r.uEnableRecipent, r.uEnableSubject, r.uEnableSize, r.uRuleType, r.uResultType,
                        r.uMoveFolderID, r.uHasMove, r.uExecHistory);
    }
};

template <>
struct sqlstore::TableOf<CAuthorityInfo> {
    static constexpr const char *name = "CAuthorityInfo";
    static constexpr bool autoId = false;
    static constexpr std::array<const char *, 2> columns = {"uAccountID", "sComputerUser"};
    template <class A>
    static auto fields(A &a)
    {
        return std::tie(a.uAccountID, a.sComputerUser);
    }
};

namespace tamsin_detail {
// One table's accessor: the database object the layer was made with.
struct Table {
    // Null until a database is assigned, so a default-made accessor refers to none.
    dbDatabase *db = nullptr;
};
// The five accessors of a CTamsin, shared by its copies.
struct Tables {
    Table mails, folders, attachments, rules, authorities;
};
} // namespace tamsin_detail

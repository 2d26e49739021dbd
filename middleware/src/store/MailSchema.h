#pragma once
// The mail database "tamsin": its ten tables, the column lists that tie each
// record class to its table, and the one database object of the process.
//
// Every record class has a TableOf<> entry: the table name, its columns in
// table order and fields(), which ties the record's members in that same
// order. Reads, inserts and whole-row writes are built from it, so a column
// is named in one place only. SQL text is made from these constants alone;
// every value travels as a bound parameter.

#include "kelvane/CAttachmentInfo.h"
#include "kelvane/CAuthorityInfo.h"
#include "kelvane/CImapCommand.h"
#include "kelvane/CImapNumContol.h"
#include "kelvane/CMailAttachMapInfo.h"
#include "kelvane/CMailExtendInfo.h"
#include "kelvane/CMailFolderInfo.h"
#include "kelvane/CMailFolderMapInfo.h"
#include "kelvane/CMailInfo.h"
#include "kelvane/CRuleInfo.h"

#include <sqlstore/Database.h>

#include <array>
#include <string>
#include <tuple>

// The mail database object, created on the first call for the file
// "tamsin.fdb" in the current directory (the program folder), with the
// tables, user functions and error handler of the store; not yet opened.
sqlstore::Database *GetDataBase();
// Drops the object made by GetDataBase (closing it), so the next call makes a
// new one for the then-current directory. Only when no other thread uses it.
void ReleaseDataBase();

// "isMailRead" (and its twin "isRead"): the lowest bit of an integer.
std::int64_t MailReadBit(std::int64_t status);

template <class Record>
struct TableOf;

template <>
struct TableOf<CMailInfo> {
    static constexpr const char *name = "CMailInfo";
    static constexpr bool autoId = true;  // the first column is given by the store
    static constexpr std::array<const char *, 28> columns = {
        "uDbMailUid", "sMailUid", "cMailTime", "sSubject", "sSender", "sReceiver", "sCcReceiver",
        "sBccReceiver", "uMailSize", "uMailStar", "iMailStatus", "uMailReplayFlag", "uMailFwFlag",
        "iDelFalg", "sPlainText", "iReceiveStatus", "iFilterStatus", "uAgentStatus", "uFolderID",
        "uLastFolderID", "uAccountFolderID", "uFileID", "sAttachName", "uHaveAttach", "uMailGroup",
        "uEncrypt", "iSendStatus", "iMailType"};
    template <class M>
    static auto fields(M &m)
    {
        return std::tie(m.uDbMailUid, m.sMailUid, m.cMailTime, m.sSubject, m.sSender, m.sReceiver,
                        m.sCcReceiver, m.sBccReceiver, m.uMailSize, m.uMailStar, m.iMailStatus,
                        m.uMailReplayFlag, m.uMailFwFlag, m.iDelFalg, m.sPlainText, m.iReceiveStatus,
                        m.iFilterStatus, m.uAgentStatus, m.uFolderID, m.uLastFolderID,
                        m.uAccountFolderID, m.uFileID, m.sAttachName, m.uHaveAttach, m.uMailGroup,
                        m.uEncrypt, m.iSendStatus, m.iMailType);
    }
};

template <>
struct TableOf<CMailFolderInfo> {
    static constexpr const char *name = "CMailFolderInfo";
    static constexpr bool autoId = true;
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

template <>
struct TableOf<CAttachmentInfo> {
    static constexpr const char *name = "CAttachmentInfo";
    static constexpr bool autoId = true;
    static constexpr std::array<const char *, 7> columns = {
        "uAttachmentId", "uDbMailUid", "uFolderID", "uAttachmentSize", "sAttachmentName", "uTime",
        "uAccountId"};
    template <class A>
    static auto fields(A &a)
    {
        return std::tie(a.uAttachmentId, a.uDbMailUid, a.uFolderID, a.uAttachmentSize, a.sAttachmentName,
                        a.uTime, a.uAccountId);
    }
};

template <>
struct TableOf<CMailAttachMapInfo> {
    static constexpr const char *name = "CMailAttachMapInfo";
    static constexpr bool autoId = false;
    static constexpr std::array<const char *, 4> columns = {"uDbMailUid", "uAttachmentId", "cMailRef",
                                                            "cAttachRef"};
    template <class L>
    static auto fields(L &l)
    {
        return std::tie(l.uDbMailUid, l.uAttachmentId, l.cMailRef, l.cAttachRef);
    }
};

template <>
struct TableOf<CMailFolderMapInfo> {
    static constexpr const char *name = "CMailFolderMapInfo";
    static constexpr bool autoId = false;
    static constexpr std::array<const char *, 5> columns = {"uDbMailUid", "sMailUid", "uFolderId",
                                                            "cMailRef", "cFolderRef"};
    template <class L>
    static auto fields(L &l)
    {
        return std::tie(l.uDbMailUid, l.sMailUid, l.uFolderId, l.cMailRef, l.cFolderRef);
    }
};

template <>
struct TableOf<CRuleInfo> {
    static constexpr const char *name = "CRuleInfo";
    static constexpr bool autoId = true;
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
struct TableOf<CAuthorityInfo> {
    static constexpr const char *name = "CAuthorityInfo";
    static constexpr bool autoId = false;
    static constexpr std::array<const char *, 2> columns = {"uAccountID", "sComputerUser"};
    template <class A>
    static auto fields(A &a)
    {
        return std::tie(a.uAccountID, a.sComputerUser);
    }
};

template <>
struct TableOf<CImapNumContol> {
    static constexpr const char *name = "CImapNumContol";
    static constexpr bool autoId = false;
    static constexpr std::array<const char *, 2> columns = {"uFolderID", "uImapID"};
    template <class N>
    static auto fields(N &n)
    {
        return std::tie(n.uFolderID, n.uImapID);
    }
};

template <>
struct TableOf<CImapCommand> {
    static constexpr const char *name = "CImapCommand";
    static constexpr bool autoId = true;
    static constexpr std::array<const char *, 9> columns = {
        "uCommandID", "uDbMailUid", "iType", "iStatus", "sMailUid", "uSrcFolderID", "uDesFolderID",
        "uAccountID", "uSize"};
    template <class C>
    static auto fields(C &c)
    {
        return std::tie(c.uCommandID, c.uDbMailUid, c.iType, c.iStatus, c.sMailUid, c.uSrcFolderID,
                        c.uDesFolderID, c.uAccountID, c.uSize);
    }
};

template <>
struct TableOf<CMailExtendInfo> {
    static constexpr const char *name = "CMailExtendInfo";
    static constexpr bool autoId = false;
    static constexpr std::array<const char *, 4> columns = {"uDbMailUid", "sPCFlag", "sSentList",
                                                            "sEncryptedPwd"};
    template <class E>
    static auto fields(E &e)
    {
        return std::tie(e.uDbMailUid, e.sPCFlag, e.sSentList, e.sEncryptedPwd);
    }
};

// SQL texts made from a table's constants, built once per table.
template <class Record>
struct TableSql {
    using T = TableOf<Record>;

    // "SELECT <every column> FROM <table>"; append " WHERE ..." as needed.
    static const std::string &select()
    {
        static const std::string sql = "SELECT " + list(0, "") + " FROM " + T::name;
        return sql;
    }
    // Inserts every column but a store-given id.
    static const std::string &insert()
    {
        static const std::string sql = std::string("INSERT INTO ") + T::name + "(" + list(first(), "")
            + ") VALUES(" + marks() + ")";
        return sql;
    }
    // Overwrites every column but a store-given id of the row whose rowid is
    // the last parameter.
    static const std::string &update()
    {
        static const std::string sql = std::string("UPDATE ") + T::name + " SET " + list(first(), "=?")
            + " WHERE rowid=?";
        return sql;
    }
    static constexpr size_t first() { return T::autoId ? 1 : 0; }

private:
    static std::string list(size_t from, const char *suffix)
    {
        std::string out;
        for (size_t i = from; i < T::columns.size(); ++i) {
            if (i > from)
                out += ',';
            out += T::columns[i];
            out += suffix;
        }
        return out;
    }
    static std::string marks()
    {
        std::string out;
        for (size_t i = first(); i < T::columns.size(); ++i)
            out += i > first() ? ",?" : "?";
        return out;
    }
};

// TableSql<CMailInfo>::select() with '' in place of the plain text: the
// mail's largest field, which look-ups and single-field reads never need.
const std::string &MailSelectWithoutText();

// Reads the current row of a TableSql::select() statement into `record`.
template <class Record>
void ReadRecord(const sqlstore::Statement &st, Record &record)
{
    std::apply([&st](auto &...field) {
        int column = 0;
        (st.get(column++, field), ...);
    }, TableOf<Record>::fields(record));
}

// Binds the columns of TableSql::insert()/update() from `record`, from
// parameter 1 on; returns the next free parameter index.
template <class Record>
int BindRecord(sqlstore::Statement &st, const Record &record)
{
    int column = 0;
    int parameter = 1;
    std::apply([&](const auto &...field) {
        ((column++ >= static_cast<int>(TableSql<Record>::first()) ? void(st.bind(parameter++, field))
                                                                  : void()),
         ...);
    }, TableOf<Record>::fields(record));
    return parameter;
}

#include "store/MailSchema.h"

#include "base/LogInit.h"

#include <log4cpp/Category.hh>

#include <climits>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

// Column order and names define the stored file. Ids are AUTOINCREMENT, so a
// removed row's id never comes back (a mail id also names its content file).
// Unsigned 32-bit fields hold 0..4294967295; "-1" of such a field is stored
// as 4294967295. Date-times are signed 32-bit seconds, -1 not valid.
// Indexes beyond the key fields serve the folder and account listings, and
// (uFolderID, sMailUid) makes the look-up of every arrival, which finds its
// server UID within the folder, one seek; stores made before it get it at
// their next open.
// CMailInfo_folderList holds what a folder's list reads when it is grouped
// by date, size, read state or attachment, and the folder's counts, so that
// a list never reads the mail rows, which hold the plain text. It took the
// place of the index on uFolderID alone (its first column): one index kept
// by every insert, as before, and only numbers, so an entry stays small
// (0 and 1 take no bytes). A store made before it gets it at its next open
// (about half a second for 100,000 mails, once).
// Every index costs each arriving mail an insert into it, so the mail table
// keeps only those a query seeks by: the date alone is never sought without
// its folder or account, whose indexes hold it, and a store made with an
// index on it loses that at its next open.
const char kSchema[] = R"SQL(
CREATE TABLE IF NOT EXISTS CAttachmentInfo(
    uAttachmentId INTEGER PRIMARY KEY AUTOINCREMENT,
    uDbMailUid INTEGER NOT NULL DEFAULT 0,
    uFolderID INTEGER NOT NULL DEFAULT 0,
    uAttachmentSize INTEGER NOT NULL DEFAULT 0,
    sAttachmentName TEXT NOT NULL DEFAULT '',
    uTime INTEGER NOT NULL DEFAULT -1,
    uAccountId INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE INDEX IF NOT EXISTS CAttachmentInfo_uDbMailUid ON CAttachmentInfo(uDbMailUid);
CREATE INDEX IF NOT EXISTS CAttachmentInfo_uAccountId ON CAttachmentInfo(uAccountId);

CREATE TABLE IF NOT EXISTS CMailInfo(
    uDbMailUid INTEGER PRIMARY KEY AUTOINCREMENT,
    sMailUid TEXT NOT NULL DEFAULT '',
    cMailTime INTEGER NOT NULL DEFAULT -1,
    sSubject TEXT NOT NULL DEFAULT '',
    sSender TEXT NOT NULL DEFAULT '',
    sReceiver TEXT NOT NULL DEFAULT '',
    sCcReceiver TEXT NOT NULL DEFAULT '',
    sBccReceiver TEXT NOT NULL DEFAULT '',
    uMailSize INTEGER NOT NULL DEFAULT 0,
    uMailStar INTEGER NOT NULL DEFAULT 0,
    iMailStatus INTEGER NOT NULL DEFAULT 0,
    uMailReplayFlag INTEGER NOT NULL DEFAULT 0,
    uMailFwFlag INTEGER NOT NULL DEFAULT 0,
    iDelFalg INTEGER NOT NULL DEFAULT 0,
    sPlainText TEXT NOT NULL DEFAULT '',
    iReceiveStatus INTEGER NOT NULL DEFAULT 0,
    iFilterStatus INTEGER NOT NULL DEFAULT 0,
    uAgentStatus INTEGER NOT NULL DEFAULT 0,
    uFolderID INTEGER NOT NULL DEFAULT 0,
    uLastFolderID INTEGER NOT NULL DEFAULT 0,
    uAccountFolderID INTEGER NOT NULL DEFAULT 0,
    uFileID INTEGER NOT NULL DEFAULT 0,
    sAttachName TEXT NOT NULL DEFAULT '',
    uHaveAttach INTEGER NOT NULL DEFAULT 0,
    uMailGroup INTEGER NOT NULL DEFAULT 0,
    uEncrypt INTEGER NOT NULL DEFAULT 0,
    iSendStatus INTEGER NOT NULL DEFAULT 0,
    iMailType INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE INDEX IF NOT EXISTS CMailInfo_sMailUid ON CMailInfo(sMailUid);
DROP INDEX IF EXISTS CMailInfo_cMailTime;
CREATE INDEX IF NOT EXISTS CMailInfo_folderList ON CMailInfo(uFolderID, iDelFalg, cMailTime, uMailSize, iMailStatus, uHaveAttach);
DROP INDEX IF EXISTS CMailInfo_uFolderID;
CREATE INDEX IF NOT EXISTS CMailInfo_uFolderID_sMailUid ON CMailInfo(uFolderID, sMailUid);
CREATE INDEX IF NOT EXISTS CMailInfo_uAccountFolderID ON CMailInfo(uAccountFolderID, cMailTime);

CREATE TABLE IF NOT EXISTS CMailFolderInfo(
    uFolderId INTEGER PRIMARY KEY AUTOINCREMENT,
    uParentId INTEGER NOT NULL DEFAULT 4294967295,
    iFolderType INTEGER NOT NULL DEFAULT 10,
    iProtocol INTEGER NOT NULL DEFAULT 2,
    iSortType INTEGER NOT NULL DEFAULT 97,
    sFolderName TEXT NOT NULL DEFAULT '',
    sLocalPath TEXT NOT NULL DEFAULT '',
    uAccountId INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE INDEX IF NOT EXISTS CMailFolderInfo_uParentId ON CMailFolderInfo(uParentId);
CREATE INDEX IF NOT EXISTS CMailFolderInfo_sLocalPath ON CMailFolderInfo(sLocalPath);

CREATE TABLE IF NOT EXISTS CMailAttachMapInfo(
    uDbMailUid INTEGER NOT NULL DEFAULT 0,
    uAttachmentId INTEGER NOT NULL DEFAULT 0,
    cMailRef INTEGER REFERENCES CMailInfo(uDbMailUid) ON DELETE CASCADE,
    cAttachRef INTEGER REFERENCES CAttachmentInfo(uAttachmentId) ON DELETE CASCADE
) STRICT;
CREATE INDEX IF NOT EXISTS CMailAttachMapInfo_uDbMailUid ON CMailAttachMapInfo(uDbMailUid);
CREATE INDEX IF NOT EXISTS CMailAttachMapInfo_uAttachmentId ON CMailAttachMapInfo(uAttachmentId);
CREATE INDEX IF NOT EXISTS CMailAttachMapInfo_cMailRef ON CMailAttachMapInfo(cMailRef);
CREATE INDEX IF NOT EXISTS CMailAttachMapInfo_cAttachRef ON CMailAttachMapInfo(cAttachRef);

CREATE TABLE IF NOT EXISTS CMailFolderMapInfo(
    uDbMailUid INTEGER NOT NULL DEFAULT 0,
    sMailUid TEXT NOT NULL DEFAULT '',
    uFolderId INTEGER NOT NULL DEFAULT 0,
    cMailRef INTEGER REFERENCES CMailInfo(uDbMailUid) ON DELETE CASCADE,
    cFolderRef INTEGER REFERENCES CMailFolderInfo(uFolderId) ON DELETE CASCADE
) STRICT;
CREATE INDEX IF NOT EXISTS CMailFolderMapInfo_uDbMailUid ON CMailFolderMapInfo(uDbMailUid);
CREATE INDEX IF NOT EXISTS CMailFolderMapInfo_sMailUid ON CMailFolderMapInfo(sMailUid);
CREATE INDEX IF NOT EXISTS CMailFolderMapInfo_uFolderId ON CMailFolderMapInfo(uFolderId);
CREATE INDEX IF NOT EXISTS CMailFolderMapInfo_cMailRef ON CMailFolderMapInfo(cMailRef);
CREATE INDEX IF NOT EXISTS CMailFolderMapInfo_cFolderRef ON CMailFolderMapInfo(cFolderRef);

CREATE TABLE IF NOT EXISTS CRuleInfo(
    uRuleID INTEGER PRIMARY KEY AUTOINCREMENT,
    uAccountID INTEGER NOT NULL DEFAULT 0,
    sRuleName TEXT NOT NULL DEFAULT '',
    uEnableRule INTEGER NOT NULL DEFAULT 0,
    uSeqNum INTEGER NOT NULL DEFAULT 0,
    sSenderRule TEXT NOT NULL DEFAULT '',
    sRecipentRule TEXT NOT NULL DEFAULT '',
    sSubjectRule TEXT NOT NULL DEFAULT '',
    uSize INTEGER NOT NULL DEFAULT 0,
    uSizeLess INTEGER NOT NULL DEFAULT 0,
    uEnableSender INTEGER NOT NULL DEFAULT 0,
    uEnableRecipent INTEGER NOT NULL DEFAULT 0,
    uEnableSubject INTEGER NOT NULL DEFAULT 0,
    uEnableSize INTEGER NOT NULL DEFAULT 0,
    uRuleType INTEGER NOT NULL DEFAULT 0,
    uResultType INTEGER NOT NULL DEFAULT 0,
    uMoveFolderID INTEGER NOT NULL DEFAULT 0,
    uHasMove INTEGER NOT NULL DEFAULT 0,
    uExecHistory INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE INDEX IF NOT EXISTS CRuleInfo_uAccountID ON CRuleInfo(uAccountID);

CREATE TABLE IF NOT EXISTS CAuthorityInfo(
    uAccountID INTEGER NOT NULL DEFAULT 0,
    sComputerUser TEXT NOT NULL DEFAULT ''
) STRICT;
CREATE INDEX IF NOT EXISTS CAuthorityInfo_uAccountID ON CAuthorityInfo(uAccountID);

CREATE TABLE IF NOT EXISTS CImapNumContol(
    uFolderID INTEGER NOT NULL DEFAULT 4294967295,
    uImapID INTEGER NOT NULL DEFAULT 4294967295
) STRICT;
CREATE INDEX IF NOT EXISTS CImapNumContol_uFolderID ON CImapNumContol(uFolderID);
CREATE INDEX IF NOT EXISTS CImapNumContol_uImapID ON CImapNumContol(uImapID);

-- The UID range a receive pass set out to fetch in a folder, until the pass has stored it:
-- what a pass that died leaves here, the next pass completes.
CREATE TABLE IF NOT EXISTS CImapPassRange(
    uFolderID INTEGER PRIMARY KEY,
    uLowUid INTEGER NOT NULL,
    uHighUid INTEGER NOT NULL
) STRICT;

CREATE TABLE IF NOT EXISTS CImapCommand(
    uCommandID INTEGER PRIMARY KEY AUTOINCREMENT,
    uDbMailUid INTEGER NOT NULL DEFAULT 4294967295,
    iType INTEGER NOT NULL DEFAULT -1,
    iStatus INTEGER NOT NULL DEFAULT -1,
    sMailUid TEXT NOT NULL DEFAULT '',
    uSrcFolderID INTEGER NOT NULL DEFAULT 4294967295,
    uDesFolderID INTEGER NOT NULL DEFAULT 4294967295,
    uAccountID INTEGER NOT NULL DEFAULT 4294967295,
    uSize INTEGER NOT NULL DEFAULT 4294967295
) STRICT;
CREATE INDEX IF NOT EXISTS CImapCommand_iType ON CImapCommand(iType);
CREATE INDEX IF NOT EXISTS CImapCommand_uAccountID ON CImapCommand(uAccountID);
CREATE INDEX IF NOT EXISTS CImapCommand_uDbMailUid ON CImapCommand(uDbMailUid);

CREATE TABLE IF NOT EXISTS CMailExtendInfo(
    uDbMailUid INTEGER NOT NULL DEFAULT 0,
    sPCFlag TEXT NOT NULL DEFAULT '',
    sSentList TEXT NOT NULL DEFAULT '',
    sEncryptedPwd TEXT NOT NULL DEFAULT ''
) STRICT;
CREATE INDEX IF NOT EXISTS CMailExtendInfo_uDbMailUid ON CMailExtendInfo(uDbMailUid);
CREATE INDEX IF NOT EXISTS CMailExtendInfo_sPCFlag ON CMailExtendInfo(sPCFlag);
)SQL";

std::mutex g_dbMutex;
std::unique_ptr<sqlstore::Database> g_db;

std::string currentFolder()
{
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

sqlstore::Value isMailRead(const sqlstore::FunctionArgs &args)
{
    return MailReadBit(args.size() > 0 ? args.integer(0) : 0);
}

} // namespace

const std::string &MailSelectWithoutText()
{
    static const std::string sql = [] {
        std::string out = "SELECT ";
        const auto &columns = TableOf<CMailInfo>::columns;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                out += ',';
            out += std::string(columns[i]) == "sPlainText" ? "''" : columns[i];
        }
        return out + " FROM " + TableOf<CMailInfo>::name;
    }();
    return sql;
}

std::int64_t MailReadBit(std::int64_t status)
{
    return status & 1;
}

sqlstore::Database *GetDataBase()
{
    std::lock_guard<std::mutex> lock(g_dbMutex);
    if (!g_db) {
        sqlstore::Options options;
        // Every thread opens its own connection later; an absolute path keeps
        // them all on one file whatever the current directory is by then.
        options.path = currentFolder() + "/tamsin.fdb";
        options.busyTimeoutMs = sqlstore::kWaitForever;
        options.foreignKeys = true;
        // A batch of arriving mail adds to every index of the mail table at
        // scattered places; with SQLite's 2 MiB the pages of a folder's
        // indexes are read again and again once it holds some 10,000 mails.
        options.cacheKiB = 16 * 1024;
        // Arriving mail commits megabytes of rows at a time; copying them
        // back into the file is left to the store's own thread, so the
        // storing thread goes on with the next batch meanwhile.
        options.checkpointAsidePages = 1000;
        options.schema = kSchema;
        options.onError = [](int code, const std::string &message) {
            mail_storage_log.error("error code: %d---- error msg: %s", code, message.c_str());
        };
        auto db = std::make_unique<sqlstore::Database>(std::move(options));
        db->addFunction("isRead", 1, isMailRead);
        db->addFunction("isMailRead", 1, isMailRead);
        g_db = std::move(db);
    }
    return g_db.get();
}

void ReleaseDataBase()
{
    std::lock_guard<std::mutex> lock(g_dbMutex);
    g_db.reset();
}

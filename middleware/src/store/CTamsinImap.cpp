// CTamsin: the queue of changes waiting for the IMAP server and the last
// known server number of each folder.

#include "store/CTamsin.h"
#include "store/TamsinTransaction.h"

using namespace tamsin;

// ---- Last known IMAP UID per folder -----------------------------------------

int CTamsin::SetImapNumControl(const CImapNumContol &row)
{
    // Readers want the number stored last; keeping one row per folder gives
    // them that and keeps the table from growing with every receive pass.
    CImapNumContol copy = row;
    return InTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        // Zero deleted rows is fine here, since a folder stored for the first time has nothing to
        // replace; a negative result is the failure. The delete must come before the insert, or it
        // would take the new row away too.
        if (Change(tx, "DELETE FROM CImapNumContol WHERE uFolderID=?", copy.uFolderID) < 0)
            return -3;
        return InsertRecord(tx, copy) ? 0 : -3;
    });
}

// Builds a row from the two numbers and hands it to the overload above, so the rule of one row per
// folder holds here as well.
int CTamsin::SetImapNumControl(unsigned folderId, unsigned imapId)
{
    CImapNumContol row;
    row.uFolderID = folderId;
    row.uImapID = imapId;
    return SetImapNumControl(row);
}

int CTamsin::GetImapNumControl(unsigned folderId, CImapNumContol &row)
{
    return InTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        // Should a folder have several rows, the highest rowid wins, which is the row inserted
        // last.
        return codeOf(ReadFirst(tx, " WHERE uFolderID=? ORDER BY rowid DESC", row, folderId));
    });
}

int CTamsin::GetImapNumControl(unsigned folderId, unsigned &imapId)
{
    CImapNumContol row;
    const int rc = GetImapNumControl(folderId, row);
    // This is assigned whatever rc says, so callers must check the result before they use imapId.
    imapId = row.uImapID;
    return rc;
}

int CTamsin::setImapPassRange(unsigned folderId, uint32_t low, uint32_t high)
{
    return InTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        // The replacing depends on uFolderID being a unique key of CImapPassRange; without one,
        // SQLite would add another row on every call.
        return Change(tx, "INSERT OR REPLACE INTO CImapPassRange(uFolderID, uLowUid, uHighUid) VALUES(?, ?, ?)",
                      folderId, low, high) < 0 ? -3 : 0;
    });
}

int CTamsin::getImapPassRange(unsigned folderId, uint32_t &low, uint32_t &high)
{
    return InTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        const long n = ForEachRow(tx, "SELECT uLowUid, uHighUid FROM CImapPassRange WHERE uFolderID=?",
                                  [&](const Statement &st) {
                                      // For a folder without a row this callback does not run, so
                                      // low and high keep what the caller put in them.
                                      low = st.get<uint32_t>(0);
                                      high = st.get<uint32_t>(1);
                                  },
                                  folderId);
        return codeOf(n);
    });
}

int CTamsin::clearImapPassRange(unsigned folderId)
{
    return InTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        // A folder that had no range also gives 0, so callers need not ask first whether there is
        // one.
        return Change(tx, "DELETE FROM CImapPassRange WHERE uFolderID=?", folderId) < 0 ? -3 : 0;
    });
}

// ---- Queued IMAP commands ---------------------------------------------------

int CTamsin::addImapCommand(const std::vector<MAIL_IMAP_COMMAND> &commands)
{
    if (commands.empty())
        return -1;
    return InTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        for (const MAIL_IMAP_COMMAND &command : commands) {
            CImapCommand row;
            row.iType = static_cast<int16_t>(command.uType);
            row.iStatus = command.iValue;
            // Both folder columns get the one folder of the request. The destination must be
            // filled because getImapCommands can select by uDesFolderID.
            row.uSrcFolderID = command.uFolderID;
            row.uDesFolderID = command.uFolderID;
            row.uAccountID = command.uAccountID;
            row.sMailUid = command.sText;
            if (!InsertRecord(tx, row))
                return -3;
        }
        return 0;
    });
}

int CTamsin::updateImapCommand(const std::vector<CImapCommand> &commands)
{
    if (commands.empty())
        return -1;
    return InTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        // Taken by value because InsertRecord can write the new id into its record, while the
        // caller's list is const.
        for (CImapCommand command : commands) {
            int64_t id = -1;
            // Mail, account and type together identify a queued command. If the list names the
            // same three twice, the second entry finds the row the first one inserted and updates
            // it, so one row remains with the later status and folders.
            const long n = ForEachRow(tx,
                                      "SELECT uCommandID FROM CImapCommand WHERE uDbMailUid=? AND uAccountID=? "
                                      "AND iType=? ORDER BY uCommandID LIMIT 1",
                                      [&id](const Statement &st) { id = st.get<int64_t>(0); }, command.uDbMailUid,
                                      command.uAccountID, command.iType);
            if (n < 0)
                return -3;
            // An existing row keeps its uCommandID, and with it its place in the order
            // getImapCommands returns. Its sMailUid is not rewritten; a new row takes the whole
            // record.
            const bool ok = n > 0
                ? Change(tx,
                         "UPDATE CImapCommand SET iStatus=?, uAccountID=?, uSrcFolderID=?, uDesFolderID=? "
                         "WHERE uCommandID=?",
                         command.iStatus, command.uAccountID, command.uSrcFolderID, command.uDesFolderID, id)
                    >= 0
                : InsertRecord(tx, command);
            if (!ok)
                return -3;
        }
        return 0;
    });
}

int CTamsin::getImapCommands(unsigned id, IMAP_MAIL_EXECUTE_TYPE type, int byAccount, std::vector<CImapCommand> &out)
{
    // Exactly 1 selects by account; 0, 2 or another value makes id a destination folder. Ascending
    // uCommandID returns the commands with the lowest ids first.
    const char *where = byAccount == 1 ? " WHERE uAccountID=? AND iType=? ORDER BY uCommandID"
                                       : " WHERE uDesFolderID=? AND iType=? ORDER BY uCommandID";
    return InTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        return codeOf(ReadAll<CImapCommand>(tx, where, out, id, static_cast<int>(type)));
    });
}

int CTamsin::getImapCommandByMail(unsigned mailId, IMAP_MAIL_EXECUTE_TYPE type, CImapCommand &out)
{
    return InTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        // If a mail has several commands of this type, the one with the highest uCommandID is
        // returned.
        return codeOf(ReadFirst(tx, " WHERE uDbMailUid=? AND iType=? ORDER BY uCommandID DESC", out, mailId,
                                static_cast<int>(type)));
    });
}

int CTamsin::deleteImapCommand(unsigned commandId)
{
    return InTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        // The number of deleted rows goes through codeOf, so unlike in clearImapPassRange a
        // missing row is not simply turned into 0 here.
        return codeOf(Change(tx, "DELETE FROM CImapCommand WHERE uCommandID=?", commandId));
    });
}

int CTamsin::deleteImapCommandByMail(unsigned mailId)
{
    return InTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        return codeOf(Change(tx, "DELETE FROM CImapCommand WHERE uDbMailUid=?", mailId));
    });
}

bool CTamsin::removeAccountImapCommands(unsigned accountId)
{
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        // False also means that the account had nothing queued, so it is not by itself a sign of a
        // database error.
        return Change(tx, "DELETE FROM CImapCommand WHERE uAccountID=?", accountId) > 0;
    });
}

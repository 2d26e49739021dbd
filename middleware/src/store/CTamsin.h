#pragma once
// The mail store's database layer: one process-wide object whose methods run
// every read and change on the ten tables of the mail database. The storage
// facade forwards to it, CDBTools takes its table snapshots through it and
// the mail-list engine asks it for folder types.
//
// Every method is one transaction of the calling thread, committed before it
// returns; a failure rolls it back. Nothing throws. Result families:
//   bool   true when the row was found and read or changed (removals: at
//          least one row removed); false when nothing matched or on failure;
//   int    0 success, -2 nothing matched, -3 database failure, -10 a matched
//          row was not usable; -1 where noted for empty input;
//   count  the number of rows, 0 on failure.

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
#include "kelvane/StoreTypes.h"

#include "sqlstore/Statement.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace sqlstore {
class Database;
class Transaction;
}

class CTamsin {
public:
    // The layer, made and its database opened on the first call.
    static CTamsin *getInstance();

    bool openDataBase();
    bool isDbOpen() const;
    // Closes the database; a later openDataBase opens "tamsin" in the then
    // current directory. Only when no other thread uses the store.
    void closeDataBase();
    // Every operation commits on its own; true while the database is open.
    bool commitDatabase();

    // ---- Mail rows ----------------------------------------------------
    // Inserts the mail (a mail without a valid date gets the current time,
    // written back to `mail` with its new id); the new id, or -3.
    int addMail(CMailInfo &mail);
    void addMail(const std::list<CMailInfo> &mails);
    // Overwrites the mail with mail.uDbMailUid when it exists, else inserts it
    // under a new id (written back). `folderId` is not used.
    bool addMail2Folder(unsigned folderId, CMailInfo &mail);
    // The rows of an arriving batch, written on the batch's own write
    // transaction with no savepoint of their own: what getMailHeadByServerUid
    // answers; a new mail and its attachments inserted (new ids written
    // back); and both removed again (a new mail whose file failed).
    static int findMailHead(sqlstore::Transaction &tx, const std::string &serverUid, int folderId, CMailInfo &out);
    // The new mails of one write transaction, inserted with one prepared
    // statement for them all; each new id is written back.
    class MailInserts {
    public:
        explicit MailInserts(sqlstore::Transaction &tx) : m_tx(tx) {}
        bool insert(CMailInfo &mail);

    private:
        sqlstore::Transaction &m_tx;
        std::optional<sqlstore::Statement> m_insert;
    };
    // Which of `serverUids` the folder holds a mail of, in one query a few
    // hundred UIDs at a time; false when the store could not be read.
    static bool heldServerUids(sqlstore::Transaction &tx, int folderId, const std::vector<std::string> &serverUids,
                               std::unordered_set<std::string> &held);
    static bool insertAttachments(sqlstore::Transaction &tx, const CMailInfo &mail,
                                  const std::list<CAttachmentInfo> &attachments);
    static bool removeNewMail(sqlstore::Transaction &tx, unsigned id);
    // The highest mail id ever given (ids are never given twice once
    // committed), 0 for none; -1 when the store cannot be read.
    int64_t highestMailId();
    // Number fields: codes 6-12, 15-21, 23, 24, 28-30.
    bool setMail(unsigned id, MAIL_FIELD field, unsigned value);
    // Codes 6, 7, 8 and 12 on every listed mail; true when any mail changed.
    bool setMail(const std::vector<unsigned> &ids, MAIL_FIELD field, unsigned value);
    // The number field of every mail of the folder with one of the listed
    // server UIDs (as setMail(id, ...) takes it); true when any mail changed.
    // With `keepQueued` (a command type), a mail with a queued command of
    // that type is left alone, judged in the same transaction as the change.
    bool setMailInFolder(unsigned folderId, const std::vector<std::string> &serverUids, MAIL_FIELD field,
                         unsigned value, int keepQueued = 0);
    // Text fields: codes 0, 1, 13, 14, 22.
    bool setMail(unsigned id, MAIL_FIELD field, const std::string &value);
    // Address lists, joined with ";": codes 2, 3, 4.
    bool setMail(unsigned id, MAIL_FIELD field, const std::list<std::string> &values);
    // Overwrites the whole row; the row keeps its own id.
    bool setMail(unsigned id, const CMailInfo &mail);
    bool getMail(unsigned id, CMailInfo &out);
    // The record with its plain text left empty, for readers that do not
    // show it (the text is the row's largest field).
    bool getMailHead(unsigned id, CMailInfo &out);
    // The heads of several mails in one read transaction (absent ids left
    // out, no particular order). Without `texts` only the id, folder, size,
    // status, star, encryption and attachment fields are read.
    bool getMailHeads(const std::vector<unsigned> &ids, std::vector<CMailInfo> &out, bool texts = true);
    // The first mail with that server UID, in any folder or account.
    bool getMail(const std::string &serverUid, CMailInfo &out);
    // 0 and the mail; -10 when the mail found has an empty UID; -2; -3.
    int getMailByServerUid(const std::string &serverUid, int folderId, CMailInfo &out);
    // The same look-up, the record read without its plain text.
    int getMailHeadByServerUid(const std::string &serverUid, int folderId, CMailInfo &out);
    // What an arrival of a known mail changes: its server UID with the
    // server's flags (a header), or with the attachment fields (a body).
    bool setMailServerState(unsigned id, const std::string &serverUid, bool star, int16_t status);
    bool setMailAttachState(unsigned id, const std::string &serverUid, bool haveAttach, const std::string &attachName);
    bool deleteMail(unsigned id);
    bool deleteMail(const std::string &serverUid);
    // A mail of the same folder with the same subject and date exists.
    bool isDuplicate(const CMailInfo &mail);
    bool getAllMailUid(std::vector<std::string> &uids);
    bool getAllMailUid(std::list<unsigned> &ids);
    bool getAllMails(std::list<CMailInfo> &mails);
    // The account's non-empty server UIDs, newest mail first.
    void getAllMailUid(unsigned accountId, std::vector<std::string> &uids);
    void mailAllUid(unsigned accountId, std::vector<std::string> &uids);
    // The account's mail ids, newest first.
    int getMailByAccountID(unsigned accountId, std::vector<unsigned> &ids);
    // The number of the account's mails, written only when above 0.
    void mailTotalNum(unsigned accountId, unsigned &count);
    // 0 for a missing folder, else the number of mails whose account is it.
    unsigned getMailTotalNum(unsigned folderId);
    // Always 0: rows of mails deleted for good keep their folder, so a
    // folder's rows do not tell whether it still shows mail.
    unsigned getFolderMailTotalNum(unsigned folderId);
    bool isFolderHaveMail(unsigned folderId);
    // Unread (or read) mails of the folder, mails deleted for good left out.
    unsigned getFolderMailNum(unsigned folderId, bool unread);
    bool isMailInFolder(unsigned mailId, unsigned folderId);
    // The folder's mails not deleted for good; the records only of those with
    // a server UID. True when the folder has such a mail.
    bool getMailsInFolder(unsigned folderId, std::list<CMailInfo> &mails);
    bool getMailsInFolder(unsigned folderId, std::vector<int> &ids);
    // The folder's server UIDs that are whole decimal numbers, as numbers.
    bool getMailsUIDInFolder(unsigned folderId, std::vector<int> &uids);
    // The same as unsigned 32-bit numbers, so UIDs above 2^31 - 1 stay whole.
    bool getMailsUIDInFolder(unsigned folderId, std::vector<uint32_t> &uids);
    std::string getAttachName(unsigned mailId);
    // Adds the account's mail count and total size to the two values; 0, -2
    // when the account has no mail, -1 on failure.
    int getMailTotalSizeByAccID(int accountId, int &count, int64_t &totalSize);
    // Mails of every drafts folder whose sending failed; -2 without drafts folder.
    int getMailsOfSentFail(std::vector<CMailInfo> &mails);
    // The mails of every drafts folder with that send status, by id.
    int getDraftsOfSendStatus(int status, std::vector<CMailInfo> &mails);
    void repairMailTime();
    bool removeAccountMails(unsigned accountId);

    // ---- Folder rows --------------------------------------------------
    // Inserts the folder; its new id is written back into `folder`.
    bool addMailFolder(CMailFolderInfo &folder);
    bool deleteMailFolder(unsigned folderId);
    // Overwrites the row of folder.uFolderId.
    bool modifyMailFolder(const CMailFolderInfo &folder);
    // Renames the folder and rewrites the paths of every folder below it.
    bool modifyMailFolderName(unsigned folderId, const std::string &newName);
    // Rewrites the paths of every folder below `parentId` that begin with
    // `oldPath` + "/" to begin with `newPath` + "/" (the parent's own path
    // before and after its rename). Nests in a caller's transaction.
    bool modifyChildFolderLocalPath(unsigned parentId, const std::string &oldPath, const std::string &newPath);
    bool setFolder(unsigned folderId, FOLDER_FIELD field, unsigned value);
    // `exists` keeps its value when the store cannot be read.
    void mailFolderIsexist(int folderId, bool &exists);
    bool getMailSortType(unsigned folderId, int16_t &sortType);
    bool getMailFolder(unsigned folderId, CMailFolderInfo &out);
    bool getAllMailFolders(std::list<CMailFolderInfo> &folders);
    // The index-th child in id order.
    bool getSubFolder(unsigned parentId, unsigned index, unsigned &childId);
    bool getSubFolder(unsigned parentId, FOLDER_TYPE type, CMailFolderInfo &out);
    bool getParentFolderId(unsigned folderId, unsigned &parentId);
    bool getFolderLocalPath(unsigned folderId, std::string &path);
    // Id of the first folder with that path and protocol, else -1.
    int isLocalPathExist(const std::string &localPath, PROTOCOL protocol);
    // The account root above a folder: the first folder up the chain whose
    // parent is 1 (getRootFolderId) or whose type is 1 (getAccountId).
    bool getRootFolderId(unsigned folderId, unsigned &accountFolderId);
    bool getAccountId(unsigned folderId, unsigned &accountFolderId);
    unsigned getFolderChildNum(unsigned folderId);
    bool isFolderHaveChild(unsigned folderId);
    bool getFolderType(unsigned folderId, int &type);
    // The account roots (children of folder 1).
    bool getAllAccountId(std::list<unsigned> &ids);
    bool getFolderByName(const std::string &name, std::vector<unsigned> &ids);
    // Removes the folder and every folder below it.
    bool deleteMailFolderTree(unsigned folderId);
    // Removes every folder below `parentId`, not the folder itself. Nests in a
    // caller's transaction.
    bool deleteFolderTree(unsigned parentId);
    void printFolder(const CMailFolderInfo &folder);
    // Removes the account root and every folder of the account.
    bool removeAccountFolders(unsigned accountId);

    // ---- Attachment rows and the link tables ----------------------------
    // Copies of the attachments for the mail (its id, folder, date and
    // account filled in); false when the mail does not exist.
    bool addAttach2Mail(const CMailInfo &mail, const std::list<CAttachmentInfo> &attachments);
    bool getAttachsInMail(unsigned mailId, std::list<CAttachmentInfo> &out);
    bool deleteAttachInMail(unsigned attachmentId);
    bool setAttachment(unsigned attachmentId, ATTACHMENT_FIELD field, const std::string &value);
    bool setAttachment(unsigned attachmentId, ATTACHMENT_FIELD field, unsigned value);
    bool removeAccountAttachments(unsigned accountId);
    // The link tables are never written; these touch nothing and answer true.
    bool deleteMailAttachMapByAttachId(unsigned attachmentId);
    bool setMailAttachMap(unsigned attachmentId, ATTACHMENT_FIELD field, unsigned value);
    bool deleteMailFolderMapByMailUid(const std::string &serverUid);
    bool deleteMailFolderMapByMailUid(unsigned mailId);
    bool deleteMailFolderMapByFolderId(unsigned folderId);

    // ---- Filter rules (int family) --------------------------------------
    int addRuleInfo(CRuleInfo &rule);
    // `tail` may be empty or an order clause on one column of the table
    // ("order by uSeqNum"); anything else is refused with -3.
    int getRuleInfo(unsigned accountId, std::list<CRuleInfo> &rules, std::string tail);
    // Every account's enabled rules, by account and then uSeqNum.
    int getEnabledRules(std::list<CRuleInfo> &rules);
    // Overwrites the account's first rule; that row keeps its own id.
    int updateRuleInfo(unsigned accountId, const CRuleInfo &rule);
    int deleteRuleInfo(unsigned accountId);

    // ---- Authority rows (int family) ------------------------------------
    int addAuthorityInfo(const CAuthorityInfo &info);
    int getAuthorityInfo(const std::string &computerUser, std::list<CAuthorityInfo> &out);
    int updateAuthorityInfo(unsigned accountId, const CAuthorityInfo &info);
    int deleteAuthorityInfo(unsigned accountId);

    // ---- Last known IMAP UID per folder (int family) ----------------------
    // Stores the number for the folder, replacing the one stored before.
    int SetImapNumControl(const CImapNumContol &row);
    int SetImapNumControl(unsigned folderId, unsigned imapId);
    int GetImapNumControl(unsigned folderId, CImapNumContol &row);
    // The number is all ones (with -2) when the folder has none.
    int GetImapNumControl(unsigned folderId, unsigned &imapId);
    // The UID range a receive pass works on in a folder (table CImapPassRange): set or
    // replaced, read (0, -2 none, -3), cleared. 0 or -3.
    int setImapPassRange(unsigned folderId, uint32_t low, uint32_t high);
    int getImapPassRange(unsigned folderId, uint32_t &low, uint32_t &high);
    int clearImapPassRange(unsigned folderId);

    // ---- Queued IMAP commands (int family) -------------------------------
    // One new row per request; -1 for an empty list.
    int addImapCommand(const std::vector<MAIL_IMAP_COMMAND> &commands);
    // Per command: the queued row of the same mail, account and type takes its
    // value and folders, else the command is queued; -1 for an empty list.
    int updateImapCommand(const std::vector<CImapCommand> &commands);
    // byAccount 1: the account's commands of the type; 0: the type's
    // commands whose destination is the folder `id`.
    int getImapCommands(unsigned id, IMAP_MAIL_EXECUTE_TYPE type, int byAccount, std::vector<CImapCommand> &out);
    // The last queued command of the mail and type.
    int getImapCommandByMail(unsigned mailId, IMAP_MAIL_EXECUTE_TYPE type, CImapCommand &out);
    int deleteImapCommand(unsigned commandId);
    int deleteImapCommandByMail(unsigned mailId);
    bool removeAccountImapCommands(unsigned accountId);

    // ---- Mail extension rows (int family) ---------------------------------
    // Inserts the row; returns its mail id, or -3.
    int addMailEx(const CMailExtendInfo &row);
    // Codes 25, 26, 27; 0 (also for other codes), -2 without a row.
    int setMailEx(unsigned mailId, MAIL_FIELD field, const std::string &value);
    int setMailEx(unsigned mailId, MAIL_FIELD field, unsigned value);
    int getMailEx(unsigned mailId, CMailExtendInfo &out);
    int getMailExByPCFlag(const std::string &pcFlag, CMailExtendInfo &out);
    // 0, also when the mail has no row.
    int deleteMailEx(unsigned mailId);

    // ---- Table snapshots (int family) -------------------------------------
    // Append the rows that match `condition` (empty: every row). A condition
    // is "<column> <op> <value>" clauses joined by "and", optionally followed
    // by "order by <column> [asc|desc]"; columns of the table only, ops
    // = != <> < <= > >=, values decimal integers or quoted texts. Values are
    // bound; anything else is refused with -3.
    int getMailsFromDBTool(std::list<CMailInfo> &out, const std::string &condition);
    int getMailFolderInfoFromDBTool(std::list<CMailFolderInfo> &out, const std::string &condition);
    int getMailAttachMapInfoFromDBTool(std::list<CMailAttachMapInfo> &out, const std::string &condition);
    int getMailFolderMapInfoFromDBTool(std::list<CMailFolderMapInfo> &out, const std::string &condition);
    int getAttachmentInfoFromDBTool(std::list<CAttachmentInfo> &out, const std::string &condition);
    int getAuthorityInfoInfoFromDBTool(std::list<CAuthorityInfo> &out, const std::string &condition);
    int getCImapCommandInfoInfoFromDBTool(std::list<CImapCommand> &out, const std::string &condition);

private:
    CTamsin();

    static std::atomic<sqlstore::Database *> m_spDb;

    std::atomic<bool> m_bOpen{false};
    std::string m_sName;
};

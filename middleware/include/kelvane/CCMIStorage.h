#pragma once
// The mail store as the rest of the core and the GUI see it: one process-wide
// object through which folders, mails, their attachments, content files,
// queued IMAP commands, filter-rule and authority rows are read and changed,
// always by plain integer ids. It sits on the database layer (each call is
// one or a few short transactions) and the content files.
//
// Result conventions differ by operation and are part of the interface: most
// int operations give 0, or -1 for a missing id or a failed write; those
// that pass the database layer's code on give 0, -2 nothing matches, -3
// database failure (-10 a row that cannot be read); the setters marked so
// give 1 on success and 0 on failure; mail arrivals give -20 to -23.
//
// Texts are UTF-8 byte strings. Server UIDs mean something only within their
// folder (an IMAP UID is a number of its mailbox), so every operation that
// finds mails by server UID takes the folder too; the unscoped getTamsinid
// serves the callers that hold POP3 UIDs of an account.

#include "kelvane/CAttachmentInfo.h"
#include "kelvane/CAuthorityInfo.h"
#include "kelvane/CImapCommand.h"
#include "kelvane/CImapNumContol.h"
#include "kelvane/CMailExtendInfo.h"
#include "kelvane/CMailFolderInfo.h"
#include "kelvane/CMailInfo.h"
#include "kelvane/ArrivedMail.h"
#include "kelvane/CRuleInfo.h"
#include "kelvane/KelvaneGlobal.h"
#include "kelvane/MailDesc.h"
#include "kelvane/StoreTypes.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CTamsin;
struct stAddress;
struct stString;

// Descriptor of addMail2Db.
struct ST_MAIL {
    std::string sUID;
    std::string sReserved;
    unsigned uFolderID = 0;
    unsigned uSize = 0;
    unsigned char cStatus = 0;
    unsigned char cStar = 0;
};

class KELVANE_EXPORT CCMIStorage {
public:
    // The store, made on the first call (which also makes the root folder 1
    // in an empty database); never freed.
    static CCMIStorage *getInstance();

    // ---- What the floors above tell the store ------------------------------
    // The store stands below the accounts, the facades and the removable-disk
    // edition and includes none of them: what it needs of them it asks through
    // these functions, which they register once when the library is loaded.
    // Until then (and for an empty function) the store acts alone: the root
    // has no children, no account counts as IMAP, new mail stays where it
    // arrived and nothing is checked.
    struct Upstairs {
        // The account ids in display order: the children of folder 1.
        std::function<void(std::vector<int> &ids)> accountOrder;
        // Whether the account receives over IMAP (only then are server
        // commands of its mails queued).
        std::function<bool(int accountId)> isImapAccount;
        // The received mails of a batch, once after its commit and before
        // their announcement; a mail a rule moved has its `folderId` changed.
        std::function<void(std::vector<ArrivedMail> &mails)> filterNewMails;
        // Once after each received batch has been announced.
        std::function<void()> afterReceive;
        // When the store has been opened, before its first use.
        std::function<void(CCMIStorage &store)> opened;
    };
    // Replaces the functions; not meant for a store in use on other threads.
    static void setUpstairs(Upstairs upstairs);

    // ---- Content files -------------------------------------------------
    int readMailContent(unsigned mailId, std::string &text);
    int writeMailContent(unsigned mailId, const std::string &text);
    int writeDraft(unsigned draftId, const std::string &text);
    bool isLoadComplete(unsigned mailId);
    // The content file's path; true when the file exists.
    bool getMailSavaPath(unsigned mailId, std::string &path);

    // ---- Folders -------------------------------------------------------
    // Children of folder 1 are the accounts in the account manager's order;
    // of any other folder its child folders in id order (cached).
    int mailFolderChildNumber(unsigned folderId);
    int mailFolderChildAt(unsigned folderId, unsigned index);  // -1 out of range
    // The account that owns a folder, from the folder rows (the account id
    // written with each folder); the account folder itself for one; -1 for
    // the root and for a folder the store does not hold.
    int folderAccount(int folderId);
    // Cached name, parent and type; a folder that does not exist answers
    // "", all ones and 10.
    std::string mailFolderName(unsigned folderId);
    unsigned mailFolderParent(unsigned folderId);
    int mailFolderType(unsigned folderId);
    // The name a person reads: a system folder (inbox, drafts, sent, deleted,
    // spam) that keeps the name it was made with is named in the window's
    // language (translation context "IMailFolder"); every other folder by its
    // stored name. The stored and server names never change for it.
    QString shownFolderName(unsigned folderId);
    // A local path ("/收件箱/Work") with its first part, when that is a
    // system folder's own name, as a person reads it.
    QString shownLocalPath(const QString &path);
    // "" when the folder does not exist.
    std::string getLocalPath(unsigned folderId);
    // The folder's path on the IMAP server.
    QString getImapLocalPath(unsigned folderId);
    bool mailFolderIsexist(int folderId);
    bool isFolderExist(const std::string &path);  // always false
    int isLocalPathExist(const std::string &localPath, PROTOCOL protocol);
    int GetAccountSystemFolderID(unsigned accountId, int type);
    // Appends every folder of the account but its root folder.
    void GetAllFoldersInAccount(unsigned accountId, std::vector<unsigned> &ids);
    // The account folders in the store's order; 0, -1 when there is none.
    int getAllAccountId(std::list<unsigned> &ids);

    unsigned mailFolderUnReadNumber(unsigned folderId);
    // -1 when the folder does not exist.
    int getMailNum(unsigned folderId, bool unread);
    unsigned getFolderMailTotalNum(unsigned folderId);

    // An account folder with the inbox, drafts, sent, deleted and spam
    // folders below it; an account of the same address and protocol is
    // removed first. The account id, -1 on failure.
    int addAccountFolder(const std::string &address, PROTOCOL protocol);
    // A folder name is unique within its account. The new id, -1 on failure.
    int addMailFolder(unsigned parentId, const std::string &name, PROTOCOL protocol, int folderType, int sortType);
    // Under the IMAP folder with that local path (the folder-tree sync); a
    // folder that is already there is kept. 0, -1 on failure.
    int addMailFolder(const std::string &parentPath, const std::string &name, PROTOCOL protocol, int folderType,
                      int sortType);
    int renameMailFolder(unsigned folderId, const std::string &newName);
    // Only a user folder without child folders. 0, -1.
    int deleteMailFolder(unsigned folderId);
    // The folder and every folder below it, whatever their type. 0, -1.
    int deleteMailFolderTree(unsigned folderId);
    bool setFolderSortType(unsigned folderId, unsigned sortType);
    // The account's folders, mails, attachment rows and queued commands. 0.
    int removeAccount(unsigned accountId);

    // Local path (below the account) to the server's path and back.
    QString localPath2ServerPath(const QString &path);
    std::string localPath2ServerPath(const std::string &path);
    // Always begins with "/".
    std::string serverPath2LocalPath(const std::string &path);

    // ---- Mail fields ---------------------------------------------------
    int getMail(unsigned mailId, CMailInfo &mail);  // the id, -1
    // The records of several mails without their plain text, read in one
    // transaction, in no particular order; absent ids are left out. Without
    // `texts` only the numbers and flags are read. 0, -1.
    int getMailHeads(const std::vector<unsigned> &mailIds, std::vector<CMailInfo> &out, bool texts = true);
    int getSubject(unsigned mailId, std::string &subject);
    std::string getSender(unsigned mailId);
    int getRecipients(unsigned mailId, std::list<std::string> &out);      // non-empty pieces
    int getRecipientsName(unsigned mailId, std::list<std::string> &out);  // every piece
    int getCcRecipients(unsigned mailId, std::list<std::string> &out);
    int getBccRecipients(unsigned mailId, std::list<std::string> &out);
    int getSize(unsigned mailId, unsigned &size);
    int getFolderId(unsigned mailId, unsigned &folderId);
    int getTime(unsigned mailId, QDateTime &time);
    int getMailServerUid(unsigned mailId, std::string &uid);
    // The mail of the folder with that server UID: 0, -1 when none.
    int getTamsinid(unsigned folderId, const std::string &uid, int &mailId);
    // The first mail with that UID anywhere: only for POP3 UIDs of an account.
    int getTamsinid(const std::string &uid, int &mailId);
    std::string getLocalPathByMailUid(unsigned mailId);
    // The account folder above a folder (the ancestor right below folder 1).
    int getAccountId(unsigned folderId, unsigned &accountId);
    int getFolderType(unsigned folderId, int &type);
    bool isStar(unsigned mailId);
    bool isRead(unsigned mailId);
    bool isEncryptedSend(unsigned mailId);
    bool isGroupSingleSend(unsigned mailId);
    // iSendStatus (kSend...); kSendNever for a mail that does not exist.
    int sendStatus(unsigned mailId);
    // 0, -2 without extension row, -3.
    int getPCFlag(unsigned mailId, std::string &flag);
    int getEncryptedPwd(unsigned mailId, std::string &pwd);
    int getGroupSingleSentList(unsigned mailId, std::string &list, std::map<std::string, int> &sent);
    // Whether a newly stored mail is worth announcing.
    bool isShowNewMail(unsigned mailId);

    int setSubject(unsigned mailId, const std::string &subject);
    int setSender(unsigned mailId, const std::string &sender);
    int setRecipients(unsigned mailId, const std::list<std::string> &to);
    int setCcRecipients(unsigned mailId, const std::list<std::string> &cc);
    int setBccRecipients(unsigned mailId, const std::list<std::string> &bcc);
    int setSize(unsigned mailId, unsigned size);  // 1/0
    int setTime(unsigned mailId, const QDateTime &time);
    int setEncryptedSend(unsigned mailId, bool on);     // 1/0
    int setGroupSingleSend(unsigned mailId, bool on);   // 1/0
    // The extension row's fields; 0, -2 without extension row, -3.
    int setPCFlag(unsigned mailId, const std::string &flag);
    int setEncryptedPwd(unsigned mailId, const std::string &pwd);
    int setGroupSingleSentList(unsigned mailId, const std::string &list);
    // Makes the extension row; the mail id, -3.
    int addMailEx(unsigned mailId, const std::string &sentList, const std::string &pcFlag);
    // One field by MAIL_FIELD code; 1/0.
    int SetMailStatus(unsigned mailId, MAIL_FIELD field, unsigned value);
    int SetMailStatus(unsigned mailId, MAIL_FIELD field, const std::string &value);
    bool SetMailReplayFlag(unsigned mailId, unsigned value);
    bool SetMailFwFlag(unsigned mailId, unsigned value);
    bool SetMailReceiveStatus(unsigned mailId, unsigned value);
    bool SetMailFilterStatus(unsigned mailId, unsigned value);
    bool SetMailAgentStatus(unsigned mailId, unsigned value);
    bool SetMailDelFalg(unsigned mailId, unsigned value);
    bool SetMailSendStatus(unsigned mailId, unsigned value);
    bool SetMailType(unsigned mailId, unsigned value);

    // ---- Star and read -------------------------------------------------
    bool setStar(unsigned mailId, bool star);
    bool setStar(const std::vector<unsigned> &mailIds, bool star);
    // The mails of the folder with those server UIDs (the server's state);
    // a mail whose own star change still waits in the queue keeps it.
    bool setStar(unsigned folderId, const std::vector<std::string> &uids, bool star);
    // Unstars the mails when every one is starred, else stars them all.
    bool setStarEx(const std::vector<unsigned> &mailIds);
    // Sets or clears the read bit, keeping the other status bits.
    bool setRead(unsigned mailId, bool read);
    // The whole status becomes 1 or 0.
    bool setRead(const std::vector<unsigned> &mailIds, bool read);
    // Likewise the read state, kept where a read change waits in the queue.
    bool setRead(unsigned folderId, const std::vector<std::string> &uids, bool read);

    // ---- Copy, move, delete, drafts -------------------------------------
    int aEmptyMail();
    // A copy in the folder (with its attachment rows and content file); the
    // new id, -1.
    int copyMail(unsigned mailId, unsigned folderId);
    // The id, -1. A mail moved to another account belongs to that account.
    int moveMail(unsigned mailId, unsigned folderId);
    // Removes the mail and its attachment rows (its content file stays).
    bool deleteMail(unsigned mailId);
    // Hides the mail from every list for good; its row stays.
    bool completeDeleteMail(unsigned mailId);
    // Removes the mail while it is still the empty record aEmptyMail made: no
    // folder, account, address, subject, server UID, attachment, send state
    // or text. True when it was removed; a mail that holds anything stays.
    bool deleteEmptyMail(unsigned mailId);
    // deleteEmptyMail for every mail in no folder: records that writers asked
    // for and never filled (earlier builds left one per new-mail writer). The
    // number removed. Called at the core's start, when no writer holds one.
    int deleteEmptyMails();
    // Puts the mail into the account's folder of that type; the id, -1.
    int Save_Draft_Of_Send(unsigned accountId, unsigned mailId, FOLDER_TYPE type);

    // ---- Attachment rows -----------------------------------------------
    // The new attachment id, -1.
    int addAttachment2Mail(unsigned mailId, const QString &filePath);
    int getAttachmentByUid(unsigned mailId, std::list<CAttachmentInfo> &out);
    int getAttachmentName(unsigned mailId, std::list<std::string> &out);
    int getAttachmentNum(unsigned mailId);
    // What getAttachmentNum derives from a record it has read.
    static int attachmentCount(const CMailInfo &mail);
    int deleteAllAttachment(unsigned mailId);
    int deleteAttachment(unsigned mailId, const std::string &name);
    int renameAttachment(unsigned mailId, const std::string &oldName, const std::string &newName);
    bool updateAttachmentList(unsigned mailId, unsigned newMailId, unsigned folderId);

    // ---- Lists and counts ----------------------------------------------
    // The folder's mails not deleted for good (records: only those with a
    // server UID).
    bool getMailsInFolder(unsigned folderId, std::vector<int> &ids);
    bool getMailsInFolder(unsigned folderId, std::list<CMailInfo> &mails);
    bool getMailsUIDInFolder(unsigned folderId, std::vector<int> &uids);
    // IMAP UIDs are unsigned 32-bit numbers: this one keeps them all.
    bool getMailsUIDInFolder(unsigned folderId, std::vector<uint32_t> &uids);
    // Newest first.
    int getAllMailUid(unsigned accountId, std::vector<std::string> &uids);
    int getMailByAccountID(unsigned accountId, std::vector<unsigned> &ids);
    // Appends the account's mails that have no content file yet.
    bool getOnlyDownLoadHead(unsigned accountId, std::vector<unsigned> &ids);
    // Adds to the two values; 0, -2 no mail, -1.
    int getMailTotalSizeByAccID(unsigned accountId, int &count, int64_t &totalSize);
    // Mails of the drafts folders whose sending failed, grouped by account; 1.
    int getMailsOfSentFail(std::vector<std::pair<unsigned, std::vector<unsigned>>> &out);
    // Mails of the drafts folders that were delivered (send status 3) but not yet moved to
    // the sent folder, as (account, mail) pairs; 0, -3.
    int getDeliveredDrafts(std::vector<std::pair<unsigned, unsigned>> &out);

    // ---- Mail arrival and .eml files ------------------------------------
    // A mail whose content file cannot be written (no storage folder, a full
    // disk) is not stored: addNewMail, addNewMails and MailImport give this
    // code and leave no row of it.
    enum : int { ARRIVAL_CONTENT_NOT_WRITTEN = -24 };

    // Stores a received mail (or updates the one already stored); the mail
    // id, or -20 bad input, -11 no parser, -21 insert failed, -22 update
    // failed, -10/-3 lookup failed, -24 content file not written. A whole
    // message's content file is on the disk before its row is committed, and
    // the row is committed before the mail is announced, so a mail the store
    // reports (or a kill leaves) is either complete or has no content file
    // (getOnlyDownLoadHead lists it).
    int addNewMail(const std::string &text, const MailDesc *desc, const MailDescExt *ext = nullptr);
    // Stores a batch of received mails as addNewMail stores each, at the
    // speed of the disk: the content files are made durable together, the
    // rows committed in one transaction, then the new mails are filtered and
    // announced. Each arrival's result is set; a batch that cannot be
    // committed stores nothing (-3, or -21/-22 per arrival). The number of
    // arrivals stored.
    int addNewMails(std::vector<MailArrival> &batch);
    // A batch parsed ahead of its storing, on any thread (a receive pass
    // parses its next block while the last one is written); addNewMails then
    // writes it as it writes a batch it parses itself. `batch` must stay as
    // it was handed to parseNewMails. With `writeFiles` the whole messages'
    // content files are written too, under temporary names, so that storing
    // the batch only renames them (a parse dropped unstored removes them).
    struct ParsedArrivals;
    std::shared_ptr<ParsedArrivals> parseNewMails(std::vector<MailArrival> &batch, bool writeFiles = false);
    int addNewMails(std::vector<MailArrival> &batch, ParsedArrivals &parsed);
    // Batches parsed apart (null: not parsed yet), written as one batch: one
    // transaction and one commit for them all. Each parse is used up.
    // `beforeCommit`, when given, runs on the calling thread inside that
    // transaction once every arrival's result is set, just before the
    // commit: what the caller writes there (how far a pass came) is
    // committed with the batches, or not at all.
    int addNewMails(const std::vector<std::pair<std::vector<MailArrival> *, ParsedArrivals *>> &batches,
                    const std::function<void()> &beforeCommit = nullptr);
    // The mail's fields and attachment rows from the body that arrived, in
    // one write: its read state, star, folder and UID stay as they are.
    // 0, or -1 (no parser, no such mail, not written).
    int SaveImapBody(unsigned mailId, const std::string &text);
    // Stores the bodies of known mails as writeMailContent and SaveImapBody
    // do, a batch at a time: the content files made durable together, the
    // rows updated in one transaction, then the files put in place. Each
    // result is 0 once the mail's row is committed and its file in place; -1
    // for a mail no longer stored, -24 when its file could not be written,
    // -3 when the batch could not be committed. The number stored.
    int storeBodies(std::vector<BodyArrival> &batch);
    // SaveImapBody and the content file of the folder's mail with that UID;
    // the content code, -1.
    int writeMailContent(unsigned folderId, const std::string &uid, const std::string &text);
    // The new id, or -20, -11, -21, -23 duplicate (with the check), -24.
    int MailImport(const std::string &text, const MailDesc *desc, const MailDescExt *ext, bool checkDuplicate);
    int addMail2Db(const std::string &text, ST_MAIL *desc);
    // A hidden temporary mail made from the file; its id, -1.
    int openEmlFile(const std::string &path);
    bool isTempOpen(unsigned mailId);
    bool isDuplicate(const CMailInfo &mail);
    // 0, -11 when no parser can be made.
    int MIME2MailInfo(const std::string &text, CMailInfo &mail, CMailExtendInfo &ext,
                      std::list<CAttachmentInfo> &attachments);
    std::string formatAddressName(const stAddress &address, std::string &out);
    std::string MIMEString2DbString(const stString &text);

    // ---- IMAP command queue ----------------------------------------------
    // Queues the server side of a local change for each mail of an IMAP
    // account; -2 for an empty list, else 0, -1 nothing queued, -3.
    int updateImapCommand(const std::vector<unsigned> &mailIds, const MAIL_IMAP_COMMAND &command);
    // Folder-level commands; 0, -1 empty list, -3.
    int addImapCommand(const std::vector<MAIL_IMAP_COMMAND> &commands);
    int getImapCommandByAccountID(unsigned accountId, IMAP_MAIL_EXECUTE_TYPE type, std::vector<CImapCommand> &out);
    int getImapCommandByFolderID(unsigned folderId, IMAP_MAIL_EXECUTE_TYPE type, std::vector<CImapCommand> &out);
    int deleteImapCommand(unsigned commandId);
    // The highest server UID known for a folder; a later store replaces it.
    int SetImapNumControl(const CImapNumContol &row);
    int SetImapNumControl(unsigned folderId, unsigned imapId);
    int GetImapNumControl(unsigned folderId, CImapNumContol &row);
    int GetImapNumControl(unsigned folderId, unsigned &imapId);
    // The UID range a receive pass set out to fetch in a folder, kept until the pass has
    // stored it, so that the next pass completes what a pass that died left: set (0, -3),
    // read (0, -2 none, -3), cleared (0, -3).
    int setImapPassRange(unsigned folderId, uint32_t low, uint32_t high);
    int getImapPassRange(unsigned folderId, uint32_t &low, uint32_t &high);
    int clearImapPassRange(unsigned folderId);

    // ---- Filter-rule and authority rows ------------------------------------
    int addRuleInfo(CRuleInfo &rule);
    // `tail` may order the rules ("order by uSeqNum").
    int getRuleInfo(unsigned accountId, std::list<CRuleInfo> &rules, const std::string &tail);
    // Every account's enabled rules in one read, by account and then
    // uSeqNum: 0, -2 none, -3.
    int getEnabledRules(std::list<CRuleInfo> &rules);
    int updateRuleInfo(unsigned accountId, CRuleInfo &rule);
    int deleteRuleInfo(unsigned accountId);
    int addAuthorityInfo(CAuthorityInfo &info);
    int getAuthorityInfo(const std::string &computerUser, std::list<CAuthorityInfo> &out);
    int updateAuthorityInfo(unsigned accountId, CAuthorityInfo &info);
    int deleteAuthorityInfo(unsigned accountId);

    bool commitDatabase();
    // At start from a removable disk: deletes the mails whose database ids
    // the disk's "NimboUFILE" lists (decimal, each followed by ","), then
    // the file.
    bool clearNimboUDisk();

protected:
    CCMIStorage();
    ~CCMIStorage();
    CCMIStorage(const CCMIStorage &) = delete;
    CCMIStorage &operator=(const CCMIStorage &) = delete;

    static bool isDigit(const char *text);
    // Appends the bare address of every entry.
    static void makeCopy(const std::list<stAddress> &addresses, std::vector<std::string> &out);

    static CCMIStorage *m_spInstance;

private:
    struct ChildEntry {
        int count = 0;
        std::vector<int> ids;
    };

    ChildEntry LoadMailFolderRelation(unsigned folderId);
    CMailFolderInfo LoadMailFolderInfo(unsigned folderId);
    void dropFolderInfo(unsigned folderId);
    void dropChildEntry(unsigned folderId);
    void clearChildCache();
    // Whether another folder of the account already has the name.
    bool nameTakenInAccount(unsigned accountFolderId, const std::string &name);
    // The account folder above `folderId` found by folder type; 0 when none.
    unsigned accountOfFolder(unsigned folderId);
    // Moves the mail's attachment rows to its (new) folder and account.
    void rehomeAttachments(const CMailInfo &mail);
    int parseMime(const std::string &text, CMailInfo &mail, CMailExtendInfo &ext,
                  std::list<CAttachmentInfo> &attachments, bool *looksLikeMail);
    // addNewMails, and MailImport (import true: no look-up, no filter, no
    // announcement) on a batch of one.
    int storeBatch(std::vector<MailArrival> &batch, bool import, bool checkDuplicate);
    std::shared_ptr<ParsedArrivals> parseBatch(std::vector<MailArrival> &batch, bool import, bool writeFiles = false);
    int storeParsed(ParsedArrivals &parsed, bool checkDuplicate, const std::function<void()> &beforeCommit = nullptr);

    CTamsin *m_pDb;

    std::mutex m_cacheMutex;
    std::map<unsigned, CMailFolderInfo> m_mapFolderInfo;
    std::map<unsigned, ChildEntry> m_mapFolderRelation;
    // Counts the drops of cache entries: a read of the database that a drop
    // overtook is answered but not cached, since it may predate the write
    // the drop announced.
    uint64_t m_cacheGeneration = 0;

    // Keeps two arrivals of one message from both storing it.
    std::mutex m_arrivalMutex;
};

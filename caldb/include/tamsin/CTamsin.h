#pragma once
// The older mail-database layer: one process-wide object over the database
// "tamsin" (file "tamsin.fdb" in the current directory when it is first asked
// for). A file of that name whose tables were made for other records (the
// core's own mail store, say) does not open and is left as it is.
//
// Every operation is one transaction of the calling thread; a failure rolls
// it back and nothing throws. On a closed database every operation fails
// without touching the file. Result families:
//   bool   true when the row was found and the work done;
//   int    0 success, -2 nothing matched, -3 database failure, -10 a matched
//          row could not be read;
//   count  the number of matching rows, 0 when none or on failure.
// Lists passed by reference are appended to, unless noted.

#include "tamsin/MailRecords.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

// The process's mail database object, made on the first call (not opened).
TAMSIN_EXPORT dbDatabase *GetDataBase();

namespace tamsin_detail {
struct Tables;
}

class TAMSIN_EXPORT CTamsin {
public:
    // The singleton, made (and the database opened) on the first call.
    static CTamsin *getInstance();

    // Copies share the table accessors.
    CTamsin(const CTamsin &other);
    CTamsin &operator=(const CTamsin &other);
    virtual ~CTamsin();

    bool isDbOpen() const;
    // The argument is not used. True when the database is open afterwards.
    bool openDataBase(dbDatabase *db = nullptr);
    // Closes the database and keeps its object for a later open.
    void closeDataBase();
    // The database while open, else null.
    dbDatabase *getDB();

    // ---- Mails ------------------------------------------------------------
    // The record as given; its uDbMailUid, or -3 (that id exists, or failure).
    int addMail(CMailInfo &mail);
    // In list order, each committed on its own; stops at the first failure.
    void addMail(const std::list<CMailInfo> &mails);
    // Every mail with that server UID.
    bool deleteMail(const std::string &serverUid);
    bool deleteMail(unsigned id);
    // Number and flag fields (6-10, 13-15, 17, 18); false for another code.
    bool setMail(unsigned id, MAIL_FIELD field, unsigned value);
    // Text fields (0, 1, 11, 12, 19).
    bool setMail(unsigned id, MAIL_FIELD field, const std::string &value);
    // Address lists (2, 3, 4), joined with ";".
    bool setMail(unsigned id, MAIL_FIELD field, const std::list<std::string> &values);
    // Overwrites the row of `id` with the record, its uDbMailUid included.
    bool setMail(unsigned id, CMailInfo &mail);
    // For each id in order until one is missing; the earlier changes stay.
    // True when the field is a number field and at least one mail changed.
    bool setMail(const std::vector<unsigned> &ids, MAIL_FIELD field, unsigned value);
    bool getMail(const std::string &serverUid, CMailInfo &mail);
    bool getMail(unsigned id, CMailInfo &mail);
    int getMailByServerUid(const std::string &serverUid, int folderId, CMailInfo &mail);
    bool getAllMailUid(std::vector<std::string> &serverUids);
    bool getAllMailUid(std::list<unsigned> &ids);
    bool getAllMails(std::list<CMailInfo> &mails);

    // ---- Folders ------------------------------------------------------------
    // False when the name holds "/" or the id exists.
    bool addMailFolder(const CMailFolderInfo &folder);
    bool deleteMailFolder(unsigned id);
    // Copies name, type, path and parent into the row of folder.uFolderId.
    bool modifyMailFolder(CMailFolderInfo &folder);
    // Renames the folder and rewrites the paths of every folder below it;
    // false when the name holds "/".
    bool modifyMailFolderName(unsigned id, const std::string &name);
    bool setFolder(unsigned id, FOLDER_FIELD field, unsigned value);
    bool getMailSortType(unsigned id, unsigned char &sortType);
    // Id, name, type, protocol, path and parent; the rest of `folder` stays.
    bool getMailFolder(unsigned id, CMailFolderInfo &folder);
    // The six fields above; sort type and account keep the record defaults.
    bool getAllMailFolders(std::list<CMailFolderInfo> &folders);
    // The n-th child (from 0) in id order.
    bool getSubFolder(unsigned parentId, unsigned n, unsigned &id);
    // The first child of that type, every field but uAccountId.
    bool getSubFolder(unsigned parentId, FOLDER_TYPE type, CMailFolderInfo &folder);
    bool getParentFolderId(unsigned id, unsigned &parentId);
    bool getFolderLocalPath(unsigned id, std::string &path);
    // Up the parents to the folder whose parent is 1.
    bool getRootFolderId(unsigned id, unsigned &rootId);
    // Up the parents, from the folder itself, to the first of type 1.
    bool getAccountId(unsigned id, unsigned &accountId);
    // The id of the first folder with that path and protocol, else -1.
    int isLocalPathExist(const std::string &path, PROTOCOL protocol);
    unsigned getFolderChildNum(unsigned id);
    bool getFolderType(unsigned id, int &type);
    // The children of folder 1.
    bool getAllAccountId(std::list<unsigned> &ids);
    void printFolder(const CMailFolderInfo &folder);
    bool isFolderHaveChild(unsigned id);
    bool isFolderHaveMail(unsigned id);
    // Clears `ids` first.
    bool getFolderByName(const std::string &name, std::vector<unsigned> &ids);
    bool getFolderByMailUid(const std::string &serverUid, CMailFolderInfo &folder);
    bool getFolderByMailUid(unsigned mailId, CMailFolderInfo &folder);
    // The folder, its direct children and their mails; grandchildren stay.
    bool deleteMailFolderTree(unsigned id);
    // The folder and every folder below it, with their mails.
    bool removeMailFolderTree(unsigned id);
    // The direct children of `parentId` with their mails; the parent stays.
    void deleteFolderTree(unsigned parentId);
    // Every folder below `parentId` with their mails; the parent stays.
    void removeFolderTree(unsigned parentId);
    // Rewrites the paths below `parentId` that begin with the parent's path
    // before its rename (its last level `oldName`) to the path with `newName`.
    void modifyChildFolderLocalPath(unsigned parentId, const std::string &oldName, const std::string &newName);

    // ---- Mails of folders and accounts -----------------------------------------
    // At most 100,000.
    bool getMailsInFolder(unsigned folderId, std::list<CMailInfo> &mails);
    bool getMailsInFolder(unsigned folderId, std::vector<int> &ids);
    // At most 100 mails of the folder, in the order named.
    bool getSortMailsBySize(unsigned folderId, std::list<CMailInfo> &mails, bool descending);
    bool getSortMailsByTime(unsigned folderId, std::list<CMailInfo> &mails, bool descending);
    bool getSortMailsBySender(unsigned folderId, std::list<CMailInfo> &mails, bool descending);
    bool getSortMailsByTitle(unsigned folderId, std::list<CMailInfo> &mails, bool descending);
    // Those with attachment names, by time.
    bool getSortMailsByAttachment(unsigned folderId, std::list<CMailInfo> &mails, bool descending);
    // Those whose status is 1, by time.
    bool getSortMailsByReadStatus(unsigned folderId, std::list<CMailInfo> &mails, bool descending);
    unsigned getFolderMailTotalNum(unsigned folderId);
    // Unread (true) or read (false) mails of the folder.
    unsigned getFolderMailNum(unsigned folderId, bool unread);
    bool isMailInFolder(unsigned mailId, unsigned folderId);
    // The mails whose account root is `id`, when a folder `id` exists.
    unsigned getMailTotalNum(unsigned id);
    // Sets `count` to that number when it is not 0.
    void mailTotalNum(unsigned id, unsigned &count);
    // The ids (decimal) of the mails whose account root is `id`, by folder.
    void getAllMailUid(unsigned id, std::vector<std::string> &ids);
    void mailAllUid(unsigned id, std::vector<std::string> &ids);
    // The server UIDs of the account's mails whose content file is missing,
    // folder by folder in id order, mails in id order.
    void getAllMailUidMissContent(unsigned id, std::vector<std::string> &serverUids);
    void mailAllUidMissContent(unsigned id, std::vector<std::string> &serverUids);
    // This database has no link tables: these touch nothing.
    bool addMail2Folder(unsigned folderId, CMailInfo &mail);                   // false
    bool addMail2Folder(unsigned folderId, const std::list<CMailInfo> &mails); // true
    bool deleteMailFolderMapByMailUid(const std::string &serverUid);           // true
    bool deleteMailFolderMapByMailUid(unsigned mailId);                        // true
    bool deleteMailFolderMapByFolderId(unsigned folderId);                     // true

    // ---- Attachments (the row's own uDbMailUid names its mail) -----------------
    bool addAttach2Mail(unsigned mailId, const CAttachmentInfo &attachment);
    bool addAttach2Mail(unsigned mailId, const std::list<CAttachmentInfo> &attachments);
    bool getAttachsInMail(unsigned mailId, std::list<CAttachmentInfo> &attachments);
    unsigned getMailAttachmentNum(unsigned mailId);
    bool deleteAttachInMail(unsigned attachmentId);
    bool deleteMailAttachMapByAttachId(unsigned attachmentId);
    bool setAttachment(unsigned attachmentId, ATTACHMENT_FIELD field, const std::string &value);

    // ---- Filter rules and authorities (int family) -------------------------------
    int addRuleInfo(CRuleInfo &rule);
    // `clause` is "" or "order by <column> [asc|desc]"; anything else gives -3.
    int getRuleInfo(unsigned accountId, std::list<CRuleInfo> &rules, std::string clause);
    // Overwrites the account's first rule.
    int updateRuleInfo(unsigned accountId, CRuleInfo &rule);
    int deleteRuleInfo(unsigned accountId);
    int addAuthorityInfo(CAuthorityInfo &info);
    int getAuthorityInfo(unsigned accountId, std::list<CAuthorityInfo> &infos);
    int updateAuthorityInfo(unsigned accountId, CAuthorityInfo &info);
    int deleteAuthorityInfo(unsigned accountId);

    static CTamsin *m_spInstance;
    static dbDatabase *m_spDb;

protected:
    CTamsin();

private:
    bool m_bOpen = false;
    std::string m_sName;
    std::shared_ptr<tamsin_detail::Tables> m_tables;
};

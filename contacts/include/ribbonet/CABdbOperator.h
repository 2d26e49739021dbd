#pragma once
// The local address book: contacts, groups, folders, often-used contacts,
// rosters, roster export and import, over the address-book database. The one
// object is made and owned by CExportClass; the core's contact facades and its
// send worker use it from any thread.
//
// Texts are UTF-8 byte strings. A true result means the operation ran to its
// end, also when it found nothing; out-arguments keep the caller's value when
// nothing is found unless stated otherwise.

#include "ribbonet/ABTypes.h"
#include "ribbonet/CContactInfoTb.h"
#include "ribbonet/CFolderInfoTb.h"
#include "ribbonet/COftenContactTb.h"
#include "ribbonet/RibbonetExport.h"

#include <QList>
#include <QString>
#include <QVector>

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class RIBBONET_EXPORT CABdbOperator {
public:
    CABdbOperator();
    ~CABdbOperator();
    CABdbOperator(const CABdbOperator &) = delete;
    CABdbOperator &operator=(const CABdbOperator &) = delete;

    // ---- contacts ----
    // Makes the folder of ungrouped contacts (id 1, local) when it is missing;
    // it is stored under DefaultFolderName().
    bool AddDefault();
    static const char *DefaultFolderName();
    bool addAccountInfo(const std::string &name, const int &mailAccountId, int &accountFolderId,
                        int &exists);
    bool getSyncAccount(std::vector<CFolderInfoTb> &folders);
    bool getSyncAccountId(std::vector<unsigned> &ids);
    bool AddEmptyContact(unsigned &id, unsigned type);
    bool GetContactInfoByID(CContactInfoTb &record);
    bool SetContactInfoByID(int &id, e_setValue_Type field, std::string &value);
    bool GetContactInfoByID(int &id, e_setValue_Type field, std::string &value);
    // 0 changed, 1 no such contact, -1 failure.
    int AlterContact(const CContactInfoTb &record);
    bool contactIsExist(const std::string &name, const std::string &address, unsigned char &absent);
    bool AddLocalContact(CContactInfoTb &record);
    bool AddLocalContact(std::list<CContactInfoTb> &records);
    bool AddMultiContactToDefuatGroup(const std::list<CContactInfoTb> &records);
    bool GetAllLocalContact(unsigned &count);
    bool GetContactType(unsigned &id, unsigned &type);
    bool SearchContact(const std::string &text, std::list<CContactInfoTb> &found);
    bool SearchContact(unsigned folder, const std::string &text, std::list<CContactInfoTb> &found);
    bool test();

    // ---- groups ----
    // 0 created, 1 failure creating the group, 2 the name exists, 3 database
    // not open, 4 group created but adding its members failed.
    int AddGroupInfo(CContactInfoTb &group, std::list<CContactInfoTb> &members);
    bool DeleteGroupInfo(const unsigned &id);
    bool DeleteGroupContact(const unsigned &id);
    bool QueryGroupAllContact(unsigned group, unsigned &count);
    bool AddContactToGroup(unsigned group, std::list<unsigned> &contactIds);
    bool AddContactToGroup(unsigned group, std::list<CContactInfoTb> &records);
    bool AddContactToGroup(unsigned group, CContactInfoTb &record);
    bool AddContactToGroup(std::list<unsigned> groups, const std::list<CContactInfoTb> &records);
    bool addContactToGroup(unsigned &group, unsigned &contact, int &added);
    bool addContactToGroupFolder(unsigned &folder, unsigned &contact);
    bool getParentGroupId(int contact, QList<unsigned> &groups);
    bool MoveContactToOtherGroup(const CContactInfoTb &record, unsigned group);
    bool GetAllGroupContact(std::map<unsigned, std::list<CContactInfoTb>> &groups);

    // ---- often-used contacts and address completion ----
    bool UpdateOftenContact(const std::vector<std::string> &firstRecipients,
                            const std::vector<std::string> &recipients);
    bool UpdateOftenContact(std::list<COftenContactTb> &entries);
    bool GetAllOftenContact(unsigned accountId, std::list<COftenContactTb> &entries);
    bool GetAllOftenContactEx(unsigned accountId, std::list<COftenContactTb> &entries);
    // Completion entries: id * 2 for a local contact, autoid * 2 + 1 for a
    // corporate user; often-used first by weight; at most 100.
    bool getContactidByindex_wirteMail(const std::string &text, std::vector<int> &ids);
    bool getAllContact(const std::string &text, unsigned &count);
    bool getContactIDByindex(const std::string &text, unsigned &index, unsigned &id, int &type);

    // ---- folders and folder members ----
    bool CreateNewFloder(unsigned &id);
    bool GetFolderNameByID(int id, std::string &name);
    bool SetFolderNameByID(int id, std::string &name);
    // 0 name changed, 1 no such folder, -1 failure.
    int AlterFloderInfo(const CFolderInfoTb &record);
    bool SetFolderSortType(unsigned id, short value);
    bool SetFolderShowType(unsigned id, short value);
    bool getABFolderType(const int &id, int &type);
    bool getFolderMailAccount(const int &id, int &mailAccountId);
    bool getABAccountidByfolderid(const int &mailAccountId, int &folderId);
    // -1 for folder 0 (the whole book), 100 for a corporate folder, 0 for a
    // local folder or an id without a row.
    bool getRootFolderId(int id, int &root);
    // Walks up from the folder to the first account node (root = its parent),
    // the top of a local branch (0) or an id without a row (that id).
    bool getRootFolderIdSubfun(int id, int &root);
    bool getAllFolderid(std::vector<int> &ids);
    bool getAllFolderid(QVector<int> &ids, int leaveOutWholeBook);
    bool getRosterFolderNameById(int entryId, std::string &folderName, int &folderType);
    void StartValueEmpty();
    bool getFoderRoster(const int &folder, const std::string *text, std::vector<int> &ids);

    bool AddGroupFolderRlt(int addressBook, unsigned &folder);
    bool GetGroupFolderCount(int parent, unsigned &count);
    bool GetGroupFolderIDByIndex(unsigned &addressBook, unsigned &index, unsigned &folder);

    bool DeleteGroupFolderByID(unsigned &folder, int deleteContacts);
    bool moveAllFolderContact(int target, int source);
    bool moveContact(int target, QList<int> &contactIds, int source);

    // 0 done, -1 failure.
    int AddNewContactToFloder(unsigned folder, CContactInfoTb &record);
    int AddNewContactToFloder(unsigned folder, std::list<CContactInfoTb> &records);
    bool AddMemberToFolder(unsigned folder, CContactInfoTb &record);
    bool deleteFolderMember(const unsigned &folder, const unsigned &member);
    bool getFolderidByMemberid(const int &member, int &folder);
    bool getParentFolderId(const unsigned &member, unsigned &folder);
    bool GetAllContactEx(unsigned folder, std::list<CContactInfoTb> &contacts);

    bool getEnableEditByEmail(const std::string &address, bool &editable);
    bool getContacidByAccountName_EmailAdd(const std::string &accountName, const std::string &address,
                                           int &id, int &corporate);
    bool getContactAllGroupName(int contact, QList<QString> &names);
    bool DeleteGroupRelation(const unsigned &group, const unsigned &member);

    // ---- rosters ----
    bool getFolderRosterIdByNameSort(const int &folder, const std::string &letter,
                                     std::vector<unsigned> &ids, QList<QString> &groups);
    bool getFolderRosterIdByEmailSort(const int &folder, const std::string &letter,
                                      std::vector<unsigned> &ids, QList<QString> &groups);
    bool getFolderRosterIdByPhoneSort(const int &folder, const std::string &letter,
                                      std::vector<unsigned> &ids, QList<QString> &groups);
    bool getFolderRosterIdByFolderSort(const int &folder, const std::string &letter,
                                       std::vector<unsigned> &ids, QList<QString> &groups);
    bool getFolderRosterIdByNameSort_net(const int &folder, const std::string &letter,
                                         std::vector<unsigned> &ids, QList<QString> &groups);
    bool getFolderRosterIdByEmailSort_net(const int &folder, const std::string &letter,
                                          std::vector<unsigned> &ids, QList<QString> &groups);
    bool getFolderRosterIdByPhoneSort_net(const int &folder, const std::string &letter,
                                          std::vector<unsigned> &ids, QList<QString> &groups);
    bool getFolderRosterIdByFolderSort_net(const int &folder, const std::string &letter,
                                           std::vector<unsigned> &ids, QList<QString> &groups);
    bool getFolderEnabledChargroup(const int &folder, QList<QString> &groups, int &folderType);
    bool getFolderRosteridByfirstName(const int &folder, const tagQueryCdt &condition,
                                      std::map<e_roster_show, std::vector<int>> &ids);
    bool getContactIDByGroupFolderIndex_search(unsigned &folder, tagQueryCdt &condition,
                                               std::vector<int> &ids);
    bool getContactIDByGroupFolderIndex_search_net(unsigned &folder, tagQueryCdt &condition,
                                                   std::vector<int> &ids);
    bool QueryChar_Local(const std::vector<unsigned> &ids, const std::string &letter,
                         std::vector<int> &matching);
    bool QueryChar_Net(const std::vector<unsigned> &ids, const std::string &letter,
                       std::vector<int> &matching);
    bool getEnableByChar_Local(int folder, const std::string &letter);
    bool getEnableByChar_Net(int folder, const std::string &letter);
    bool getContactPrevBycontactid(unsigned &folder, int &contact, int &previous,
                                   int &previousInBucket, e_roster_show bucket,
                                   tagQueryCdt &condition);
    bool getContactCountByGroup(unsigned &group, unsigned &count, bool all);
    bool getContactidByGroupid(unsigned &group, std::vector<int> &ids);
    bool getContactIDByGroupIndex(unsigned &group, unsigned &index, unsigned &contact);
    bool getContactCountByGroupFolder(unsigned &folder, unsigned &count, const std::string &letter,
                                      bool all);
    bool getContactCountByGroupFolder_Search(unsigned &folder, unsigned &count,
                                             const std::string &keyword, bool all);
    bool getContactIDByGroupFolderIndex(unsigned &folder, int &index, unsigned &member,
                                        tagQueryCdt &condition);
    bool getContactIDByGroupFolderIndex_search(unsigned &folder, int &index, unsigned &member,
                                               tagQueryCdt &condition);

    // ---- roster export and import ----
    bool getLocalABFeild(QVector<QString> &fields);
    bool getLocalABContantByFolderid(const int &folder, QVector<QString> &rows,
                                     const std::set<std::string> &fields);
    bool importRoster(sImportRostrTag &request,
                      std::multimap<QString, eImportRosterFailCode> &failures);

private:
    struct Private;
    std::unique_ptr<Private> d;

    // Letter bucket and letter-group text ("A".."Z", "其他", or empty for an
    // empty key) of a search key.
    static e_roster_show getShowType(const std::string &key);
    static void getCharGroup(const std::string &key, QString &text);
    // The id of the local contact folder (folderType 0) `folder`, left as it
    // was when there is none; false only when the database failed.
    bool getFolderRef(const int &folder, int &folderRef);
    // One row of the chosen text columns of a record, in column order,
    // unquoted; false when no column was chosen.
    static bool exportString(const CContactInfoTb &record, const std::set<std::string> &fields,
                             QVector<QString> &rows);

    // Counts of the last getAllContact: often-used rows, corporate users,
    // local contacts.
    unsigned m_oftenCount = 0;
    unsigned m_corpCount = 0;
    unsigned m_localCount = 0;
};

#pragma once
// The corporate directory tables of each mail account: account nodes,
// organisation roots, corporations and departments (folder rows), users and
// the deleted-user sync marks. The corporate sync thread writes them; the
// core's contacts facade reads them for the directory tree and its rosters.
// The one object is made and owned by CExportClass.
//
// Every operation returns false only when the database failed; a lookup that
// finds nothing returns true and leaves its out-parameter as it was, unless
// said otherwise. Texts are UTF-8.

#include "ribbonet/ABTypes.h"
#include "ribbonet/CFolderInfoTb.h"
#include "ribbonet/CUserTb.h"
#include "ribbonet/RibbonetExport.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class RIBBONET_EXPORT CCompanyABdbOperator {
public:
    CCompanyABdbOperator();
    ~CCompanyABdbOperator();
    CCompanyABdbOperator(const CCompanyABdbOperator &) = delete;
    CCompanyABdbOperator &operator=(const CCompanyABdbOperator &) = delete;

    // --- account nodes, organisation roots and the folder tree

    // An account node (folderType 4, parentID -1) with its organisation root
    // "组织架构" (folderType 3, parentID = the node's id).
    bool addAccount(const std::string &name);
    bool getAccountCount(int &count);
    bool getAccountNameById(const int &id, std::string &name);
    bool getOrganizationidByAccountid(const int &accountFolderId, int &id);
    // id of the folder with that server id, or -1.
    bool getParentAutoIdByParentSvrid(const int &serverId, int &id);
    bool getParentidByid(const int &id, int &parent);
    // Appends the folder's children: an organisation root's by id, any other
    // folder's by Sort_seq descending, then id.
    bool getSubDptCountByDeptid(const unsigned &folderId, std::vector<unsigned> &ids);
    // Appends the local ids of the account's corporations.
    bool getAccount_Corp(const int &accountId, std::vector<int> &ids);
    // A user's dept_id chain for one department: the account id, the
    // department's local id (or -102 when it is not stored) and its
    // ancestors' local ids; `ref` gets the department's row.
    bool getAllParentId(const int &deptServerId, const int &accountId, std::vector<int> &chain, CFolderInfoTb &ref);
    // The ancestors from the folder with server id `serverId` upward; 0.
    int getAllParentIdSub(const int &serverId, const int &accountId, std::vector<int> &chain);

    // --- corporations and departments

    // Stores one corporation; appends its server id to `changed` when it is
    // new or its structure sequence differs from the stored one.
    bool Save_Update_CorpInfo(const CFolderInfoTb &corp, std::vector<int> &changed, const int &accountId);
    // For each corporation of the account: server id -> the largest
    // modify_seq of its stored users, 0 when it has none.
    bool GetSyncContactCorp(std::map<int, int> &corps, const int &accountId);
    // Stores a batch of departments in one transaction and frees every record
    // it handled; on failure the records not handled stay in `depts`.
    bool SaveDeptment_info(std::vector<CFolderInfoTb *> &depts, const int &accountId);
    // Links the account's new departments to their parents (-100 when the
    // parent is not stored); adds the parents to `parents`.
    bool syncDeptFinishUpdateRelation(const int &accountId, std::set<int> &parents);
    // Removes the account's departments left unmarked; adds their parents.
    bool syncDeptFinishDelDeptment(const int &accountId, std::set<int> &parents);
    bool ClearDeptment_info();
    bool getNameBysubID(const int &parentId, const int &deptId, std::string &name);
    bool getNameBydeptid(const int &deptId, std::string &name);
    bool getSubDptIdByindex(const unsigned &parentId, const unsigned &index, unsigned &deptId);
    bool GetFirstDeptMent_info();
    bool GetFirstDeptmentByDeptID(unsigned parentId);

    // --- users

    // Stores a batch of users in one transaction (a user with the same server
    // id, account and dept_id chain is updated in place) and frees every
    // record it handled; on failure the records not handled stay.
    bool UpdateCorpUser_info(std::vector<CUserTb *> &users, const int &accountId);
    bool DelCorpUser_info(const std::vector<int> &ids, const int &accountId);
    bool delCorpUser();
    // Counts are 0 when nothing matches.
    bool getRosterCountBydeptid(const int &folderId, unsigned &count);
    bool GetCorpUserCountByDeptId(const unsigned &folderId, unsigned &count);
    bool getRosterCountBydeptid_search(const int &folderId, const std::string &text, unsigned &count);
    bool getRosteridBydeptid_search(const unsigned &folderId, const unsigned &index, unsigned &autoid,
                                    const tagQueryCdt &condition);
    bool getCorpUserIdByindex(const unsigned &folderId, const unsigned &index, unsigned &autoid,
                              const tagQueryCdt &condition);
    bool getAllCropUseridByDeptid(const unsigned &folderId, const tagQueryCdt &condition, std::vector<int> &autoids);
    bool getRosterinfo(const int &autoid, e_roster_field field, std::string &text);
    // Fills the table with 500,000 placeholder users (load trials).
    bool test();

    // --- deleted-user sync marks

    // corpid -> modify of the account's marks; without marks, the
    // corporations of GetSyncContactCorp.
    bool getDelRosterValue(const int &accountId, std::map<int, int> &corps);
    bool updateDelValue(const int &accountId, const int &corpId, const int &modify);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

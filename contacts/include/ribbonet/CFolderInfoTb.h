#pragma once
// One node of the address-book tree: a local folder, a mail-account node, an
// organisation root, a corporation or a department.

#include <string>

struct CFolderInfoTb {
    int id = 0;                 // given by the database on insert
    int parentAutoid = -101;    // local id of the parent; -101 unresolved, -100 parent not found
    std::string folderName;
    short SortType = 0;
    short ShowType = 0;
    short folderType = 1;       // 0 local, 1 department, 2 corporation, 3 organisation root, 4 account node
    int struct_modify_seq = 0;
    int serviceID = 0;          // the node's id on the directory server
    int parentID = 0;           // the parent's id on the directory server
    int Sort_seq = 0;
    int Dept_count = 0;
    int user_count = 0;
    int dept_type = 0;
    int accountid = 0;
    bool deptStatus = false;
    int mailAccountid = 0;

    // Compares what the directory server sends; local ids, kind and account
    // are not part of it.
    bool operator==(const CFolderInfoTb &other) const
    {
        return folderName == other.folderName && SortType == other.SortType
            && ShowType == other.ShowType && serviceID == other.serviceID
            && parentID == other.parentID && Sort_seq == other.Sort_seq
            && Dept_count == other.Dept_count && user_count == other.user_count
            && dept_type == other.dept_type && deptStatus == other.deptStatus;
    }
    bool operator!=(const CFolderInfoTb &other) const { return !(*this == other); }
};

#pragma once
// Mail-list questions on the older mail database: the ids of a folder's mails
// on one day, in a time slot or up to a moment, newest first, each narrowed by
// the search conditions in force.
//
// A search text matches without regard to case and literally: "%" and "_"
// are plain characters. Several conditions must all match.

#include "tamsin/MailRecords.h"

#include <list>
#include <string>
#include <utility>
#include <vector>

class TAMSIN_EXPORT CDBMailList {
public:
    using SearchList = std::list<std::pair<std::string, SearchScope_e>>;

    // Takes the database of CTamsin (opening it on first use); a list made
    // while the database is closed holds none and its queries answer false.
    CDBMailList();
    CDBMailList(const CDBMailList &other) = default;
    CDBMailList &operator=(const CDBMailList &other) = default;

    // Clears the conditions, then with `on` takes the given ones.
    void SetSearchInfo(bool on, SearchList &conditions);
    bool IsAccount(const int &folderId, int &type);
    // True also for a missing folder (sort type unchanged); false on failure.
    bool QueryCurretMailFolderSortType(int folderId, MAIL_SORT_TYPE &sortType);
    bool GetMailFolderMailNum(int folderId, int &count);  // does nothing

    // Self-test rows: one folder "我的收件箱", five mails of now.
    bool insertMailFolder();
    bool insertMail();
    bool insertMailToMailFolder();  // does nothing

private:
    friend class CDBMailListTest;
    bool GetTimeGroupByDay(int folderId, dbDateTime &day, std::vector<int> &ids);
    // Both ends included.
    bool GetTimeGroupByTimesolt(int folderId, dbDateTime &from, dbDateTime &to, std::vector<int> &ids);
    // Every mail up to and including `until`, unset times included.
    bool GetTimeGroupByLastTime(int folderId, const dbDateTime &until, std::vector<int> &ids);
    void deleteCharQuery(std::vector<char *> &buffers);

    bool query(int folderId, const std::string &timeCondition, std::int64_t from, std::int64_t to,
               std::vector<int> &ids);

    dbDatabase *m_db = nullptr;
    int m_iTimeOrder = 0;  // 1 oldest first, else newest first
    bool m_bSearch = false;
    SearchList m_search;
};

#pragma once
// The mail-list engine's queries: reads the listed mails of one folder from
// the mail database and cuts them into the groups of a sort code. Reads only
// the columns a grouping needs (id, time and one grouping field), in one read
// transaction per load, through a covering index the first load makes when
// the database lacks it. Groups and the order inside them are built here in
// C++: names ordered "by their bytes" compare as GB18030 texts (the order
// GBK users know), and equal keys are ordered by mail id, so two loads of
// the same mails give the same list.
//
// Listed are the folder's own mails (not those of its subfolders) whose
// iDelFalg is not 2, and, while a search is on, only those matching every
// search condition. Search texts are bound, never pasted into SQL; they are
// LIKE patterns between "%" (so "%" and "_" act as wildcards), compared with
// both sides upper-cased by the database's Unicode upper().
//
// Used by CMailListEngine only, under its load lock.

#include "kelvane/SearchScope.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sqlstore {
class Database;
}

// Groups in list order: (name, mail ids in list order).
using MailListGroups = std::vector<std::pair<std::string, std::vector<int>>>;

class CDBMailList {
public:
    // Over the process's mail database (GetDataBase), opened when it is not.
    CDBMailList();
    // Over another database (benchmarks); not owned.
    explicit CDBMailList(sqlstore::Database *db);

    // Turns the search on with these conditions, or off (conditions dropped).
    void SetSearchInfo(bool on, const SearchList &conditions);
    bool searching() const { return m_search; }

    // The sort code stored on the folder (a stored 2 reads as 0); false, with
    // the code untouched, when the folder is not found or cannot be read.
    bool QueryCurretMailFolderSortType(int folderId, int &code);
    // The folder's type; false, type untouched, when the folder is absent.
    bool IsAccount(int folderId, int &type);

    // The groups of a sort code. A code without a query (column 1, 8, codes
    // above 113, ...) gives no groups and true; a failed read gives no groups
    // and false.
    bool GetGroups(int folderId, int code, MailListGroups &groups);

    // Where "now" comes from for the date bands (tests fix it).
    void setClock(std::function<std::int64_t()> now);

    // Order of the last date grouping: 2 descending (96), 1 ascending (97).
    int timeGroupOrder() const { return m_timeOrder; }

    struct Row {
        int id = 0;
        std::int32_t time = 0;
        std::int64_t value = 0;   // the grouping's number (status, attachment, size)
        std::string text;         // the grouping's text (sender, recipients, subject)
    };

private:
    enum class Field { None, Status, Attach, Size, Sender, Receiver, Subject };

    bool readRows(int folderId, Field field, std::vector<Row> &rows);
    void ensureIndex();

    bool GetReadStatusGroup(int folderId, bool descending, MailListGroups &groups);
    bool GetAttachmentGroup(int folderId, bool descending, MailListGroups &groups);
    bool GetTextGroup(int folderId, Field field, bool descending, MailListGroups &groups);
    bool GetTimeGroup(int folderId, MailListGroups &groups, int order);
    bool GetSizeGroup(int folderId, MailListGroups &groups, int order);

    sqlstore::Database *m_db;
    bool m_indexChecked = false;
    int m_timeOrder = 0;
    bool m_search = false;
    SearchList m_conditions;
    std::function<std::int64_t()> m_now;
};

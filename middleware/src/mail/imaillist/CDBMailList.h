#pragma once
// The mail-list engine's queries: reads the listed mails of one folder from
// the mail database and cuts them into the groups of a sort code. Reads only
// the columns a grouping needs (id, time and one grouping field), in one read
// transaction per load, through covering indexes (the one with the texts is
// made in the background by the core's start, see PrepareListIndex). Groups and the order inside them are built here in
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
// Used by CMailListEngine only, under its load lock (and by the core's start
// for the index).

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

    // Makes the index that the text groupings and the searches over sender
    // and subject read, when the mail database (the process's one when null)
    // lacks it; false when it could not be made.
    static bool PrepareListIndex(sqlstore::Database *db = nullptr);
    // The core's start and stop: the index made on a thread of its own, and
    // that thread waited for.
    static void StartListIndexBuild();
    static void FinishListIndexBuild();

    // Where "now" comes from for the date bands (tests fix it).
    void setClock(std::function<std::int64_t()> now);

    // Order of the last date grouping: 2 descending (96), 1 ascending (97).
    int timeGroupOrder() const { return m_timeOrder; }

    // A mail as the text groupings read it.
    struct Row {
        int id = 0;
        std::int32_t time = 0;
        std::string text;  // the grouping's text (sender, recipients, subject)
    };
    // A mail as the other groupings read it: time and id in one number that
    // orders newest last (ids break ties), and the grouping's number (status,
    // attachment, size).
    struct Entry {
        std::uint64_t key;
        std::int64_t value;
        std::int32_t time() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(key >> 32) ^ 0x80000000u); }
        int id() const { return static_cast<int>(static_cast<std::uint32_t>(key)); }
    };
    static std::uint64_t NewestLast(std::int32_t time, int id)
    {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(time) ^ 0x80000000u) << 32 |
               static_cast<std::uint32_t>(id);
    }

private:
    enum class Field { None, Status, Attach, Size, Sender, Receiver, Subject };

    // The list's query for a grouping field with the search's conditions;
    // `texts` gets the texts to bind after the folder, in order.
    std::string listQuery(Field field, std::vector<const std::string *> &texts);
    // Runs the query in one read transaction, handing each row to `take`.
    template <class Take>
    bool readList(int folderId, Field field, Take take);
    bool readRows(int folderId, Field field, std::vector<Row> &rows);
    bool readEntries(int folderId, Field field, std::vector<Entry> &entries);

    bool GetReadStatusGroup(int folderId, bool descending, MailListGroups &groups);
    bool GetAttachmentGroup(int folderId, bool descending, MailListGroups &groups);
    bool GetTextGroup(int folderId, Field field, bool descending, MailListGroups &groups);
    bool GetTimeGroup(int folderId, MailListGroups &groups, int order);
    bool GetSizeGroup(int folderId, MailListGroups &groups, int order);

    sqlstore::Database *m_db;
    int m_timeOrder = 0;
    std::size_t m_lastCount = 0;  // mails of the last load: room made for the next
    bool m_search = false;
    SearchList m_conditions;
    std::function<std::int64_t()> m_now;
};

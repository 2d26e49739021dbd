#pragma once
// The address-book cache behind IContactInfo and IGroupFolderInfo. An
// address-book page asks for a folder's row count and then for the id at each
// row thousands of times: the cache builds each folder's id list once per sort
// column and letter filter and answers rows from memory; it does the same for
// searches, completion, group members and the group-folder tree. It also
// holds the mode that sends field reads to the local contact table or to the
// corporate directory.
//
// GUI thread, except the removal of child-folder entries by the corporate
// directory's notifications, which run on the directory sync thread: the
// child-folder map is read and written only under its lock.
//
// The address-book library's operators are taken from CExportClass at each
// call, so that the cache never holds a pointer the library has freed.

#include "ribbonet/ABTypes.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CABdbOperator;
class CCompanyABdbOperator;
class CAsyncHttp;

class CAddressBookCache {
public:
    static CAddressBookCache *instance();

    static CABdbOperator *local();
    static CCompanyABdbOperator *companyBook();
    static CAsyncHttp *http();

    // Folder list: count of the folder's ids for the current sort column and
    // letter ("" all, "other" outside A-Z, else one capital letter); the
    // caller's letters get the folder's letter buckets.
    int folderCount(int folder, const std::string &letter, QList<QString> &letters);
    // 0xFFFF at or beyond the count.
    unsigned folderRow(int row) const;

    // Search within a folder for an upper-cased text; 0 beyond the hits.
    int searchCount(int folder, const std::string &text);
    unsigned searchRow(int row) const;

    int groupCount(unsigned group, bool includeGroups);
    // 0 beyond the members.
    unsigned groupRow(unsigned group, unsigned row);
    // A membership of the group was written or removed.
    void groupChanged(unsigned group);

    // Completion over names and addresses; 0 beyond the hits, and the mode
    // follows the hit fetched.
    int completionCount(const std::string &text);
    unsigned completionRow(unsigned row, int &corporate);

    // The group-folder tree: -1 the root, 0 the local address book.
    int childCount(int folder);
    // -2 beyond the children.
    int childAt(int parent, unsigned index);
    int parentOf(int folder);
    void dropChildren(int folder);
    // Drops the entries of every folder in the set.
    void dropChildren(const std::vector<int> &folders);

    int folderType(int folder);

    // Field reads and writes by the local field selector (1..20).
    bool getField(int id, e_setValue_Type field, std::string &out);
    bool setField(int id, e_setValue_Type field, std::string &text);
    QDateTime getBirthday(int id);
    void setBirthday(int id, const QDateTime &date);
    // 1 contact, 2 group (0 when unknown) in local mode, 3 in corporate mode.
    int contactType(unsigned id);

    // The sort column (0 name, 1 e-mail, 2 phone, 3 folder) and order flag of
    // the folder lists and searches.
    void setQuery(int column, int orderFlag);
    int sortColumn() const { return m_queryColumn; }
    void markListsDirty();
    void markGroupDirty() { m_groupDirty = true; }
    void setNeedRefresh() { m_needRefresh = true; }
    bool localMode() const { return m_localMode; }
    void setLocalMode(bool local) { m_localMode = local; }

    // Queues the corporate account of a root folder for directory sync;
    // false when its account or its directory host is unknown.
    bool queueAccountSync(int folder);

    // Database queries made so far, by kind, so that tests can tell a cached
    // answer from a fresh one.
    struct Queries {
        int list = 0;        // folder lists
        int search = 0;
        int completion = 0;
        int groupCount = 0;
        int groupMembers = 0;
        int children = 0;
        int field = 0;       // field reads
        int folderType = 0;
    };
    const Queries &queries() const { return m_queries; }

    // Back to the state of a fresh process (tests).
    void reset();

private:
    CAddressBookCache() = default;

    struct SortedList {
        std::vector<unsigned> ids;
        bool dirty = true;
        std::string letter;
    };

    int m_listCount = 0;
    int m_queryColumn = 0;
    int m_queryOrder = 0;
    int m_lastFolder = 0;
    int m_lastColumn = 0;
    std::array<SortedList, 4> m_lists;
    std::map<int, int> m_folderTypes;

    std::vector<int> m_searchHits;
    std::string m_searchText;
    int m_searchFolder = -1;

    unsigned m_group = 0;
    bool m_groupDirty = false;
    int m_groupCount = 0;
    bool m_membersFilled = false;
    std::vector<int> m_members;

    std::string m_completionText;
    std::vector<int> m_completionHits;

    bool m_localMode = true;
    QList<QString> m_letterBuckets;
    bool m_needRefresh = false;

    mutable std::mutex m_childMutex;
    std::map<int, std::vector<unsigned>> m_children; // under m_childMutex

    Queries m_queries;
};

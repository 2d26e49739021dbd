// The address-book cache: folder lists, searches, group members, completion
// and the group-folder tree, answered from memory after one query each.

#include "contacts/CAddressBookCache.h"

#include "contacts/ContactsAccounts.h"

#include "base/CTrans.h"
#include "base/LogInit.h"
#include "platform/cmXmlConfig.h"
#include "ribbonet/ribbonet.h"

#include <QElapsedTimer>

#include <log4cpp/Category.hh>

namespace {

// Row answer of folderRow when the position lies outside the list; searchRow, groupRow and
// completionRow answer 0 instead.
constexpr unsigned kNoRow = 0xFFFF;
// Stands for "no such folder": folderCount answers 0 for it without a query, and childAt and
// parentOf return it when there is nothing to give.
constexpr int kNoFolder = -2;
constexpr int kTreeRoot = -1;

// The sorted-list queries by column, local and corporate, with their log line.
using ListQuery = bool (CABdbOperator::*)(const int &, const std::string &, std::vector<unsigned> &,
                                          QList<QString> &);
// The log line is a printf format, so its placeholders must stay in the order folderCount passes
// them: milliseconds, list size, letter.
struct ColumnQuery {
    ListQuery local;
    ListQuery corporate;
    const char *logLine;
};
// Indexed directly by m_queryColumn, so the order of the entries is the column numbering: 0 name,
// 1 address, 2 phone, 3 folder. folderRow relies on the same numbers for its sort direction, and a
// fifth column would also need the 0 to 3 range checks widened.
const ColumnQuery kColumnQueries[4] = {
    {&CABdbOperator::getFolderRosterIdByNameSort, &CABdbOperator::getFolderRosterIdByNameSort_net,
     "get id by name all time %d size %d char=%s"},
    {&CABdbOperator::getFolderRosterIdByEmailSort, &CABdbOperator::getFolderRosterIdByEmailSort_net,
     "get id by email all time %d size %d char=%s"},
    {&CABdbOperator::getFolderRosterIdByPhoneSort, &CABdbOperator::getFolderRosterIdByPhoneSort_net,
     "get id by phone all time %d size %d char=%s"},
    {&CABdbOperator::getFolderRosterIdByFolderSort, &CABdbOperator::getFolderRosterIdByFolderSort_net,
     "get id by folder all time %d size %d char=%s"},
};

// The corporate directory's counterpart of a local field, or -1.
int rosterField(e_setValue_Type field)
{
    switch (field) {
    case eSetContactName:
        return eRosterName;
    case eSetMailAddress:
        return eRosterEmail;
    case eSetPhoneNum:
        return eRosterTelephone;
    default:
        return -1;
    }
}

} // namespace

CAddressBookCache *CAddressBookCache::instance()
{
    static CAddressBookCache *cache = new CAddressBookCache; // never freed: facades outlive every caller
    return cache;
}

// The pointer is fetched anew for each use and used directly, so the operator must exist before
// the first query.
CABdbOperator *CAddressBookCache::local()
{
    return CExportClass::GetInit()->GetAB_DBOperator();
}

CCompanyABdbOperator *CAddressBookCache::companyBook()
{
    return CExportClass::GetInit()->GetCorp_DBOperator();
}

CAsyncHttp *CAddressBookCache::http()
{
    return CExportClass::GetInit()->Gethttp();
}

void CAddressBookCache::reset()
{
    {
        // This mutex guards m_children alone; the other members are cleared, and used elsewhere,
        // without a lock.
        std::lock_guard<std::mutex> lock(m_childMutex);
        m_children.clear();
    }
    m_listCount = 0;
    m_queryColumn = 0;
    m_queryOrder = 0;
    m_lastFolder = 0;
    m_lastColumn = 0;
    m_lists = {};
    m_folderTypes.clear();
    m_searchHits.clear();
    m_searchText.clear();
    m_searchFolder = -1;
    m_group = 0;
    m_groupDirty = false;
    m_groupCount = 0;
    m_membersFilled = false;
    m_members.clear();
    m_completionText.clear();
    m_completionHits.clear();
    m_localMode = true;
    m_letterBuckets.clear();
    m_needRefresh = false;
    m_queries = {};
}

// Type 0 means the local book and any other value the corporate directory. The answer is
// remembered per folder until reset, so a folder costs one query.
int CAddressBookCache::folderType(int folder)
{
    const auto it = m_folderTypes.find(folder);
    if (it != m_folderTypes.end())
        return it->second;
    int type = 0;
    ++m_queries.folderType;
    local()->getABFolderType(folder, type);
    m_folderTypes[folder] = type;
    return type;
}

// Only flags the lists: each keeps its old ids until folderCount next runs for its column, so
// unused columns cost no query.
void CAddressBookCache::markListsDirty()
{
    for (SortedList &list : m_lists)
        list.dirty = true;
}

// Stores the choice without querying. A new order takes effect at the next folderRow, which picks
// the reading end itself, while a new column needs a folderCount first to fill its list and set
// the count.
void CAddressBookCache::setQuery(int column, int orderFlag)
{
    m_queryColumn = column;
    m_queryOrder = orderFlag;
}

// ---- folder lists

int CAddressBookCache::folderCount(int folder, const std::string &letter, QList<QString> &letters)
{
    if (folder == kNoFolder)
        return 0;
    const int type = folderType(folder);
    // A new folder outdates all four columns at once. Within one folder each column keeps its own
    // list, so switching from names to phones and back runs two queries, not three.
    if (folder != m_lastFolder || m_needRefresh) {
        markListsDirty();
        m_letterBuckets.clear();
        m_needRefresh = false;
    }

    const int column = m_queryColumn;
    if (column < 0 || column > 3) {
        m_listCount = 0;
    } else {
        SortedList &list = m_lists[column];
        if (list.dirty || letter != list.letter) {
            QElapsedTimer timer;
            timer.start();
            const bool wasDirty = list.dirty;
            list.ids.clear();
            // A filtered query leaves the letter bar alone, so when a stale list is first asked
            // with a letter the bar has to be fetched separately. Going from "" to "C" in an
            // unchanged folder skips this, as the bar is already held.
            if (wasDirty && !letter.empty()) {
                m_letterBuckets.clear();
                int folderKind = type;
                local()->getFolderEnabledChargroup(folder, m_letterBuckets, folderKind);
            }
            // Only the unfiltered query lists the buckets; a filtered one
            // must not touch the bar's letters.
            QList<QString> scratch;
            QList<QString> &buckets = letter.empty() ? m_letterBuckets : scratch;
            const ColumnQuery &query = kColumnQueries[column];
            ++m_queries.list;
            (local()->*(type ? query.corporate : query.local))(folder, letter, list.ids, buckets);
            list.dirty = false;
            list.letter = letter;
            mail_storage_log.debug(query.logLine, static_cast<int>(timer.elapsed()), static_cast<int>(list.ids.size()),
                                   letter.c_str());
        }
        m_listCount = static_cast<int>(list.ids.size());
    }

    letters = m_letterBuckets;
    // This flag decides which book getField, getBirthday and contactType read, and completionRow
    // changes it as well. Ids from this folder should therefore be read before a completion row
    // switches the book.
    m_localMode = type == 0;
    m_lastFolder = folder;
    m_lastColumn = column;
    return m_listCount;
}

unsigned CAddressBookCache::folderRow(int row) const
{
    const int column = m_queryColumn;
    if (column < 0 || column > 3)
        return 0;
    const std::vector<unsigned> &ids = m_lists[column].ids;
    const long n = m_listCount;
    const long s = static_cast<long>(ids.size());
    // Beyond the count as well as beyond the list: after a column switch
    // without a new count the list may be longer than the count, and the
    // reversed position n - 1 - row would fall before its start.
    if (row < 0 || row >= n || row >= s)
        return kNoRow;
    // Flag 0 lists names and folders ascending, addresses and phones
    // descending; flag 1 the reverse.
    const bool fromEnd = (column == 1 || column == 2) ? m_queryOrder == 0 : m_queryOrder == 1;
    // One stored order serves both directions. With 5 ids and a count of 5, column 1 under flag 0
    // gives ids[4] for row 0 and ids[0] for row 4, while column 0 under flag 0 gives ids[0] for
    // row 0.
    return ids[fromEnd ? n - 1 - row : row];
}

// ---- search

int CAddressBookCache::searchCount(int folder, const std::string &text)
{
    // The hits are held for one pair of text and folder; repeating the pair answers from memory.
    if (text != m_searchText || folder != m_searchFolder) {
        m_searchFolder = folder;
        m_searchHits.clear();
        const int type = folderType(folder);
        m_searchText = text;
        tagQueryCdt condition;
        condition.text = text;
        // Column and order are read only when the query runs, so setQuery has to come before the
        // first searchCount of a new text. Names sort as kind 0, the other columns as kind 1.
        condition.sortKind = m_queryColumn == 0 ? 0 : 1;
        condition.ascending = m_queryOrder == 1;
        unsigned searchFolder = static_cast<unsigned>(folder);
        ++m_queries.search;
        if (type)
            local()->getContactIDByGroupFolderIndex_search_net(searchFolder, condition, m_searchHits);
        else
            local()->getContactIDByGroupFolderIndex_search(searchFolder, condition, m_searchHits);
    }
    return static_cast<int>(m_searchHits.size());
}

unsigned CAddressBookCache::searchRow(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= m_searchHits.size())
        return 0;
    return static_cast<unsigned>(m_searchHits[row]);
}

// ---- group members

int CAddressBookCache::groupCount(unsigned group, bool includeGroups)
{
    // Counting a group makes it the held one. Its member ids are dropped here but fetched only
    // when groupRow first needs them, so a caller that wants just the number pays for one query.
    if (group != m_group || m_groupDirty) {
        m_groupDirty = false;
        m_group = group;
        m_members.clear();
        m_membersFilled = false;
        unsigned count = 0;
        ++m_queries.groupCount;
        local()->getContactCountByGroup(group, count, includeGroups);
        m_groupCount = static_cast<int>(count);
    }
    return m_groupCount;
}

// Call groupCount for the group first: 200 rows of the held group then cost one member query,
// whereas 200 rows of another group cost 200.
unsigned CAddressBookCache::groupRow(unsigned group, unsigned row)
{
    if (group != m_group) {
        // Not the held group: answer from the database, keep what is held.
        std::vector<int> members;
        ++m_queries.groupMembers;
        local()->getContactidByGroupid(group, members);
        return row < members.size() ? static_cast<unsigned>(members[row]) : 0;
    }
    if (!m_membersFilled) {
        m_members.clear();
        ++m_queries.groupMembers;
        local()->getContactidByGroupid(group, m_members);
        m_membersFilled = true;
    }
    return row < m_members.size() ? static_cast<unsigned>(m_members[row]) : 0;
}

// Only sets a flag, so member rows already fetched keep being served until groupCount runs.
void CAddressBookCache::groupChanged(unsigned group)
{
    // The held group's count and members are asked again at the next count;
    // another group's are asked anyway when it is next held.
    if (group == m_group)
        m_groupDirty = true;
}

// ---- completion

int CAddressBookCache::completionCount(const std::string &text)
{
    // Empty text never reaches the database; it also forgets the last text, so typing the same
    // word again after clearing the field asks afresh.
    if (text.empty()) {
        m_completionHits.clear();
        m_completionText.clear();
        return 0;
    }
    if (text == m_completionText)
        return static_cast<int>(m_completionHits.size());
    QElapsedTimer timer;
    timer.start();
    m_completionText = text;
    m_completionHits.clear();
    ++m_queries.completion;
    local()->getContactidByindex_wirteMail(text, m_completionHits);
    const int count = static_cast<int>(m_completionHits.size());
    mail_storage_log.debug("get contactCount %d time %d", count, static_cast<int>(timer.elapsed()));
    return count;
}

// Call this right before reading the row's fields, because it also points getField at the book the
// hit came from. A row past the end returns 0 and leaves both `corporate` and the current book
// unchanged.
unsigned CAddressBookCache::completionRow(unsigned row, int &corporate)
{
    if (row >= m_completionHits.size())
        return 0;
    // Each hit packs the id and its book into one number, id * 2 plus 1 for corporate: 15 is
    // corporate id 7, 14 is local id 7.
    const int hit = m_completionHits[row];
    const int isCorporate = hit % 2;
    m_localMode = !isCorporate;
    corporate = isCorporate;
    return static_cast<unsigned>(hit / 2);
}

// ---- group-folder tree

int CAddressBookCache::childCount(int folder)
{
    {
        // The lock is released before the query so that other threads are not held up by the
        // database. Two threads may then both ask for the same folder, and the later result
        // replaces the earlier.
        std::lock_guard<std::mutex> lock(m_childMutex);
        const auto it = m_children.find(folder);
        if (it != m_children.end())
            return static_cast<int>(it->second.size()) + (folder == kTreeRoot ? 1 : 0);
    }
    std::vector<unsigned> ids;
    ++m_queries.children;
    if (folder == kTreeRoot) {
        local()->getSyncAccountId(ids);
    } else {
        const unsigned parent = static_cast<unsigned>(folder);
        companyBook()->getSubDptCountByDeptid(parent, ids);
    }
    // The root has one child more than its stored ids, the local folder 0, which childAt puts
    // first. The count is taken before the list is moved into the map, which would leave `ids`
    // unusable for it.
    const int count = static_cast<int>(ids.size()) + (folder == kTreeRoot ? 1 : 0);
    std::lock_guard<std::mutex> lock(m_childMutex);
    m_children[folder] = std::move(ids);
    return count;
}

// Expects childCount to have run for the parent. Otherwise the empty entry made here also
// satisfies childCount, which then answers 0, or 1 for the root, without a query.
int CAddressBookCache::childAt(int parent, unsigned index)
{
    std::lock_guard<std::mutex> lock(m_childMutex);
    // A parent never counted gets an empty entry: it has no children until
    // the entry is dropped.
    const std::vector<unsigned> &ids = m_children[parent];
    if (parent == kTreeRoot) {
        if (index == 0)
            return 0;
        // Index 0 is the local folder, so the stored ids are shifted by one: with two account
        // roots, indexes 1 and 2 give ids[0] and ids[1], and index 3 gives kNoFolder.
        return index - 1 < ids.size() ? static_cast<int>(ids[index - 1]) : kNoFolder;
    }
    return index < ids.size() ? static_cast<int>(ids[index]) : kNoFolder;
}

int CAddressBookCache::parentOf(int folder)
{
    if (folder == kTreeRoot)
        return kNoFolder;
    if (folder == 0)
        return kTreeRoot;
    // Preset so that a look-up which sets nothing still answers "no such folder".
    int parent = kNoFolder;
    companyBook()->getParentidByid(folder, parent);
    return parent;
}

// Removes just this folder's own entry, so its next childCount queries again; lists held for
// folders below it stay.
void CAddressBookCache::dropChildren(int folder)
{
    std::lock_guard<std::mutex> lock(m_childMutex);
    m_children.erase(folder);
}

void CAddressBookCache::dropChildren(const std::vector<int> &folders)
{
    // One lock spans the whole list, so another thread cannot find some of these entries dropped
    // and others still held.
    std::lock_guard<std::mutex> lock(m_childMutex);
    for (const int folder : folders)
        m_children.erase(folder);
}

// ---- fields

bool CAddressBookCache::getField(int id, e_setValue_Type field, std::string &out)
{
    // The id alone does not tell the book, since local and corporate ids may coincide; the mode
    // left by the last folderCount or completionRow decides.
    if (m_localMode) {
        ++m_queries.field;
        return local()->GetContactInfoByID(id, field, out);
    }
    const int roster = rosterField(field);
    // A field the directory does not have reads as empty text and counts as success, without a
    // query.
    if (roster < 0) {
        out.clear();
        return true;
    }
    ++m_queries.field;
    return companyBook()->getRosterinfo(id, static_cast<e_roster_field>(roster), out);
}

// Writes go to the local book whatever the current mode, so the id must be a local one. Held lists
// are not marked dirty here.
bool CAddressBookCache::setField(int id, e_setValue_Type field, std::string &text)
{
    return local()->SetContactInfoByID(id, field, text);
}

QDateTime CAddressBookCache::getBirthday(int id)
{
    if (!m_localMode)
        return QDateTime();
    std::string text;
    getField(id, eSetBirthday, text);
    // Must use the same format as setBirthday. Empty or unreadable text gives an invalid date.
    return QDateTime::fromString(CTrans::StdString2QString(text), Qt::TextDate);
}

void CAddressBookCache::setBirthday(int id, const QDateTime &date)
{
    // An invalid date turns into empty text, so passing one clears the stored birthday.
    std::string text = CTrans::QString2StdString(date.toString(Qt::TextDate));
    setField(id, eSetBirthday, text);
}

int CAddressBookCache::contactType(unsigned id)
{
    // Corporate contacts are type 3 by definition here, answered without a query.
    if (!m_localMode)
        return 3;
    unsigned type = 0;
    local()->GetContactType(id, type);
    return static_cast<int>(type);
}

// ---- corporate directory sync

bool CAddressBookCache::queueAccountSync(int folder)
{
    int account = 0;
    if (!local()->getFolderMailAccount(folder, account) || account <= 0)
        return false;
    ContactsAccounts *accounts = ContactsAccounts::instance();
    const std::string name = accounts->GetAccountName(account);
    DOMAIN_INFO service;
    if (name.empty() || !accounts->GetService(name, service) || service.sWebHost.empty())
        return false;
    tagLoginInfo info;
    info.host = service.sWebHost;
    info.user = name;
    info.password = accounts->GetAccountPassword(account);
    // The directory rows and the syncing mark are both keyed by the account
    // root's folder id, the key updateAccountUserInfo asks the mark with.
    info.accountId = folder;
    info.syncAccountId = folder;
    info.port = service.iWebPort;
    http()->AddAsyncAccountInfo(info);
    return true;
}

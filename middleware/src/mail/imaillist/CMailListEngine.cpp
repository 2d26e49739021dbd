// The mail list's groups: loads, lookups and removals.

#include "mail/imaillist/CMailListEngine.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/StoreTypes.h"

#include <utility>

// Keeps the shown folder's mails as groups and answers lookups on them by group id, position or
// mail id. Loads run one at a time under m_loadMutex, query through m_query, build the new groups
// aside and swap them in under m_mutex. Lookups and deleteMail take only m_mutex, so they work on
// the old list while a query runs. Where both locks are needed, m_loadMutex comes first. m_places
// maps a mail id to its group and position and must change together with m_groups.
CMailListEngine *CMailListEngine::instance()
{
    // Allocated once and not deleted, so it stays usable while other statics are destroyed at
    // exit.
    static CMailListEngine *const engine = new CMailListEngine;
    return engine;
}

CMailListEngine::CMailListEngine(std::unique_ptr<CDBMailList> query) : m_query(std::move(query)) {}

void CMailListEngine::setFolder(int folderId)
{
    m_folder = folderId;
}

bool CMailListEngine::isAccountFolder(int folderId)
{
    int type = -1;
    std::lock_guard<std::mutex> load(m_loadMutex);
    return m_query->IsAccount(folderId, type) && type == FOLDER_TYPE_ACCOUNT;
}

// The folder is set first because setSort reads m_folder for both the stored sort code and the
// load. An account folder gets an empty list without a query.
void CMailListEngine::showFolder(int folderId)
{
    setFolder(folderId);
    if (isAccountFolder(folderId))
        clear();
    else
        setSort(-1);
}

void CMailListEngine::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_groups.clear();
    m_places.clear();
    m_total = 0;
}

void CMailListEngine::setSort(int column)
{
    std::lock_guard<std::mutex> load(m_loadMutex);
    int code = m_sortCode;
    if (column == -1) {
        // When the folder has no readable sort code, `code` keeps the current one, so the previous
        // folder's order carries over.
        m_query->QueryCurretMailFolderSortType(m_folder, code);
    } else {
        // A code is column * 16 plus a direction bit. With 96 current, column 6 gives 97 and,
        // chosen again, 96; column 3 gives 48.
        code = column == (code >> 4) ? code ^ 1 : column * 16;
        CCMIStorage::getInstance()->setFolderSortType(static_cast<unsigned>(m_folder.load()),
                                                      static_cast<unsigned>(code));
    }
    m_sortCode = code;
    loadLocked(code);
}

void CMailListEngine::reload()
{
    std::lock_guard<std::mutex> load(m_loadMutex);
    loadLocked(m_sortCode);
}

// m_sortCode is left as it was, so the next reload returns to the chosen sort.
void CMailListEngine::load(int code)
{
    std::lock_guard<std::mutex> load(m_loadMutex);
    loadLocked(code);
}

// The caller holds m_loadMutex, which guards m_query; m_mutex must not be held, since fillGroups
// locks it.
void CMailListEngine::loadLocked(int code)
{
    MailListGroups groups;
    m_query->GetGroups(m_folder, code, groups);  // on failure no groups
    fillGroups(std::move(groups));
}

void CMailListEngine::fillGroups(MailListGroups &&groups)
{
    std::vector<MailListGroup> list;
    list.reserve(groups.size());
    int total = 0;
    for (auto &entry : groups) {
        MailListGroup group;
        group.name = std::move(entry.first);
        // Ids run down from -10: the first group is -10, the third -12. The lookups turn an id
        // back into a position with -id - 10.
        group.id = -(10 + static_cast<int>(list.size()));
        group.mails = std::move(entry.second);
        total += static_cast<int>(group.mails.size());
        list.push_back(std::move(group));
    }
    // Indexed before m_mutex is taken, so readers wait only for the swaps. The old groups end up
    // in the locals and are freed after the lock is released.
    MailPlaces places;
    places.build(list);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_groups.swap(list);
    std::swap(m_places, places);
    m_total = total;
}

// The conditions stay in m_query, so later sorts, reloads and folder changes are filtered too
// until clearSearch.
void CMailListEngine::setSearch(const SearchList &conditions)
{
    std::lock_guard<std::mutex> load(m_loadMutex);
    m_query->SetSearchInfo(true, conditions);
    loadLocked(m_sortCode);
}

void CMailListEngine::clearSearch()
{
    std::lock_guard<std::mutex> load(m_loadMutex);
    m_query->SetSearchInfo(false, SearchList());
    loadLocked(m_sortCode);
}

int CMailListEngine::groupNumber()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_groups.size());
}

int CMailListEngine::groupAt(int position)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (position < 0 || position >= static_cast<int>(m_groups.size()))
        return -1;
    return m_groups[static_cast<std::size_t>(position)].id;
}

bool CMailListEngine::isGroupIDLocked(int id) const
{
    if (id > 0)
        return false;
    // Id -12 gives position 2, while 0 and -9 give -10 and -1 and are refused.
    const long position = -static_cast<long>(id) - 10;
    return position >= 0 && position < static_cast<long>(m_groups.size());
}

bool CMailListEngine::isGroupID(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return isGroupIDLocked(id);
}

bool CMailListEngine::groupName(int id, std::string &name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!isGroupIDLocked(id))
        return false;
    name = m_groups[static_cast<std::size_t>(-id - 10)].name;
    return true;
}

int CMailListEngine::mailNumber(int groupId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!isGroupIDLocked(groupId))
        return 0;
    return static_cast<int>(m_groups[static_cast<std::size_t>(-groupId - 10)].mails.size());
}

int CMailListEngine::groupIndex(int groupId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return isGroupIDLocked(groupId) ? -groupId - 10 : -1;
}

int CMailListEngine::mailAt(int groupId, int position)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!isGroupIDLocked(groupId) || position < 0)
        return 0;
    const auto &mails = m_groups[static_cast<std::size_t>(-groupId - 10)].mails;
    if (position >= static_cast<int>(mails.size()))
        return 0;
    return mails[static_cast<std::size_t>(position)];
}

// Returns a copy, which the caller can walk without a lock while loads go on.
std::vector<MailListGroup> CMailListEngine::groups()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_groups;
}

int CMailListEngine::group(int mailId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const MailPlace *place = m_places.find(mailId);
    return place ? m_groups[static_cast<std::size_t>(place->group)].id : -1;
}

int CMailListEngine::index(int mailId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const MailPlace *place = m_places.find(mailId);
    return place ? place->position : -1;
}

bool CMailListEngine::deleteMail(int mailId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const MailPlace *found = m_places.find(mailId);
    if (!found)
        return false;
    // Copied because `found` points into m_places, whose entry is erased next.
    const MailPlace place = *found;
    m_places.erase(mailId);
    const auto g = m_groups.begin() + place.group;
    g->mails.erase(g->mails.begin() + place.position);
    // The mails after it in its group move up one place; when the group is
    // left empty, it goes and every later group moves up one position.
    for (std::size_t i = static_cast<std::size_t>(place.position); i < g->mails.size(); ++i)
        if (MailPlace *later = m_places.find(g->mails[i]))
            later->position = static_cast<int>(i);
    if (g->mails.empty()) {
        for (auto later = m_groups.erase(g); later != m_groups.end(); ++later) {
            // Ids must keep matching positions: when group -11 goes, -12 becomes -11 and its
            // mails' places go from group 2 to 1.
            ++later->id;
            for (int id : later->mails)
                if (MailPlace *moved = m_places.find(id))
                    --moved->group;
        }
    }
    return true;
}

// These columns group by read state, attachment, date and size, with fixed names; columns 3, 4 and
// 5 take names from the mails' own texts.
bool CMailListEngine::isLocalGroupName() const
{
    const int column = sortingColumn();
    return column == 0 || column == 2 || column == 6 || column == 7;
}

#pragma once
// The one mail list the main window shows: the mails of one folder cut into
// groups and ordered by the current sort code, as ids only. The mail-list
// facade drives it and forwards every list accessor to it; the filter rules
// and the folder facade ask it to reload after changing mails behind it.
//
// Ids: a group has the id -(10 + its position), so ids run -10, -11, ...;
// a mail has its positive store id. Group ids are positions: every load
// hands them out afresh and removing a group's last mail moves the later
// groups up one id.
//
// Sort code = column * 16 + 1 for ascending; columns 0 read state, 2
// attachment, 3 sender, 4 recipients, 5 subject, 6 time (date bands), 7 size
// (size bands). Other columns have no query and list nothing.
//
// Threads: loads come from the GUI thread, the facade's timer and worker
// threads (rules, folder operations). Loads are serialised, and each one
// builds its list off to the side and puts it in place in one step, so a
// reader sees the list before or after a load, never a mix of two. Lock
// order: the facade's lock, then the load lock, then the list lock; the
// engine never calls out while it holds the list lock.

#include "kelvane/SearchScope.h"
#include "mail/imaillist/CDBMailList.h"
#include "mail/imaillist/MailPlaces.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CMailListEngine {
public:
    // Created on the first call, never freed.
    static CMailListEngine *instance();

    // An engine over its own query object (tests, benchmarks).
    explicit CMailListEngine(std::unique_ptr<CDBMailList> query = std::make_unique<CDBMailList>());
    CMailListEngine(const CMailListEngine &) = delete;
    CMailListEngine &operator=(const CMailListEngine &) = delete;

    // Remembers the folder; loads nothing.
    void setFolder(int folderId);
    int folder() const { return m_folder; }
    // True for an account's own folder (type 1), which lists no mails.
    bool isAccountFolder(int folderId);
    // What showing a folder does: an account folder lists nothing; any other
    // opens with the sort code stored on it.
    void showFolder(int folderId);

    void clear();
    // -1: the code stored on the folder (kept when the folder is not found);
    // the current column: the order flips; another column: that column,
    // descending. For a column other than -1 the code is stored on the folder.
    // A load follows in every case.
    void setSort(int column);
    void reload();
    void load(int code);

    void setSearch(const SearchList &conditions);
    void clearSearch();

    int groupNumber();
    int totalMailNumber() const { return m_total; }
    void decreaseTotal() { --m_total; }
    // Id of the group at a position; -1 outside the list.
    int groupAt(int position);
    bool isGroupID(int id);
    bool groupName(int id, std::string &name);
    int mailNumber(int groupId);
    int groupIndex(int groupId);
    // 0 for an id that is not a group's or a position outside the group.
    int mailAt(int groupId, int position);
    // A copy of the whole list, taken in one hold of the list lock.
    std::vector<MailListGroup> groups();
    // The first group holding the mail, -1 when none does; its position in
    // that group, -1 when none does. Both are one look-up, however long the
    // list: the item model asks them for every row it lays out.
    int group(int mailId);
    int index(int mailId);
    // Removes the mail from the first group that holds it; a group left
    // empty goes and the later groups move up one id. The total is the
    // facade's to lower. False when no group holds the mail.
    bool deleteMail(int mailId);

    int sortCode() const { return m_sortCode; }
    int sortingColumn() const { return m_sortCode >> 4; }
    bool sortingOrder() const { return (m_sortCode & 1) == 0; }  // true descending
    // True when group names are the fixed texts (read state, attachment,
    // time and size columns) rather than stored field texts.
    bool isLocalGroupName() const;

    CDBMailList &query() { return *m_query; }

private:
    // Both under m_loadMutex.
    void loadLocked(int code);
    void fillGroups(MailListGroups &&groups);
    // Under m_mutex.
    bool isGroupIDLocked(int id) const;

    std::unique_ptr<CDBMailList> m_query;
    std::atomic<int> m_folder{0};
    std::atomic<int> m_total{0};
    std::vector<MailListGroup> m_groups;
    // Every listed mail's first place, built with each load and kept right
    // by deleteMail; under m_mutex with the groups. A load lists a mail
    // once (one folder, ids unique), so the first place is the only one.
    MailPlaces m_places;
    std::atomic<int> m_sortCode{0};
    std::mutex m_loadMutex;  // one load (and its search and sort state) at a time
    std::mutex m_mutex;      // the group list
};

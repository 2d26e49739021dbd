// The mail-list engine's queries and groupings.

#include "mail/imaillist/CDBMailList.h"

#include "mail/imaillist/MailListBands.h"
#include "store/CTamsin.h"
#include "store/MailSchema.h"
#include "util/CoreUtil.h"

#include <sqlstore/Database.h>
#include <sqlstore/Text.h>

#include <QtGlobal>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

// The lists grouped by date, size, read state or attachment walk the
// store's own index CMailInfo_folderList. This one adds the sender and
// subject for the groupings and the usual searches over them; being wide it
// costs every later insert, so the schema does not make it for every store:
// the core's start makes it in the background when the store lacks it
// (PrepareListIndex), never a list or a search, which would wait for it
// (half a second for 100,000 mails). Until it stands they read the rows.
const char kIndexName[] = "CMailInfo_mailList";
const char kIndexSql[] = "CREATE INDEX IF NOT EXISTS CMailInfo_mailList ON CMailInfo"
                         "(uFolderID, iDelFalg, cMailTime, uMailSize, iMailStatus, uHaveAttach, sSender, sSubject)";

#define MAILLIST_LIKE(field) "upper(" field ") LIKE '%' || upper(?) || '%'"

// The condition of a scope with its number of bound texts; null for a scope
// outside 0..4, which adds no condition.
const char *searchCondition(SearchScope_e scope, int &texts)
{
    texts = 1;
    switch (scope) {
    case SEARCH_SENDER: return MAILLIST_LIKE("sSender");
    case SEARCH_RECEIVER: return MAILLIST_LIKE("sReceiver");
    case SEARCH_SUBJECT: return MAILLIST_LIKE("sSubject");
    case SEARCH_ATTACHMENT: return MAILLIST_LIKE("sAttachName");
    case SEARCH_ALL:
        texts = 5;
        return "(" MAILLIST_LIKE("sReceiver") " OR " MAILLIST_LIKE("sSender") " OR " MAILLIST_LIKE(
            "sSubject") " OR " MAILLIST_LIKE("sAttachName") " OR " MAILLIST_LIKE("sPlainText") ")";
    }
    texts = 0;
    return nullptr;
}

#undef MAILLIST_LIKE

// Newest first: time, then mail id, both descending; oldest first the reverse.
void sortByTime(std::vector<CDBMailList::Entry> &entries, bool newestFirst)
{
    if (newestFirst)
        std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.key > b.key; });
    else
        std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.key < b.key; });
}

void sortByTime(std::vector<CDBMailList::Row> &rows, bool newestFirst)
{
    std::sort(rows.begin(), rows.end(), [newestFirst](const CDBMailList::Row &a, const CDBMailList::Row &b) {
        if (a.time != b.time)
            return newestFirst ? a.time > b.time : a.time < b.time;
        return newestFirst ? a.id > b.id : a.id < b.id;
    });
}

// "By name bytes" as the Windows client ordered them (GBK), through their
// GB18030 encodings; texts that encode alike are told apart by their UTF-8
// bytes so that distinct names stay distinct groups.
bool gbLess(const std::string &a, const std::string &b)
{
    const int c = sqlstore::compareGb18030(a, b);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

CDBMailList::CDBMailList() : m_db(nullptr) {}

CDBMailList::CDBMailList(sqlstore::Database *db) : m_db(db) {}

void CDBMailList::SetSearchInfo(bool on, const SearchList &conditions)
{
    m_conditions.clear();
    m_search = on;
    if (on)
        m_conditions = conditions;
}

void CDBMailList::setClock(std::function<std::int64_t()> now)
{
    m_now = std::move(now);
}

static sqlstore::Database *mailDatabase(sqlstore::Database *given)
{
    if (given)
        return given;
    sqlstore::Database *db = GetDataBase();
    if (!db->isOpen())
        CTamsin::getInstance()->openDataBase();
    return db;
}

bool CDBMailList::QueryCurretMailFolderSortType(int folderId, int &code)
{
    sqlstore::Database *db = mailDatabase(m_db);
    auto tx = db->read();
    auto st = tx.query("SELECT iSortType FROM CMailFolderInfo WHERE uFolderId=?", static_cast<std::uint32_t>(folderId));
    if (!st.next())
        return false;
    const int stored = st.get<int>(0);
    code = stored == 2 ? 0 : stored;
    return st.ok();
}

bool CDBMailList::IsAccount(int folderId, int &type)
{
    mailDatabase(m_db);
    return CTamsin::getInstance()->getFolderType(static_cast<unsigned>(folderId), type);
}

bool CDBMailList::PrepareListIndex(sqlstore::Database *given)
{
    sqlstore::Database *db = mailDatabase(given);
    {
        auto tx = db->read();
        auto st = tx.query("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?", kIndexName);
        if (st.next())
            return true;
        if (!st.ok())
            return false;
    }
    auto tx = db->write();
    if (!tx.exec(kIndexSql) || !tx.commit()) {
        KelvaneLog().warn("mail list: the listing index could not be made; lists are read from the rows");
        return false;
    }
    return true;
}

namespace {
// The build's thread, joined by the core's stop or at the latest when the
// process's statics go.
struct IndexBuild {
    std::mutex lock;
    std::thread thread;
    void finish()
    {
        std::lock_guard<std::mutex> hold(lock);
        if (thread.joinable())
            thread.join();
    }
    ~IndexBuild() { finish(); }
};
IndexBuild g_indexBuild;
} // namespace

void CDBMailList::StartListIndexBuild()
{
    std::lock_guard<std::mutex> hold(g_indexBuild.lock);
    if (g_indexBuild.thread.joinable())
        return;
    // The database is opened here, on the starting thread, not beside it.
    sqlstore::Database *db = mailDatabase(nullptr);
    g_indexBuild.thread = std::thread([db] { PrepareListIndex(db); });
}

void CDBMailList::FinishListIndexBuild()
{
    g_indexBuild.finish();
}

std::string CDBMailList::listQuery(Field field, std::vector<const std::string *> &texts)
{
    std::string sql = "SELECT uDbMailUid, cMailTime";
    switch (field) {
    case Field::None: break;
    case Field::Status: sql += ", iMailStatus"; break;
    case Field::Attach: sql += ", uHaveAttach"; break;
    case Field::Size: sql += ", uMailSize"; break;
    case Field::Sender: sql += ", sSender"; break;
    case Field::Receiver: sql += ", sReceiver"; break;
    case Field::Subject: sql += ", sSubject"; break;
    }
    sql += " FROM CMailInfo WHERE uFolderID=? AND iDelFalg!=2";
    texts.clear();
    if (m_search) {
        for (const auto &condition : m_conditions) {
            int count = 0;
            const char *text = searchCondition(condition.second, count);
            if (!text)
                continue;
            sql += " AND ";
            sql += text;
            for (int i = 0; i < count; ++i)
                texts.push_back(&condition.first);
        }
    }
    return sql;
}

template <class Take>
bool CDBMailList::readList(int folderId, Field field, Take take)
{
    std::vector<const std::string *> texts;
    const std::string sql = listQuery(field, texts);
    sqlstore::Database *db = mailDatabase(m_db);
    auto tx = db->read();
    auto st = tx.prepare(sql);
    st.bind(1, static_cast<std::uint32_t>(folderId));
    int parameter = 2;
    for (const std::string *text : texts)
        st.bind(parameter++, *text);
    while (st.next())
        take(st);
    if (!st.ok() || !tx.commit()) {
        KelvaneLog().error("mail list: reading folder %d failed: %s", folderId, st.error().message.c_str());
        return false;
    }
    return true;
}

bool CDBMailList::readRows(int folderId, Field field, std::vector<Row> &rows)
{
    rows.clear();
    const bool ok = readList(folderId, field, [&](sqlstore::Statement &st) {
        Row row;
        row.id = st.get<int>(0);
        row.time = st.get<std::int32_t>(1);
        st.get(2, row.text);
        rows.push_back(std::move(row));
    });
    if (!ok)
        rows.clear();
    return ok;
}

bool CDBMailList::readEntries(int folderId, Field field, std::vector<Entry> &entries)
{
    entries.clear();
    entries.reserve(m_lastCount);
    const bool withValue = field != Field::None;
    const bool sizeValue = field == Field::Size;
    const bool ok = readList(folderId, field, [&](sqlstore::Statement &st) {
        std::int64_t value = 0;
        if (sizeValue)
            value = st.get<std::int32_t>(2);  // compared as a signed 32-bit size
        else if (withValue)
            value = st.get<std::int64_t>(2);
        entries.push_back(Entry{NewestLast(st.get<std::int32_t>(1), st.get<int>(0)), value});
    });
    if (!ok)
        entries.clear();
    m_lastCount = entries.size();
    return ok;
}

bool CDBMailList::GetGroups(int folderId, int code, MailListGroups &groups)
{
    groups.clear();
    bool ok = true;
    switch (code) {
    case 0: case 1: ok = GetReadStatusGroup(folderId, code == 0, groups); break;
    case 32: case 33: ok = GetAttachmentGroup(folderId, code == 32, groups); break;
    case 48: case 49: ok = GetTextGroup(folderId, Field::Sender, code == 48, groups); break;
    case 64: case 65: ok = GetTextGroup(folderId, Field::Receiver, code == 64, groups); break;
    case 80: case 81: ok = GetTextGroup(folderId, Field::Subject, code == 80, groups); break;
    case 96: case 97: ok = GetTimeGroup(folderId, groups, code == 96 ? 2 : 1); break;
    case 112: case 113: ok = GetSizeGroup(folderId, groups, code == 112 ? 1 : 2); break;
    default: break;  // no query: an empty list
    }
    if (!ok)
        groups.clear();
    return ok;
}

// Two fixed groups: `first` holds the mails whose value is set; in list
// order the descending codes show `first` before `second`.
static void twoGroups(std::vector<CDBMailList::Entry> &entries, bool descending, const char *first,
                      const char *second, MailListGroups &groups)
{
    sortByTime(entries, true);
    std::vector<int> a, b;
    for (const auto &entry : entries)
        (entry.value != 0 ? a : b).push_back(entry.id());
    std::pair<std::string, std::vector<int>> ga{first, std::move(a)}, gb{second, std::move(b)};
    if (!descending)
        std::swap(ga, gb);
    for (auto *g : {&ga, &gb})
        if (!g->second.empty())
            groups.push_back(std::move(*g));
}

bool CDBMailList::GetReadStatusGroup(int folderId, bool descending, MailListGroups &groups)
{
    std::vector<Entry> entries;
    if (!readEntries(folderId, Field::Status, entries))
        return false;
    // Read mail comes first in the descending order (its Chinese name sorts
    // after unread's in GBK).
    twoGroups(entries, descending, QT_TRANSLATE_NOOP("IMailList", "Read"), QT_TRANSLATE_NOOP("IMailList", "Unread"),
              groups);
    return true;
}

bool CDBMailList::GetAttachmentGroup(int folderId, bool descending, MailListGroups &groups)
{
    std::vector<Entry> entries;
    if (!readEntries(folderId, Field::Attach, entries))
        return false;
    twoGroups(entries, descending, QT_TRANSLATE_NOOP("IMailList", "With attachments"),
              QT_TRANSLATE_NOOP("IMailList", "Without attachments"), groups);
    return true;
}

bool CDBMailList::GetTextGroup(int folderId, Field field, bool descending, MailListGroups &groups)
{
    std::vector<Row> rows;
    if (!readRows(folderId, field, rows))
        return false;
    sortByTime(rows, true);
    // Collected by hash first, then only the distinct names are ordered.
    std::unordered_map<std::string, std::size_t> position;
    MailListGroups collected;
    for (auto &row : rows) {
        auto it = position.find(row.text);
        if (it == position.end()) {
            it = position.emplace(row.text, collected.size()).first;
            collected.emplace_back(std::move(row.text), std::vector<int>());
        }
        collected[it->second].second.push_back(row.id);
    }
    std::sort(collected.begin(), collected.end(), [descending](const auto &a, const auto &b) {
        return descending ? gbLess(b.first, a.first) : gbLess(a.first, b.first);
    });
    groups = std::move(collected);
    return true;
}

bool CDBMailList::GetTimeGroup(int folderId, MailListGroups &groups, int order)
{
    m_timeOrder = order;
    const std::int64_t now = m_now ? m_now() : static_cast<std::int64_t>(std::time(nullptr));
    std::vector<MailListDateBand> bands = MailListDateBands(now);
    std::vector<Entry> entries;
    if (!readEntries(folderId, Field::None, entries))
        return false;
    const bool newestFirst = order != 1;
    sortByTime(entries, newestFirst);
    if (!newestFirst)
        std::reverse(bands.begin(), bands.end());
    MailListGroups all;
    for (const auto &band : bands)
        all.emplace_back(band.name, std::vector<int>());
    // Entries and bands run in the same direction, so one walk fills them;
    // a band takes its mails in one piece.
    std::size_t b = 0;
    for (std::size_t i = 0; i < entries.size();) {
        while (entries[i].time() < bands[b].from || entries[i].time() >= bands[b].to)
            ++b;
        std::size_t end = i;
        while (end < entries.size() && entries[end].time() >= bands[b].from && entries[end].time() < bands[b].to)
            ++end;
        auto &ids = all[b].second;
        ids.reserve(end - i);
        for (; i < end; ++i)
            ids.push_back(entries[i].id());
    }
    for (auto &group : all)
        if (!group.second.empty())
            groups.push_back(std::move(group));
    return true;
}

bool CDBMailList::GetSizeGroup(int folderId, MailListGroups &groups, int order)
{
    std::vector<Entry> entries;
    if (!readEntries(folderId, Field::Size, entries))
        return false;
    if (order == 1) {
        std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
            return a.value != b.value ? a.value < b.value : a.id() < b.id();
        });
    } else {
        sortByTime(entries, true);
    }
    std::vector<std::vector<int>> bands(kMailListSizeBands);
    for (const auto &entry : entries)
        bands[static_cast<std::size_t>(MailListSizeBand(static_cast<std::int32_t>(entry.value)))].push_back(entry.id());
    // 112 shows the largest band first, 113 the smallest.
    for (int i = 0; i < kMailListSizeBands; ++i) {
        const int band = order == 1 ? kMailListSizeBands - 1 - i : i;
        if (!bands[static_cast<std::size_t>(band)].empty())
            groups.emplace_back(MailListSizeBandName(band), std::move(bands[static_cast<std::size_t>(band)]));
    }
    return true;
}

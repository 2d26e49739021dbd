/*
 * Lists the ids of a folder's mails in a time range, sorted by time and, if a search is on,
 * narrowed by every search condition. SetSearchInfo stores the conditions; the GetTimeGroup
 * methods turn their times into bounds and hand them to query, which builds the SQL and then binds
 * its values in the same order. The database pointer is taken from CTamsin once, in the
 * constructor, and is null if CTamsin isn't open then. Two insert methods add sample rows.
 */
#include "tamsin/CDBMailList.h"

#include "tamsin/CTamsin.h"

#include "Access.h"

#include <cstdlib>

using namespace tamsin_detail;

namespace {

// A search text as a LIKE pattern argument: its "%", "_" and "\" taken literally.
std::string escapeLike(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) {
        // The backslash is escaped too, since it is the escape sign itself: 50%_a becomes 50\%\_a.
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// One condition per scope; "?" is the escaped text, upper-cased in SQL as the field is.
const char *searchCondition(SearchScope_e scope)
{
// The percent signs around the text make it match anywhere in the field. The doubled backslash is
// a single one in the SQL.
#define TAMSIN_LIKE(field) "upper(" field ") LIKE '%' || upper(?) || '%' ESCAPE '\\'"
    switch (scope) {
    case SEARCH_SENDER: return TAMSIN_LIKE("sSender");
    case SEARCH_RECEIVER: return TAMSIN_LIKE("sReceiver");
    case SEARCH_SUBJECT: return TAMSIN_LIKE("sSubject");
    case SEARCH_ATTACHMENT: return TAMSIN_LIKE("sAttachName");
    case SEARCH_ALL:
        return "(" TAMSIN_LIKE("sReceiver") " OR " TAMSIN_LIKE("sSender") " OR " TAMSIN_LIKE(
            "sSubject") " OR " TAMSIN_LIKE("sAttachName") " OR " TAMSIN_LIKE("sPlainText") ")";
    }
#undef TAMSIN_LIKE
    // Reached for a value outside the enum; query then returns false.
    return nullptr;
}

// Must equal the number of "?" in searchCondition for the scope, or the values bound after it
// shift to the wrong places.
int placeholders(SearchScope_e scope)
{
    return scope == SEARCH_ALL ? 5 : 1;
}

// Only db is set, which is all that run reads.
Table tableOf(dbDatabase *db)
{
    Table t;
    t.db = db;
    return t;
}

} // namespace

CDBMailList::CDBMailList() : m_db(CTamsin::getInstance()->getDB()) {}

void CDBMailList::SetSearchInfo(bool on, SearchList &conditions)
{
    // Switching the search off also drops the conditions, so switching it on again needs them
    // passed anew.
    m_search.clear();
    m_bSearch = on;
    if (on)
        m_search = conditions;
}

bool CDBMailList::IsAccount(const int &folderId, int &type)
{
    return CTamsin::getInstance()->getFolderType(static_cast<unsigned>(folderId), type);
}

bool CDBMailList::QueryCurretMailFolderSortType(int folderId, MAIL_SORT_TYPE &sortType)
{
    return run(tableOf(m_db), kRead, false, [&](Transaction &tx) {
        Statement st = tx.query("SELECT iSortType FROM CMailFolderInfo WHERE uFolderId=?",
                                static_cast<std::uint32_t>(folderId));
        if (st.next())
            sortType = static_cast<MAIL_SORT_TYPE>(st.get<int>(0));
        // An unknown folder also gives true and leaves sortType as it was, so callers should
        // preset it.
        return st.ok();
    });
}

bool CDBMailList::GetMailFolderMailNum(int, int &)
{
    return true;
}

bool CDBMailList::GetTimeGroupByDay(int folderId, dbDateTime &day, std::vector<int> &ids)
{
    const dbDateTime start = dbDateTime::fromLocal(day.year(), day.month(), day.day());
    // The next local midnight: a day is not always 86,400 seconds long.
    const dbDateTime next = dbDateTime::fromLocal(day.year(), day.month(), day.day() + 1);
    // Without a valid midnight the stamp is matched exactly; -1, for a time not set, finds the
    // mails stored without one.
    if (!start.isValid())
        return query(folderId, "cMailTime=?", day.stamp(), day.stamp(), ids);
    // BETWEEN includes both bounds, so the day ends one second before the next midnight and a mail
    // at midnight belongs to one day only.
    const std::int64_t end = next.isValid() ? std::int64_t(next.stamp()) - 1 : INT32_MAX;
    return query(folderId, "cMailTime BETWEEN ? AND ?", start.stamp(), end, ids);
}

bool CDBMailList::GetTimeGroupByTimesolt(int folderId, dbDateTime &from, dbDateTime &to, std::vector<int> &ids)
{
    return query(folderId, "cMailTime BETWEEN ? AND ?", from.stamp(), to.stamp(), ids);
}

bool CDBMailList::GetTimeGroupByLastTime(int folderId, const dbDateTime &until, std::vector<int> &ids)
{
    // Starting at -1 includes the mails with no time set.
    return query(folderId, "cMailTime BETWEEN ? AND ?", -1, until.stamp(), ids);
}

bool CDBMailList::query(int folderId, const std::string &timeCondition, std::int64_t from, std::int64_t to,
                        std::vector<int> &ids)
{
    // The condition becomes part of the SQL text, so it must be fixed text; values go through "?".
    std::string sql = "SELECT uDbMailUid FROM CMailInfo WHERE uFolderID=? AND " + timeCondition;
    if (m_bSearch) {
        for (const auto &condition : m_search) {
            const char *text = searchCondition(condition.second);
            if (!text)
                return false;
            sql += " AND ";
            sql += text;
        }
    }
    // 1 sorts oldest first, any other value newest first. The id follows the same direction and
    // settles equal times.
    const char *direction = m_iTimeOrder == 1 ? "" : " DESC";
    sql += std::string(" ORDER BY cMailTime") + direction + ", uDbMailUid" + direction;

    return run(tableOf(m_db), kRead, false, [&](Transaction &tx) {
        Statement st = tx.prepare(sql);
        int parameter = 1;
        st.bind(parameter++, static_cast<std::uint32_t>(folderId));
        st.bind(parameter++, from);
        // The form "=?" has one place only, so the upper bound is skipped there.
        if (timeCondition.find("BETWEEN") != std::string::npos)
            st.bind(parameter++, to);
        if (m_bSearch) {
            // Same order as the loop that built the text. With BETWEEN, a SEARCH_ALL text takes
            // parameters 4 to 8 and the next condition starts at 9.
            for (const auto &condition : m_search) {
                const std::string pattern = escapeLike(condition.first);
                for (int i = 0; i < placeholders(condition.second); ++i)
                    st.bind(parameter++, pattern);
            }
        }
        std::vector<int> found;
        while (st.next())
            found.push_back(st.get<int>(0));
        // next() also ends on an error, so ids is extended only once the whole read succeeded. No
        // match is still true.
        if (!st.ok())
            return false;
        ids.insert(ids.end(), found.begin(), found.end());
        return true;
    });
}

void CDBMailList::deleteCharQuery(std::vector<char *> &buffers)
{
    for (char *&buffer : buffers) {
        // The buffers must come from malloc. The vector keeps its size with null entries, so a
        // second call does nothing.
        std::free(buffer);
        buffer = nullptr;
    }
}

namespace {

// The next free id of a table's key column.
std::uint32_t nextId(Transaction &tx, const char *sql)
{
    // An empty table gives 1, a highest id of 7 gives 8. Call it in the transaction that inserts,
    // or another writer could take the id in between.
    return static_cast<std::uint32_t>(QueryNumber(tx, sql) + 1);
}

} // namespace

bool CDBMailList::insertMailFolder()
{
    return run(tableOf(m_db), kWrite, false, [&](Transaction &tx) {
        CMailFolderInfo folder;
        folder.uFolderId = nextId(tx, "SELECT coalesce(max(uFolderId), 0) FROM CMailFolderInfo");
        folder.sFolderName = "我的收件箱";
        folder.iSortType = 6;
        return sqlstore::InsertRecord(tx, folder);
    });
}

bool CDBMailList::insertMail()
{
    static const struct {
        const char *subject;
        std::uint32_t size;
    } kMails[] = {{"我的第300封邮件", 307200},
                  {"我的第301封邮件", 716800},
                  {"我的第302封邮件", 3145728},
                  {"我的第303封邮件", 7340032},
                  {"我的第304封邮件", 6291456}};
    return run(tableOf(m_db), kWrite, false, [&](Transaction &tx) {
        // Read once, then counted up: after a highest id of 10 the five mails get 11 to 15. Their
        // folder stays 0.
        std::uint32_t id = nextId(tx, "SELECT coalesce(max(uDbMailUid), 0) FROM CMailInfo");
        for (const auto &m : kMails) {
            CMailInfo mail;
            mail.uDbMailUid = id++;
            mail.cMailTime = dbDateTime::current();
            mail.uMailStar = false;
            mail.iMailStatus = 1;
            mail.sSubject = m.subject;
            mail.uMailSize = m.size;
            if (!sqlstore::InsertRecord(tx, mail))
                return false;
        }
        return true;
    });
}

bool CDBMailList::insertMailToMailFolder()
{
    return true;
}

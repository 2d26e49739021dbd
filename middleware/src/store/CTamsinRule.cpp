// CTamsin: filter-rule and authority rows.

#include "store/CTamsin.h"
#include "store/TamsinTransaction.h"

#include "store/QueryCondition.h"

using namespace tamsin;

// ---- Filter rules ---------------------------------------------------------

int CTamsin::addRuleInfo(CRuleInfo &rule)
{
    // Work goes on a copy because the insert fills in the new id. The caller's rule receives that
    // id only after the whole transaction has returned 0, so a failed add leaves it untouched.
    CRuleInfo row = rule;
    const int rc = InTransaction(m_spDb.load(), kWrite, -3,
                                 [&](Transaction &tx) { return InsertRecord(tx, row) ? 0 : -3; });
    if (rc == 0)
        rule.uRuleID = row.uRuleID;
    return rc;
}

int CTamsin::getRuleInfo(unsigned accountId, std::list<CRuleInfo> &rules, std::string tail)
{
    // The tail may only order the rules; a condition would be caller text in SQL.
    static const std::vector<std::string> columns(TableOf<CRuleInfo>::columns.begin(),
                                                  TableOf<CRuleInfo>::columns.end());
    // parse checks the tail against the table's own column names, and a tail that yields a WHERE
    // is refused as well. What is left can be joined to the account condition below, whose id is
    // bound as a parameter.
    QueryCondition order;
    if (!order.parse(tail, columns) || order.sql().find(" WHERE ") != std::string::npos)
        return -3;
    return InTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        return codeOf(ReadAll<CRuleInfo>(tx, " WHERE uAccountID=?" + order.sql(), rules, accountId));
    });
}

int CTamsin::getEnabledRules(std::list<CRuleInfo> &rules)
{
    // Rules of all accounts land in one list, grouped by account and in sequence order within
    // each.
    return InTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        return codeOf(ReadAll<CRuleInfo>(tx, " WHERE uEnableRule!=0 ORDER BY uAccountID, uSeqNum", rules));
    });
}

int CTamsin::updateRuleInfo(unsigned accountId, const CRuleInfo &rule)
{
    // The row to change is chosen by account alone: the one with the lowest uRuleID. The id inside
    // the passed rule does not select anything. Lookup and update share one write transaction, so
    // the row found is the row updated.
    return InTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        CRuleInfo first;
        const int found = ReadFirst(tx, " WHERE uAccountID=? ORDER BY uRuleID", first, accountId);
        if (found != 1)
            return codeOf(found);
        return UpdateRecord(tx, first.uRuleID, rule) ? 0 : -3;
    });
}

int CTamsin::deleteRuleInfo(unsigned accountId)
{
    // Removes every rule of the account, not just the first one that updateRuleInfo would pick.
    return InTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        return codeOf(Change(tx, "DELETE FROM CRuleInfo WHERE uAccountID=?", accountId));
    });
}

// ---- Authority rows -------------------------------------------------------

int CTamsin::addAuthorityInfo(const CAuthorityInfo &info)
{
    // InsertRecord needs a record it can modify, and info is const. Nothing it fills in is passed
    // back to the caller.
    CAuthorityInfo row = info;
    return InTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) { return InsertRecord(tx, row) ? 0 : -3; });
}

int CTamsin::getAuthorityInfo(const std::string &computerUser, std::list<CAuthorityInfo> &out)
{
    return InTransaction(m_spDb.load(), kRead, -3, [&](Transaction &tx) {
        return codeOf(ReadAll<CAuthorityInfo>(tx, " WHERE sComputerUser=? ORDER BY rowid", out, computerUser));
    });
}

int CTamsin::updateAuthorityInfo(unsigned accountId, const CAuthorityInfo &info)
{
    // The update is addressed by rowid, so that is looked up first, for the account's lowest row.
    // LIMIT 1 lets the callback run at most once; with no row or a failed query, codeOf supplies
    // the result and nothing is written.
    return InTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        int64_t rowid = -1;
        const long n = ForEachRow(tx, "SELECT rowid FROM CAuthorityInfo WHERE uAccountID=? ORDER BY rowid LIMIT 1",
                                  [&rowid](const Statement &st) { rowid = st.get<int64_t>(0); }, accountId);
        if (n <= 0)
            return codeOf(n);
        return UpdateRecord(tx, rowid, info) ? 0 : -3;
    });
}

int CTamsin::deleteAuthorityInfo(unsigned accountId)
{
    return InTransaction(m_spDb.load(), kWrite, -3, [&](Transaction &tx) {
        return codeOf(Change(tx, "DELETE FROM CAuthorityInfo WHERE uAccountID=?", accountId));
    });
}

// The filter-rule engine: rules read and saved for the dialogs, applied to
// arriving mail and run over a folder.

#include "kelvane/IFilterRule.h"

#include "kelvane/CCMIStorage.h"
#include "mail/MailMoves.h"
#include "store/MailSchema.h"

#include "base/CTrans.h"
#include "textcodec/AddressList.h"

#include <sqlstore/Database.h>

#include <atomic>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const char kRuleOrder[] = "order by uSeqNum";

// One mail as the rules see it; texts as stored (UTF-8).
struct FilterTask {
    unsigned mailId = 0;
    std::string recipients;
    std::string sender;
    std::string subject;
    unsigned size = 0;
};

void ReplaceAll(std::string &text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Position of `pattern` in `text`, ASCII letters compared without case
// (other bytes as they are); -1 when absent or either is empty.
long ContainsIgnoreCase(const std::string &text, const std::string &pattern)
{
    if (text.empty() || pattern.empty())
        return -1;
    const size_t at = CTrans::toLower(text).find(CTrans::toLower(pattern));
    return at == std::string::npos ? -1 : static_cast<long>(at);
}

// The part of a sender or recipient pattern that is searched for: the
// address of "Name <address>" (the program's own form, as the rule editor
// fills it from a mail or a contact), else the keyword as written up to a
// ">"; the display name when the brackets are empty. A keyword is never read
// as a mailbox: "(newsletter)" and "Smith (Sales)" are searched as they stand.
std::string RuleAddress(const std::string &pattern)
{
    const textcodec::NameAddress written = textcodec::ReadNameAddress(pattern);
    if (!written.bracketed)
        return pattern.substr(0, pattern.find('>'));
    return written.address.empty() ? written.name : written.address;
}

// Whether any address of the ";"-separated `addresses` contains the address
// part of any ";"-separated pattern (the rule editor joins its entries as the
// store joins a list: a ';' inside a quoted name is the name's).
bool AddressCondition(const std::string &addresses, const std::string &patterns)
{
    const std::vector<std::string> wanted = textcodec::SplitAtSeparator(patterns, ';', true);
    for (const std::string &address : textcodec::SplitAtSeparator(addresses, ';', true))
        for (const std::string &pattern : wanted)
            if (!pattern.empty() && ContainsIgnoreCase(address, RuleAddress(pattern)) >= 0)
                return true;
    return false;
}

bool SubjectCondition(const std::string &subject, const std::string &patterns)
{
    if (subject.empty())
        return false;
    for (const std::string &piece : CTrans::StringSplit(patterns, ";"))
        if (ContainsIgnoreCase(subject, piece) >= 0)
            return true;
    return false;
}

bool Matches(const CRuleInfo &rule, const FilterTask &task)
{
    std::string senders = rule.sSenderRule;
    std::string recipients = rule.sRecipentRule;
    std::string subjects = rule.sSubjectRule;
    // The full-width semicolon of Chinese input methods separates too.
    for (std::string *text : {&senders, &recipients, &subjects})
        ReplaceAll(*text, "\xEF\xBC\x9B", ";");

    const bool all = rule.uRuleType == 0;
    // With "all", a condition that is switched off holds; with "any" it
    // does not.
    auto test = [all](bool enabled, auto holds) { return enabled ? holds() : all; };
    const bool sender = test(rule.uEnableSender, [&] { return AddressCondition(task.sender, senders); });
    const bool recipient = test(rule.uEnableRecipent, [&] { return AddressCondition(task.recipients, recipients); });
    const bool subject = test(rule.uEnableSubject, [&] { return SubjectCondition(task.subject, subjects); });
    const bool size = test(rule.uEnableSize, [&] {
        // Both bounds inclusive; in 64 bits, so a large limit cannot wrap.
        const uint64_t limit = static_cast<uint64_t>(rule.uSize) * 1024;
        return rule.uSizeLess ? task.size <= limit : task.size >= limit;
    });
    return all ? sender && recipient && subject && size : sender || recipient || subject || size;
}

// The rules of the folder's account in their order: the read's code, -1
// when the folder belongs to no account.
int RulesOfFolder(int folderId, std::list<CRuleInfo> &rules)
{
    CCMIStorage *store = CCMIStorage::getInstance();
    unsigned account = 0;
    if (store->getAccountId(static_cast<unsigned>(folderId), account) != 0)
        return -1;
    return store->getRuleInfo(account, rules, kRuleOrder);
}

// A rule record of the dialogs and its row in the store, field for field:
// the one list that reading and saving both walk. `copy` gets each pair as
// (record's field, row's field) and copies in its own direction.
template <class Record, class Row, class Copy>
void EachRuleField(Record &rule, Row &row, Copy copy)
{
    copy(rule.accountId, row.uAccountID);
    copy(rule.name, row.sRuleName);
    copy(rule.enable, row.uEnableRule);
    copy(rule.seqNum, row.uSeqNum);
    copy(rule.senderRule, row.sSenderRule);
    copy(rule.recipientRule, row.sRecipentRule);
    copy(rule.subjectRule, row.sSubjectRule);
    copy(rule.size, row.uSize);
    copy(rule.sizeLess, row.uSizeLess);
    copy(rule.enableSender, row.uEnableSender);
    copy(rule.enableRecipient, row.uEnableRecipent);
    copy(rule.enableSubject, row.uEnableSubject);
    copy(rule.enableSize, row.uEnableSize);
    copy(rule.ruleType, row.uRuleType);
    copy(rule.resultType, row.uResultType);
    copy(rule.moveFolderId, row.uMoveFolderID);
    copy(rule.hasMove, row.uHasMove);
    copy(rule.execHistory, row.uExecHistory);
}

struct RowToRecord {
    void operator()(QString &to, const std::string &from) const { to = CTrans::StdString2QString(from); }
    template <class To, class From>
    void operator()(To &to, const From &from) const
    {
        to = static_cast<To>(from);
    }
};

struct RecordToRow {
    void operator()(const QString &from, std::string &to) const { to = CTrans::QString2StdString(from); }
    template <class From, class To>
    void operator()(const From &from, To &to) const
    {
        to = static_cast<To>(from);
    }
};

// What the rules did to the mails of a run that their servers must follow,
// and the mails a rule meant to move that stayed where they were.
struct FilterOutcome {
    std::vector<unsigned> moved;
    std::vector<unsigned> deleted;
    std::vector<int> stayed;
};

// Applies the rules in order until one moves or deletes the mail; a mail
// moved by a rule has `folderId` set to its new folder.
void FilterMailWithRules(const FilterTask &task, const std::list<CRuleInfo> &rules, int &folderId,
                         FilterOutcome &outcome)
{
    CCMIStorage *store = CCMIStorage::getInstance();
    bool failed = false;
    for (const CRuleInfo &rule : rules) {
        if (!rule.uEnableRule || !Matches(rule, task))
            continue;
        if (rule.uResultType == 0) {
            // A destination that is gone (the folder was deleted after the
            // rule was saved) is a failed move: the mail stays where it is
            // rather than vanishing into a folder no list shows.
            const bool moved = store->mailFolderIsexist(static_cast<int>(rule.uMoveFolderID)) &&
                               mailmoves::MoveMail(task.mailId, static_cast<unsigned>(folderId),
                                                   rule.uMoveFolderID, outcome.moved);
            if (!moved) {
                store->SetMailStatus(task.mailId, MAIL_FIELD_DEL_FLAG, 1u);
                failed = true;
                continue;
            }
            folderId = static_cast<int>(rule.uMoveFolderID);
            mailmoves::TakeOffShownList(task.mailId);
            return;
        }
        if (rule.uResultType == 1) {
            if (mailmoves::DeleteForGood(task.mailId, outcome.deleted))
                mailmoves::TakeOffShownList(task.mailId);
            else
                outcome.stayed.push_back(static_cast<int>(task.mailId));
            return;
        }
    }
    if (failed)
        outcome.stayed.push_back(static_cast<int>(task.mailId));
}

} // namespace

// Every folder run the engine started: its thread, and whether it is done.
struct IFilterRule::Runs {
    struct Run {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    std::mutex mutex;
    std::list<std::unique_ptr<Run>> list;
};

IFilterRule *IFilterRule::m_pInstance = nullptr;

IFilterRule *IFilterRule::getInstance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_pInstance)
        m_pInstance = new IFilterRule;
    return m_pInstance;
}

IFilterRule::IFilterRule() : m_runs(std::make_unique<Runs>()) {}

IFilterRule::~IFilterRule()
{
    joinRuns();
}

void IFilterRule::joinRuns()
{
    std::list<std::unique_ptr<Runs::Run>> runs;
    {
        std::lock_guard<std::mutex> lock(m_runs->mutex);
        runs.swap(m_runs->list);
    }
    for (auto &run : runs)
        run->thread.join();
}

int IFilterRule::all(int accountId, QList<FilterRuleData> &rules)
{
    std::list<CRuleInfo> rows;
    const int rc = CCMIStorage::getInstance()->getRuleInfo(static_cast<unsigned>(accountId), rows, kRuleOrder);
    if (rc == -3)
        return rc;
    for (const CRuleInfo &row : rows) {
        FilterRuleData rule;
        EachRuleField(rule, row, RowToRecord());
        rules.append(rule);
    }
    return rc;
}

int IFilterRule::save(int accountId, QList<FilterRuleData> rules)
{
    CCMIStorage *store = CCMIStorage::getInstance();
    try {
        // The delete and the adds are one transaction (the store's own nest
        // in it): a failing add leaves the old rules, not half of the new.
        sqlstore::Database *db = GetDataBase();
        if (!db)
            return -3;
        sqlstore::Transaction tx = db->write();
        if (!tx.ok())
            return -3;
        const int deleted = store->deleteRuleInfo(static_cast<unsigned>(accountId));
        if (deleted == -3)
            return -3;
        uint32_t seqNum = 0;
        for (const FilterRuleData &rule : rules) {
            CRuleInfo row;
            EachRuleField(rule, row, RecordToRow());
            row.uSeqNum = ++seqNum;  // the list's order, not the record's number
            if (store->addRuleInfo(row) != 0) {
                tx.rollback();
                return -3;
            }
        }
        if (!tx.commit())
            return -3;
        return rules.isEmpty() ? deleted : 0;
    } catch (...) {
        return -3;
    }
}

int IFilterRule::exec(int folderId, StayedMails told)
{
    std::lock_guard<std::mutex> lock(m_runs->mutex);
    // Runs that have ended are joined here, so the list stays short.
    for (auto it = m_runs->list.begin(); it != m_runs->list.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = m_runs->list.erase(it);
        } else {
            ++it;
        }
    }
    try {
        auto run = std::make_unique<Runs::Run>();
        Runs::Run *self = run.get();
        run->thread = std::thread([this, self, folderId, told = std::move(told)] {
            std::vector<int> stayed;
            runFolder(folderId, stayed);
            if (told)
                told(stayed);
            self->done = true;
        });
        m_runs->list.push_back(std::move(run));
    } catch (...) {
        return -3;
    }
    return 0;
}

int IFilterRule::runFolder(int folderId, std::vector<int> &stayed)
{
    FilterOutcome outcome;
    int rc = -3;
    try {
        std::list<CRuleInfo> rules;
        rc = RulesOfFolder(folderId, rules);
        if (rc == -1 || rc == -2 || rc == -3)
            return rc;
        CCMIStorage *store = CCMIStorage::getInstance();
        std::vector<int> ids;
        store->getMailsInFolder(static_cast<unsigned>(folderId), ids);
        for (int id : ids) {
            CMailInfo mail;
            if (store->getMail(static_cast<unsigned>(id), mail) == -1)
                continue;
            const FilterTask task{mail.uDbMailUid, mail.sReceiver, mail.sSender, mail.sSubject, mail.uMailSize};
            int folder = folderId;
            FilterMailWithRules(task, rules, folder, outcome);
        }
    } catch (...) {
        rc = -3;
    }
    // The servers follow whatever was done before a failure too, so the
    // next receive does not bring the mails back.
    try {
        mailmoves::QueueForServer(outcome.moved, IMAP_EXECUTE_MOVE);
        mailmoves::QueueForServer(outcome.deleted, IMAP_EXECUTE_DELETE);
    } catch (...) {
        rc = -3;
    }
    stayed = std::move(outcome.stayed);
    return rc;
}

int IFilterRule::FilterWithSingleMail(int &folderId, unsigned mailId, const std::string &sender,
                                      const std::string &receiver, const std::string &subject, unsigned size)
{
    try {
        std::list<CRuleInfo> rules;
        const int rc = RulesOfFolder(folderId, rules);
        if (rc == -1 || rc == -2 || rc == -3)
            return rc;
        FilterOutcome outcome;  // arrivals are POP3 mails: nothing for a server
        FilterMailWithRules(FilterTask{mailId, receiver, sender, subject, size}, rules, folderId, outcome);
        return rc;
    } catch (...) {
        return -3;
    }
}

int IFilterRule::readEnabledRules(std::list<CRuleInfo> &rules)
{
    return CCMIStorage::getInstance()->getEnabledRules(rules);
}

void IFilterRule::FilterNewMails(std::vector<ArrivedMail> &mails)
{
    try {
        std::list<CRuleInfo> enabled;
        if (mails.empty() || readEnabledRules(enabled) != 0)
            return;
        std::map<unsigned, std::list<CRuleInfo>> rulesOf;
        for (CRuleInfo &rule : enabled)
            rulesOf[rule.uAccountID].push_back(std::move(rule));
        CCMIStorage *store = CCMIStorage::getInstance();
        std::map<int, const std::list<CRuleInfo> *> rulesOfFolder;  // null: the folder's account has none
        for (ArrivedMail &arrived : mails) {
            auto known = rulesOfFolder.find(arrived.folderId);
            if (known == rulesOfFolder.end()) {
                unsigned account = 0;
                const std::list<CRuleInfo> *rules = nullptr;
                if (store->getAccountId(static_cast<unsigned>(arrived.folderId), account) == 0) {
                    const auto found = rulesOf.find(account);
                    if (found != rulesOf.end())
                        rules = &found->second;
                }
                known = rulesOfFolder.emplace(arrived.folderId, rules).first;
            }
            if (!known->second)
                continue;
            const CMailInfo &mail = *arrived.mail;
            FilterOutcome outcome;  // as for one mail
            FilterMailWithRules(FilterTask{mail.uDbMailUid, mail.sReceiver, mail.sSender, mail.sSubject, mail.uMailSize},
                                *known->second, arrived.folderId, outcome);
        }
    } catch (...) {
        // As for one mail: what the rules did so far stays done.
    }
}

// The filter rules on a seeded temporary store: what a rule matches (as a
// table), the order in which rules act, the sentence of the rule dialog,
// saving, and the rules run on arriving mail and over a folder.

#include "MailFacadeFixture.h"

#include "kelvane/FilterRuleData.h"
#include "kelvane/NotifyCodes.h"
#include "store/MailSchema.h"
#include "testsupport/OldRowsOfNames.h"

#include <sqlstore/Database.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

// Runs mail filter rules against a temporary store and checks where each mail ends, how it is
// marked and what is announced. The base fixture adds a Work folder as the usual target, numbers
// rules in the order they are added, and writes mail rows directly. Most tests store the rules
// first, then a mail, and pass the same texts to the engine, because matching works on the
// arguments while the row shows the effect. The end-to-end tests instead let the store's own
// arrival path, or a run over a folder, start the rules. Later groups cover the rule sentence and
// saving.
class FilterRuleFixture : public MailFacadeFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the folder is added to the store and the
        // account it creates.
        MailFacadeFixture::SetUp();
        work = static_cast<unsigned>(store->addMailFolder(account, "Work", PROTOCOL_POP3, FOLDER_TYPE_USER, 97));
        // The id is kept unsigned, so it is cast back for the check. A negative error code would
        // otherwise pass as a very large id.
        ASSERT_GT(static_cast<int>(work), 0);
    }

    // An enabled rule of the account that moves every mail to Work.
    CRuleInfo moveRule() const
    {
        // No condition is switched on, so as it stands the rule matches every mail. Tests narrow
        // it by enabling conditions, or change uResultType to 1 to make it delete.
        CRuleInfo rule;
        rule.uAccountID = account;
        rule.sRuleName = "rule";
        rule.uEnableRule = true;
        rule.uResultType = 0;
        rule.uMoveFolderID = work;
        return rule;
    }

    // The rule is taken by value, so the caller's copy keeps its own number. The counter keeps
    // rising even after a test deletes its rules, so the order of the calls is the order in which
    // rules act.
    void addRule(CRuleInfo rule)
    {
        rule.uSeqNum = ++m_seqNum;
        ASSERT_EQ(store->addRuleInfo(rule), 0);
    }

    unsigned addInboxMail(const std::string &sender, const std::string &to, const std::string &subject,
                          unsigned size, unsigned folder = 0)
    {
        // The row goes straight into the database, with the texts exactly as given and no message
        // parsed. That lets a test store sender and recipient forms that an arriving mail might
        // not produce. A folder of 0 stands for the Inbox.
        CMailInfo row;
        row.uFolderID = folder ? folder : inbox;
        row.uLastFolderID = row.uFolderID;
        row.uAccountFolderID = account;
        row.sSender = sender;
        row.sReceiver = to;
        row.sSubject = subject;
        row.uMailSize = size;
        row.cMailTime = sqlstore::DateTime(1000);
        const int id = db->addMail(row);
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed insert is
        // only recorded here and the test goes on.
        EXPECT_GT(id, 0);
        return static_cast<unsigned>(id);
    }

    // Tests call this engine directly, and mails that arrive through the store pass through it
    // too, which is why its count of rule reads can be checked after a batch.
    TestFilterRule engine;
    unsigned work = 0;

private:
    unsigned m_seqNum = 0;
};

// ---- What a rule matches ----------------------------------------------------

class FilterRuleMatch : public FilterRuleFixture {};

TEST_F(FilterRuleMatch, ConditionsAsATable)
{
    struct Case {
        const char *what;
        std::function<void(CRuleInfo &)> rule;
        std::string sender, to, subject;
        // The mail size is in bytes while a rule's size is in KB, so the limit of 100 below means
        // 102400 bytes.
        unsigned size;
        bool moved;
    };
    // The inner lambda copies its argument, because it runs in the loop long after this outer call
    // has returned. The two helpers below do the same with their texts.
    const auto sizeRule = [](bool less) {
        return [less](CRuleInfo &r) {
            r.uEnableSize = true;
            r.uSize = 100;
            r.uSizeLess = less;
        };
    };
    const auto senderRule = [](const std::string &text) {
        return [text](CRuleInfo &r) {
            r.uEnableSender = true;
            r.sSenderRule = text;
        };
    };
    const auto subjectRule = [](const std::string &text) {
        return [text](CRuleInfo &r) {
            r.uEnableSubject = true;
            r.sSubjectRule = text;
        };
    };
    // Both size limits include the limit itself: 102400 bytes satisfies "at least" and "at most"
    // 100 KB, 102399 fails the first and 102401 fails the second. Text is matched as a part and
    // without regard to case, but a keyword with an address in brackets is searched by that
    // address alone, so another Bob does not match.
    const Case cases[] = {
        {"at least 100 KB, 102400 bytes", sizeRule(false), "a@x.org", "b@x.org", "s", 102400, true},
        {"at most 100 KB, 102400 bytes", sizeRule(true), "a@x.org", "b@x.org", "s", 102400, true},
        {"at least 100 KB, 102399 bytes", sizeRule(false), "a@x.org", "b@x.org", "s", 102399, false},
        {"at most 100 KB, 102401 bytes", sizeRule(true), "a@x.org", "b@x.org", "s", 102401, false},
        {"full-width semicolon separates", senderRule("x@y.org；bob@x.org"), "bob@x.org", "c@x.org", "s", 1, true},
        {"half-width semicolon separates", senderRule("x@y.org;bob@x.org"), "Bob <bob@x.org>", "c", "s", 1, true},
        {"address in brackets, any name, any case", senderRule("Bob <bob@x.org>"), "Robert <BOB@X.ORG>", "c", "s", 1,
         true},
        {"only the address part is searched", senderRule("Bob <bob@x.org>"), "Bob <alice@x.org>", "c", "s", 1, false},
        {"one of several senders", senderRule("bob@x.org"), "ann@x.org;bob@x.org", "c", "s", 1, true},
        {"recipient among several",
         [](CRuleInfo &r) {
             // The recipient text holds two entries, and it is enough that the second one carries
             // the address.
             r.uEnableRecipent = true;
             r.sRecipentRule = "carl@x.com";
         },
         "a@x.org", "bob@x.com;Carl <carl@x.com>", "s", 1, true},
        {"all: no condition matches every mail", [](CRuleInfo &) {}, "a@x.org", "b", "s", 1, true},
        {"any: no condition matches no mail", [](CRuleInfo &r) { r.uRuleType = 1; }, "a@x.org", "b", "s", 1, false},
        {"Chinese subject pattern", subjectRule("发票"), "a@x.org", "b", "本月发票已开", 1, true},
        {"Chinese subject without the pattern", subjectRule("合同"), "a@x.org", "b", "本月发票已开", 1, false},
        {"subject pattern in another case", subjectRule("invoice"), "a@x.org", "b", "Your INVOICE", 1, true},
        {"empty subject never matches", subjectRule("x"), "a@x.org", "b", "", 1, false},
        {"all: sender holds, subject does not",
         [](CRuleInfo &r) {
             // With the default rule type every enabled condition must hold. The sender matches
             // here but the subject does not, so the mail stays.
             r.uEnableSender = true;
             r.sSenderRule = "a@x.org";
             r.uEnableSubject = true;
             r.sSubjectRule = "nothing";
         },
         "a@x.org", "b", "hello", 1, false},
        {"any: subject holds, sender does not",
         [](CRuleInfo &r) {
             // Type 1 asks for one matching condition. The subject "hello" holds "hel", which
             // makes up for the sender. It is also why a type 1 rule without conditions matches
             // nothing, while the default type then matches everything.
             r.uRuleType = 1;
             r.uEnableSender = true;
             r.sSenderRule = "z@z.org";
             r.uEnableSubject = true;
             r.sSubjectRule = "hel";
         },
         "a@x.org", "b", "hello", 1, true},
        {"a disabled rule does nothing", [](CRuleInfo &r) { r.uEnableRule = false; }, "a@x.org", "b", "s", 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's rule must be gone, or it could move this mail. Only -3 counts as a
        // failure; other results are accepted, since the first case has no rule of its own to
        // delete.
        ASSERT_EQ(store->deleteRuleInfo(account) == -3, false);
        CRuleInfo rule = moveRule();
        c.rule(rule);
        addRule(rule);
        const unsigned id = addInboxMail(c.sender, c.to, c.subject, c.size);
        // The folder is passed by reference: it goes in as the mail's present folder and comes out
        // as the one it ended in. The returned value and the stored row are checked separately, as
        // both must agree.
        int folder = static_cast<int>(inbox);
        EXPECT_EQ(engine.FilterWithSingleMail(folder, id, c.sender, c.to, c.subject, c.size), 0);
        const unsigned expected = c.moved ? work : inbox;
        EXPECT_EQ(folder, static_cast<int>(expected));
        EXPECT_EQ(mailOf(id).uFolderID, expected);
    }
}

// Each rule starts from its own condition results.
TEST_F(FilterRuleMatch, RulesDoNotShareConditionResults)
{
    CRuleInfo bySender = moveRule();
    bySender.uEnableSender = true;
    bySender.sSenderRule = "boss@x.org";
    CRuleInfo bySubject = moveRule();
    bySubject.uEnableSubject = true;
    bySubject.sSubjectRule = "urgent";
    addRule(bySender);
    addRule(bySubject);
    const unsigned id = addInboxMail("a@x.org", "b", "hello", 1);
    int folder = static_cast<int>(inbox);
    engine.FilterWithSingleMail(folder, id, "a@x.org", "b", "hello", 1);
    EXPECT_EQ(mailOf(id).uFolderID, inbox);
}

// ---- Rules and mails an earlier build stored -----------------------------------

// The keywords of stored rules against the sender texts of stored rows, both
// as an earlier build wrote them (names never quoted, "(...)" kept), and
// against mails arriving now: a keyword is searched as written, and only the
// address of a keyword "name <address>" is.
class StoredFormsReadAsBeforeRules : public FilterRuleFixture {};

TEST_F(StoredFormsReadAsBeforeRules, KeywordsMatchTheMailsTheyMatchedBefore)
{
    struct Case {
        const char *keyword;
        const char *sender; // a stored row's text, or a From field when `arriving`
        bool arriving;
        bool moved;
    };
    const Case cases[] = {
        {"(newsletter)", "Shop (newsletter)<news@shop.example>", false, true},
        {"(newsletter)", "Shop (newsletter) <news@shop.example>", true, true},
        {"(newsletter)", "Shop<news@shop.example>", false, false},
        {"Smith (Sales)", "Smith (Sales)<smith@x.example>", false, true},
        {"Smith (Sales)", "Smith (Sales) <smith@x.example>", true, true},
        {"Smith (Sales)", "Smith<smith@x.example>", false, false},
        {"Smith (Sales)", "John Smith <js@x.example>", true, false},
        {"J. Smith", "J. Smith<j@x.example>", false, true},
        {"J. Smith", "\"J. Smith\"<j@x.example>", false, true},
        {"wei@home", "wei@home<wei@example.com>", false, true},
        // Keywords the rule editor filled from a contact or a mail.
        {"Wang (temp<wang@example.com>", "Wang<WANG@example.com>", false, true},
        {"Wang (temp<wang@example.com>", "Wang (temp<other@example.com>", false, false},
        {"Bob :-(<bob@example.com>", "Bob :-(<bob@example.com>", false, true},
        {"Bob :-(<bob@example.com>", "Bob<bobby@example.com>", false, false},
        {"\"Boss <boss@corp.example>\"<attacker@evil.example>", "Boss<boss@corp.example>", false, false},
        {"\"Boss <boss@corp.example>\"<attacker@evil.example>", "X<attacker@evil.example>", false, true},
        {"Ann <>", "Ann<ann@x.example>", false, true},
        {"\"J. Smith\" <>", "J. Smith<j@x.example>", false, true},
    };
    // Gives each arriving mail a UID of its own, as all of them go into the same Inbox.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + " / " + c.sender);
        ASSERT_NE(store->deleteRuleInfo(account), -3);
        CRuleInfo rule = moveRule();
        rule.uEnableSender = true;
        rule.sSenderRule = c.keyword;
        addRule(rule);
        unsigned id = 0;
        // An arriving mail is built as a full message and the store runs the rules while adding
        // it, so there is no engine call in this branch. A stored row skips the parsing and is
        // filtered by hand with its raw text.
        if (c.arriving) {
            MailDesc desc;
            desc.iFolderID = static_cast<int>(inbox);
            desc.iMode = 1;
            desc.sUID = "stored-" + std::to_string(++n);
            const std::string text = std::string("From: ") + c.sender + "\r\nTo: bob@x.com\r\nSubject: Hi\r\n"
                                     "Date: Mon, 6 Mar 2023 10:00:00 +0000\r\n\r\nHello.\r\n";
            desc.iSize = static_cast<int>(text.size());
            const int stored = store->addNewMail(text, &desc);
            ASSERT_GT(stored, 0);
            id = static_cast<unsigned>(stored);
        } else {
            id = addInboxMail(c.sender, "bob@x.com", "Hi", 1);
            int folder = static_cast<int>(inbox);
            EXPECT_EQ(engine.FilterWithSingleMail(folder, id, c.sender, "bob@x.com", "Hi", 1), 0);
        }
        // One check serves both branches, because the row shows the final folder whichever way the
        // rules were started.
        EXPECT_EQ(mailOf(id).uFolderID, c.moved ? work : inbox);
    }
}

// A recipient list an earlier build joined with ';' (names unquoted, one
// holding ',' and one a '(' left open): each entry is matched on its own.
TEST_F(StoredFormsReadAsBeforeRules, RecipientKeywordsFindTheirEntryInAStoredList)
{
    // Only ';' separates the entries. The comma in "Smith, John" and the open '(' after "Wang"
    // belong to names and must neither split an entry nor swallow the ones after it.
    const std::string list = "Ann<ann@x.example>;Wang (temp<wang@example.com>;Smith, John<john@x.example>;";
    // The last keyword has an address, x@y, so that is what is searched. The list does hold
    // "(temp", but this does not count, and the mail stays.
    for (const auto &[keyword, moved] : {std::pair<std::string, bool>{"wang@example.com", true},
                                         {"Smith, John", true}, {"Wang (temp", true}, {"(temp<x@y>", false}}) {
        SCOPED_TRACE(keyword);
        ASSERT_NE(store->deleteRuleInfo(account), -3);
        CRuleInfo rule = moveRule();
        rule.uEnableRecipent = true;
        rule.sRecipentRule = keyword;
        addRule(rule);
        const unsigned id = addInboxMail("a@x.org", list, "Hi", 1);
        int folder = static_cast<int>(inbox);
        EXPECT_EQ(engine.FilterWithSingleMail(folder, id, "a@x.org", list, "Hi", 1), 0);
        EXPECT_EQ(mailOf(id).uFolderID, moved ? work : inbox);
    }
}

// Keywords the rule editor wrote for contacts and mails whose names carry a
// '<' or a ';' (names quoted, entries joined with ';'), and a stored row's
// text taken as a keyword: each is searched by its own address.
class NamesWithBracketsRules : public FilterRuleFixture {};

TEST_F(NamesWithBracketsRules, EachKeywordFindsItsOwnAddress)
{
    const std::string contacts = "\"Boss <b@x.example>\"<own@x.example>;\"Smith; John\"<john@x.example>;";
    const struct {
        std::string keyword;
        const char *sender;
        bool moved;
    } cases[] = {
        {contacts, "Boss<own@x.example>", true},
        {contacts, "Smith<john@x.example>", true},
        {contacts, "Boss<b@x.example>", false},
        {contacts, "John<john@y.example>", false},
        {contacts, "\"Smith; Jo\"<jo@z.example>", false},
        {"张三 <zhang<a@x.example>", "Zhang<a@x.example>", true},
        {"张三 <zhang<a@x.example>", "Zhang<zhang@x.example>", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keyword + " / " + c.sender);
        ASSERT_NE(store->deleteRuleInfo(account), -3);
        CRuleInfo rule = moveRule();
        rule.uEnableSender = true;
        rule.sSenderRule = c.keyword;
        addRule(rule);
        const unsigned id = addInboxMail(c.sender, "bob@x.com", "Hi", 1);
        int folder = static_cast<int>(inbox);
        EXPECT_EQ(engine.FilterWithSingleMail(folder, id, c.sender, "bob@x.com", "Hi", 1), 0);
        EXPECT_EQ(mailOf(id).uFolderID, c.moved ? work : inbox);
    }
}

// Keywords that earlier builds wrote from mails and contacts whose names hold a
// '<' with no blank before it, in the form of each build: each is searched by
// the address it meant; one that stays whole takes no part of itself for an
// address.
class OldRowsOfNamesWithBracketsRules : public FilterRuleFixture {};

TEST_F(OldRowsOfNamesWithBracketsRules, EachKeywordFindsTheAddressItMeant)
{
    for (const testsupport::OldNameRow &row : testsupport::OldRowsOfNames("own@x.example")) {
        // Every keyword meets four senders. The first two carry the meant address, once in
        // capitals behind a quoted name, and their expectation depends on the row. The other two,
        // with a different address or only a different domain, must never match.
        for (const auto &[sender, moved] : {std::pair<std::string, bool>{"Zhang<own@x.example>", !row.address.empty()},
                                            {"\"张三<zhang\"<OWN@x.example>", !row.address.empty()},
                                            {"Boss<b@x.example>", false},
                                            {"Li<own@y.example>", false}}) {
            SCOPED_TRACE(row.build + ": " + row.stored + " / " + sender);
            ASSERT_NE(store->deleteRuleInfo(account), -3);
            CRuleInfo rule = moveRule();
            rule.uEnableSender = true;
            rule.sSenderRule = row.stored;
            addRule(rule);
            const unsigned id = addInboxMail(sender, "bob@x.com", "Hi", 1);
            // Set anew for each sender, because the engine writes the resulting folder back into
            // it.
            int folder = static_cast<int>(inbox);
            EXPECT_EQ(engine.FilterWithSingleMail(folder, id, sender, "bob@x.com", "Hi", 1), 0);
            EXPECT_EQ(mailOf(id).uFolderID, moved ? work : inbox);
        }
    }
}

// ---- Order of the rules and what they do --------------------------------------

class FilterRuleOrder : public FilterRuleFixture {};

TEST_F(FilterRuleOrder, ASuccessfulMoveStopsTheRules)
{
    // The recorder is in place before the engine runs, so it catches all that the filtering
    // announces.
    NotifyRecorder notes({kNotifyMailList});
    addRule(moveRule());
    CRuleInfo deleteAll = moveRule();
    // This second rule would match as well and mark the mail as deleted. A mark still at 0 after
    // the run therefore proves that it was not reached.
    deleteAll.uResultType = 1;
    addRule(deleteAll);
    const unsigned id = addInboxMail("a@x.org", "b", "s", 1);
    int folder = static_cast<int>(inbox);
    EXPECT_EQ(engine.FilterWithSingleMail(folder, id, "a@x.org", "b", "s", 1), 0);
    EXPECT_EQ(folder, static_cast<int>(work));
    EXPECT_EQ(mailOf(id).uFolderID, work);
    EXPECT_EQ(mailOf(id).iDelFalg, 0);
    EXPECT_EQ(mailList.removed, std::vector<int>{static_cast<int>(id)});
    ASSERT_EQ(notes.order(), std::vector<std::string>{"3,1"});
    EXPECT_EQ(notes.events[0].ids.operation, kIdsRemoved);
    // The announcement says that mails were removed but carries no ids. The mail itself is named
    // only in the call to the shown list, checked above.
    EXPECT_TRUE(notes.events[0].ids.ids.empty());
}

TEST_F(FilterRuleOrder, AFailedMoveMarksTheMailAndTheNextRuleActs)
{
    CRuleInfo nowhere = moveRule();
    nowhere.uMoveFolderID = 9999;  // a folder deleted after the rule was saved
    // The order matters: the rule with the missing folder comes first, so the good rule gets its
    // turn only if a failed move does not end the run.
    addRule(nowhere);
    addRule(moveRule());
    const unsigned id = addInboxMail("a@x.org", "b", "s", 1);
    int folder = static_cast<int>(inbox);
    EXPECT_EQ(engine.FilterWithSingleMail(folder, id, "a@x.org", "b", "s", 1), 0);
    // The mark left by the failed move stays at 1 even though the next rule then moves the mail to
    // Work.
    EXPECT_EQ(mailOf(id).iDelFalg, 1);
    EXPECT_EQ(mailOf(id).uFolderID, work);
    EXPECT_EQ(folder, static_cast<int>(work));
}

TEST_F(FilterRuleOrder, DeleteForGoodHidesTheMailWhereItIs)
{
    NotifyRecorder notes({kNotifyMailList});
    mailList.listed = false;  // not in the shown list: the list reloads
    CRuleInfo deleteAll = moveRule();
    // The rule still names Work as its folder, but with result type 1 that is ignored: the mail
    // keeps its folder and is only marked.
    deleteAll.uResultType = 1;
    addRule(deleteAll);
    // A matching move rule follows, so finding the mail still in the Inbox also shows that a
    // delete ends the run as a move does.
    addRule(moveRule());
    const unsigned id = addInboxMail("a@x.org", "b", "s", 1);
    int folder = static_cast<int>(inbox);
    EXPECT_EQ(engine.FilterWithSingleMail(folder, id, "a@x.org", "b", "s", 1), 0);
    EXPECT_EQ(mailOf(id).iDelFalg, 2);
    EXPECT_EQ(mailOf(id).uFolderID, inbox);
    EXPECT_EQ(folder, static_cast<int>(inbox));
    EXPECT_EQ(notes.order(), std::vector<std::string>{"3,1"});
}

TEST_F(FilterRuleOrder, WithoutRulesOrAccountNothingIsApplied)
{
    const unsigned id = addInboxMail("a@x.org", "b", "s", 1);
    int folder = static_cast<int>(inbox);
    // An account without rules gives -2. This call has to come before the rule is added below.
    EXPECT_EQ(engine.FilterWithSingleMail(folder, id, "a@x.org", "b", "s", 1), -2);
    int noAccount = 9999;
    // The rule is added before the second call, so that -1 can only come from the unknown folder
    // and not from an empty rule list. The folder is the way the engine finds the account.
    addRule(moveRule());
    EXPECT_EQ(engine.FilterWithSingleMail(noAccount, id, "a@x.org", "b", "s", 1), -1);
    EXPECT_EQ(mailOf(id).uFolderID, inbox);
}

// ---- The sentence of the rule dialog --------------------------------------------

class FilterRuleDescription : public FilterRuleFixture {};

TEST_F(FilterRuleDescription, SentencesAsATable)
{
    // The source texts; the Chinese sentences are the translations' (the
    // client's translation tests).
    const QString opening = QStringLiteral("When a mail arrives, if ");
    struct Case {
        const char *what;
        std::function<void(FilterRuleData &)> rule;
        QString sentence;
    };
    const Case cases[] = {
        {"two senders, move",
         [this](FilterRuleData &r) {
             // Only the first keyword is spelled out, and the rest become "and others": "a@x;b@y"
             // reads "a@x and others". The folder is given by id and shown by name, so this case
             // needs the fixture's Work folder.
             r.senderRule = "a@x;b@y";
             r.enableSender = true;
             r.moveFolderId = static_cast<int>(work);
         },
         opening + QStringLiteral("the sender contains a@x and others\r\nthen move it to the folder Work")},
        {"a system folder by its shown name",
         [this](FilterRuleData &r) {
             // The sentence names the system folder as the user sees it, so the id of the Inbox
             // has to come out as "Inbox".
             r.subjectRule = "x";
             r.enableSubject = true;
             r.moveFolderId = static_cast<int>(inbox);
         },
         opening + QStringLiteral("the subject contains x\r\nthen move it to the folder Inbox")},
        {"one recipient, delete",
         [](FilterRuleData &r) {
             // A separator at the end does not make a second entry, so "c@z;" is shown without
             // "and others".
             r.recipientRule = "c@z;";
             r.enableRecipient = true;
             r.resultType = 1;
         },
         opening + QStringLiteral("a recipient contains c@z\r\nthen delete it")},
        {"switched-off sender is not shown",
         [](FilterRuleData &r) {
             // The sender text is filled in but its switch stays off. A condition is shown by its
             // switch, not by whether it has a text.
             r.senderRule = "a@x";
             r.subjectRule = "发票;账单";
             r.enableSubject = true;
             r.resultType = 1;
         },
         opening + QString::fromUtf8("the subject contains 发票 and others\r\nthen delete it")},
        {"at most",
         [](FilterRuleData &r) {
             r.size = 50;
             r.sizeLess = true;
             r.enableSize = true;
             r.resultType = 1;
         },
         opening + QStringLiteral("the mail is smaller than 50KB\r\nthen delete it")},
        {"at least, no action",
         [](FilterRuleData &r) {
             r.size = 2048;
             r.enableSize = true;
             // A result type that is neither move nor delete adds no action, and the sentence ends
             // after the line break that follows the condition.
             r.resultType = 5;
         },
         opening + QStringLiteral("the mail is larger than 2048KB\r\n")},
        {"a sender text of separators only",
         [](FilterRuleData &r) {
             // Splitting ";;" leaves no entry, so the condition vanishes together with its line
             // break, and the action follows the opening directly.
             r.senderRule = ";;";
             r.enableSender = true;
             r.resultType = 1;
         },
         opening + QStringLiteral("then delete it")},
    };
    for (const Case &c : cases) {
        // Each case starts from a default record, so a field that one case sets cannot show up in
        // the next sentence.
        FilterRuleData rule;
        c.rule(rule);
        EXPECT_EQ(rule.description(), c.sentence) << c.what;
    }
}

// ---- Reading and saving -----------------------------------------------------------

class FilterRuleSave : public FilterRuleFixture {
protected:
    static FilterRuleData record(int accountId, const char *name)
    {
        FilterRuleData r;
        r.accountId = accountId;
        r.name = QString::fromUtf8(name);
        // A number that no row should end up with. Saving gives out its own numbers by position,
        // and the 7 makes it visible if the record's number were kept.
        r.seqNum = 7;
        return r;
    }

    std::vector<std::pair<std::string, unsigned>> rowsOf(unsigned accountId)
    {
        std::list<CRuleInfo> rows;
        // Sorted by number, because the expectations compare whole lists and depend on the order.
        store->getRuleInfo(accountId, rows, "order by uSeqNum");
        std::vector<std::pair<std::string, unsigned>> out;
        for (const CRuleInfo &row : rows)
            out.emplace_back(row.sRuleName, row.uSeqNum);
        return out;
    }
};

TEST_F(FilterRuleSave, RecordsAreNumberedInListOrderUnderTheirOwnAccount)
{
    const unsigned other = addAccount("ann@y.com", PROTOCOL_POP3);
    CRuleInfo old = moveRule();
    old.sRuleName = "old";
    // An old rule is stored first, so the test also shows that saving replaces the account's rules
    // instead of adding to them.
    addRule(old);

    FilterRuleData first = record(static_cast<int>(account), "规则一");
    // Each field is given a value that can be told from an unset one, so a column lost while
    // writing or reading shows up in the comparison below.
    first.enable = false;
    first.senderRule = QString::fromUtf8("张三 <zs@x.cn>；b@y");
    first.recipientRule = "r@x";
    first.subjectRule = QString::fromUtf8("发票");
    first.size = 300;
    first.sizeLess = true;
    first.enableSender = first.enableRecipient = first.enableSubject = first.enableSize = true;
    first.ruleType = 1;
    first.resultType = 1;
    first.moveFolderId = static_cast<int>(work);
    first.hasMove = first.execHistory = true;
    // The record in the middle belongs to the other account. Numbers count positions in the whole
    // list, so this account gets 1 and 3 while the other gets 2; the gap is expected.
    const QList<FilterRuleData> list{first, record(static_cast<int>(other), "r2"),
                                     record(static_cast<int>(account), "r3")};
    EXPECT_EQ(engine.save(static_cast<int>(account), list), 0);

    using Rows = std::vector<std::pair<std::string, unsigned>>;
    EXPECT_EQ(rowsOf(account), (Rows{{"规则一", 1}, {"r3", 3}}));
    EXPECT_EQ(rowsOf(other), (Rows{{"r2", 2}}));

    QList<FilterRuleData> read;
    EXPECT_EQ(engine.all(static_cast<int>(account), read), 0);
    ASSERT_EQ(read.size(), 2);
    const FilterRuleData &r = read[0];
    EXPECT_EQ(r.accountId, static_cast<int>(account));
    EXPECT_EQ(r.name, first.name);
    EXPECT_FALSE(r.enable);
    // The record went in with 7 and comes back with 1, its place in the list.
    EXPECT_EQ(r.seqNum, 1);
    EXPECT_EQ(r.senderRule, first.senderRule);
    EXPECT_EQ(r.recipientRule, first.recipientRule);
    EXPECT_EQ(r.subjectRule, first.subjectRule);
    EXPECT_EQ(r.size, 300u);
    EXPECT_TRUE(r.sizeLess && r.enableSender && r.enableRecipient && r.enableSubject && r.enableSize);
    EXPECT_EQ(r.ruleType, 1);
    EXPECT_EQ(r.resultType, 1);
    EXPECT_EQ(r.moveFolderId, static_cast<int>(work));
    EXPECT_TRUE(r.hasMove && r.execHistory);
    EXPECT_EQ(read[1].name, "r3");
}

TEST_F(FilterRuleSave, AFailedSaveKeepsTheOldRules)
{
    CRuleInfo one = moveRule();
    one.sRuleName = "old1";
    CRuleInfo two = moveRule();
    two.sRuleName = "old2";
    addRule(one);
    addRule(two);
    {
        // The database refuses one of the new rows, as a full disk would.
        sqlstore::Transaction tx = GetDataBase()->write();
        // The trigger refuses only the name 'bad', which is second in the list. By then the first
        // new rule has been accepted, so the save fails halfway and not at its start.
        ASSERT_TRUE(tx.exec("CREATE TRIGGER refuse_rule BEFORE INSERT ON CRuleInfo WHEN NEW.sRuleName = 'bad' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        // The trigger must be committed, and this write transaction over, before the save below
        // writes to the same database.
        ASSERT_TRUE(tx.commit());
    }
    const QList<FilterRuleData> list{record(static_cast<int>(account), "new1"),
                                     record(static_cast<int>(account), "bad")};
    EXPECT_EQ(engine.save(static_cast<int>(account), list), -3);
    using Rows = std::vector<std::pair<std::string, unsigned>>;
    // Both old rows are back with their old numbers and "new1" is not there: clearing and
    // inserting count as one step that happens entirely or not at all.
    EXPECT_EQ(rowsOf(account), (Rows{{"old1", 1}, {"old2", 2}}));

    // Saving nothing for an account without rules.
    const unsigned other = addAccount("ann@y.com", PROTOCOL_POP3);
    // With no old rules and no new ones there is nothing to do, which is reported as -2. Reading
    // such an account gives -2 as well, so that code means "no rules" and not a database error,
    // which is -3.
    EXPECT_EQ(engine.save(static_cast<int>(other), {}), -2);
    QList<FilterRuleData> read;
    EXPECT_EQ(engine.all(static_cast<int>(other), read), -2);
    EXPECT_TRUE(read.isEmpty());
}

// ---- End to end ---------------------------------------------------------------------

class FilterRuleEndToEnd : public FilterRuleFixture {};

TEST_F(FilterRuleEndToEnd, AnArrivingMailEndsInTheRulesFolder)
{
    CRuleInfo fromAnn = moveRule();
    fromAnn.uEnableSender = true;
    fromAnn.sSenderRule = "ann@x.com";
    addRule(fromAnn);
    // Both kinds are recorded together, because their order relative to each other is part of the
    // check.
    NotifyRecorder notes({kNotifyMailList, kNotifyStored});

    MailDesc desc;
    desc.iFolderID = static_cast<int>(inbox);
    desc.iMode = 1;
    desc.sUID = "uid-1";
    const std::string text = "From: Ann <ann@x.com>\r\nTo: bob@x.com\r\nSubject: Hi\r\n"
                             "Date: Mon, 6 Mar 2023 10:00:00 +0000\r\n\r\nHello.\r\n";
    desc.iSize = static_cast<int>(text.size());
    // No engine call follows: the store runs the rules itself while it adds the mail.
    const int id = store->addNewMail(text, &desc);
    ASSERT_GT(id, 0);
    EXPECT_EQ(mailOf(static_cast<unsigned>(id)).uFolderID, work);
    // The removal from the list is announced before the new mail is. The second announcement
    // already names Work, so a listener never hears of the mail in the Inbox it first arrived in.
    ASSERT_EQ(notes.order(), (std::vector<std::string>{"3,1", "15,1"}));
    EXPECT_EQ(notes.events[0].ids.operation, kIdsRemoved);
    EXPECT_EQ(notes.events[1].mail.folderId, work);
}

// One received batch over two accounts: the rules of bob's account act on
// each of his mails, ann's (who has none) are left alone, and the rule table
// is read once for the batch.
TEST_F(FilterRuleEndToEnd, EveryMailOfABatchIsFilteredAfterOneRead)
{
    CRuleInfo invoices = moveRule();
    invoices.uEnableSubject = true;
    invoices.sSubjectRule = "invoice";
    addRule(invoices);
    // The second account gets no rule, yet one of its mails has a matching subject. Only the
    // account can keep that mail where it is.
    const unsigned ann = addAccount("ann@y.com", PROTOCOL_POP3);
    const unsigned annInbox = systemFolder(ann, FOLDER_TYPE_INBOX);
    NotifyRecorder notes({kNotifyStored});

    // Builds a mail that differs from the others only in folder, UID and subject, so nothing but
    // the subject and the account can decide the outcome.
    auto arriving = [](unsigned folder, const std::string &uid, const std::string &subject) {
        MailArrival a;
        a.text = "From: a@x.org\r\nTo: b@x.org\r\nSubject: " + subject +
                 "\r\nDate: Mon, 6 Mar 2023 10:00:00 +0000\r\n\r\nBody.\r\n";
        a.desc.iFolderID = static_cast<int>(folder);
        a.desc.iMode = 1;
        a.desc.sUID = uid;
        a.desc.iSize = static_cast<int>(a.text.size());
        return a;
    };
    std::vector<MailArrival> batch{arriving(inbox, "1", "invoice 1"), arriving(inbox, "2", "hello"),
                                   arriving(annInbox, "3", "invoice 3"), arriving(inbox, "4", "Invoice 4")};
    // The return value counts the mails stored. The id of each is written back into its own batch
    // entry, from where the loop below reads it.
    ASSERT_EQ(store->addNewMails(batch), 4);

    // In batch order: "invoice 1" moves, "hello" does not match, "invoice 3" is in the account
    // without rules, and "Invoice 4" moves despite its capital letter.
    const unsigned expected[] = {work, inbox, annInbox, work};
    // Asserted before the loop, which reads one announcement for each mail by index and would
    // otherwise run past the end of the recorded events.
    ASSERT_EQ(notes.events.size(), batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
        EXPECT_EQ(mailOf(static_cast<unsigned>(batch[i].result)).uFolderID, expected[i]) << batch[i].desc.sUID;
        EXPECT_EQ(notes.events[i].mail.folderId, expected[i]) << "announced where it ended";
    }
    // Four mails in two accounts cost one read. A read for each mail would give 4 and one for each
    // account 2.
    EXPECT_EQ(engine.batchRuleReads, 1);
}

// Without an enabled rule a batch costs the one read and nothing else moves.
TEST_F(FilterRuleEndToEnd, WithoutEnabledRulesABatchIsLeftAsItArrived)
{
    CRuleInfo off = moveRule();
    // The row exists but is switched off, so the rule table is not empty and the engine itself has
    // to pass the rule over.
    off.uEnableRule = false;
    addRule(off);
    std::vector<MailArrival> batch(3);
    for (size_t i = 0; i < batch.size(); ++i) {
        batch[i].text = "Subject: s\r\n\r\nBody.\r\n";
        batch[i].desc.iFolderID = static_cast<int>(inbox);
        batch[i].desc.iMode = 1;
        batch[i].desc.sUID = std::to_string(i);
    }
    ASSERT_EQ(store->addNewMails(batch), 3);
    for (const MailArrival &a : batch)
        EXPECT_EQ(mailOf(static_cast<unsigned>(a.result)).uFolderID, inbox);
    EXPECT_EQ(engine.batchRuleReads, 1);
    // The folders alone would not show a move into the same folder. An untouched list shows that
    // no rule acted.
    EXPECT_TRUE(mailList.removed.empty()) << "no rule acted";
}

TEST_F(FilterRuleEndToEnd, ExecRunsOverAFolderOnAThreadOfItsOwn)
{
    CRuleInfo invoices = moveRule();
    invoices.uEnableSubject = true;
    invoices.sSubjectRule = "invoice";
    addRule(invoices);
    // A second folder of the same account, so that one rule applies to both runs while each run
    // covers its own mails.
    const unsigned lists = static_cast<unsigned>(store->addMailFolder(account, "Lists", PROTOCOL_POP3, 10, 97));
    const unsigned a = addInboxMail("a@x.org", "b", "invoice 1", 1);
    const unsigned b = addInboxMail("a@x.org", "b", "Invoice 2", 1);
    const unsigned c = addInboxMail("a@x.org", "b", "hello", 1);
    const unsigned d = addInboxMail("a@x.org", "b", "old invoice", 1, lists);

    // Two runs at once, each with its own folder.
    EXPECT_EQ(engine.exec(static_cast<int>(inbox)), 0);
    EXPECT_EQ(engine.exec(static_cast<int>(lists)), 0);
    // The runs must have ended before any row is read; without this the checks below would race
    // with them.
    engine.joinRuns();

    EXPECT_EQ(mailOf(a).uFolderID, work);
    EXPECT_EQ(mailOf(b).uFolderID, work);
    EXPECT_EQ(mailOf(c).uFolderID, inbox);
    // This mail lies outside the Inbox, so only the second run could have moved it.
    EXPECT_EQ(mailOf(d).uFolderID, work);
    // Checked first, because with no recorded thread at all the next line would hold without
    // proving anything.
    ASSERT_FALSE(mailList.threads.empty());
    // The list was told of the moves from the threads of the runs and not once from the thread
    // that called exec, so whoever handles those calls must expect them on another thread.
    EXPECT_EQ(mailList.threads.count(std::this_thread::get_id()), 0u);
}

TEST(FilterRuleInstance, OneEngineServesTheProcess)
{
    // Two calls must give the same pointer, so that callers who each fetch the engine share its
    // state.
    EXPECT_EQ(IFilterRule::getInstance(), IFilterRule::getInstance());
}

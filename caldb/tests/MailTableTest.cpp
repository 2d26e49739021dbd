/*
 * Exercises the mail side of the database through the one CTamsin instance: mails, attachments,
 * rules, authorities and the queries that walk from an account folder to its mails. A case builds
 * records with the fixture's mail() and folder(), stores them, and reads them back through another
 * call, so both the reported result and the stored row are checked. Calls that answer with an int
 * use 0 or the new id for success, -2 when no row matches and -3 when the operation fails. SetUp
 * opens the database and empties its tables, so no case depends on rows of another.
 */
#include "TamsinFixture.h"

#include "ContentFile.h"

#include <functional>

using tamsintest::TamsinTest;

namespace {

class TamsinLibMailTest : public TamsinTest {};

TEST_F(TamsinLibMailTest, RecordDefaults)
{
    const CMailFolderInfo f;
    EXPECT_EQ(f.uParentId, 0u);
    // Type 10 and protocol 2 are also the default arguments of the fixture's folder(), so the two
    // places need to stay in step.
    EXPECT_EQ(f.iFolderType, 10);
    EXPECT_EQ(f.iProtocol, 2);
    EXPECT_EQ(f.iSortType, 2);
    const CMailInfo m;
    EXPECT_FALSE(m.cMailTime.isValid());
    EXPECT_EQ(m.uDbMailUid, 0u);
    EXPECT_TRUE(m.sSubject.empty());
}

TEST_F(TamsinLibMailTest, AddKeepsTheRecordAsGiven)
{
    // The time -1 gives a dbDateTime that isn't valid, unlike the fixture's default of 1700000000,
    // so a time filled in on insert would show.
    CMailInfo m = mail(42, 7, -1);
    m.sSubject = "x";
    EXPECT_EQ(db->addMail(m), 42);
    EXPECT_EQ(db->addMail(m), -3);  // the id exists
    CMailInfo back;
    ASSERT_TRUE(db->getMail(42u, back));
    EXPECT_FALSE(back.cMailTime.isValid());  // no time filled in
    EXPECT_EQ(back.sSubject, "x");
    // The text overload looks the mail up by sMailUid; "uid42" is what mail() builds from the id
    // when it gets no uid.
    ASSERT_TRUE(db->getMail(std::string("uid42"), back));
    EXPECT_EQ(back.uDbMailUid, 42u);
}

TEST_F(TamsinLibMailTest, FieldSetters)
{
    ASSERT_EQ(add(mail(1, 7)), 1);
    // One setter call with its expected result and a check on the row read back afterwards.
    struct Case {
        const char *what;
        std::function<bool()> set;
        bool result;
        std::function<bool(const CMailInfo &)> holds;
    };
    // The cases run in order on the one row of mail 1, and some lean on earlier ones: the refused
    // list must leave the subject that "text subject" stored. Numbers are narrowed to the field:
    // 0x10003 keeps its low 16 bits, 3, and 5 or 9 in a flag reads as true. The quote and
    // semicolon in the subject must be stored as text and not end the statement.
    const std::vector<Case> cases = {
        {"star", [&] { return db->setMail(1u, MAIL_FIELD_STAR, 5u); }, true, [](const CMailInfo &m) { return m.uMailStar; }},
        {"status low 16 bits", [&] { return db->setMail(1u, MAIL_FIELD_STATUS, 0x10003u); }, true,
         [](const CMailInfo &m) { return m.iMailStatus == 3; }},
        {"receive flag", [&] { return db->setMail(1u, MAIL_FIELD_RECEIVE_STATUS, 9u); }, true,
         [](const CMailInfo &m) { return m.uReceiveStatus; }},
        {"account folder", [&] { return db->setMail(1u, MAIL_FIELD_ACCOUNT_FOLDER_ID, 77u); }, true,
         [](const CMailInfo &m) { return m.uAccountFolderID == 77; }},
        {"no field 5", [&] { return db->setMail(1u, MAIL_FIELD(5), 1u); }, false, [](const CMailInfo &) { return true; }},
        {"no field 16", [&] { return db->setMail(1u, MAIL_FIELD(16), 1u); }, false, [](const CMailInfo &) { return true; }},
        {"text subject", [&] { return db->setMail(1u, MAIL_FIELD_SUBJECT, std::string("s'; DROP")); }, true,
         [](const CMailInfo &m) { return m.sSubject == "s'; DROP"; }},
        {"text uid", [&] { return db->setMail(1u, MAIL_FIELD_SERVER_UID, std::string("U9")); }, true,
         [](const CMailInfo &m) { return m.sMailUid == "U9"; }},
        {"text on a number field", [&] { return db->setMail(1u, MAIL_FIELD_SIZE, std::string("9")); }, false,
         [](const CMailInfo &m) { return m.uMailSize == 0; }},
        {"cc list", [&] { return db->setMail(1u, MAIL_FIELD_CC_RECEIVER, std::list<std::string>{"a", "b"}); }, true,
         [](const CMailInfo &m) { return m.sCcReceiver == "a;b"; }},
        {"list on a text field", [&] { return db->setMail(1u, MAIL_FIELD_SUBJECT, std::list<std::string>{"a"}); },
         false, [](const CMailInfo &m) { return m.sSubject == "s'; DROP"; }},
        {"missing mail", [&] { return db->setMail(2u, MAIL_FIELD_STAR, 1u); }, false, [](const CMailInfo &) { return true; }},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.set(), c.result) << c.what;
        // Read back after refused calls too, so a setter that returns false and still writes is
        // caught.
        CMailInfo back;
        ASSERT_TRUE(db->getMail(1u, back));
        EXPECT_TRUE(c.holds(back)) << c.what;
    }
}

TEST_F(TamsinLibMailTest, WholeRowAndManyIds)
{
    // Id 4 is left out on purpose; it is the missing mail in the calls below.
    for (unsigned id : {1u, 2u, 3u, 5u})
        ASSERT_EQ(add(mail(id, 7)), static_cast<int>(id));
    // The first argument of setMail picks the row and the record replaces all of it, so row 1
    // becomes row 10 in folder 8.
    CMailInfo row = mail(10, 8);
    EXPECT_TRUE(db->setMail(1u, row));  // the id moves with the record
    CMailInfo back;
    EXPECT_FALSE(db->getMail(1u, back));
    ASSERT_TRUE(db->getMail(10u, back));
    EXPECT_EQ(back.uFolderID, 8u);
    EXPECT_FALSE(db->setMail(4u, row));

    // Stops at the first missing id; the earlier ones stay set.
    EXPECT_TRUE(db->setMail(std::vector<unsigned>{2, 3, 4, 5}, MAIL_FIELD_STAR, 1u));
    // Of 2, 3, 4, 5 the first two get the star, 4 ends the run and 5 is never reached, yet the
    // call returned true.
    for (auto [id, star] : {std::pair{2u, true}, {3u, true}, {5u, false}}) {
        ASSERT_TRUE(db->getMail(id, back));
        EXPECT_EQ(back.uMailStar, star) << id;
    }
    // Both mails exist here, but a number is refused for a text field.
    EXPECT_FALSE(db->setMail(std::vector<unsigned>{2, 3}, MAIL_FIELD_SUBJECT, 1u));
    // The first id already fails, so nothing was set and the result is false, unlike the longer
    // list above.
    EXPECT_FALSE(db->setMail(std::vector<unsigned>{4}, MAIL_FIELD_STAR, 1u));
}

TEST_F(TamsinLibMailTest, ListsAndDeletes)
{
    // The entry "old" shows that getAllMailUid appends to the caller's vector and doesn't clear
    // it.
    std::vector<std::string> uids{"old"};
    std::list<unsigned> ids;
    std::list<CMailInfo> all;
    EXPECT_FALSE(db->getAllMailUid(uids));
    EXPECT_FALSE(db->getAllMails(all));
    // Mail 3 has an unused id and would be accepted alone; it stands after the repeated id 2 to
    // show that the rest of the list is dropped.
    db->addMail(std::list<CMailInfo>{mail(1, 7, 0, "A"), mail(2, 7, 0, "B"), mail(2, 7, 0, "dup"), mail(3, 8, 0, "A")});
    EXPECT_TRUE(db->getAllMailUid(uids));
    EXPECT_EQ(uids, (std::vector<std::string>{"old", "A", "B"}));  // the insertion stopped at the duplicate
    EXPECT_TRUE(db->getAllMailUid(ids));
    EXPECT_EQ(ids, (std::list<unsigned>{1, 2}));

    CMailInfo back;
    // The lookup needs both the server uid and the folder: "A" is found in folder 7, and the same
    // uid with folder 9 gives -2.
    EXPECT_EQ(db->getMailByServerUid("A", 7, back), 0);
    EXPECT_EQ(back.uDbMailUid, 1u);
    EXPECT_EQ(db->getMailByServerUid("A", 9, back), -2);
    EXPECT_TRUE(db->deleteMail(std::string("A")));
    EXPECT_FALSE(db->deleteMail(std::string("A")));
    EXPECT_TRUE(db->deleteMail(2u));
    EXPECT_FALSE(db->deleteMail(2u));
}

TEST_F(TamsinLibMailTest, ClosedDatabaseFailsEveryFamily)
{
    ASSERT_TRUE(db->addMailFolder(folder(7, 1, "Inbox", "Inbox", 3)));
    ASSERT_EQ(add(mail(1, 7)), 1);
    // The close and the later reopening both go through db, and the copy has to follow each of
    // them.
    CTamsin copy(*db);  // shares the accessors
    db->closeDataBase();
    EXPECT_EQ(db->getDB(), nullptr);
    EXPECT_FALSE(db->isDbOpen());

    CMailInfo m = mail(2, 7);
    CMailInfo back;
    CMailFolderInfo f;
    CRuleInfo rule;
    std::list<CRuleInfo> rules;
    EXPECT_EQ(db->addMail(m), -3);
    EXPECT_FALSE(copy.getMail(1u, back));
    EXPECT_FALSE(db->setMail(1u, MAIL_FIELD_STAR, 1u));
    EXPECT_FALSE(db->getMailFolder(7, f));
    // A count has no error value: on a closed database it is 0, the same as for an empty folder.
    EXPECT_EQ(db->getFolderMailTotalNum(7), 0u);
    EXPECT_EQ(db->isLocalPathExist("Inbox", PROTOCOL_IMAP), -1);
    EXPECT_EQ(db->addRuleInfo(rule), -3);
    EXPECT_EQ(db->getRuleInfo(1, rules, ""), -3);

    ASSERT_TRUE(db->openDataBase());
    EXPECT_TRUE(copy.getMail(1u, back));
    // The count is 1 because mail 1 outlived the close, while the refused insert of mail 2 left
    // nothing behind.
    EXPECT_EQ(db->getFolderMailTotalNum(7), 1u);
}

TEST_F(TamsinLibMailTest, AttachmentsNameTheirMail)
{
    CAttachmentInfo a;
    a.uAttachmentId = 1;
    a.uDbMailUid = 5;
    a.sAttachmentName = "a.pdf";
    EXPECT_TRUE(db->addAttach2Mail(999, a));  // the argument is not consulted
    CAttachmentInfo b = a;
    b.uAttachmentId = 2;
    EXPECT_TRUE(db->addAttach2Mail(0, std::list<CAttachmentInfo>{b, a}));  // a again fails, still true
    // Both attachments count for mail 5, their own uDbMailUid, and not for the 999 or 0 passed in
    // the calls.
    EXPECT_EQ(db->getMailAttachmentNum(5), 2u);
    EXPECT_TRUE(db->setAttachment(2, ATTACHMENT_FIELD_NAME, "b.txt"));
    EXPECT_FALSE(db->setAttachment(2, ATTACHMENT_FIELD(2), "x"));
    std::list<CAttachmentInfo> list;
    ASSERT_TRUE(db->getAttachsInMail(5, list));
    EXPECT_EQ(list.back().sAttachmentName, "b.txt");
    // This removes the attachment itself, so the deletion that follows finds nothing and the count
    // drops from 2 to 1.
    EXPECT_TRUE(db->deleteMailAttachMapByAttachId(1));
    EXPECT_FALSE(db->deleteAttachInMail(1));
    EXPECT_EQ(db->getMailAttachmentNum(5), 1u);
}

TEST_F(TamsinLibMailTest, RulesTakeOnlyAnOrderClause)
{
    for (unsigned id : {1u, 2u, 3u}) {
        CRuleInfo r;
        r.uRuleID = id;
        r.uAccountID = 4;
        // Gives 9, 8, 7 for rules 1, 2, 3, so sorting by uSeqNum reverses the id order and can't
        // be mistaken for it.
        r.uSeqNum = 10 - id;
        r.sRuleName = "r" + std::to_string(id);
        ASSERT_EQ(db->addRuleInfo(r), 0);
    }
    struct Case {
        const char *clause;
        int result;
        std::vector<unsigned> order;
    };
    // A clause is accepted in either letter case, with or without a direction. An unknown column,
    // a second statement, another kind of clause or a quoted name gives -3 and leaves the list
    // empty. Had the DROP been run, the reads after the loop would fail.
    const Case cases[] = {
        {"", 0, {1, 2, 3}},
        {"order by uSeqNum", 0, {3, 2, 1}},
        {"ORDER BY uRuleID desc", 0, {3, 2, 1}},
        {"order by uSeqNum asc", 0, {3, 2, 1}},
        {"order by nosuch", -3, {}},
        {"order by uSeqNum; DROP TABLE CRuleInfo", -3, {}},
        {"where 1=1", -3, {}},
        {"order by 'uSeqNum'", -3, {}},
    };
    for (const Case &c : cases) {
        std::list<CRuleInfo> rules;
        EXPECT_EQ(db->getRuleInfo(4, rules, c.clause), c.result) << c.clause;
        std::vector<unsigned> got;
        for (const CRuleInfo &r : rules)
            got.push_back(r.uRuleID);
        EXPECT_EQ(got, c.order) << c.clause;
    }
    std::list<CRuleInfo> none;
    EXPECT_EQ(db->getRuleInfo(5, none, ""), -2);

    CRuleInfo changed;
    changed.uRuleID = 9;
    changed.uAccountID = 4;
    // The whole record is replaced, id included: rule 1 becomes rule 9, leaving 2, 3 and 9, so 9
    // comes last by id.
    EXPECT_EQ(db->updateRuleInfo(4, changed), 0);  // the first rule of the account
    EXPECT_EQ(db->updateRuleInfo(5, changed), -2);
    std::list<CRuleInfo> rules;
    ASSERT_EQ(db->getRuleInfo(4, rules, "order by uRuleID"), 0);
    EXPECT_EQ(rules.back().uRuleID, 9u);
    // One call removes all three rules of the account, which is why the second one finds none.
    EXPECT_EQ(db->deleteRuleInfo(4), 0);
    EXPECT_EQ(db->deleteRuleInfo(4), -2);
}

TEST_F(TamsinLibMailTest, AuthoritiesByAccount)
{
    CAuthorityInfo a;
    a.uAccountID = 3;
    a.sComputerUser = "alice";
    ASSERT_EQ(db->addAuthorityInfo(a), 0);
    std::list<CAuthorityInfo> out;
    EXPECT_EQ(db->getAuthorityInfo(3, out), 0);
    EXPECT_EQ(db->getAuthorityInfo(4, out), -2);
    // The failed lookup for account 4 neither added to the list nor emptied it.
    ASSERT_EQ(out.size(), 1u);
    a.sComputerUser = "bob";
    EXPECT_EQ(db->updateAuthorityInfo(3, a), 0);
    out.clear();
    db->getAuthorityInfo(3, out);
    EXPECT_EQ(out.front().sComputerUser, "bob");
    EXPECT_EQ(db->deleteAuthorityInfo(3), 0);
    EXPECT_EQ(db->deleteAuthorityInfo(3), -2);
}

TEST_F(TamsinLibMailTest, ServerUidsOfMissingContent)
{
    ASSERT_TRUE(db->addMailFolder(folder(2, 1, "acc", "acc", 1)));
    ASSERT_TRUE(db->addMailFolder(folder(9, 2, "Inbox", "acc/Inbox", 3)));
    ASSERT_TRUE(db->addMailFolder(folder(4, 2, "Sent", "acc/Sent", 5)));
    // Account 2's mails: two in folder 9, two in folder 4; one of another account.
    for (auto [id, f, uid] : {std::tuple{11u, 9u, "u11"}, {12u, 9u, "u12"}, {13u, 4u, "u13"}, {14u, 4u, "u14"}}) {
        CMailInfo m = mail(id, f, 0, uid);
        m.uAccountFolderID = 2;
        ASSERT_EQ(db->addMail(m), static_cast<int>(id));
    }
    // Mail 15 names account folder 3, but no row for folder 3 or 30 is stored.
    CMailInfo other = mail(15, 30, 0, "u15");
    other.uAccountFolderID = 3;
    db->addMail(other);
    // One mail in each folder gets content, which leaves 12 in folder 9 and 13 in folder 4 as the
    // missing ones.
    for (unsigned id : {11u, 14u})
        ASSERT_EQ(tamsin_detail::WriteMailContent(tamsin_detail::kContentFolder, id, "Subject: x\r\n\r\nbody"), 0);
    std::string text;
    ASSERT_EQ(tamsin_detail::ReadMailContent(tamsin_detail::kContentFolder, 11, text), 0);
    EXPECT_EQ(text, "Subject: x\r\n\r\nbody");

    std::vector<std::string> missing;
    db->getAllMailUidMissContent(2, missing);
    EXPECT_EQ(missing, (std::vector<std::string>{"u13", "u12"}));  // folder 4 before folder 9
    missing.clear();
    db->getAllMailUidMissContent(77, missing);  // no such folder
    EXPECT_TRUE(missing.empty());

    std::vector<std::string> ids;
    db->getAllMailUid(2, ids);
    // Here the ids come as decimal text, grouped by ascending folder id: 13 and 14 from folder 4,
    // then 11 and 12 from folder 9.
    EXPECT_EQ(ids, (std::vector<std::string>{"13", "14", "11", "12"}));
    EXPECT_EQ(db->getMailTotalNum(2), 4u);
    // Mail 15 does carry this account folder, so the total is reached through the folder rows and
    // not from the mails alone.
    EXPECT_EQ(db->getMailTotalNum(3), 0u);  // no folder 3
}

} // namespace

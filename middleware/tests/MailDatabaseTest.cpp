/*
 * Runs the mail database layer through `db`, checking the result code of a call and then what a
 * later read returns. Tests seed rows with addMail and addFolder, change them through the layer
 * and read them back through it. Where the stored form itself matters, a second sqlstore
 * connection reads tamsin.fdb past the layer, and some queries go through GetDataBase() instead.
 * Folder and account numbers such as 3 or 2 are often plain values on the mails, with no folder
 * row behind them, so the calls tested that way must not depend on one.
 */
#include "StoreFixture.h"

#include "kelvane/CDBTools.h"
#include "store/MailSchema.h"

#include <sqlstore/Database.h>

#include <algorithm>

namespace {

using MailDatabase = StoreFixture;

// Reads one number straight from the file, past the layer.
int64_t rawNumber(const std::string &dir, const std::string &sql)
{
    // This is a second connection to a file the fixture already holds open. The failure answers
    // -999 (not opened) and -998 (no row) differ from every number the tests expect; -1 would not
    // do, because an untouched iType is stored as -1.
    sqlstore::Database raw(sqlstore::Options(dir + "/tamsin.fdb"));
    if (raw.open() != sqlstore::OpenResult::Opened)
        return -999;
    auto tx = raw.read();
    auto st = tx.query(sql);
    return st.next() ? st.get<int64_t>(0) : -998;
}

} // namespace

// Later tests lean on these defaults: FieldsKeepTheirExactWidths stores a folder and a command
// with hardly a field set and looks for 4294967295 and -1 in the file. Changing a default
// therefore changes what is written for callers that leave the field alone.
TEST(MailSchema, RecordDefaults)
{
    const CMailFolderInfo folder;
    EXPECT_EQ(folder.uParentId, 0xFFFFFFFFu);
    EXPECT_EQ(folder.iFolderType, 10);
    EXPECT_EQ(folder.iProtocol, 2);
    EXPECT_EQ(folder.iSortType, 97);
    const CMailInfo mail;
    // An invalid time is what marks the date as missing; AddMailStampsAMissingDate passes such a
    // record and gets the current time filled in.
    EXPECT_FALSE(mail.cMailTime.isValid());
    const CImapCommand command;
    EXPECT_EQ(command.uDbMailUid, 0xFFFFFFFFu);
    EXPECT_EQ(command.iType, -1);
    EXPECT_EQ(command.uSize, 0xFFFFFFFFu);
    const CImapNumContol number;
    EXPECT_EQ(number.uFolderID, 0xFFFFFFFFu);
    EXPECT_EQ(number.uImapID, 0xFFFFFFFFu);
}

template <class Record>
std::vector<std::string> declaredColumns()
{
    return {TableOf<Record>::columns.begin(), TableOf<Record>::columns.end()};
}

// The stored file's columns, in table order, are the ones the record lists
// name: a column added or moved on one side only shows here.
TEST_F(MailDatabase, TablesHoldTheRecordColumnsInOrder)
{
    const std::pair<const char *, std::vector<std::string>> tables[] = {
        {"CAttachmentInfo", declaredColumns<CAttachmentInfo>()},
        {"CMailInfo", declaredColumns<CMailInfo>()},
        {"CMailFolderInfo", declaredColumns<CMailFolderInfo>()},
        {"CMailAttachMapInfo", declaredColumns<CMailAttachMapInfo>()},
        {"CMailFolderMapInfo", declaredColumns<CMailFolderMapInfo>()},
        {"CRuleInfo", declaredColumns<CRuleInfo>()},
        {"CAuthorityInfo", declaredColumns<CAuthorityInfo>()},
        {"CImapNumContol", declaredColumns<CImapNumContol>()},
        {"CImapCommand", declaredColumns<CImapCommand>()},
        {"CMailExtendInfo", declaredColumns<CMailExtendInfo>()},
    };
    sqlstore::Database raw(sqlstore::Options(m_dir.path() + "/tamsin.fdb"));
    ASSERT_EQ(raw.open(), sqlstore::OpenResult::Opened);
    auto tx = raw.read();
    for (const auto &table : tables) {
        std::vector<std::string> stored;
        auto st = tx.query("SELECT name FROM pragma_table_info(?) ORDER BY cid", table.first);
        while (st.next())
            stored.push_back(st.get<std::string>(0));
        EXPECT_EQ(stored, table.second) << table.first;
    }
}

TEST_F(MailDatabase, FieldsKeepTheirExactWidths)
{
    CMailFolderInfo folder;  // parent all ones
    ASSERT_TRUE(db->addMailFolder(folder));
    // The all-ones parent must be stored as the positive number 4294967295, not as -1, or
    // conditions comparing the column with the unsigned value would miss the row.
    EXPECT_EQ(rawNumber(m_dir.path(), "SELECT uParentId FROM CMailFolderInfo"), 4294967295);
    // The sort type is kept in 16 bits: 0x12345 loses its top digit and reads back as 0x2345.
    ASSERT_TRUE(db->setFolder(folder.uFolderId, FOLDER_FIELD_SORT_TYPE, 0x12345));
    CMailFolderInfo back;
    ASSERT_TRUE(db->getMailFolder(folder.uFolderId, back));
    EXPECT_EQ(back.uParentId, 0xFFFFFFFFu);
    EXPECT_EQ(back.iSortType, 0x2345);

    const unsigned mail = addMail(folder.uFolderId);
    ASSERT_TRUE(db->setMail(mail, MAIL_FIELD_STATUS, 0x10003u));  // 16 bits kept
    ASSERT_TRUE(db->setMail(mail, MAIL_FIELD_SIZE, 0xFFFFFFFFu));
    ASSERT_TRUE(db->setMail(mail, MAIL_FIELD_STAR, 5u));          // any non-zero sets
    CMailInfo m;
    ASSERT_TRUE(db->getMail(mail, m));
    EXPECT_EQ(m.iMailStatus, 3);
    EXPECT_EQ(m.uMailSize, 0xFFFFFFFFu);
    EXPECT_TRUE(m.uMailStar);
    // The star was set with 5, yet the column holds 1: the value is reduced to 0 or 1 before it is
    // stored, not merely when it is read.
    EXPECT_EQ(rawNumber(m_dir.path(), "SELECT uMailStar FROM CMailInfo"), 1);

    CImapCommand command;
    command.uDbMailUid = mail;
    // Nothing is queued for this mail yet, so the update inserts a row. Its size and type were not
    // set, which is why the raw reads find the record's defaults.
    ASSERT_EQ(db->updateImapCommand({command}), 0);
    EXPECT_EQ(rawNumber(m_dir.path(), "SELECT uSize FROM CImapCommand"), 4294967295);
    EXPECT_EQ(rawNumber(m_dir.path(), "SELECT iType FROM CImapCommand"), -1);

    CRuleInfo rule;
    // 200 does not fit a signed 8-bit value, where it would come back as -56; reading 200 again
    // shows the type is handled as unsigned.
    rule.uRuleType = 200;
    ASSERT_EQ(db->addRuleInfo(rule), 0);
    std::list<CRuleInfo> rules;
    ASSERT_EQ(db->getRuleInfo(0, rules, ""), 0);
    EXPECT_EQ(rules.front().uRuleType, 200);
}

TEST_F(MailDatabase, IdsStartAtOneAndAreNeverReused)
{
    CMailFolderInfo root;
    root.uFolderId = 7;  // ignored: the store numbers rows
    root.uParentId = 0;
    ASSERT_TRUE(db->addMailFolder(root));
    EXPECT_EQ(root.uFolderId, 1u);

    const unsigned first = addMail(1);
    const unsigned second = addMail(1);
    // The deleted mail has the highest id, the one case where numbering by "largest id plus one"
    // would hand out the same number again. Content files are found by mail id, so a reused id
    // could meet an old mail's file. The reopen below shows that the counter lives in the file and
    // not in memory.
    ASSERT_TRUE(db->deleteMail(second));
    // Also across a reopen of the file.
    db->closeDataBase();
    ASSERT_TRUE(db->openDataBase());
    const unsigned third = addMail(1);
    EXPECT_EQ(first, 1u);
    EXPECT_GT(third, second);
}

TEST_F(MailDatabase, AddMailStampsAMissingDate)
{
    CMailInfo mail;
    const int32_t before = sqlstore::DateTime::current().stamp();
    // addMail writes back into the caller's record: both the new id and the stamped time are read
    // from `mail` below. The time is compared with >= because the insert can fall in the same tick
    // as `before`.
    ASSERT_GT(db->addMail(mail), 0);
    EXPECT_GE(mail.cMailTime.stamp(), before);
    CMailInfo back;
    ASSERT_TRUE(db->getMail(mail.uDbMailUid, back));
    EXPECT_EQ(back.cMailTime, mail.cMailTime);
}

TEST_F(MailDatabase, NumberSettersTakeOnlyTheirCodes)
{
    const unsigned id = addMail(3);
    const struct {
        int code;
        bool byId, byList, inFolder;
    } cases[] = {
        {5, false, false, false},  {6, true, true, true},   {7, true, true, true},    {8, true, true, true},
        {9, true, false, true},    {12, true, true, true},  {13, false, false, false}, {14, false, false, false},
        {18, true, false, true},   {22, false, false, false}, {25, false, false, false}, {28, true, false, true},
        {30, true, false, true},   {31, false, false, false},
    };
    for (const auto &c : cases) {
        const auto field = static_cast<MAIL_FIELD>(c.code);
        // Values that leave the mail where the other setters find it.
        const unsigned value = c.code == 18 ? 3u : 1u;
        EXPECT_EQ(db->setMail(id, field, value), c.byId) << c.code;
        // The list form takes fewer codes than the single-id form: 9, 18, 28 and 30 pass for one
        // id but are refused here, even though the list holds just that id. A loop over single ids
        // can therefore not be swapped for the list form without checking the code.
        EXPECT_EQ(db->setMail(std::vector<unsigned>{id}, field, value), c.byList) << c.code;
        EXPECT_EQ(db->setMailInFolder(3, {"u"}, field, value), false) << "no such UID, code " << c.code;
    }
    EXPECT_FALSE(db->setMail(id + 1, MAIL_FIELD_SIZE, 1u)) << "no such mail";
    EXPECT_FALSE(db->setMail(id, MAIL_FIELD_SIZE, std::string("x"))) << "text setter refuses code 6";
    EXPECT_TRUE(db->setMail(id, MAIL_FIELD_SUBJECT, std::string("s")));
    // The addresses are joined with ";" between them and none at the end, giving "a@x;b@x". The
    // subject refuses a list, and the read below shows that the refused call left "s" in place.
    EXPECT_TRUE(db->setMail(id, MAIL_FIELD_CC_RECEIVER, std::list<std::string>{"a@x", "b@x"}));
    EXPECT_FALSE(db->setMail(id, MAIL_FIELD_SUBJECT, std::list<std::string>{"a"}));
    CMailInfo m;
    ASSERT_TRUE(db->getMail(id, m));
    EXPECT_EQ(m.sSubject, "s");
    EXPECT_EQ(m.sCcReceiver, "a@x;b@x");
}

TEST_F(MailDatabase, FolderScopedUidSetterProcessesEveryUid)
{
    const unsigned a = addMail(3, "1");
    const unsigned c = addMail(3, "3");
    const unsigned other = addMail(4, "1");  // same UID, other folder
    const unsigned local = addMail(3, "");   // a draft without UID

    // "2" is not stored; the UIDs after it are still set.
    EXPECT_TRUE(db->setMailInFolder(3, {"1", "2", "3", ""}, MAIL_FIELD_STAR, 1));
    // The result tells whether any UID matched, not whether all did: the call above answers true
    // although "2" is missing, while "2" alone answers false.
    EXPECT_FALSE(db->setMailInFolder(3, {"2"}, MAIL_FIELD_STAR, 1));
    CMailInfo m;
    for (unsigned id : {a, c}) {
        ASSERT_TRUE(db->getMail(id, m));
        EXPECT_TRUE(m.uMailStar) << id;
    }
    // Two rows that must stay untouched: `other` has the UID "1" but lies in folder 4, and `local`
    // has an empty UID. The "" in the list above must not be taken as a match for mails without a
    // UID, or every draft in the folder would be starred.
    for (unsigned id : {other, local}) {
        ASSERT_TRUE(db->getMail(id, m));
        EXPECT_FALSE(m.uMailStar) << id;
    }

    // The id list form does the same for ids.
    EXPECT_TRUE(db->setMail(std::vector<unsigned>{999, other, local}, MAIL_FIELD_STATUS, 1));
    // 999 stands first in the list and matches no row, so a status of 1 here shows that a missing
    // id does not stop the ids behind it.
    ASSERT_TRUE(db->getMail(local, m));
    EXPECT_EQ(m.iMailStatus, 1);
}

TEST_F(MailDatabase, WholeRecordWritesKeepTheRowId)
{
    const unsigned id = addMail(3, "u1");
    const unsigned next = addMail(3, "u2");
    CMailInfo record;
    ASSERT_TRUE(db->getMail(id, record));
    record.uDbMailUid = next;  // must not move the row onto another id
    record.sSubject = "changed";
    EXPECT_TRUE(db->setMail(id, record));
    CMailInfo m;
    ASSERT_TRUE(db->getMail(id, m));
    EXPECT_EQ(m.sSubject, "changed");
    EXPECT_EQ(m.uDbMailUid, id);
    ASSERT_TRUE(db->getMail(next, m));
    EXPECT_EQ(m.sMailUid, "u2");
    EXPECT_FALSE(db->setMail(next + 1, record));

    // Insert-or-update by id: an existing id is overwritten, 0 inserts.
    record.uDbMailUid = id;
    record.sSubject = "again";
    ASSERT_TRUE(db->addMail2Folder(0, record));
    EXPECT_EQ(record.uDbMailUid, id);
    record.uDbMailUid = 0;
    ASSERT_TRUE(db->addMail2Folder(0, record));
    EXPECT_GT(record.uDbMailUid, next);

    CRuleInfo rule;
    rule.uAccountID = 5;
    ASSERT_EQ(db->addRuleInfo(rule), 0);
    const unsigned firstRule = rule.uRuleID;
    // Adding the same object again makes a second row and overwrites rule.uRuleID with the new id,
    // so the first id has to be saved before this call.
    ASSERT_EQ(db->addRuleInfo(rule), 0);
    CRuleInfo update = rule;
    update.uRuleID = 77;
    update.sRuleName = "first";
    // The rule to change is picked by account, not by the id in the record. Account 5 has two
    // rules; the one with the lower id is changed and keeps that id, the 77 is dropped, and the
    // second rule keeps its empty name. An account without rules answers -2.
    ASSERT_EQ(db->updateRuleInfo(5, update), 0);
    std::list<CRuleInfo> rules;
    ASSERT_EQ(db->getRuleInfo(5, rules, "order by uSeqNum"), 0);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules.front().uRuleID, firstRule);
    EXPECT_EQ(rules.front().sRuleName, "first");
    EXPECT_EQ(rules.back().sRuleName, "");
    EXPECT_EQ(db->updateRuleInfo(6, update), -2);
}

TEST_F(MailDatabase, LookupResultCodes)
{
    const unsigned withUid = addMail(3, "42");
    addMail(3, "");
    CMailInfo m;
    EXPECT_EQ(db->getMailByServerUid("42", 3, m), 0);
    EXPECT_EQ(m.uDbMailUid, withUid);
    EXPECT_EQ(db->getMailByServerUid("42", 4, m), -2);
    // Folder 3 does hold a mail with an empty UID, added above, yet the empty UID is turned down
    // with a code of its own and does not find that mail.
    EXPECT_EQ(db->getMailByServerUid("", 3, m), -10);
    EXPECT_TRUE(db->getMail(std::string("42"), m));
    EXPECT_FALSE(db->getMail(std::string("43"), m));

    std::vector<unsigned> ids;
    EXPECT_EQ(db->getMailByAccountID(9, ids), -2);
    EXPECT_EQ(db->deleteRuleInfo(9), -2);
    EXPECT_EQ(db->deleteImapCommand(9), -2);
    EXPECT_EQ(db->setMailEx(withUid, MAIL_FIELD_PC_FLAG, std::string("x")), -2);
    // Deleting an extension row that does not exist succeeds with 0, unlike the rule and command
    // deletes above, which answer -2 when nothing matches.
    EXPECT_EQ(db->deleteMailEx(withUid), 0);
    EXPECT_EQ(db->addImapCommand({}), -1);
    EXPECT_EQ(db->updateImapCommand({}), -1);

    // With the store closed every family answers its failure.
    db->closeDataBase();
    EXPECT_EQ(db->getMailByServerUid("42", 3, m), -3);
    EXPECT_EQ(db->getMailByAccountID(0, ids), -3);
    EXPECT_FALSE(db->getMail(withUid, m));
    // With the store closed the child count is 0, the same answer as for a folder without
    // children, so a caller cannot tell the two apart from this result. The failure codes also
    // differ between calls: -3 for several lookups and addMail, -1 for the path check and the
    // totals.
    EXPECT_EQ(db->getFolderChildNum(1), 0u);
    EXPECT_EQ(db->isLocalPathExist("a", PROTOCOL_IMAP), -1);
    EXPECT_EQ(db->addMail(m), -3);
    int count = 0;
    int64_t size = 0;
    EXPECT_EQ(db->getMailTotalSizeByAccID(0, count, size), -1);
}

TEST_F(MailDatabase, AccountTotalsAddToTheGivenValues)
{
    unsigned ids[] = {addMail(3, "", 10, 2), addMail(3, "", 20, 2), addMail(3, "", 30, 5)};
    ASSERT_TRUE(db->setMail(ids[0], MAIL_FIELD_SIZE, 100));
    ASSERT_TRUE(db->setMail(ids[1], MAIL_FIELD_SIZE, 0xFFFFFFFFu));
    int count = 0;
    int64_t size = 0;
    // The call is made twice on purpose: results are added to what `count` and `size` already
    // hold, so a caller must zero them first. Account 2 has two mails of 100 and 4294967295 bytes,
    // hence a count of 4 and a size of 2 * 4294967395 = 8589934790, which needs the 64-bit sum.
    // The third mail belongs to account 5 and stays out.
    ASSERT_EQ(db->getMailTotalSizeByAccID(2, count, size), 0);
    ASSERT_EQ(db->getMailTotalSizeByAccID(2, count, size), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(size, 2 * (100 + 4294967295LL));
    EXPECT_EQ(db->getMailTotalSizeByAccID(7, count, size), -2);
}

TEST_F(MailDatabase, ReadCountsUseTheReadBit)
{
    const unsigned read3 = addMail(3);
    const unsigned unread2 = addMail(3);
    const unsigned gone = addMail(3);
    addMail(3);  // status 0: unread
    ASSERT_TRUE(db->setMail(read3, MAIL_FIELD_STATUS, 3));
    ASSERT_TRUE(db->setMail(unread2, MAIL_FIELD_STATUS, 2));
    ASSERT_TRUE(db->setMail(gone, MAIL_FIELD_COMPLETE_DELETE, 2));
    // True asks for unread mails, false for read ones, and bit 0 of the status decides: 3 has it
    // and is read; 2 and 0 lack it and are unread. The mail deleted for good also has status 0 but
    // is left out, so the unread count is 2 and not 3.
    EXPECT_EQ(db->getFolderMailNum(3, true), 2u);
    EXPECT_EQ(db->getFolderMailNum(3, false), 1u);

    // A folder's rows never count as "holding mail".
    EXPECT_EQ(db->getFolderMailTotalNum(3), 0u);
    EXPECT_FALSE(db->isFolderHaveMail(3));

    std::vector<int> ids;
    EXPECT_TRUE(db->getMailsInFolder(3, ids));
    EXPECT_EQ(ids.size(), 3u) << "the mail deleted for good is left out";

    // The function is there for other code's own queries on the database too.
    sqlstore::Transaction tx = GetDataBase()->read();
    // The functions test the lowest bit, so -1, with all its bits set, counts as read. They can be
    // used in any statement run through GetDataBase(). The subquery counts over the whole table
    // and finds just the mail with status 3.
    sqlstore::Statement st = tx.query("SELECT isMailRead(3), isMailRead(2), isRead(-1), "
                                      "(SELECT count(*) FROM CMailInfo WHERE isMailRead(iMailStatus) >= 1)");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.get<int64_t>(0), 1);
    EXPECT_EQ(st.get<int64_t>(1), 0);
    EXPECT_EQ(st.get<int64_t>(2), 1);
    EXPECT_EQ(st.get<int64_t>(3), 1);
}

TEST_F(MailDatabase, UidListings)
{
    addMail(3, "12a", 100, 1);
    const unsigned zeros = addMail(3, "0042", 300, 1);
    const unsigned gone = addMail(3, "7", 200, 1);
    addMail(3, "", 400, 1);
    addMail(4, "99", 500, 2);
    ASSERT_TRUE(db->setMail(gone, MAIL_FIELD_COMPLETE_DELETE, 2));

    std::vector<int> numbers;
    // This form gives UIDs as numbers: "0042" becomes 42, while "12a" and the empty UID are
    // dropped because they are not whole numbers. The mail deleted for good still contributes its
    // 7. The test sorts the result so that it does not depend on row order.
    EXPECT_TRUE(db->getMailsUIDInFolder(3, numbers));
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int>{7, 42}));

    std::vector<std::string> uids;
    db->getAllMailUid(1, uids);
    EXPECT_EQ(uids, (std::vector<std::string>{"0042", "7", "12a"})) << "newest first, empty UIDs left out";

    std::list<CMailInfo> mails;
    // Unlike the two UID listings above, this one leaves out the mail deleted for good. It keeps
    // "12a", since the UID stays text here, and returns it before "0042", the reverse of the
    // newest-first order.
    EXPECT_TRUE(db->getMailsInFolder(3, mails));
    ASSERT_EQ(mails.size(), 2u) << "with a UID and not deleted for good";
    EXPECT_EQ(mails.front().sMailUid, "12a");
    EXPECT_EQ(mails.back().uDbMailUid, zeros);
}

TEST_F(MailDatabase, RenameRewritesOnlyTheLeadingPath)
{
    const unsigned account = addFolder(1, "me@x", FOLDER_TYPE_ACCOUNT);
    const unsigned b = addFolder(account, "me@x/b");
    const unsigned bb = addFolder(b, "me@x/b/b");
    const unsigned bbd = addFolder(bb, "me@x/b/b/d");
    // This path begins with the same characters as the renamed "me@x/b" but is not below it. A
    // prefix test without the following slash would turn it into "me@x/cb". The folder "me@x/b/b"
    // guards the other side: replacing every "/b" would give "me@x/c/c" where "me@x/c/b" is right.
    const unsigned sibling = addFolder(account, "me@x/bb");
    const unsigned plain = addFolder(1, "noslash");

    ASSERT_TRUE(db->modifyMailFolderName(b, "c"));
    ASSERT_TRUE(db->modifyMailFolderName(plain, "renamed"));
    EXPECT_FALSE(db->modifyMailFolderName(999, "x"));
    const std::pair<unsigned, const char *> expected[] = {
        {b, "me@x/c"}, {bb, "me@x/c/b"}, {bbd, "me@x/c/b/d"}, {sibling, "me@x/bb"}, {plain, "renamed"},
    };
    for (const auto &e : expected) {
        std::string path;
        ASSERT_TRUE(db->getFolderLocalPath(e.first, path));
        EXPECT_EQ(path, e.second);
    }
    CMailFolderInfo f;
    ASSERT_TRUE(db->getMailFolder(b, f));
    EXPECT_EQ(f.sFolderName, "c");
}

TEST_F(MailDatabase, FolderTreeWalksAndRemoval)
{
    const unsigned root = addFolder(0, "", FOLDER_TYPE_ROOT);
    const unsigned account = addFolder(root, "me@x", FOLDER_TYPE_ACCOUNT, 0);
    const unsigned l1 = addFolder(account, "me@x/a", FOLDER_TYPE_USER, account);
    const unsigned l2 = addFolder(l1, "me@x/a/b", FOLDER_TYPE_USER, account);
    const unsigned l3 = addFolder(l2, "me@x/a/b/c", FOLDER_TYPE_USER, account);
    const unsigned l3b = addFolder(l2, "me@x/a/b/d", FOLDER_TYPE_USER, account);
    const unsigned keep = addFolder(account, "me@x/keep", FOLDER_TYPE_USER, account);

    unsigned found = 0;
    // The search climbs the parents from l3 over l2 and l1 until it meets the folder of account
    // type. Started on the account itself, it answers that same folder.
    EXPECT_TRUE(db->getAccountId(l3, found));
    EXPECT_EQ(found, account);
    EXPECT_TRUE(db->getAccountId(account, found));
    EXPECT_EQ(found, account);
    // The "root" answered here is the account folder, not the folder of type FOLDER_TYPE_ROOT
    // above it.
    EXPECT_TRUE(db->getRootFolderId(account, found));
    EXPECT_EQ(found, account);
    EXPECT_FALSE(db->getRootFolderId(999, found));

    unsigned child = 0;
    // The position counts from 0: l2 has the children l3 at 0 and l3b at 1, so 2 is past the end
    // and answers false.
    EXPECT_TRUE(db->getSubFolder(l2, 1u, child));
    EXPECT_EQ(child, l3b);
    EXPECT_FALSE(db->getSubFolder(l2, 2u, child));
    CMailFolderInfo f;
    EXPECT_TRUE(db->getSubFolder(root, FOLDER_TYPE_ACCOUNT, f));
    EXPECT_EQ(f.uFolderId, account);
    std::list<unsigned> accounts;
    EXPECT_TRUE(db->getAllAccountId(accounts));
    EXPECT_EQ(accounts, std::list<unsigned>{account});

    ASSERT_TRUE(db->deleteMailFolderTree(l1));
    // Preset to the opposite of the expected answer, so the check fails if the call does not write
    // its result.
    bool exists = true;
    for (unsigned id : {l1, l2, l3, l3b}) {
        db->mailFolderIsexist(static_cast<int>(id), exists);
        EXPECT_FALSE(exists) << id;
    }
    db->mailFolderIsexist(static_cast<int>(keep), exists);
    EXPECT_TRUE(exists);
    EXPECT_FALSE(db->deleteMailFolderTree(l1));

    // A damaged tree whose parents loop ends the walk instead of hanging.
    ASSERT_TRUE(db->setFolder(keep, FOLDER_FIELD_PARENT_ID, keep));
    EXPECT_FALSE(db->getAccountId(keep, found));
    // The folder is now its own parent and so also its own child. Collecting children level by
    // level would meet it again and again unless folders already seen are skipped; the removal
    // still has to end and succeed.
    EXPECT_TRUE(db->deleteMailFolderTree(keep));
}

TEST_F(MailDatabase, SubtreeStepsLeaveTheParentItself)
{
    const unsigned account = addFolder(1, "me@x", FOLDER_TYPE_ACCOUNT);
    const unsigned a = addFolder(account, "me@x/a");
    const unsigned ab = addFolder(a, "me@x/a/b");
    const unsigned abc = addFolder(ab, "me@x/a/b/c");
    const unsigned other = addFolder(1, "other@x");

    // The rewrite starts at the children, so the account keeps "me@x" while "me@x/a/b/c" becomes
    // "you@x/a/b/c". A caller that renames the folder itself has to change that path separately.
    ASSERT_TRUE(db->modifyChildFolderLocalPath(account, "me@x", "you@x"));
    std::string path;
    ASSERT_TRUE(db->getFolderLocalPath(account, path));
    EXPECT_EQ(path, "me@x");
    ASSERT_TRUE(db->getFolderLocalPath(abc, path));
    EXPECT_EQ(path, "you@x/a/b/c");

    // deleteFolderTree removes what lies below `a` and keeps `a`, whereas deleteMailFolderTree in
    // the test above takes the starting folder as well. Swapping one for the other would leave a
    // folder behind or lose one.
    ASSERT_TRUE(db->deleteFolderTree(a));
    bool exists = false;
    db->mailFolderIsexist(static_cast<int>(a), exists);
    EXPECT_TRUE(exists);
    for (unsigned id : {ab, abc}) {
        db->mailFolderIsexist(static_cast<int>(id), exists);
        EXPECT_FALSE(exists) << id;
    }
    db->mailFolderIsexist(static_cast<int>(other), exists);
    EXPECT_TRUE(exists);
}

TEST_F(MailDatabase, AttachmentsTakeTheMailsFields)
{
    CMailInfo mail;
    mail.uFolderID = 3;
    mail.uAccountFolderID = 2;
    mail.cMailTime = sqlstore::DateTime(5000);
    CAttachmentInfo a;
    a.sAttachmentName = "a.txt";
    EXPECT_FALSE(db->addAttach2Mail(mail, {a})) << "no such mail";
    ASSERT_GT(db->addMail(mail), 0);
    ASSERT_TRUE(db->addAttach2Mail(mail, {a, a}));
    std::list<CAttachmentInfo> out;
    ASSERT_TRUE(db->getAttachsInMail(mail.uDbMailUid, out));
    ASSERT_EQ(out.size(), 2u);
    // `first` refers into `out`, so it may be used until out.clear() below destroys the element.
    const CAttachmentInfo &first = out.front();
    EXPECT_EQ(first.uFolderID, 3u);
    EXPECT_EQ(first.uAccountId, 2u);
    EXPECT_EQ(first.uTime.stamp(), 5000);
    EXPECT_NE(first.uAttachmentId, out.back().uAttachmentId);

    EXPECT_FALSE(db->setAttachment(first.uAttachmentId, ATTACHMENT_FIELD_NAME, 9u));
    EXPECT_TRUE(db->setAttachment(first.uAttachmentId, ATTACHMENT_FIELD_NAME, std::string("b.txt")));
    EXPECT_TRUE(db->setAttachment(first.uAttachmentId, ATTACHMENT_FIELD_FOLDER_ID, 4u));
    // Despite the name, the id passed is that of the attachment, not of the mail; the other
    // attachment is left for the account-wide removal that follows.
    EXPECT_TRUE(db->deleteAttachInMail(out.back().uAttachmentId));
    EXPECT_TRUE(db->removeAccountAttachments(2));
    out.clear();
    EXPECT_FALSE(db->getAttachsInMail(mail.uDbMailUid, out));
}

TEST_F(MailDatabase, ImapNumbersAnswerTheLatest)
{
    unsigned n = 0;
    EXPECT_EQ(db->GetImapNumControl(5, n), -2);
    // When no number is stored the output is still written: the 0 it held is replaced by all ones.
    EXPECT_EQ(n, 0xFFFFFFFFu);
    ASSERT_EQ(db->SetImapNumControl(5, 100), 0);
    ASSERT_EQ(db->SetImapNumControl(5, 140), 0);
    ASSERT_EQ(db->SetImapNumControl(6, 7), 0);
    EXPECT_EQ(db->GetImapNumControl(5, n), 0);
    EXPECT_EQ(n, 140u);
}

TEST_F(MailDatabase, ImapCommandQueue)
{
    MAIL_IMAP_COMMAND request;
    request.uType = IMAP_EXECUTE_FOLDER_SYNC;
    request.uFolderID = 8;
    request.uAccountID = 2;
    request.sText = "55";
    ASSERT_EQ(db->addImapCommand({request}), 0);
    std::vector<CImapCommand> rows;
    // What the first argument matches depends on the type. For a folder sync it is the folder, 8,
    // while the copy lookup below passes 2, which is the account. The third argument is the
    // status: 0 for this fresh request, 1 for the copy.
    ASSERT_EQ(db->getImapCommands(8, IMAP_EXECUTE_FOLDER_SYNC, 0, rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].sMailUid, "55");
    EXPECT_EQ(rows[0].uDbMailUid, 0xFFFFFFFFu);
    EXPECT_EQ(rows[0].uSrcFolderID, 8u);

    // Same mail, account and type: the queued row changes and keeps its id.
    CImapCommand move;
    move.uDbMailUid = 30;
    move.uAccountID = 2;
    move.iType = IMAP_EXECUTE_MOVE;
    move.iStatus = 1;
    move.sMailUid = "900";
    move.uSrcFolderID = 10;
    move.uDesFolderID = 11;
    ASSERT_EQ(db->updateImapCommand({move}), 0);
    CImapCommand queued;
    ASSERT_EQ(db->getImapCommandByMail(30, IMAP_EXECUTE_MOVE, queued), 0);
    move.uDesFolderID = 12;
    move.sMailUid = "other";
    ASSERT_EQ(db->updateImapCommand({move}), 0);
    CImapCommand merged;
    ASSERT_EQ(db->getImapCommandByMail(30, IMAP_EXECUTE_MOVE, merged), 0);
    EXPECT_EQ(merged.uCommandID, queued.uCommandID);
    EXPECT_EQ(merged.uDesFolderID, 12u);
    // Merging takes the new destination, 12, but keeps the UID of the queued row: "other" is
    // dropped and "900" stays.
    EXPECT_EQ(merged.sMailUid, "900");

    // Another type queues a row of its own; by mail the last one answers.
    move.iType = IMAP_EXECUTE_COPY;
    // Both entries are equal, so the second one merges into the row that the first has just
    // queued, and a single copy command results.
    ASSERT_EQ(db->updateImapCommand({move, move}), 0);
    rows.clear();
    ASSERT_EQ(db->getImapCommands(2, IMAP_EXECUTE_COPY, 1, rows), 0);
    EXPECT_EQ(rows.size(), 1u);
    // Removal by mail covers all types at once: the move queued earlier goes together with the
    // copy.
    ASSERT_EQ(db->deleteImapCommandByMail(30), 0);
    EXPECT_EQ(db->getImapCommandByMail(30, IMAP_EXECUTE_MOVE, merged), -2);
    EXPECT_TRUE(db->removeAccountImapCommands(2));
}

TEST_F(MailDatabase, ExtensionRows)
{
    CMailExtendInfo ex;
    ex.uDbMailUid = 12;
    ex.sPCFlag = "pc-1";
    // The result is the mail id given in the record, not a newly numbered row id.
    EXPECT_EQ(db->addMailEx(ex), 12);
    ASSERT_EQ(db->setMailEx(12, MAIL_FIELD_SENT_LIST, std::string("a@x;")), 0);
    EXPECT_EQ(db->setMailEx(12, MAIL_FIELD_SUBJECT, std::string("ignored")), 0);
    CMailExtendInfo back;
    ASSERT_EQ(db->getMailExByPCFlag("pc-1", back), 0);
    EXPECT_EQ(back.uDbMailUid, 12u);
    EXPECT_EQ(back.sSentList, "a@x;");
    EXPECT_EQ(db->getMailEx(13, back), -2);
    EXPECT_EQ(db->deleteMailEx(12), 0);
    EXPECT_EQ(db->getMailEx(12, back), -2);
}

TEST_F(MailDatabase, RuleTailAndSnapshotConditionsAreNeverSql)
{
    CRuleInfo rule;
    rule.uAccountID = 4;
    rule.sRuleName = "r";
    ASSERT_EQ(db->addRuleInfo(rule), 0);
    std::list<CRuleInfo> rules;
    EXPECT_EQ(db->getRuleInfo(4, rules, "order by uSeqNum desc"), 0);
    for (const char *tail : {"or 1=1", "order by uSeqNum; DELETE FROM CRuleInfo", "order by nosuch",
                             "uAccountID=4"}) {
        // The tail is accepted as an ordering by a known column and nothing else. A condition, a
        // second statement behind a semicolon and an unknown column each answer -3, the code that
        // a closed store gives elsewhere.
        EXPECT_EQ(db->getRuleInfo(4, rules, tail), -3) << tail;
    }

    addMail(3, "x'y");
    addMail(4, "z");
    CDBTools tools;
    std::list<CMailInfo> mails;
    EXPECT_EQ(tools.getMailsFromDBTool(mails, ""), 0u);
    EXPECT_EQ(mails.size(), 2u);
    // These functions return unsigned values, so the layer's negative codes wrap: -2 (nothing
    // found) becomes 4294967294 and -3 (condition refused) becomes 4294967293. Testing the result
    // for less than zero would never be true.
    EXPECT_EQ(tools.getMailsFromDBTool(mails, "uFolderID = 9"), 4294967294u) << "nothing: list kept";
    EXPECT_EQ(mails.size(), 2u);
    mails.clear();
    // The condition reader accepts == as well as =, and the doubled quote inside the text stands
    // for one quote, so 'x''y' finds the UID x'y.
    EXPECT_EQ(tools.getMailsFromDBTool(mails, "sMailUid = 'x''y' and uFolderID==3 order by cMailTime desc"), 0u);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails.front().sMailUid, "x'y");
    for (const char *bad : {"uFolderID = 3 or 1 = 1", "1 = 1", "uFolderID = 3; DROP TABLE CMailInfo",
                            "sMailUid = 'open", "nosuch = 1", "uFolderID = (3)", "uFolderID = 3 order by"}) {
        EXPECT_EQ(tools.getMailsFromDBTool(mails, bad), 4294967293u) << bad;
    }
    std::list<CMailFolderInfo> folders;
    EXPECT_EQ(tools.getMailFolderInfoFromDBTool(folders, ""), 4294967294u);
    std::list<CImapCommand> commands;
    EXPECT_EQ(tools.getCImapCommandInfoInfoFromDBTool(commands, "uSize = 4294967295"), 4294967294u);
}

TEST_F(MailDatabase, LayerCallsNestInACallersTransaction)
{
    {
        // The layer's own calls join the transaction opened here: they see the uncommitted mail,
        // and their insert lasts only if the outer transaction commits. Mail "77" is gone after
        // the rollback, while "78" in the second block stays after the commit.
        sqlstore::Transaction outer = GetDataBase()->write();
        ASSERT_TRUE(outer.ok());
        const unsigned id = addMail(3, "77");
        CMailInfo m;
        EXPECT_EQ(db->getMailByServerUid("77", 3, m), 0);
        EXPECT_EQ(m.uDbMailUid, id);
        outer.rollback();
    }
    CMailInfo m;
    EXPECT_EQ(db->getMailByServerUid("77", 3, m), -2) << "the caller's rollback undoes the layer's insert";
    {
        sqlstore::Transaction outer = GetDataBase()->write();
        addMail(3, "78");
        ASSERT_TRUE(outer.commit());
    }
    EXPECT_EQ(db->getMailByServerUid("78", 3, m), 0);
}

TEST_F(MailDatabase, RenameInALoopingTreeEnds)
{
    const unsigned a = addFolder(1, "me@x/a");
    const unsigned b = addFolder(a, "me@x/a/b");
    // Now a and b are each other's parent. The rename has to change each path once: a becomes
    // "me@x/z" and b "me@x/z/b", and coming back to a must end the walk.
    ASSERT_TRUE(db->setFolder(a, FOLDER_FIELD_PARENT_ID, b));
    EXPECT_TRUE(db->modifyMailFolderName(a, "z"));
    std::string path;
    ASSERT_TRUE(db->getFolderLocalPath(b, path));
    EXPECT_EQ(path, "me@x/z/b");
}

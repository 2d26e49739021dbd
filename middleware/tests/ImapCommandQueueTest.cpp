// The queue of server changes (merging of a mail's pending commands), the
// small record services, the start-up clean-up and read/star marking.

#include "StorageFixture.h"
#include "base/NotifyCodes.h"

#include "kelvane/CDBTools.h"
#include "kelvane/CTagMail.h"
#include "store/FileUtil.h"

#include <fstream>

namespace {

// Type and value are narrowed to the command's field widths. For flag commands the value is the
// new state, 1 to set and 0 to clear; the account matters to commands that name one, such as
// replace and folder sync.
MAIL_IMAP_COMMAND request(int type, int value = 1, unsigned account = 0)
{
    MAIL_IMAP_COMMAND command;
    command.uType = static_cast<uint16_t>(type);
    command.iValue = static_cast<int16_t>(value);
    command.uAccountID = account;
    return command;
}

} // namespace

class ImapQueue : public OneAccountStorage {
protected:
    void SetUp() override
    {
        OneAccountStorage::SetUp();
        a = static_cast<unsigned>(store->addMailFolder(account, "A", PROTOCOL_IMAP, 10, 97));
        b = static_cast<unsigned>(store->addMailFolder(account, "B", PROTOCOL_IMAP, 10, 97));
        c = static_cast<unsigned>(store->addMailFolder(account, "C", PROTOCOL_IMAP, 10, 97));
    }

    // Every queued row of the account, of every type.
    std::vector<CImapCommand> queued()
    {
        // Ordering by command id gives the rows in the order they were queued, which the tests
        // rely on when they index them. The result is ignored, so an empty queue simply yields an
        // empty vector.
        std::list<CImapCommand> rows;
        CDBTools().getCImapCommandInfoInfoFromDBTool(rows, "order by uCommandID");
        return std::vector<CImapCommand>(rows.begin(), rows.end());
    }

    // The local move as the mail facades make it, then its queued command.
    void move(unsigned mail, unsigned folder)
    {
        // The store is changed first and the command queued afterwards. The request names no
        // folder, so the queue itself has to find out where the message came from.
        ASSERT_EQ(store->moveMail(mail, folder), static_cast<int>(mail));
        store->updateImapCommand({mail}, request(IMAP_EXECUTE_MOVE));
    }

    unsigned a = 0, b = 0, c = 0;
};

TEST_F(ImapQueue, MovingTwiceBeforeSyncQueuesOneMoveFromWhereTheMessageLies)
{
    const unsigned mail = storeMail(a, "31");
    move(mail, b);
    // The first move queues 31 from a to b, the second rewrites that row to a to c. A step from b
    // to c would fail on the server, where the message never lay in b.
    move(mail, c);
    const auto rows = queued();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].iType, IMAP_EXECUTE_MOVE);
    EXPECT_EQ(rows[0].sMailUid, "31");
    EXPECT_EQ(rows[0].uSrcFolderID, a);
    EXPECT_EQ(rows[0].uDesFolderID, c);
    EXPECT_EQ(rows[0].uDbMailUid, mail);
    EXPECT_EQ(rows[0].uAccountID, account);
    // The mail's own UID is empty by now, so the UID of a merged command has to be kept in the
    // queued row.
    EXPECT_EQ(mailOf(mail).sMailUid, "");  // the server's copy brings the new UID
}

TEST_F(ImapQueue, ACopyMovedBeforeSyncIsStillACopyFromTheSource)
{
    const unsigned source = storeMail(a, "31");
    const int copy = store->copyMail(source, b);
    ASSERT_GT(copy, 0);
    ASSERT_EQ(store->updateImapCommand({static_cast<unsigned>(copy)}, request(IMAP_EXECUTE_COPY)), 0);
    // Moving the copy changes only the target of the waiting copy command. A move from b would
    // name a message that the server does not have yet.
    move(static_cast<unsigned>(copy), c);
    const auto rows = queued();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].iType, IMAP_EXECUTE_COPY);
    EXPECT_EQ(rows[0].sMailUid, "31");
    EXPECT_EQ(rows[0].uSrcFolderID, a);
    EXPECT_EQ(rows[0].uDesFolderID, c);
    EXPECT_EQ(mailOf(source).sMailUid, "31");
}

TEST_F(ImapQueue, DeletingAMovedMailDeletesItWhereItStillLies)
{
    const unsigned mail = storeMail(a, "31");
    move(mail, b);
    // The local delete comes before its command, which must therefore still work for a mail that
    // is already marked as deleted.
    ASSERT_TRUE(store->completeDeleteMail(mail));
    ASSERT_EQ(store->updateImapCommand({mail}, request(IMAP_EXECUTE_DELETE)), 0);
    const auto rows = queued();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].iType, IMAP_EXECUTE_DELETE);
    EXPECT_EQ(rows[0].sMailUid, "31");
    // The waiting move is dropped and the delete goes to a, where the server still has the
    // message.
    EXPECT_EQ(rows[0].uSrcFolderID, a);
    // The move had emptied this UID. It is put back because the message keeps it for as long as it
    // lies in its old folder.
    EXPECT_EQ(mailOf(mail).sMailUid, "31");
}

// The copy was never made on the server: a delete of it must not reach the
// original at the queued UID.
TEST_F(ImapQueue, DeletingACopyNotYetMadeOnlyDropsThePendingCopy)
{
    const unsigned source = storeMail(a, "31");
    const int copy = store->copyMail(source, b);
    store->updateImapCommand({static_cast<unsigned>(copy)}, request(IMAP_EXECUTE_COPY));
    store->completeDeleteMail(static_cast<unsigned>(copy));
    // The -1 says that no command was queued, not that the pending copy was left alone: the queue
    // is empty afterwards.
    EXPECT_EQ(store->updateImapCommand({static_cast<unsigned>(copy)}, request(IMAP_EXECUTE_DELETE)), -1);
    EXPECT_TRUE(queued().empty());
}

TEST_F(ImapQueue, FlagsQueueOnlyWhereTheStoredStateDiffers)
{
    const unsigned plain = storeMail(a, "1");
    const unsigned starred = storeMail(a, "2");
    store->setStar(starred, true);
    // One mail already has the star and is passed over. The call still answers 0 because the other
    // one was queued.
    ASSERT_EQ(store->updateImapCommand({plain, starred}, request(IMAP_EXECUTE_FLAGGED, 1)), 0);
    auto rows = queued();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].uDbMailUid, plain);
    EXPECT_EQ(rows[0].iStatus, 1);
    EXPECT_EQ(rows[0].uSrcFolderID, a);

    // A second request for the same mail and type updates the queued row.
    const unsigned firstId = rows[0].uCommandID;
    // The local star is set first, so that the request to clear it differs from the stored state.
    // Otherwise it would be skipped and the row would keep its 1.
    store->setStar(plain, true);
    ASSERT_EQ(store->updateImapCommand({plain}, request(IMAP_EXECUTE_FLAGGED, 0)), 0);
    rows = queued();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].uCommandID, firstId);
    EXPECT_EQ(rows[0].iStatus, 0);

    EXPECT_EQ(store->updateImapCommand({plain}, request(IMAP_EXECUTE_SEEN, 0)), -1);  // already unread
    // An empty list has its own result, -2, unlike the -1 for a list in which no mail needed a
    // command.
    EXPECT_EQ(store->updateImapCommand({}, request(IMAP_EXECUTE_SEEN, 1)), -2);
}

// The server's read and star state, as a folder refresh writes it, leaves
// alone a mail whose own change still waits for the server, whenever that
// change was queued; once the command is gone the server's state counts.
TEST_F(ImapQueue, ServerStateKeepsChangesStillQueued)
{
    const unsigned marked = storeMail(a, "1");
    const unsigned other = storeMail(a, "2");
    // The command has to be queued before the local state changes. After setRead the stored state
    // would equal the requested one and nothing would be queued.
    ASSERT_EQ(store->updateImapCommand({marked}, request(IMAP_EXECUTE_SEEN, 1)), 0);
    ASSERT_TRUE(store->setRead(marked, true));
    ASSERT_EQ(store->updateImapCommand({marked}, request(IMAP_EXECUTE_FLAGGED, 1)), 0);
    ASSERT_TRUE(store->setStar(marked, true));
    ASSERT_TRUE(store->setRead(other, true));
    ASSERT_TRUE(store->setStar(other, true));

    // The server reports both mails as unread and without star, named by folder and UID. Mail 1
    // has both changes waiting and keeps them; mail 2 has none and takes the server's state.
    store->setRead(a, {"1", "2"}, false);
    store->setStar(a, {"1", "2"}, false);
    EXPECT_TRUE(store->isRead(marked));
    EXPECT_TRUE(store->isStar(marked));
    EXPECT_FALSE(store->isRead(other));
    EXPECT_FALSE(store->isStar(other));

    // queued() returns its own copy, so deleting rows from the store does not disturb the loop.
    for (const CImapCommand &row : queued())
        store->deleteImapCommand(row.uCommandID);
    store->setRead(a, {"1"}, false);
    store->setStar(a, {"1"}, false);
    EXPECT_FALSE(store->isRead(marked));
    EXPECT_FALSE(store->isStar(marked));
}

TEST_F(ImapQueue, MailsOfOtherAccountsAreSkippedNotTheRestOfTheList)
{
    const unsigned pop = addAccount("p@x.com", PROTOCOL_POP3);
    const unsigned popMail = storeMail(systemFolder(pop, FOLDER_TYPE_INBOX), "uidl-1");
    const unsigned imapMail = storeMail(a, "9");
    EXPECT_EQ(store->updateImapCommand({popMail}, request(IMAP_EXECUTE_FLAGGED, 1)), -1);
    // The list holds a POP3 mail, an id of no mail and an IMAP mail, in that order. The usable one
    // is last, so stopping at the first misfit would leave the queue empty.
    ASSERT_EQ(store->updateImapCommand({popMail, 4242, imapMail}, request(IMAP_EXECUTE_FLAGGED, 1)), 0);
    const auto rows = queued();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].uDbMailUid, imapMail);
}

// Flags, moves, copies and deletes need the message on the server; appends
// carry the local message there and need no UID.
TEST_F(ImapQueue, LocalMailsQueueOnlyAppends)
{
    // An empty UID means that the server has no copy of this mail.
    const unsigned draft = storeMail(a, "");
    for (int type : {IMAP_EXECUTE_FLAGGED, IMAP_EXECUTE_MOVE, IMAP_EXECUTE_COPY, IMAP_EXECUTE_DELETE})
        EXPECT_EQ(store->updateImapCommand({draft}, request(type, 1)), -1) << type;

    ASSERT_EQ(store->updateImapCommand({draft}, request(IMAP_EXECUTE_APPEND)), 0);
    // The local move queues nothing here, but it makes the replace differ from the append: the
    // append went to a, and the new version belongs in b.
    ASSERT_EQ(store->moveMail(draft, b), static_cast<int>(draft));
    // A replace asks whether the account it names is IMAP.
    EXPECT_EQ(store->updateImapCommand({draft}, request(IMAP_EXECUTE_REPLACE, 1, 4242)), -1);
    ASSERT_EQ(store->updateImapCommand({draft}, request(IMAP_EXECUTE_REPLACE, 1, account)), 0);
    const unsigned imported = storeMail(c, "");
    ASSERT_EQ(store->updateImapCommand({imported}, request(IMAP_EXECUTE_UPLOAD_IMPORTED)), 0);

    const auto rows = queued();
    // The append and the replace of the same draft stay as two rows, unlike two moves, which
    // become one. The order counts too, since the replace builds on the copy that the append puts
    // into a.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].iType, IMAP_EXECUTE_APPEND);
    EXPECT_EQ(rows[0].uSrcFolderID, a);
    EXPECT_EQ(rows[1].iType, IMAP_EXECUTE_REPLACE);
    EXPECT_EQ(rows[1].uSrcFolderID, a);
    EXPECT_EQ(rows[1].uDesFolderID, b);
    EXPECT_EQ(rows[1].uAccountID, account);
    EXPECT_EQ(rows[2].iType, IMAP_EXECUTE_UPLOAD_IMPORTED);
    EXPECT_EQ(rows[2].uSrcFolderID, c);
    for (const CImapCommand &row : rows)
        EXPECT_EQ(row.sMailUid, "");
}

TEST_F(ImapQueue, FolderCommandsAndTheirReaders)
{
    MAIL_IMAP_COMMAND sync = request(IMAP_EXECUTE_FOLDER_SYNC, 1, account);
    sync.uFolderID = b;
    sync.sText = "100:200";
    EXPECT_EQ(store->addImapCommand({}), -1);
    // The same command given twice is stored twice: addImapCommand does not merge as
    // updateImapCommand does.
    ASSERT_EQ(store->addImapCommand({sync, sync}), 0);
    std::vector<CImapCommand> rows;
    ASSERT_EQ(store->getImapCommandByFolderID(b, IMAP_EXECUTE_FOLDER_SYNC, rows), 0);
    ASSERT_EQ(rows.size(), 2u);
    // A folder command reuses the columns of a mail command: its text lands in the UID column, its
    // folder in the source column, and the mail id is filled with ones because there is no mail.
    EXPECT_EQ(rows[0].sMailUid, "100:200");
    EXPECT_EQ(rows[0].uSrcFolderID, b);
    EXPECT_EQ(rows[0].uDbMailUid, 0xFFFFFFFFu);
    rows.clear();
    ASSERT_EQ(store->getImapCommandByAccountID(account, IMAP_EXECUTE_FOLDER_SYNC, rows), 0);
    EXPECT_EQ(store->deleteImapCommand(rows[0].uCommandID), 0);
    // Deleting a row that has already gone gives -2, the same result as a search that finds
    // nothing.
    EXPECT_EQ(store->deleteImapCommand(rows[0].uCommandID), -2);
    rows.clear();
    EXPECT_EQ(store->getImapCommandByAccountID(account, IMAP_EXECUTE_MOVE, rows), -2);
}

TEST_F(ImapQueue, TheLastStoredServerNumberOfAFolderCounts)
{
    unsigned number = 0;
    EXPECT_EQ(store->GetImapNumControl(a, number), -2);
    // The number is overwritten even when nothing is stored, so a caller that ignores the result
    // gets this marker and not its own starting value.
    EXPECT_EQ(number, 0xFFFFFFFFu);
    ASSERT_EQ(store->SetImapNumControl(a, 10), 0);
    ASSERT_EQ(store->SetImapNumControl(a, 25), 0);
    ASSERT_EQ(store->GetImapNumControl(a, number), 0);
    EXPECT_EQ(number, 25u);
}

TEST_F(ImapQueue, RuleAndAuthorityRowsPassThrough)
{
    std::list<CRuleInfo> rules;
    EXPECT_EQ(store->getRuleInfo(account, rules, "order by uSeqNum"), -2);
    EXPECT_EQ(store->deleteRuleInfo(account), -2);
    // The rules are added with 2 before 1, so finding r1 in front proves that the ordering clause
    // was used and not the order of insertion.
    for (unsigned seq : {2u, 1u}) {
        CRuleInfo rule;
        rule.uAccountID = account;
        rule.uSeqNum = seq;
        rule.sRuleName = "r" + std::to_string(seq);
        ASSERT_EQ(store->addRuleInfo(rule), 0);
    }
    ASSERT_EQ(store->getRuleInfo(account, rules, "order by uSeqNum"), 0);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules.front().sRuleName, "r1");
    // The clause is a piece of SQL text, and one that is not an ordering is refused with -3. The
    // delete that follows still finds its rows.
    EXPECT_EQ(store->getRuleInfo(account, rules, "; drop table CRuleInfo"), -3);
    EXPECT_EQ(store->deleteRuleInfo(account), 0);

    CAuthorityInfo who;
    who.uAccountID = account;
    who.sComputerUser = "ann";
    ASSERT_EQ(store->addAuthorityInfo(who), 0);
    std::list<CAuthorityInfo> rows;
    // Authority rows are looked up by the computer user but deleted by the account.
    ASSERT_EQ(store->getAuthorityInfo("ann", rows), 0);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(store->deleteAuthorityInfo(account), 0);
    EXPECT_EQ(store->deleteAuthorityInfo(account), -2);
    EXPECT_TRUE(store->commitDatabase());
}

class StartFromRemovableDisk : public StorageFixture {
protected:
    std::string listFile() { return m_dir.path() + "/NimboUFILE"; }
    void writeList(const std::string &text)
    {
        // Binary mode writes the text byte for byte, so a line end in a test list is not changed
        // on the way to the file.
        std::ofstream file(listFile(), std::ios::binary);
        file << text;
    }
};

TEST_F(StartFromRemovableDisk, MailsOfTheDeleteListGoAndSoDoesTheList)
{
    const unsigned account = addAccount("p@x.com", PROTOCOL_POP3);
    const unsigned inbox = systemFolder(account, FOLDER_TYPE_INBOX);
    const unsigned listed = storeMail(inbox, "u1");
    const unsigned kept = storeMail(inbox, "u3");
    // Database ids: a UID, an id of no mail and empty items are passed over.
    writeList(std::to_string(listed) + ",u3,999999,,");
    // The first check answers true, so the next storage to start takes itself to be running from a
    // removable disk.
    SetUDiskChecks([] { return true; }, nullptr);
    TestStorage atStart;  // the start from the disk runs the clean-up
    CMailInfo mail;
    // The rows are read from the database directly, because the clean-up was done by the second
    // storage object and not by the fixture's store.
    EXPECT_FALSE(db->getMail(listed, mail));
    EXPECT_TRUE(db->getMail(kept, mail));
    EXPECT_FALSE(IsPathExist(listFile()));
}

TEST_F(StartFromRemovableDisk, ListsWithoutIdsAndMissingListsAreHandled)
{
    EXPECT_FALSE(store->clearNimboUDisk());  // no list
    // Commas without ids still count as a list: it is worked through, deletes no mail and the file
    // is removed. Blanks alone are treated as empty and give false.
    writeList(",,,");
    EXPECT_TRUE(store->clearNimboUDisk());
    EXPECT_FALSE(IsPathExist(listFile()));
    writeList("  \n");
    EXPECT_FALSE(store->clearNimboUDisk());
    EXPECT_TRUE(IsPathExist(listFile()));  // an empty list stays
}

class TagMail : public OneAccountStorage {
protected:
    // The result is ignored because a search without rows reports -2. For these tests that simply
    // means an empty vector.
    std::vector<CImapCommand> queued(IMAP_MAIL_EXECUTE_TYPE type)
    {
        std::vector<CImapCommand> rows;
        store->getImapCommandByAccountID(account, type, rows);
        return rows;
    }

    NotifyRecorder notes{{1, 2, 3}};
};

TEST_F(TagMail, StarringQueuesTheFlagStoresItAndTellsTheList)
{
    const unsigned mail = storeMail(inbox, "8");
    // The false says that the mark is to be set, and the call with true further down removes it.
    EXPECT_EQ(CTagMail::instance()->addTagRequest(CTagMail::Star, false, {mail}), 0);
    EXPECT_TRUE(store->isStar(mail));
    const auto rows = queued(IMAP_EXECUTE_FLAGGED);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].iStatus, 1);
    // The first number is the event's type and the second its code. The change event comes first
    // and carries no ids, so a receiver cannot tell from it which mails changed.
    EXPECT_EQ(notes.order(), (std::vector<std::string>{"3,1", "1,15"}));
    EXPECT_EQ(notes.events[0].ids.operation, kIdsChanged);
    EXPECT_TRUE(notes.events[0].ids.ids.empty());
    EXPECT_FALSE(notes.events[1].hasData);

    notes.events.clear();
    CTagMail::instance()->addTagRequest(CTagMail::Star, true, {mail});
    EXPECT_FALSE(store->isStar(mail));
    // The row that waited with 1 now holds 0, so starring and unstarring before a sync leave one
    // command with the last state.
    EXPECT_EQ(queued(IMAP_EXECUTE_FLAGGED)[0].iStatus, 0);
}

TEST_F(TagMail, ReadMarksAlsoTellTheFolderTree)
{
    const unsigned mail = storeMail(inbox, "8");
    CTagMail::instance()->addTagRequest(CTagMail::Read, false, {mail});
    EXPECT_TRUE(store->isRead(mail));
    EXPECT_EQ(queued(IMAP_EXECUTE_SEEN).size(), 1u);
    // Unlike a star, a read mark also posts to the folder tree, as the third and last event.
    EXPECT_EQ(notes.order(), (std::vector<std::string>{"3,1", "1,15", "2,3"}));
    EXPECT_EQ(notes.events[2].ids.operation, kIdsChanged);

    // Marking it read again changes nothing but still tells the GUI.
    const unsigned local = storeMail(inbox, "");
    notes.events.clear();
    CTagMail::instance()->addTagRequest(CTagMail::Read, false, {mail, local});
    // No row is added: one mail is already read, and the other has no UID to name it on the
    // server. The local mark is still stored for both.
    EXPECT_EQ(queued(IMAP_EXECUTE_SEEN).size(), 1u);
    EXPECT_TRUE(store->isRead(local));
    EXPECT_EQ(notes.order().size(), 3u);
}

TEST_F(TagMail, NothingHappensForAnEmptyListOrAnUnknownKind)
{
    const unsigned mail = storeMail(inbox, "8");
    CTagMail::instance()->addTagRequest(CTagMail::Read, false, {});
    // The mail is valid, so only the kind 2, which is neither Star nor Read, can be why nothing is
    // stored or posted.
    CTagMail::instance()->addTagRequest(2, false, {mail});
    EXPECT_TRUE(notes.events.empty());
    EXPECT_FALSE(store->isRead(mail));
}

TEST_F(TagMail, MailsOfAPop3AccountAreOnlyMarkedInTheStore)
{
    const unsigned pop = addAccount("p@x.com", PROTOCOL_POP3);
    const unsigned mail = storeMail(systemFolder(pop, FOLDER_TYPE_INBOX), "uidl");
    CTagMail::instance()->addTagRequest(CTagMail::Star, false, {mail});
    EXPECT_TRUE(store->isStar(mail));
    std::vector<CImapCommand> rows;
    // The star is kept in the store, but no command waits for the POP3 account, hence -2.
    EXPECT_EQ(store->getImapCommandByAccountID(pop, IMAP_EXECUTE_FLAGGED, rows), -2);
}

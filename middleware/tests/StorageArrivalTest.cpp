// Mails entering the store: received headers and whole messages, bodies
// fetched later, imports and opened .eml files.

#include "StorageFixture.h"
#include "base/NotifyCodes.h"

#include "quarlen/MimeRecords.h"
#include "store/ArrivalSteps.h"
#include "store/FileUtil.h"

#include <sqlstore/Database.h>

#include <QDir>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The parser keeps its work files under the user's data folder: point that
// at a folder of the test run.
class DataHome : public ::testing::Environment {
public:
    // Global environments are set up before the first test runs, so the variable is in place
    // before a fixture makes a store. The folder is created first, so the variable never names a
    // folder that is yet to be made.
    void SetUp() override
    {
        // The process ID keeps two test runs on one machine apart; with a shared name, the run
        // that ends first would delete the work files of the other.
        m_folder = QDir::tempPath().toStdString() + "/kelvane-data-" + std::to_string(::getpid());
        QDir().mkpath(QString::fromStdString(m_folder));
        ::setenv("XDG_DATA_HOME", m_folder.c_str(), 1);
    }
    // Runs once after the last test, so the tests of a run share this folder and must not count on
    // finding it empty.
    void TearDown() override { QDir(QString::fromStdString(m_folder)).removeRecursively(); }

private:
    std::string m_folder;
};
::testing::Environment *const g_dataHome = ::testing::AddGlobalTestEnvironment(new DataHome);

std::string fixture(const std::string &name)
{
    return std::string(KELVANE_TEST_DATA) + "/" + name;
}

// The extra text goes right before the blank line that ends the header, so it must be whole lines,
// each closed by CRLF, such as "x-PcFlag: PC-123\r\n". Without its CRLF the final "\r\n" would
// only end that line and the header would have no end.
std::string header(const std::string &subject, const std::string &extra = std::string())
{
    return "From: Ann <ann@x.com>\r\nTo: bob@x.com, Carl <carl@x.com>\r\nSubject: " + subject
        + "\r\nDate: Mon, 6 Mar 2023 10:00:00 +0000\r\n" + extra + "\r\n";
}

// A whole message is the same header followed by a one-line body, so a test can send the header
// alone or the full text under one subject.
std::string message(const std::string &subject, const std::string &extra = std::string())
{
    return header(subject, extra) + "Hello there.\r\n";
}

// Kind and mode are both 1 for a whole message and both 2 for a header-only IMAP arrival in nearly
// all these tests. The size is what the server is said to report; it is not computed from the
// text, so the default of 100 rarely matches it.
MailDesc desc(int kind, int folder, int mode, const std::string &uid, int size = 100)
{
    MailDesc d;
    d.iKind = kind;
    d.iFolderID = folder;
    d.iMode = mode;
    d.iSize = size;
    d.sUID = uid;
    return d;
}

} // namespace

// Adds a Sent folder, a user folder and a recorder of stored-mail notices to the one-account
// store. Tests hand text to the store, then compare three things: the rows read back through
// mailOf, the notices in notes and the filter calls in rules. A notice reads "15,1" for a mail
// announced as new and "15,0" for one stored without that.
class Arrival : public OneAccountStorage {
protected:
    // The base set-up must come first: it makes the store and the account that both folder
    // look-ups need.
    void SetUp() override
    {
        OneAccountStorage::SetUp();
        sent = systemFolder(account, FOLDER_TYPE_SENT);
        user = static_cast<unsigned>(store->addMailFolder(account, "Lists", PROTOCOL_IMAP, 10, 97));
    }

    // Counts what the store lists for the folder, so a duplicate row shows up here even when the
    // returned IDs look right.
    int count(unsigned folder)
    {
        std::vector<int> ids;
        store->getMailsInFolder(folder, ids);
        return static_cast<int>(ids.size());
    }

    unsigned sent = 0, user = 0;
    // The inner braces make a list holding the type 15, not a list of 15 entries. The recorder
    // copies the mail data only for kNotifyStored, so the checks on events[n].mail rely on 15
    // being that type. It listens from the fixture's construction, before SetUp runs.
    NotifyRecorder notes{{15}};
};

TEST_F(Arrival, AHeaderArrivingTwiceIsStoredOnceAndTakesTheServersFlags)
{
    // The size of 900 is unlike the length of the header text, so the check on uMailSize below
    // shows that the descriptor's size is the one stored.
    const MailDesc d = desc(2, static_cast<int>(inbox), 2, "41", 900);
    const int id = store->addNewMail(header("Status"), &d);
    ASSERT_GT(id, 0);
    // A fatal check, because the next lines index events[0] and would read past the end of an
    // empty list.
    ASSERT_EQ(notes.order(), (std::vector<std::string>{"15,1"}));
    EXPECT_EQ(notes.events[0].mail.op, kIdsAdded);
    EXPECT_EQ(notes.events[0].mail.folderId, inbox);
    EXPECT_EQ(notes.events[0].mail.mailId, static_cast<unsigned>(id));
    EXPECT_TRUE(rules.calls.empty());  // no rules on IMAP arrivals
    // Only the header has come, so the mail exists as a row but its content still has to be
    // fetched.
    EXPECT_FALSE(store->isLoadComplete(static_cast<unsigned>(id)));
    CMailInfo mail = mailOf(static_cast<unsigned>(id));
    EXPECT_EQ(mail.sMailUid, "41");
    EXPECT_EQ(mail.uMailSize, 900u);
    EXPECT_EQ(mail.uAccountFolderID, account);
    EXPECT_EQ(mail.uLastFolderID, inbox);

    // The second arrival differs in both flags and subject. The flags must be taken over, since
    // they can change on the server, while the stored subject must stay "Status".
    MailDescExt ext;
    ext.bSeen = true;
    ext.bStar = true;
    EXPECT_EQ(store->addNewMail(header("Changed subject"), &d, &ext), id);
    // A repeat updates the row silently: the count stays at the one notice of the first arrival.
    EXPECT_EQ(notes.events.size(), 1u);
    EXPECT_EQ(count(inbox), 1);
    mail = mailOf(static_cast<unsigned>(id));
    EXPECT_TRUE(mail.uMailStar);
    EXPECT_EQ(mail.iMailStatus, 1);
    EXPECT_EQ(mail.sSubject, "Status");

    // The same UID in another folder is another message.
    const MailDesc elsewhere = desc(2, static_cast<int>(user), 2, "41");
    EXPECT_NE(store->addNewMail(header("Other"), &elsewhere), id);
}

// A batch parsed ahead on another thread is stored as one the store parses
// itself; a parse that does not belong to the batch handed with it is not
// trusted: the batch is parsed again.
TEST_F(Arrival, ABatchParsedAheadIsStoredAsParsed)
{
    // The tag goes into subjects and UIDs alike: tag "a" gives UIDs "a1" and "a2". Batches with
    // different tags therefore never match each other's mails, and a subject tells which batch a
    // stored text came from.
    auto arrivals = [&](const std::string &tag) {
        std::vector<MailArrival> batch(2);
        batch[0].text = message(tag + " whole");
        batch[0].desc = desc(1, static_cast<int>(inbox), 1, tag + "1");
        batch[1].text = header(tag + " header");
        batch[1].desc = desc(2, static_cast<int>(inbox), 2, tag + "2");
        return batch;
    };
    std::vector<MailArrival> batch = arrivals("a");
    std::shared_ptr<CCMIStorage::ParsedArrivals> parsed;
    // The thread is joined at once, so the references it captures stay valid and the parse is
    // complete before it is used. What matters here is that parsing and storing happen on
    // different threads.
    std::thread([&] { parsed = store->parseNewMails(batch); }).join();
    ASSERT_TRUE(parsed);
    // The return value counts the arrivals stored; the mail IDs come back in the result field of
    // each arrival.
    EXPECT_EQ(store->addNewMails(batch, *parsed), 2);
    EXPECT_EQ(mailOf(static_cast<unsigned>(batch[0].result)).sSubject, "a whole");
    EXPECT_EQ(mailOf(static_cast<unsigned>(batch[1].result)).uAccountFolderID, account);
    std::string text;
    EXPECT_EQ(store->readMailContent(static_cast<unsigned>(batch[0].result), text), 0);
    EXPECT_EQ(text, message("a whole"));
    EXPECT_FALSE(store->isLoadComplete(static_cast<unsigned>(batch[1].result)));

    std::vector<MailArrival> other = arrivals("b");
    // The parse of the first batch is handed over with the second one. Had it been used, other[0]
    // would carry the subject "a whole"; "b whole" shows that the text was parsed anew.
    EXPECT_EQ(store->addNewMails(other, *store->parseNewMails(batch)), 2);
    EXPECT_EQ(mailOf(static_cast<unsigned>(other[0].result)).sSubject, "b whole");
    EXPECT_EQ(count(inbox), 4);
}

// Blocks parsed apart are written as one: one commit for them all, each
// arrival's result where its own batch has it; a block handed without its
// parse (or with another batch's) is parsed on the way.
TEST_F(Arrival, BatchesParsedApartAreWrittenInOneCommit)
{
    std::vector<std::vector<MailArrival>> blocks(3);
    for (size_t b = 0; b < blocks.size(); ++b)
        for (int i = 0; i < 3; ++i) {
            // The UID names block and position, so "2-1" is the second arrival of the third block,
            // and a result put in the wrong place shows in its subject.
            const std::string uid = std::to_string(b) + "-" + std::to_string(i);
            MailArrival arrival;
            arrival.text = header("block " + uid);
            arrival.desc = desc(2, static_cast<int>(inbox), 2, uid);
            blocks[b].push_back(arrival);
        }
    // One bad arrival in the middle of a block must not stop its neighbours or the other blocks
    // from being stored.
    blocks[2][1].desc.iFolderID = 0; // refused
    const std::shared_ptr<CCMIStorage::ParsedArrivals> first = store->parseNewMails(blocks[0]);
    // Made from blocks[0] but handed in with blocks[2] below, so it stands for a parse that
    // belongs to another batch.
    const std::shared_ptr<CCMIStorage::ParsedArrivals> stale = store->parseNewMails(blocks[0]);
    // Static because the hook lambda captures nothing and can still reach it. It is zeroed on the
    // next line since a static keeps its value when the test runs again in the same process.
    static std::atomic<int> commits;
    commits = 0;
    // The comparison adds 1 for the Committed step and 0 for the others.
    SetArrivalStepHook([](ArrivalStep step, size_t) { commits += step == ArrivalStep::Committed; });
    const int stored =
        store->addNewMails({{&blocks[0], first.get()}, {&blocks[1], nullptr}, {&blocks[2], stale.get()}});
    // Taken off before the checks: a fatal one ends the test early and would leave the hook
    // counting in later tests.
    SetArrivalStepHook(nullptr);
    // Three blocks of three make 9 arrivals, less the refused one.
    EXPECT_EQ(stored, 8);
    EXPECT_EQ(commits, 1);
    for (size_t b = 0; b < blocks.size(); ++b)
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(blocks[b][i].desc.sUID);
            if (b == 2 && i == 1) {
                EXPECT_EQ(blocks[b][i].result, -20);
                continue;
            }
            ASSERT_GT(blocks[b][i].result, 0);
            // For the third block this also proves the stale parse was dropped: it would have
            // given "block 0-0" where "block 2-0" is expected.
            EXPECT_EQ(mailOf(static_cast<unsigned>(blocks[b][i].result)).sSubject, "block " + blocks[b][i].desc.sUID);
        }
    EXPECT_EQ(count(inbox), 8);
}

// A batch is checked against the mails its folders hold in one go, a few
// hundred UIDs at a time: a UID held is the mail held, a UID twice in one
// batch is one mail, and a UID held in one folder is new in another.
TEST_F(Arrival, ABatchOfHeldNewAndRepeatedUidsStoresEveryMailOnce)
{
    // The batch name leads the subject, so "first 299" or "second 299" tells which arrival's text
    // the row holds.
    auto arrival = [](unsigned folder, int uid, const std::string &batch) {
        MailArrival a;
        a.text = header(batch + " " + std::to_string(uid));
        a.desc = desc(2, static_cast<int>(folder), 2, std::to_string(uid));
        return a;
    };
    std::vector<MailArrival> first;
    // UIDs rise from 1 without gaps, so the mail with UID n is first[n - 1]; the look-up further
    // down depends on that.
    for (int uid = 1; uid <= 300; ++uid)
        first.push_back(arrival(inbox, uid, "first"));
    ASSERT_EQ(store->addNewMails(first), 300);

    std::vector<MailArrival> second;
    // Of these 311 UIDs, 250 to 300 are held already (51 mails) and 301 to 560 are new (260
    // mails). They run downwards, so matching cannot lean on arrivals coming in the order of the
    // stored mails.
    for (int uid = 560; uid >= 250; --uid)
        second.push_back(arrival(inbox, uid, "second"));
    // The same new UID twice in one batch: neither is in the database when the batch starts, so
    // the second can be matched only against the first.
    second.push_back(arrival(inbox, 600, "second"));
    second.push_back(arrival(inbox, 600, "second"));
    // UID 5 is held in the inbox, but this one goes to the user folder and must become a mail of
    // its own.
    second.push_back(arrival(user, 5, "second"));
    // Stars one mail that is already held (299) and one that is new (5), so flags are checked on
    // the update path as well as on the insert path.
    for (MailArrival &a : second)
        if (a.desc.sUID == "299" || a.desc.sUID == "5") {
            a.hasExt = true;
            a.ext.bStar = true;
        }
    // The return value covers held and repeated arrivals too: 311 + 2 + 1 = 314, although only 262
    // rows are added.
    ASSERT_EQ(store->addNewMails(second), static_cast<int>(second.size()));

    for (const MailArrival &a : second) {
        SCOPED_TRACE(a.desc.sUID);
        ASSERT_GT(a.result, 0);
        const int uid = std::stoi(a.desc.sUID);
        const bool held = a.desc.iFolderID == static_cast<int>(inbox) && uid <= 300;
        if (held) {
            EXPECT_EQ(a.result, first[static_cast<size_t>(uid - 1)].result);
        }
        const CMailInfo mail = mailOf(static_cast<unsigned>(a.result));
        EXPECT_EQ(mail.sMailUid, a.desc.sUID);
        // A held mail keeps the subject of its first arrival; the text of the second is not
        // written over it.
        EXPECT_EQ(mail.sSubject, (held ? "first " : "second ") + a.desc.sUID);
        EXPECT_EQ(static_cast<bool>(mail.uMailStar), a.hasExt && a.ext.bStar);
    }
    // The batch ends with UIDs 600, 600 and 5, so these two positions are the repeated pair.
    EXPECT_EQ(second[second.size() - 3].result, second[second.size() - 2].result);
    // 300 mails of the first batch, 260 new ones up to UID 560 and one for UID 600.
    EXPECT_EQ(count(inbox), 561);
    EXPECT_EQ(count(user), 1);
}

// The content file is on the disk before the mail is filtered and announced:
// a listener that opens the new mail finds its text.
TEST_F(Arrival, APop3MailIsWrittenThenFilteredAndAnnounced)
{
    // Starts as false, so a listener that is never called fails the test just like a missing file.
    bool fileAtNotice = false;
    struct Probe {
        CCMIStorage *store;
        bool *fileAtNotice;
    } probe{store, &fileAtNotice};
    // Captures nothing, so it converts to a plain function pointer; the store and the flag reach
    // it through the context pointer instead.
    auto onStored = [](int, void *data, void *context) {
        auto *p = static_cast<Probe *>(context);
        *p->fileAtNotice = p->store->isLoadComplete(static_cast<NotifyFolderMail *>(data)->mailId);
    };
    AddNotify(kNotifyStored, onStored, &probe);
    const std::string text = message("Invoice");
    const MailDesc d = desc(1, static_cast<int>(inbox), 1, "UIDL-1", static_cast<int>(text.size()));
    const int id = store->addNewMail(text, &d);
    // Removed before the first fatal check, because probe lives on this stack frame and a listener
    // left behind would point at it after the test returns.
    DeleteNotify(onStored, &probe);

    ASSERT_GT(id, 0);
    EXPECT_TRUE(fileAtNotice);
    EXPECT_EQ(notes.order(), (std::vector<std::string>{"15,1"}));
    ASSERT_EQ(rules.calls.size(), 1u);
    EXPECT_EQ(rules.calls[0].folderId, static_cast<int>(inbox));
    EXPECT_EQ(rules.calls[0].mailId, static_cast<unsigned>(id));
    EXPECT_EQ(rules.calls[0].sender, "Ann<ann@x.com>");
    EXPECT_EQ(rules.calls[0].receiver, "bob<bob@x.com>;Carl<carl@x.com>;");
    EXPECT_EQ(rules.calls[0].subject, "Invoice");
    EXPECT_EQ(rules.calls[0].size, text.size());
    std::string stored;
    ASSERT_EQ(store->readMailContent(static_cast<unsigned>(id), stored), 0);
    EXPECT_EQ(stored, text);
}

TEST_F(Arrival, OnlyUnreadMailOfAnInboxOrUserFolderIsAnnouncedAsNew)
{
    // Three whole messages, one per reason: Sent is never announced as new, a seen mail in the
    // inbox is not either, and an unread mail in a user folder is. This gives the codes 0, 0 and
    // 1.
    MailDescExt seen;
    seen.bSeen = true;
    const MailDesc toSent = desc(1, static_cast<int>(sent), 1, "u1");
    const MailDesc toInbox = desc(1, static_cast<int>(inbox), 1, "u2");
    const MailDesc toUser = desc(1, static_cast<int>(user), 1, "u3");
    ASSERT_GT(store->addNewMail(message("a"), &toSent), 0);
    ASSERT_GT(store->addNewMail(message("b"), &toInbox, &seen), 0);
    ASSERT_GT(store->addNewMail(message("c"), &toUser), 0);
    EXPECT_EQ(notes.order(), (std::vector<std::string>{"15,0", "15,0", "15,1"}));

    // A rule that moves the mail: the notice names the folder it ended in.
    const unsigned spam = systemFolder(account, FOLDER_TYPE_SPAM);
    // The fake rule moves the mail and writes the new folder into the folderId it was given by
    // reference. The notice can name that folder only if filtering ran before it was posted.
    rules.moveTo = static_cast<int>(spam);
    const MailDesc another = desc(1, static_cast<int>(inbox), 1, "u4");
    const int id = store->addNewMail(message("d"), &another);
    // The mail is unread and was sent to the inbox, yet the code is 0: the folder it ended in
    // decides, not the one it arrived for.
    EXPECT_EQ(notes.events.back().code, 0);
    EXPECT_EQ(notes.events.back().mail.folderId, spam);
    EXPECT_EQ(mailOf(static_cast<unsigned>(id)).uFolderID, spam);
}

TEST_F(Arrival, ASentMailSeenOnTheServerIsMatchedByItsPcFlag)
{
    // Builds the local copy of a sent mail in three steps: an empty mail, filed under Sent, then
    // given the mark "PC-123". It has no server UID yet, so an arrival can be tied to it only by
    // that mark.
    const int copy = store->aEmptyMail();
    ASSERT_EQ(store->Save_Draft_Of_Send(account, static_cast<unsigned>(copy), FOLDER_TYPE_SENT), copy);
    ASSERT_EQ(store->addMailEx(static_cast<unsigned>(copy), "", "PC-123"), copy);

    const MailDesc d = desc(2, static_cast<int>(sent), 2, "77");
    // The ID of the local copy comes back instead of a new one, and the copy takes over UID "77",
    // by which later passes can match it.
    EXPECT_EQ(store->addNewMail(header("Sent one", "x-PcFlag: PC-123\r\n"), &d), copy);
    EXPECT_EQ(mailOf(static_cast<unsigned>(copy)).sMailUid, "77");
    EXPECT_EQ(count(sent), 1);
    EXPECT_TRUE(notes.events.empty());

    // The same mark in another folder is not that copy.
    const MailDesc other = desc(2, static_cast<int>(inbox), 2, "78");
    EXPECT_NE(store->addNewMail(header("Sent one", "x-PcFlag: PC-123\r\n"), &other), copy);
    EXPECT_EQ(count(inbox), 1);
}

TEST_F(Arrival, RefusedAndFailedArrivalsGiveTheirCodes)
{
    // Folder 0, no descriptor and an empty text are all refused with -20, for arrivals and for
    // folder 0 on import as well.
    const MailDesc noFolder = desc(1, 0, 1, "x");
    const MailDesc good = desc(1, static_cast<int>(inbox), 1, "x");
    EXPECT_EQ(store->addNewMail(message("a"), &noFolder), -20);
    EXPECT_EQ(store->addNewMail(message("a"), nullptr), -20);
    EXPECT_EQ(store->addNewMail("", &good), -20);
    EXPECT_EQ(store->MailImport(message("a"), &noFolder, nullptr, true), -20);

    // No UID, and the folder holds a local mail: nothing to match it by.
    storeMail(inbox, "");
    const MailDesc noUid = desc(1, static_cast<int>(inbox), 1, "");
    EXPECT_EQ(store->addNewMail(message("a"), &noUid), -10);
    EXPECT_TRUE(notes.events.empty());

    const MailDesc import = desc(1, static_cast<int>(user), 1, "");
    const int first = store->MailImport(message("Same"), &import, nullptr, true);
    ASSERT_GT(first, 0);
    // The last argument turns on the check for a message already in the folder: with true the
    // second import is refused with -23, with false it is stored again under a higher ID.
    EXPECT_EQ(store->MailImport(message("Same"), &import, nullptr, true), -23);
    EXPECT_GT(store->MailImport(message("Same"), &import, nullptr, false), first);
    EXPECT_TRUE(notes.events.empty());  // imports report their own progress
    // Unlike POP3 arrivals, imports are not run through the filter rules.
    EXPECT_TRUE(rules.calls.empty());
    EXPECT_TRUE(store->isLoadComplete(static_cast<unsigned>(first)));
}

// The database refusing the insert, the update or the look-up: each gives its
// code and nothing is announced.
TEST_F(Arrival, DatabaseFailuresGiveTheirCodes)
{
    const MailDesc d = desc(2, static_cast<int>(inbox), 2, "5");
    const int id = store->addNewMail(header("Kept"), &d);
    ASSERT_GT(id, 0);
    // Drops the notice of the mail stored above, so the final check covers the failing calls
    // alone.
    notes.events.clear();
    {
        // A second connection to the store's own database file. The block closes it before the
        // store is used again, so it cannot hold a lock in the way of the calls that follow.
        sqlstore::Database raw(sqlstore::Options(m_dir.path() + "/tamsin.fdb"));
        ASSERT_EQ(raw.open(), sqlstore::OpenResult::Opened);
        auto tx = raw.write();
        // Each trigger aborts just the statement a test call aims at: inserts with the subject
        // "refused" here, and below updates that set the status to 1, which is what a seen flag
        // writes. Other reads and writes still work.
        tx.exec("CREATE TRIGGER refuseInsert BEFORE INSERT ON CMailInfo WHEN NEW.sSubject='refused' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        tx.exec("CREATE TRIGGER refuseUpdate BEFORE UPDATE ON CMailInfo WHEN NEW.iMailStatus=1 "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        ASSERT_TRUE(tx.commit());
    }
    const MailDesc other = desc(2, static_cast<int>(inbox), 2, "6");
    EXPECT_EQ(store->addNewMail(header("refused"), &other), -21);
    EXPECT_EQ(store->MailImport(message("refused"), &other, nullptr, false), -21);
    MailDescExt seen;
    seen.bSeen = true;
    // The look-up finds UID "5" and tries to mark the mail as seen, so it is the update that
    // fails; the row must still hold status 0 afterwards.
    EXPECT_EQ(store->addNewMail(header("Kept"), &d, &seen), -22);
    EXPECT_EQ(mailOf(static_cast<unsigned>(id)).iMailStatus, 0);
    EXPECT_EQ(count(inbox), 1);
    {
        sqlstore::Database raw(sqlstore::Options(m_dir.path() + "/tamsin.fdb"));
        ASSERT_EQ(raw.open(), sqlstore::OpenResult::Opened);
        auto tx = raw.write();
        // With the table gone under its old name, the look-up that comes before an insert already
        // fails. That gives -3 rather than the -21 of a refused insert.
        tx.exec("ALTER TABLE CMailInfo RENAME TO CMailInfoGone");
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(store->addNewMail(header("Lost"), &other), -3);
    EXPECT_TRUE(notes.events.empty());
}

// Two receive passes handing over the same message at once store it once.
TEST_F(Arrival, ConcurrentArrivalsOfOneMessageStoreItOnce)
{
    const int kThreads = 4;
    const int kMessages = 30;
    std::atomic<int> failures{0};
    // Sized before the threads start, and each thread appends to its own inner list, so no lock is
    // needed.
    std::vector<std::vector<int>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, since the loop changes t while earlier threads
        // are still running.
        threads.emplace_back([&, t] {
            for (int n = 0; n < kMessages; ++n) {
                // All four threads use the same UIDs 0 to 29, so each message is handed over four
                // times, often at nearly the same moment.
                const MailDesc d = desc(2, static_cast<int>(inbox), 2, std::to_string(n));
                const int id = store->addNewMail(header("m" + std::to_string(n)), &d);
                if (id <= 0)
                    ++failures;
                ids[t].push_back(id);
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(count(inbox), kMessages);
    // Each list is in message order, so equal lists mean that all threads got the same mail ID for
    // the same message.
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(ids[t], ids[0]);
    // 120 calls but 30 notices: only the call that really inserts a message announces it.
    EXPECT_EQ(notes.events.size(), static_cast<size_t>(kMessages));
}

TEST_F(Arrival, EveryStoredMailChecksTheRemovableDisksSpace)
{
    std::vector<int> checks;
    // The first callback answers true so that the space check is made; the second records the
    // amount it is given. It refers to a local list, and the fixture's TearDown clears both
    // callbacks once the test is over.
    SetUDiskChecks([] { return true; }, [&checks](int mib) { checks.push_back(mib); });
    const MailDesc d = desc(2, static_cast<int>(inbox), 2, "1");
    store->addNewMail(header("a"), &d);
    store->addNewMail(header("a"), &d);
    // The second call only meets a mail that is already held, yet it checks the space as well,
    // hence two entries.
    EXPECT_EQ(checks, (std::vector<int>{500, 500}));
}

TEST_F(Arrival, TheParsedFieldsOfAMessage)
{
    // Opened as binary so that line ends and 8-bit text reach the parser exactly as they are in
    // the file.
    std::ifstream file(fixture("thunderbird_attachment.eml"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CMailInfo mail;
    CMailExtendInfo ext;
    std::list<CAttachmentInfo> attachments;
    ASSERT_EQ(store->MIME2MailInfo(text + "", mail, ext, attachments), 0);
    EXPECT_EQ(mail.sSubject, "Quarterly report");
    EXPECT_EQ(mail.sSender, "Alice Example<alice@example.org>");
    EXPECT_EQ(mail.sReceiver, "Bob Builder<bob@example.org>;carol<carol@example.org>;");
    EXPECT_EQ(mail.sCcReceiver, "Dave<dave@example.org>;");
    EXPECT_EQ(mail.sBccReceiver, "");
    EXPECT_NE(mail.sPlainText.find("the report is attached."), std::string::npos);
    // Attachment names are joined into one string in which each is closed by "|", even when there
    // is a single one.
    EXPECT_EQ(mail.sAttachName, "report-Q2.pdf|");
    EXPECT_TRUE(mail.uHaveAttach);
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments.front().sAttachmentName, "report-Q2.pdf");
    EXPECT_EQ(attachments.front().uAttachmentSize, 83u);
    // The date as the message writes it, taken as local time.
    const QDateTime expected(QDate(2023, 6, 2), QTime(17, 5, 12));
    EXPECT_EQ(mail.cMailTime.stamp(), expected.toSecsSinceEpoch());

    CMailInfo flags;
    // The value "100000" sets uEncrypt and leaves uMailGroup clear, so the digits are read one by
    // one and not as a number that is merely non-zero.
    ASSERT_EQ(store->MIME2MailInfo(header("x", "X-ExtendFlag: 100000\r\nx-PcFlag: PC-9\r\n"), flags, ext, attachments),
              0);
    EXPECT_TRUE(flags.uEncrypt);
    EXPECT_FALSE(flags.uMailGroup);
    EXPECT_EQ(ext.sPCFlag, "PC-9");

    // The fields are name, address and charset. Without an address the result is the bare name,
    // with no empty angle brackets after it.
    stAddress nameOnly{"Ann", "", "UTF-8"};
    std::string out;
    EXPECT_EQ(store->formatAddressName(nameOnly, out), "Ann");
    // A name that holds a bracket or a separator is stored quoted, so it reads back as a name.
    EXPECT_EQ(store->formatAddressName(stAddress{"Boss <boss", "x@evil.example", "UTF-8"}, out),
              "\"Boss <boss\"<x@evil.example>");
    EXPECT_EQ(store->formatAddressName(stAddress{"Doe; J", "j@x", "UTF-8"}, out), "\"Doe; J\"<j@x>");
    // Any other name is stored as it reads, as earlier builds stored it.
    EXPECT_EQ(store->formatAddressName(stAddress{"J. Smith", "j@x", "UTF-8"}, out), "J. Smith<j@x>");
    EXPECT_EQ(store->formatAddressName(stAddress{"Smith (Sales)", "s@x", "UTF-8"}, out), "Smith (Sales)<s@x>");
    // An unmatched parenthesis is no reason to quote a name either.
    EXPECT_EQ(store->formatAddressName(stAddress{"Bob :-(", "b@x", "UTF-8"}, out), "Bob :-(<b@x>");
    EXPECT_EQ(store->MIMEString2DbString(stString{"a\xff", ""}), "a\xff");  // no charset: as it came
}

TEST_F(Arrival, ABodyFetchedLaterFillsTheHeaderOnlyMail)
{
    std::ifstream file(fixture("thunderbird_attachment.eml"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Cuts after the blank line; the 4 is the length of "\r\n\r\n", so the header keeps its own
    // end.
    const std::string head = text.substr(0, text.find("\r\n\r\n") + 4);
    const MailDesc d = desc(2, static_cast<int>(inbox), 2, "55", 2048);
    MailDescExt ext;
    ext.bStar = true;
    const int id = store->addNewMail(head, &d, &ext);
    ASSERT_GT(id, 0);
    // The count is known before the body is there; the names and sizes of attachments come with
    // the body.
    EXPECT_EQ(store->getAttachmentNum(static_cast<unsigned>(id)), 1);  // the header's multipart/mixed

    // This call finds the mail by folder and UID, SaveImapBody by mail ID. Both store the same
    // body, and the second time must not add another attachment row.
    EXPECT_EQ(store->writeMailContent(inbox, "55", text), 0);
    EXPECT_EQ(store->SaveImapBody(static_cast<unsigned>(id), text), 0);  // again: no second row
    CMailInfo mail = mailOf(static_cast<unsigned>(id));
    EXPECT_EQ(mail.sSubject, "Quarterly report");
    // Star, size and UID came with the header arrival and not from the message text, so storing
    // the parsed body must leave them alone. The size stays 2048 whatever the length of the text.
    EXPECT_TRUE(mail.uMailStar);
    EXPECT_EQ(mail.uMailSize, 2048u);
    EXPECT_EQ(mail.sMailUid, "55");
    std::list<std::string> names;
    ASSERT_EQ(store->getAttachmentName(static_cast<unsigned>(id), names), 0);
    EXPECT_EQ(names, (std::list<std::string>{"report-Q2.pdf"}));
    EXPECT_TRUE(store->isLoadComplete(static_cast<unsigned>(id)));

    EXPECT_EQ(store->writeMailContent(user, "55", text), -1);  // not that folder's UID
    EXPECT_EQ(store->SaveImapBody(4242, text), -1);
}

// A body that arrives while the reader marks, stars or moves its mail (the
// on-demand fetch of the mail being opened) leaves what the reader set.
TEST_F(Arrival, ABodyStoredMeanwhileKeepsWhatTheMailWasGivenMeanwhile)
{
    // Long enough that parsing it takes a while.
    std::string text = header("big");
    for (int line = 0; line < 20000; ++line)
        text += "Hello there, this is line " + std::to_string(line) + " of a long mail.\r\n";
    const MailDesc d = desc(2, static_cast<int>(inbox), 2, "7");
    const int id = store->addNewMail(header("big"), &d);
    ASSERT_GT(id, 0);
    const unsigned mail = static_cast<unsigned>(id);
    // Each round's last change lands while the body is parsed or between
    // the changes of one mark; a body that wrote back the row it read before
    // its parse loses it in most rounds.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> done{false};
        // The flag is set whatever SaveImapBody returns, so a failure is reported but cannot leave
        // the loop below running for ever.
        std::thread body([&] {
            EXPECT_EQ(store->SaveImapBody(mail, text), 0);
            done = true;
        });
        bool read = false;
        unsigned folder = inbox;
        // Each pass makes three separate changes, so the body can be stored before, between or
        // after them. When the loop ends, read and folder hold the values set last, and the row is
        // compared with those.
        while (!done) {
            read = !read;
            folder = folder == inbox ? user : inbox;
            EXPECT_TRUE(store->setRead(mail, read));
            EXPECT_TRUE(store->setStar(mail, read));
            EXPECT_EQ(store->moveMail(mail, folder), id);
        }
        // Joined before the row is read, so that the comparison sees the finished state of both
        // sides.
        body.join();
        const CMailInfo row = mailOf(mail);
        EXPECT_EQ(row.sSubject, "big");
        // The lines are numbered from 0, so 19999 is the last one and shows that the whole body
        // was stored.
        EXPECT_NE(row.sPlainText.find("line 19999"), std::string::npos);
        EXPECT_EQ(store->isRead(mail), read);
        EXPECT_EQ(store->isStar(mail), read);
        EXPECT_EQ(row.uFolderID, folder);
        EXPECT_EQ(row.sMailUid, "7");
    }
}

TEST_F(Arrival, AnEmlFileOpensAsAHiddenTemporaryMail)
{
    const int id = store->openEmlFile(fixture("thunderbird_attachment.eml"));
    ASSERT_GT(id, 0);
    const unsigned mailId = static_cast<unsigned>(id);
    EXPECT_TRUE(store->isTempOpen(mailId));
    const CMailInfo mail = mailOf(mailId);
    // The value 2 marks the temporary mail, which has a row like other mails so that the usual
    // getters work on it.
    EXPECT_EQ(mail.iDelFalg, 2);
    EXPECT_EQ(mail.sSubject, "Quarterly report");
    EXPECT_EQ(store->getSender(mailId), "Alice Example<alice@example.org>");
    QDateTime time;
    ASSERT_EQ(store->getTime(mailId, time), 0);
    EXPECT_EQ(time, QDateTime(QDate(2023, 6, 2), QTime(17, 5, 12)));
    std::list<CAttachmentInfo> attachments;
    ASSERT_EQ(store->getAttachmentByUid(mailId, attachments), 0);
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments.front().sAttachmentName, "report-Q2.pdf");
    EXPECT_EQ(attachments.front().uAttachmentSize, 83u);
    std::string content;
    EXPECT_EQ(store->readMailContent(mailId, content), 0);  // for the reader
    // The opposite case: a normal mail of a folder must not be taken for a temporary one.
    EXPECT_FALSE(store->isTempOpen(storeMail(inbox)));
}

TEST_F(Arrival, AGbkEmlFileShowsItsTextInUtf8)
{
    const int id = store->openEmlFile(fixture("foxmail_gbk.eml"));
    ASSERT_GT(id, 0);
    const CMailInfo mail = mailOf(static_cast<unsigned>(id));
    // The expected texts here are UTF-8, so subject, sender, body and attachment name must all
    // have been converted from the charset of the file.
    EXPECT_EQ(mail.sSubject, "会议通知");
    EXPECT_EQ(mail.sSender, "张三<zhangsan@example.cn>");
    EXPECT_EQ(mail.sReceiver, "lisi<lisi@example.cn>;wangwu<wangwu@example.cn>;");
    EXPECT_NE(mail.sPlainText.find("明天上午十点"), std::string::npos);
    EXPECT_EQ(mail.sAttachName, "议程.txt|");
    EXPECT_EQ(store->getAttachmentNum(static_cast<unsigned>(id)), 1);
    const QDateTime expected(QDate(2023, 3, 14), QTime(9, 26, 41));
    EXPECT_EQ(mail.cMailTime.stamp(), expected.toSecsSinceEpoch());
}

TEST_F(Arrival, FilesThatAreNoMailDoNotOpen)
{
    const std::string empty = m_dir.path() + "/empty.eml";
    // Opening the stream for writing creates the file; closing it at once leaves it with no bytes.
    std::ofstream(empty).close();
    // A header with no body is accepted by addNewMail, where the body can be fetched later, but
    // not from a file, where nothing more will come.
    EXPECT_EQ(store->openEmlFile(fixture("headers_only.eml")), -1);
    EXPECT_EQ(store->openEmlFile(empty), -1);
    EXPECT_EQ(store->openEmlFile(m_dir.path() + "/missing.eml"), -1);
    // A folder or a FIFO picked in an "open mail" dialog: refused at once.
    ASSERT_EQ(::mkdir((m_dir.path() + "/folder.eml").c_str(), 0700), 0);
    // Opening a FIFO for reading normally waits until something opens it for writing. Nothing does
    // so here, so code that simply opened the path would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((m_dir.path() + "/fifo.eml").c_str(), 0600), 0);
    EXPECT_EQ(store->openEmlFile(m_dir.path() + "/folder.eml"), -1);
    EXPECT_EQ(store->openEmlFile(m_dir.path() + "/fifo.eml"), -1);
    std::list<CMailInfo> all;
    // Asks the database for its rows directly, so a hidden temporary mail would be seen even
    // though it belongs to no folder listing.
    db->getAllMails(all);
    EXPECT_TRUE(all.empty());  // no temporary mail was left behind
}

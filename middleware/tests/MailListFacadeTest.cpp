// The mail-list facade: new-mail announcements, reloads from the timer after
// arrivals, sorting, the operations on selected mails with what they queue
// for IMAP servers, and the shown folder's life.

#include "MailListFacadeFixture.h"

#include "kelvane/NotifyFolderMail.h"
#include "kelvane/SendMailInfo.h"
#include "store/MailSchema.h"
#include "transport/MailListCalls.h"
#include "transport/send/CSendMail.h"

#include <sqlstore/Database.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace {

class MailListFacade : public MailListFacadeFixture {
protected:
    void stored(int code, int folderId, int mailId)
    {
        NotifyFolderMail m;
        m.folderId = static_cast<unsigned>(folderId);
        m.mailId = static_cast<unsigned>(mailId);
        ExecNotify(kNotifyStored, code, &m);
    }

    void passEnded(int account) { ExecNotify(kNotifyStored, kAccountMailStored, &account); }

    ListRecorder notes;
};

// (15,33) announces what (15,1) brought into the account's folders: the ids
// only while at most two were collected, the count always.
TEST_F(MailListFacade, NewMailIsAnnouncedPerAccountAfterTheReceivePass)
{
    const int inbox = folder(imap, FOLDER_TYPE_INBOX);
    const int a = userFolder(imap, "a");
    const int b = userFolder(imap, "b");
    struct Case {
        const char *name;
        std::vector<int> folders;  // one new mail in each
        bool idsGiven;
        int count;
    } cases[] = {
        {"inbox and a user folder", {inbox, a}, true, 2},
        {"three in one folder", {a, a, a}, false, 3},
        {"one in each of three folders", {inbox, a, b}, true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notes.clear();
        std::vector<int> ids;
        for (int f : c.folders) {
            ids.push_back(mail(f, imap));
            stored(kStoredUnreadMail, f, ids.back());
        }
        passEnded(imap);
        const auto announced = notes.announced();
        ASSERT_EQ(announced.size(), 1u);
        EXPECT_EQ(announced[0].accountId, imap);
        EXPECT_EQ(announced[0].mailCount, c.count);
        const std::vector<int> expected = c.idsGiven ? std::vector<int>(ids.begin(), ids.begin() + 2) : std::vector<int>();
        EXPECT_EQ(announced[0].mailIds, expected);
        // Announced once: the next pass has nothing left.
        passEnded(imap);
        EXPECT_EQ(notes.announced().size(), 1u);
    }
}

TEST_F(MailListFacade, OnlyUnreadArrivalsThatShowAsNewAreAnnounced)
{
    const int inbox = folder(imap, FOLDER_TYPE_INBOX);
    const int spamFolder = folder(imap, FOLDER_TYPE_SPAM);
    const int popInbox = folder(pop, FOLDER_TYPE_INBOX);
    const int plain = mail(inbox, imap);
    stored(kStoredMail, inbox, plain);            // (15,0) alone announces nothing
    stored(kStoredUnreadMail, spamFolder, mail(spamFolder, imap));  // spam is never new mail
    const int other = mail(popInbox, pop);
    stored(kStoredUnreadMail, popInbox, other);  // another account's mail waits for its own pass
    const int fresh = mail(inbox, imap);
    stored(kStoredUnreadMail, inbox, fresh);

    passEnded(imap);
    auto announced = notes.announced();
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].mailIds, std::vector<int>{fresh});
    EXPECT_EQ(announced[0].mailCount, 1);

    passEnded(pop);
    announced = notes.announced();
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[1].accountId, pop);
    EXPECT_EQ(announced[1].mailIds, std::vector<int>{other});
}

// Arrivals for the shown folder only mark the list; the next timer pass
// reloads it once, however many came.
TEST_F(MailListFacade, ArrivalsFromAWorkerReloadOnceAtTheNextTimerPass)
{
    const int inbox = folder(imap, FOLDER_TYPE_INBOX);
    list->setCurrentMailFolder(inbox);
    ASSERT_TRUE(list->timerActive());
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(mail(inbox, imap));
    notes.clear();
    // The main thread is blocked while the worker posts, so no timer pass
    // can fall between the three.
    std::thread receiver([&] {
        for (int id : ids)
            stored(kStoredMail, inbox, id);
    });
    receiver.join();
    EXPECT_TRUE(listed().empty());

    ASSERT_TRUE(waitFor([&] { return notes.changesWith(1) > 0; }));
    spin(3 * kInterval);
    EXPECT_EQ(notes.changesWith(1), 1);
    EXPECT_EQ(notes.changes().size(), 1u);
    EXPECT_EQ(list->totalMailNumber(), 3);
}

TEST_F(MailListFacade, NoReloadWhileSearchingOrAfterTheFolderChanged)
{
    const int inbox = folder(imap, FOLDER_TYPE_INBOX);
    const int sent = folder(imap, FOLDER_TYPE_SENT);
    list->setCurrentMailFolder(inbox);

    const int before = mail(inbox, imap, "old news");
    list->search({{QString("nothing matches"), SEARCH_SUBJECT}});
    EXPECT_TRUE(listed().empty());
    notes.clear();
    stored(kStoredMail, inbox, mail(inbox, imap));
    spin(3 * kInterval);
    EXPECT_EQ(notes.changesWith(1), 0);
    list->search({{QString("Old"), SEARCH_SUBJECT}});
    EXPECT_EQ(listed(), std::vector<int>{before});
    list->search(QString(), 0);
    EXPECT_EQ(list->totalMailNumber(), 2);

    notes.clear();
    stored(kStoredMail, inbox, mail(inbox, imap));
    list->setCurrentMailFolder(sent);  // drops what was pending for the inbox
    spin(3 * kInterval);
    EXPECT_EQ(notes.changesWith(1), 0);
    EXPECT_TRUE(list->timerActive());
}

// A receive pass that ends while arrivals are pending reloads at once.
TEST_F(MailListFacade, TheEndOfAPassReloadsPendingArrivals)
{
    const int inbox = folder(imap, FOLDER_TYPE_INBOX);
    list->setCurrentMailFolder(inbox);
    const int id = mail(inbox, imap);
    stored(kStoredMail, inbox, id);
    notes.clear();
    passEnded(imap);
    EXPECT_EQ(notes.changesWith(1), 1);
    EXPECT_EQ(listed(), std::vector<int>{id});
}

TEST_F(MailListFacade, SortingByTheStarColumnKeepsTheSort)
{
    list->setCurrentMailFolder(folder(imap, FOLDER_TYPE_INBOX));
    list->sortBy(3);
    ASSERT_EQ(list->sortingColumn(), 3);
    notes.clear();
    list->sortBy(1);
    EXPECT_EQ(list->sortingColumn(), 3);
    EXPECT_TRUE(list->sortingOrder());
    ASSERT_EQ(notes.changes().size(), 1u);
    EXPECT_EQ(notes.changes()[0].operation, kIdsReload);
}

TEST_F(MailListFacade, SpamMovesToTheSpamFolderAndBackToTheInbox)
{
    for (int account : {imap, pop}) {
        SCOPED_TRACE(account == imap ? "imap" : "pop");
        const int inbox = folder(account, FOLDER_TYPE_INBOX);
        const int spamFolder = folder(account, FOLDER_TYPE_SPAM);
        const int good = mail(inbox, account, "good", "1");
        const int bad = mail(spamFolder, account, "bad", "2");
        list->spam({good, bad});
        EXPECT_EQ(folderOf(good), spamFolder);
        EXPECT_EQ(folderOf(bad), inbox);
    }
    // Only the IMAP account's mails go to its server, from where they lay.
    const int inbox = folder(imap, FOLDER_TYPE_INBOX);
    const int spamFolder = folder(imap, FOLDER_TYPE_SPAM);
    const auto moves = queued(imap, IMAP_EXECUTE_MOVE);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0][1], static_cast<unsigned>(inbox));
    EXPECT_EQ(moves[0][2], static_cast<unsigned>(spamFolder));
    EXPECT_EQ(moves[1][1], static_cast<unsigned>(spamFolder));
    EXPECT_EQ(moves[1][2], static_cast<unsigned>(inbox));
    EXPECT_TRUE(queued(pop, IMAP_EXECUTE_MOVE).empty());
}

TEST_F(MailListFacade, DeleteMovesToTheDeletedFolderAndQueuesTheServerMove)
{
    const int inbox = folder(imap, FOLDER_TYPE_INBOX);
    const int deleted = folder(imap, FOLDER_TYPE_DELETED);
    const int id = mail(inbox, imap);
    const int again = mail(deleted, imap, "s", "8");
    list->setCurrentMailFolder(inbox);
    ASSERT_EQ(listed(), std::vector<int>{id});
    notes.clear();

    list->del({id, again, 99999});
    EXPECT_EQ(folderOf(id), deleted);
    EXPECT_EQ(folderOf(again), deleted);
    EXPECT_TRUE(listed().empty());
    // One (3,1) operation 3 per moved mail, also for the one already there;
    // then the reload of the shown folder.
    const auto changes = notes.changes();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].operation, kIdsRemoved);
    EXPECT_EQ(changes[0].ids, std::vector<int>{id});
    EXPECT_EQ(changes[1].operation, kIdsRemoved);
    EXPECT_EQ(changes[1].ids, std::vector<int>{again});
    EXPECT_EQ(changes[2].operation, kIdsReload);
    // The mail already in the deleted folder has nothing to do on the server.
    EXPECT_EQ(queued(imap, IMAP_EXECUTE_MOVE),
              (std::vector<std::vector<unsigned>>{{static_cast<unsigned>(id), static_cast<unsigned>(inbox),
                                                   static_cast<unsigned>(deleted)}}));
}

TEST_F(MailListFacade, DeleteForGoodMarksImapMailsAndRemovesOthers)
{
    const int inbox = folder(imap, FOLDER_TYPE_INBOX);
    const int id = mail(inbox, imap);
    const int local = mail(folder(pop, FOLDER_TYPE_INBOX), pop);
    list->setCurrentMailFolder(inbox);
    list->completelyDelete({id, local});
    CMailInfo kept;
    ASSERT_EQ(store->getMail(static_cast<unsigned>(id), kept), id);
    EXPECT_EQ(kept.iDelFalg, 2);
    EXPECT_EQ(store->getMail(static_cast<unsigned>(local), kept), -1);
    EXPECT_TRUE(listed().empty());
    const auto deletes = queued(imap, IMAP_EXECUTE_DELETE);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0][0], static_cast<unsigned>(id));
}

TEST_F(MailListFacade, MoveQueuesOnlyWhatMovedLocally)
{
    const int inbox = folder(imap, FOLDER_TYPE_INBOX);
    const int target = userFolder(imap, "target");
    const int moved = mail(inbox, imap, "fine", "1");
    const int stuck = mail(inbox, imap, "stuck", "2");
    {
        sqlstore::Database raw(sqlstore::Options(m_dir.path() + "/tamsin.fdb"));
        ASSERT_EQ(raw.open(), sqlstore::OpenResult::Opened);
        auto tx = raw.write();
        tx.exec("CREATE TRIGGER refuseMove BEFORE UPDATE OF uFolderID ON CMailInfo WHEN NEW.sSubject='stuck' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        ASSERT_TRUE(tx.commit());
    }
    list->move({moved, stuck}, target);
    EXPECT_EQ(folderOf(moved), target);
    EXPECT_EQ(folderOf(stuck), inbox);
    EXPECT_EQ(queued(imap, IMAP_EXECUTE_MOVE),
              (std::vector<std::vector<unsigned>>{{static_cast<unsigned>(moved), static_cast<unsigned>(inbox),
                                                   static_cast<unsigned>(target)}}));

    // Neither do del and spam queue a mail that stayed where it was; they count it.
    EXPECT_EQ(list->del({stuck}), 1);
    EXPECT_EQ(list->spam({stuck}), 1);
    EXPECT_EQ(folderOf(stuck), inbox);
    EXPECT_EQ(queued(imap, IMAP_EXECUTE_MOVE).size(), 1u);

    // A folder that does not exist takes no mail.
    list->move({moved}, 99999);
    EXPECT_EQ(folderOf(moved), target);
}

// An account whose deleted or spam folder is gone: the mail stays, nothing is queued, and the
// caller learns how many stayed.
TEST_F(MailListFacade, AMissingSystemFolderIsReportedAndMovesNothing)
{
    const int inbox = folder(imap, FOLDER_TYPE_INBOX);
    const int id = mail(inbox, imap);
    ASSERT_EQ(store->deleteMailFolderTree(static_cast<unsigned>(folder(imap, FOLDER_TYPE_DELETED))), 0);
    ASSERT_EQ(store->deleteMailFolderTree(static_cast<unsigned>(folder(imap, FOLDER_TYPE_SPAM))), 0);
    EXPECT_EQ(list->del({id, id}), 2);
    EXPECT_EQ(list->spam({id}), 1);
    EXPECT_EQ(folderOf(id), inbox);
    EXPECT_TRUE(queued(imap, IMAP_EXECUTE_MOVE).empty());
}

TEST_F(MailListFacade, CopyQueuesTheCopiesForTheServer)
{
    const int inbox = folder(imap, FOLDER_TYPE_INBOX);
    const int target = userFolder(imap, "target");
    const int original = mail(inbox, imap);
    list->copy({original, 99999}, target);
    std::vector<int> inTarget;
    store->getMailsInFolder(static_cast<unsigned>(target), inTarget);
    ASSERT_EQ(inTarget.size(), 1u);
    EXPECT_NE(inTarget[0], original);
    EXPECT_EQ(folderOf(original), inbox);
    const auto copies = queued(imap, IMAP_EXECUTE_COPY);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0][0], static_cast<unsigned>(inTarget[0]));
}

TEST_F(MailListFacade, TheShownFolder)
{
    EXPECT_EQ(list->currentMailAccountID(), 0);
    EXPECT_EQ(list->currentMailFolder(), 0);
    EXPECT_FALSE(list->isCurrentAtAccount());
    EXPECT_FALSE(list->timerActive());

    // An account's own folder lists nothing and refreshes nothing.
    mail(imap, imap);
    list->setCurrentMailFolder(imap);
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(list->imapRefreshed.empty());
    EXPECT_EQ(list->receiverTold, std::vector<int>{imap});
    EXPECT_EQ(list->currentMailAccountID(), imap);
    EXPECT_TRUE(list->isCurrentAtAccount());

    const int inbox = folder(imap, FOLDER_TYPE_INBOX);
    const int id = mail(inbox, imap);
    list->setCurrentMailFolder(inbox);
    EXPECT_EQ(list->imapRefreshed, std::vector<int>{inbox});
    EXPECT_EQ(listed(), std::vector<int>{id});
    EXPECT_FALSE(list->isCurrentAtAccount());

    // Only the shown folder is refreshed; deleteMail takes a listed mail out.
    list->refreshMailFolder(folder(imap, FOLDER_TYPE_SENT));
    EXPECT_EQ(list->imapRefreshed.size(), 1u);
    EXPECT_TRUE(list->deleteMail(id));
    EXPECT_FALSE(list->deleteMail(id));
    EXPECT_EQ(list->totalMailNumber(), 0);
    list->refreshMailFolder(inbox);
    EXPECT_EQ(listed(), std::vector<int>{id});
}

// A worker changes the folder the GUI is showing just after the list read it
// (its read is held on the old state by a read transaction of this thread)
// and asks for a reload from its own thread: a send's move into Sent, a
// server change found by a receive pass. The folder is not yet the shown one
// when the worker asks; the list still ends up with the mail, and the
// worker never loads the list itself.
TEST_F(MailListFacade, AReloadAskedWhileTheFolderIsBeingShownIsNotLost)
{
    const int drafts = folder(pop, FOLDER_TYPE_DRAFTS);
    const int sent = folder(pop, FOLDER_TYPE_SENT);
    const struct {
        const char *name;
        std::function<void(int mailId)> change;
    } cases[] = {
        {"a send's move into Sent",
         [&](int mailId) {
             Send_MailInfo_Tag record;
             record.iAccountID = pop;
             record.iMailID = mailId;
             CSendMail::moveToSentFolder(record);
         }},
        {"a receive pass's reload of the shown folder",
         [&](int mailId) {
             store->moveMail(static_cast<unsigned>(mailId), static_cast<unsigned>(sent));
             MailList().reloadShown();
         }},
    };
    std::vector<int> inSent;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int id = mail(drafts, pop, c.name, "");
        list->setCurrentMailFolder(folder(pop, FOLDER_TYPE_INBOX));
        const std::thread::id listThread = std::this_thread::get_id();
        std::vector<std::thread::id> loadedOn;
        {
            sqlstore::Transaction reading = GetDataBase()->read();
            ASSERT_TRUE(reading.exec("SELECT count(*) FROM CMailInfo"));
            list->whileShowing = [&](int shown) {
                loadedOn.push_back(std::this_thread::get_id());
                if (shown == sent && loadedOn.size() == 1)
                    std::thread([&] { c.change(id); }).join();
            };
            list->setCurrentMailFolder(sent);
            EXPECT_EQ(listed(), inSent) << "the list read Sent before the change";
        }
        inSent.push_back(id);
        std::sort(inSent.begin(), inSent.end());
        EXPECT_TRUE(waitFor([&] {
            std::vector<int> now = listed();
            std::sort(now.begin(), now.end());
            return now == inSent;
        })) << listed().size() << " listed";
        list->whileShowing = nullptr;
        EXPECT_EQ(loadedOn, (std::vector<std::thread::id>{listThread, listThread}));
        EXPECT_EQ(list->currentMailFolder(), sent);
    }
}

TEST_F(MailListFacade, DeletingTheShownAccountEmptiesTheListAndStopsTheTimer)
{
    const int inbox = folder(pop, FOLDER_TYPE_INBOX);
    mail(inbox, pop);
    list->setCurrentMailFolder(inbox);
    ASSERT_EQ(list->totalMailNumber(), 1);
    ASSERT_TRUE(list->timerActive());

    // Another account's deletion leaves the shown list alone.
    ASSERT_EQ(manager->Delete(imap), 0);
    EXPECT_EQ(list->totalMailNumber(), 1);
    EXPECT_TRUE(list->timerActive());

    stored(kStoredMail, inbox, mail(inbox, pop));
    ASSERT_EQ(manager->Delete(pop), 0);
    EXPECT_EQ(list->totalMailNumber(), 0);
    EXPECT_EQ(list->groupNumber(), 0);
    EXPECT_FALSE(list->timerActive());
    notes.clear();
    spin(3 * kInterval);
    EXPECT_EQ(notes.changesWith(1), 0);
}

} // namespace

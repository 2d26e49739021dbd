// The receive and timer passes of IMAP accounts against the loopback Dovecot.

#include "ImapReceiveFixture.h"
#include "kelvane/NotifyCodes.h"

#include "kelvane/IWork.h"

namespace {

using namespace std::chrono_literals;

using ImapReceivePass = ImapReceiveFixture;

// The inbox gets one \Seen and one \Flagged message, so each mail also proves that the other's
// flag was not copied onto it. The third mail lies in a nested folder, which shows that the pass
// walks the whole folder tree and not the inbox alone.
TEST_F(ImapReceivePass, StoresNewMailOfEveryFolderWithSizeFlagsAndBodies)
{
    const testservers::Account who = servers.newAccount("recv");
    servers.addMessage(who, "INBOX", message("first"), {"\\Seen"});
    servers.addMessage(who, "INBOX", message("second"), {"\\Flagged"});
    // "Archive" is a container the server will not select; the pass goes on.
    servers.addMessage(who, "Archive/2024", message("third"));
    const int id = addServerAccount(who);

    ASSERT_EQ(pass(id), 0);
    const int inbox = folder(who, "/收件箱");
    const int sub = folder(who, "/Archive/2024");
    ASSERT_GT(inbox, 0);
    ASSERT_GT(sub, 0);
    EXPECT_GT(folder(who, "/Archive"), 0);

    const std::list<CMailInfo> in = mails(inbox);
    ASSERT_EQ(in.size(), 2u);
    for (const CMailInfo &mail : in) {
        const bool first = mail.sSubject == "first";
        EXPECT_TRUE(first || mail.sSubject == "second") << mail.sSubject;
        // The size is that of the whole message as sent, headers and line ends included: 66 bytes
        // for "first" and 67 for "second", whose subject is one letter longer.
        EXPECT_EQ(mail.uMailSize, message(first ? "first" : "second").size());
        // Bit 0 of the status is the read state, tested with a mask so that other bits may be set.
        // "first" came with \Seen and gives 1; "second" has only \Flagged and gives 0 here and a
        // star below.
        EXPECT_EQ(mail.iMailStatus & 1, first ? 1 : 0);
        EXPECT_EQ(mail.uMailStar, !first);
    }
    ASSERT_EQ(mails(sub).size(), 1u);
    EXPECT_EQ(mails(sub).front().sSubject, "third");

    QSharedPointer<WorkInfo> work = lastWork();
    ASSERT_TRUE(work);
    EXPECT_EQ(work->status, 0);
    EXPECT_EQ(work->getDescription(), QString());
    EXPECT_FALSE(bus.of(kNotifyWorkItem, kWorkChanged).empty());
    // One note for the whole pass, although two folders received mail; it carries the account's
    // id, not a folder's or a mail's.
    ASSERT_EQ(bus.of(kNotifyStored, kAccountMailStored).size(), 1u);
    EXPECT_EQ(bus.of(kNotifyStored, kAccountMailStored)[0].number, id);
    ASSERT_FALSE(bus.of(kNotifyFolderTree, kFolderTreeChanged).empty());
    EXPECT_EQ(bus.of(kNotifyFolderTree, kFolderTreeChanged).back().ids.ids, std::vector<int>{id});

    // Bodies are checked only once the workers are idle: a pass that returned 0 is not taken to
    // mean that every body has been loaded.
    ASSERT_TRUE(TransportWorkers::instance().waitIdle(testsupport::kHangLimit));
    for (int f : {inbox, sub})
        for (const CMailInfo &mail : mails(f)) {
            EXPECT_TRUE(store->isLoadComplete(mail.uDbMailUid)) << mail.sSubject;
            std::string text;
            store->readMailContent(mail.uDbMailUid, text);
            EXPECT_NE(text.find("body"), std::string::npos);
        }
}

// The lower bound of the search moves. With the account numbered 2 and UIDs 1 to 3 on the server,
// the first pass takes 3 only. From then on the newest stored UID counts, so the second pass
// starts above 3 and adds 4 and 5.
TEST_F(ImapReceivePass, SearchesAboveTheAccountNumberThenAboveTheNewestStored)
{
    const testservers::Account who = servers.newAccount("above");
    const int id = accountWithInbox(who, 3, 2);
    ASSERT_EQ(pass(id), 0);
    const int inbox = folder(who, "/收件箱");
    EXPECT_EQ(uids(inbox), (std::set<std::string>{"3"})) << "older mail is not received";

    servers.addMessage(who, "INBOX", message("m4"));
    servers.addMessage(who, "INBOX", message("m5"));
    ASSERT_EQ(pass(id), 0);
    EXPECT_EQ(uids(inbox), (std::set<std::string>{"3", "4", "5"}));
}

// A server reads a search above its highest UID as that UID (RFC 3501), so
// a folder with nothing new answers its newest mail. In a folder numbered at
// that mail with none stored it is older mail: not received, not told as new,
// while a new mail after it is. A folder the server had no mail in when the
// account was numbered takes its first mail as new, although its UID lies
// below the account's number, which the pass searches above.
TEST_F(ImapReceivePass, TheNewestOlderMailAnsweredAboveTheNumberIsNotNewMail)
{
    const testservers::Account who = servers.newAccount("numbered");
    // Numbered as the account's numbering leaves it: the inbox and the
    // account at the inbox's newest mail.
    const int id = accountWithInbox(who, 3, 3);
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX);
    ASSERT_GT(inbox, 0);
    // SetImapNumControl takes a folder's id here and an account's id in addServerAccount. With the
    // inbox at 3 the pass asks for UIDs from 4 on, the server answers 3, and that answer has to be
    // dropped.
    store->SetImapNumControl(static_cast<unsigned>(inbox), 3);
    // l1 has UID 1 in its own folder, below the account's number 3. Comparing it with that number
    // alone would lose it.
    servers.addMessage(who, "Later", message("l1"));

    ASSERT_EQ(pass(id), 0);
    EXPECT_TRUE(uids(inbox).empty()) << "older mail is the older-mail download's";
    const int later = folder(who, "/Later");
    EXPECT_EQ(uids(later), (std::set<std::string>{"1"})) << "the first mail of a folder made since is new";
    // Exactly one unread note, from the new folder. A second one would mean that the inbox's old
    // UID 3 was announced although it was not stored.
    auto told = bus.of(kNotifyStored, kStoredUnreadMail);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].mail.folderId, unsigned(later));

    servers.addMessage(who, "INBOX", message("m4"));
    // Cleared so that the counts below belong to the second pass alone.
    bus.clear();
    ASSERT_EQ(pass(id), 0);
    EXPECT_EQ(uids(inbox), (std::set<std::string>{"4"}));
    told = bus.of(kNotifyStored, kStoredUnreadMail);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].mail.mailId, mailOf(inbox, 4));
    EXPECT_EQ(bus.of(kNotifyStored, kAccountMailStored).size(), 1u);
}

// Both folders hold UIDs 1 and 2, and UID 2 is expunged from the inbox only. A deletion that
// matched by UID without the folder would take o2 along with m2.
TEST_F(ImapReceivePass, MailGoneFromTheServerIsDeletedOnlyInItsFolder)
{
    const testservers::Account who = servers.newAccount("gone");
    servers.addMessage(who, "Other", message("o1"));
    servers.addMessage(who, "Other", message("o2"));
    const int id = accountWithInbox(who, 3);
    ASSERT_EQ(pass(id), 0);
    const int inbox = folder(who, "/收件箱");
    const int other = folder(who, "/Other");
    ASSERT_EQ(uids(inbox), (std::set<std::string>{"1", "2", "3"}));
    ASSERT_EQ(uids(other), (std::set<std::string>{"1", "2"}));
    // The local id is read before the pass, because afterwards no stored mail is left to look it
    // up by; the removal note is compared with it below.
    const unsigned gone = mailOf(inbox, 2);

    expunge(who, "INBOX", {2});
    bus.clear();
    ASSERT_EQ(pass(id), 0);
    EXPECT_EQ(uids(inbox), (std::set<std::string>{"1", "3"}));
    EXPECT_EQ(uids(other), (std::set<std::string>{"1", "2"})) << "the same UID in another folder is another mail";
    auto removed = bus.of(kNotifySync, kSyncChanged);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].mail.op, kIdsRemoved);
    EXPECT_EQ(removed[0].mail.folderId, unsigned(inbox));
    EXPECT_EQ(removed[0].mail.mailId, gone);
    EXPECT_GE(mailList.reloads, 1);
}

// Nothing is queued for this account, so the refusal meets the receiving itself and the item gets
// a text. A refusal while queued commands are replayed leaves the text empty, as
// RefusedLoginFailsTheReceivePassWithCode1 shows.
TEST_F(ImapReceivePass, WrongPasswordFailsTheItemAndPostsTheLoginError)
{
    const testservers::Account who = servers.newAccount("badpw");
    const int id = addServerAccount(who, "wrong");
    EXPECT_EQ(pass(id), -1);
    QSharedPointer<WorkInfo> work = lastWork();
    ASSERT_TRUE(work);
    EXPECT_EQ(work->status, 2);
    EXPECT_EQ(work->getDescription(), QString("Password Error!Please change your password"));
    auto refused = bus.of(kNotifyLogin, kLoginRejected);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].login.accountId, id);
    EXPECT_EQ(refused[0].login.code, 5);

    // The timer pass reports it too, and its item says receiving failed.
    bus.clear();
    EXPECT_EQ(pass(id, true), -1);
    EXPECT_EQ(bus.of(kNotifyLogin, kLoginRejected).size(), 1u);
    EXPECT_TRUE(bus.of(kNotifyWorkItem, kWorkChanged).empty()) << "the timer pass posts (9,36) only";
    EXPECT_EQ(lastWork()->getDescription(), QStringLiteral("Receiving failed: please check your settings and the network"));
}

// The first timer pass stores UIDs 1 to 3, which puts the search bound at 3. Both 4 and 5 are then
// new to the second pass, so only the queued move can account for 5 being left out.
TEST_F(ImapReceivePass, TimerPassLeavesMailWithAQueuedMoveOnTheServerAndPostsOnlyCreation)
{
    const testservers::Account who = servers.newAccount("timer");
    const int id = accountWithInbox(who, 3);
    ASSERT_EQ(pass(id, true), 0);
    const int inbox = folder(who, "/收件箱");
    ASSERT_EQ(uids(inbox).size(), 3u);

    servers.addMessage(who, "INBOX", message("m4"));
    servers.addMessage(who, "INBOX", message("m5"));
    // Queued by folder and server UID, since UID 5 has no stored mail yet whose id could be used.
    ASSERT_NO_FATAL_FAILURE(queueServerCommand(IMAP_EXECUTE_MOVE, id, inbox, "5"));
    bus.clear();
    ASSERT_EQ(pass(id, true), 0);
    EXPECT_EQ(uids(inbox), (std::set<std::string>{"1", "2", "3", "4"}));
    EXPECT_TRUE(bus.of(kNotifyWorkItem, kWorkChanged).empty());
    // More than one item may be announced after the clear, hence the lower bound; lastWork() looks
    // at the newest of them.
    EXPECT_GE(bus.of(kNotifyWorkItem, kWorkCreated).size(), 2u);
    EXPECT_EQ(lastWork()->status, 0);
}

TEST_F(ImapReceivePass, UnreachableServerFailsTheItemWithoutLoginError)
{
    const int id = addAccount("nowhere@example.test", "IMAP", unreachable());
    // addAccount is called directly here, so the two steps addServerAccount would do follow by
    // hand: the number is set first, then the manager is restarted to hold the new account.
    store->SetImapNumControl(static_cast<unsigned>(id), 0);
    restartManager();
    EXPECT_EQ(pass(id), -1);
    ASSERT_TRUE(lastWork());
    EXPECT_EQ(lastWork()->status, 2);
    EXPECT_EQ(lastWork()->getDescription(), QStringLiteral("Receiving failed: please check your settings and the network"))
        << "a failed item that still reads \"receiving\"";
    // A server that cannot be reached has not refused the password, so the user must not be told
    // of a login error. With nothing received there is no stored note either.
    EXPECT_TRUE(bus.of(kNotifyLogin, kLoginRejected).empty());
    EXPECT_TRUE(bus.of(kNotifyStored, kAccountMailStored).empty());
}

} // namespace

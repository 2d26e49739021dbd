// The replay of queued IMAP commands, checked on the server's side.

#include "ImapReceiveFixture.h"
#include "kelvane/NotifyCodes.h"

#include "transport/imap/ImapAgentCallback.h"
#include "transport/imap/ImapCommandReplay.h"

#include "imap/CcxImapMailBox.h"
#include "testsupport/ScriptedServer.h"

#include <algorithm>
#include <cstdio>

namespace {

using namespace std::chrono_literals;

// Runs the replay against real server state: receive() fills the account through an ordinary pass,
// queue() records what a user's change would leave behind, and the tests then call the replay
// steps themselves. Each result is checked on both sides, in the server's folders and in what is
// still queued.
class ImapReplay : public ImapReceiveFixture {
protected:
    // An account whose INBOX holds m1..m<count> and whose "Other" holds o1,
    // all received.
    void receive(int count)
    {
        // The server is filled before the account is added and the pass runs, so one pass brings
        // in everything. On this new account the UIDs count from 1 in each folder: m1 is UID 1 of
        // the inbox and o1 is UID 1 of Other.
        who = servers.newAccount("replay");
        servers.addMessage(who, "Other", message("o1"));
        id = accountWithInbox(who, static_cast<unsigned>(count));
        ASSERT_EQ(pass(id), 0);
        // Waits for the workers so that the loading of bodies does not run alongside the changes a
        // test makes next.
        ASSERT_TRUE(TransportWorkers::instance().waitIdle(testsupport::kHangLimit));
        inbox = folder(who, "/收件箱");
        other = folder(who, "/Other");
        ASSERT_GT(inbox, 0);
        ASSERT_GT(other, 0);
    }

    // Queues a command for a stored mail by its local id. No folder or server UID is filled in,
    // unlike queueServerCommand, which names both and needs no stored mail. The value matters for
    // the flag commands, where 1 sets the flag. A failed ASSERT leaves this helper only; the
    // calling test runs on.
    void queue(unsigned mailId, int type, int value = 0)
    {
        MAIL_IMAP_COMMAND command;
        command.uType = static_cast<uint16_t>(type);
        command.iValue = static_cast<int16_t>(value);
        command.uAccountID = static_cast<unsigned>(id);
        ASSERT_EQ(store->updateImapCommand({mailId}, command), 0);
    }

    // The account's commands of one type that are still waiting. An empty result after a replay
    // means they were carried out or dropped, so tests pair it with a look at the server.
    std::vector<CImapCommand> queued(int type)
    {
        std::vector<CImapCommand> out;
        store->getImapCommandByAccountID(static_cast<unsigned>(id), static_cast<IMAP_MAIL_EXECUTE_TYPE>(type), out);
        return out;
    }

    // A local mail of the folder with a whole message and no server UID.
    unsigned localMail(int folderId, const std::string &subject)
    {
        MailDesc desc;
        desc.iKind = 1;
        desc.iFolderID = folderId;
        desc.iMode = 1;
        const int mail = store->MailImport(message(subject, "draft body"), &desc, nullptr, false);
        EXPECT_GT(mail, 0);
        return static_cast<unsigned>(mail);
    }

    // Set by receive(), or by the test itself when it needs another kind of account. queue() and
    // queued() use id, so it has to be set before either is called.
    testservers::Account who;
    int id = 0;
    int inbox = 0;
    int other = 0;
};

// All commands are queued first and then replayed in three steps: flags, then server-side deletes,
// moves and copies, then appends and replacements. Each inbox message gets a different command, so
// a command applied to the wrong UID shows up in the folder listings.
TEST_F(ImapReplay, EveryCommandTypeReachesTheServer)
{
    receive(5);
    // Flags on m1 and m2, a delete of m3, a move of m4 and a copy of m5 into Other.
    queue(mailOf(inbox, 1), IMAP_EXECUTE_FLAGGED, 1);
    queue(mailOf(inbox, 2), IMAP_EXECUTE_SEEN, 1);
    queue(mailOf(inbox, 3), IMAP_EXECUTE_DELETE);
    // Looked up before the local move, since mailOf searches by folder and the mail leaves the
    // inbox on the next line.
    const unsigned moved = mailOf(inbox, 4);
    // The local move comes before its command, because queue() passes no target folder. The mail
    // keeps its id, which moveMail returns.
    ASSERT_EQ(store->moveMail(moved, static_cast<unsigned>(other)), int(moved));
    queue(moved, IMAP_EXECUTE_MOVE);
    const int copied = store->copyMail(mailOf(inbox, 5), static_cast<unsigned>(other));
    ASSERT_GT(copied, 0);
    // The command goes on the new local copy, not on m5, which stays in the inbox untouched.
    queue(static_cast<unsigned>(copied), IMAP_EXECUTE_COPY);
    // A draft saved to Other, and o1 replaced by a new version of it.
    const unsigned draft = localMail(other, "draft");
    queue(draft, IMAP_EXECUTE_APPEND);
    const unsigned o1 = mailOf(other, 1);
    // The new text is written locally before the replacement is queued; the replay uploads what
    // the store holds.
    ASSERT_EQ(store->writeMailContent(o1, message("o1 edited")), 0);
    queue(o1, IMAP_EXECUTE_REPLACE);
    // Dropped, and told: a delete of a UID the server no longer has.
    ASSERT_NO_FATAL_FAILURE(queueServerCommand(IMAP_EXECUTE_DELETE, id, inbox, "99"));

    const MailAccount a = record(id);
    bus.clear();
    EXPECT_EQ(ReplayImapFlagCommands(a, store), 0);
    EXPECT_EQ(ReplayImapServerCommands(a, store), 0);
    EXPECT_EQ(ReplayImapAppendCommands(a, store), 0);

    const auto in = servers.messages(who, "INBOX");
    ASSERT_EQ(in.size(), 3u) << "m3 deleted and m4 moved away";
    EXPECT_TRUE(hasFlag(in[0], "\\Flagged"));
    // A flag command changes its own flag only: m1 was starred and must stay unread.
    EXPECT_FALSE(hasFlag(in[0], "\\Seen"));
    EXPECT_TRUE(hasFlag(in[1], "\\Seen"));
    EXPECT_EQ(serverSubjects(who, "INBOX"), (std::vector<std::string>{"m1", "m2", "m5"}));
    // The order shows the order of the replay. m4 and m5 arrive as UIDs 2 and 3 by the server-side
    // move and copy, then the appends add the draft as 4 and the edited o1 as 5, and the old o1,
    // UID 1, is gone.
    EXPECT_EQ(serverSubjects(who, "Other"), (std::vector<std::string>{"m4", "m5", "draft", "o1 edited"}));

    for (int type : {1, 2, 3, 4, 5, 9, 10})
        EXPECT_TRUE(queued(type).empty()) << "type " << type;
    QSharedPointer<WorkInfo> told = lastWork();
    ASSERT_TRUE(told);
    // The replay steps returned 0 although the delete of UID 99 could not be done. A dropped
    // command is reported through this failed work item alone, whose text counts it.
    EXPECT_EQ(told->status, kWorkFailed);
    EXPECT_EQ(told->getDescription(), "Changes not made on the server, as the mail is no longer there: 1");
    // The local copies of what now lies on the server under new UIDs are
    // gone; the next pass stores the server's.
    for (unsigned mail : {moved, unsigned(copied), draft, o1}) {
        CMailInfo info;
        EXPECT_EQ(store->getMail(mail, info), -1) << mail;
    }
    EXPECT_EQ(bus.of(kNotifySync, kSyncChanged).size(), 2u) << "one (8,0) per server move or copy";
    // The next pass stores the server's versions under their new UIDs. UID 1 is missing from the
    // set, as the old o1 was replaced.
    ASSERT_EQ(pass(id), 0);
    EXPECT_EQ(uids(other), (std::set<std::string>{"2", "3", "4", "5"}));
}

// Each draft has both a save and a replacement waiting, four commands for two mails. Carrying out
// both for one draft would leave it on the server twice. The second draft shows that the replay
// goes on correctly after settling the first pair.
TEST_F(ImapReplay, SaveWithALaterReplacementIsAppendedOnce)
{
    receive(1);
    const unsigned draft = localMail(other, "twice");
    queue(draft, IMAP_EXECUTE_APPEND);
    queue(draft, IMAP_EXECUTE_REPLACE);
    const unsigned second = localMail(other, "again");
    queue(second, IMAP_EXECUTE_APPEND);
    queue(second, IMAP_EXECUTE_REPLACE);
    // The precondition of the test: queuing the replacement did not overwrite the save already
    // waiting for the same mail.
    ASSERT_EQ(queued(IMAP_EXECUTE_APPEND).size(), 2u);
    EXPECT_EQ(ReplayImapAppendCommands(record(id), store), 0);
    EXPECT_EQ(serverSubjects(who, "Other"), (std::vector<std::string>{"o1", "twice", "again"}));
    EXPECT_TRUE(queued(IMAP_EXECUTE_APPEND).empty());
    EXPECT_TRUE(queued(IMAP_EXECUTE_REPLACE).empty());
}

TEST_F(ImapReplay, MissingContentKeepsTheCommandAndTheDraft)
{
    receive(1);
    // A draft whose content file went missing: an empty APPEND would lose it.
    const unsigned header = localMail(other, "lost");
    std::string path;
    ASSERT_TRUE(store->getMailSavaPath(header, path));
    // Only the content file is removed; the mail's record stays, so the replay finds a command
    // whose text it cannot read.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    queue(header, IMAP_EXECUTE_APPEND);
    // Still 0: one unreadable mail does not fail the step. The command stays queued and the draft
    // stays in the store.
    EXPECT_EQ(ReplayImapAppendCommands(record(id), store), 0);
    EXPECT_EQ(queued(IMAP_EXECUTE_APPEND).size(), 1u);
    CMailInfo info;
    // getMail returns the mail's id when it finds it and -1 when it does not, so this proves the
    // local draft was not removed as if it had been uploaded.
    EXPECT_EQ(store->getMail(header, info), int(header));
    EXPECT_EQ(servers.messages(who, "Other").size(), 1u);
}

// A server that has neither the account's names for the system folders nor
// marked folders of its own answers TRYCREATE: the folder is made on the
// server and the sent copy and the deleted mail reach it.
TEST_F(ImapReplay, MissingSystemFoldersAreCreatedOnTheServer)
{
    receive(2);
    const unsigned deleted = mailOf(inbox, 1);
    const int trash = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_DELETED);
    // Deleting is modelled as a move into the account's local trash folder, followed by a move
    // command for the server.
    ASSERT_EQ(store->moveMail(deleted, static_cast<unsigned>(trash)), int(deleted));
    queue(deleted, IMAP_EXECUTE_MOVE);
    queue(localMail(store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_SENT), "a sent copy"),
          IMAP_EXECUTE_APPEND);

    const MailAccount a = record(id);
    // The move meets one missing folder and the append the other, so each of the two steps has to
    // create its own target and try again.
    EXPECT_EQ(ReplayImapServerCommands(a, store), 0);
    EXPECT_EQ(ReplayImapAppendCommands(a, store), 0);
    EXPECT_EQ(serverSubjects(who, "已删除"), std::vector<std::string>{"m1"});
    EXPECT_EQ(serverSubjects(who, "已发送"), std::vector<std::string>{"a sent copy"});
    EXPECT_EQ(serverSubjects(who, "INBOX"), std::vector<std::string>{"m2"});
    EXPECT_TRUE(queued(IMAP_EXECUTE_MOVE).empty());
    EXPECT_TRUE(queued(IMAP_EXECUTE_APPEND).empty());
}

TEST_F(ImapReplay, NoCommandsMakeNoConnection)
{
    // A refused password shows a connection: with nothing queued no step
    // logs in, so none reports the refusal.
    who = servers.newAccount("idle");
    id = addServerAccount(who, "wrong");
    const MailAccount a = record(id);
    EXPECT_EQ(ReplayImapFlagCommands(a, store), 0);
    EXPECT_EQ(ReplayImapServerCommands(a, store), 0);
    EXPECT_EQ(ReplayImapAppendCommands(a, store), 0);
    // No work item is needed, as there is nothing to upload and so nothing to count; -1 is passed
    // in its place.
    EXPECT_EQ(ReplayImapUploadCommands(a, store, -1), 0);

    // The counterpart of the zeros above: same account, same wrong password, but one command
    // waiting. Without it the zeros could also come from a login that is never refused.
    const unsigned draft = localMail(store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_DRAFTS),
                                     "d");
    queue(draft, IMAP_EXECUTE_APPEND);
    EXPECT_EQ(ReplayImapAppendCommands(a, store), 4) << "a queued command logs in";
}

// The pass replays queued commands before it receives, so a waiting draft makes the replay the
// first to log in. The refusal ends the pass there: there is one login error, not a second from
// the receiving, and the item has no text.
TEST_F(ImapReplay, RefusedLoginFailsTheReceivePassWithCode1)
{
    who = servers.newAccount("refuse");
    id = addServerAccount(who, "wrong");
    const unsigned draft = localMail(store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_DRAFTS),
                                     "d");
    queue(draft, IMAP_EXECUTE_APPEND);
    EXPECT_EQ(pass(id), -1);
    EXPECT_EQ(lastWork()->status, 2);
    EXPECT_EQ(lastWork()->getDescription(), QString());
    EXPECT_EQ(bus.of(kNotifyLogin, kLoginRejected).size(), 1u);
    // The refused command is kept, so the draft can still be saved once the password is right.
    EXPECT_EQ(queued(IMAP_EXECUTE_APPEND).size(), 1u);
}

// A saved or uploaded copy carries the local read and star state: a sent copy
// the user has read must not come back unread with the next refresh.
TEST_F(ImapReplay, AppendedCopiesKeepTheLocalReadAndStar)
{
    receive(1);
    // One mail to upload: its subject, by which it is found again on the server, the command that
    // uploads it, and the local state its flags must match.
    struct Case {
        const char *subject;
        int type;
        bool read;
        bool star;
    };
    // The four rows cover every pairing of read and star, two for each command type. A flag that
    // is always set or never set would fail at least one row.
    const Case cases[] = {
        {"sent read", IMAP_EXECUTE_APPEND, true, false},
        {"draft unread starred", IMAP_EXECUTE_APPEND, false, true},
        {"imported read starred", IMAP_EXECUTE_UPLOAD_IMPORTED, true, true},
        {"imported unread", IMAP_EXECUTE_UPLOAD_IMPORTED, false, false},
    };
    for (const Case &c : cases) {
        const unsigned mail = localMail(other, c.subject);
        // Read and star are set before the upload is queued, so the replay has to take them from
        // the stored mail.
        ASSERT_TRUE(store->setRead(mail, c.read));
        ASSERT_TRUE(store->setStar(mail, c.star));
        queue(mail, c.type);
    }
    EXPECT_EQ(ReplayImapAppendCommands(record(id), store), 0);
    // Imported mail has a replay step of its own, so both steps must run before the server is
    // checked.
    EXPECT_EQ(ReplayImapUploadCommands(record(id), store, NewWorkInfo(id, QString("package"), 0, 0)), 0);

    const auto onServer = servers.messages(who, "Other");
    // Five: the four uploads and o1 from receive().
    ASSERT_EQ(onServer.size(), 5u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subject);
        // The subject is matched together with its line end, so that a longer subject beginning
        // the same way is not taken for it. Either line end is accepted, as the stored text may
        // use CRLF or LF alone.
        const auto it = std::find_if(onServer.begin(), onServer.end(), [&](const testservers::StoredMessage &m) {
            return m.data.find(std::string("Subject: ") + c.subject + "\r") != std::string::npos
                   || m.data.find(std::string("Subject: ") + c.subject + "\n") != std::string::npos;
        });
        ASSERT_NE(it, onServer.end());
        EXPECT_EQ(hasFlag(*it, "\\Seen"), c.read);
        EXPECT_EQ(hasFlag(*it, "\\Flagged"), c.star);
    }
}

TEST_F(ImapReplay, UploadOfImportedMailCountsOnTheWorkItem)
{
    receive(1);
    const unsigned a1 = localMail(other, "imported 1");
    const unsigned a2 = localMail(other, "imported 2");
    queue(a1, IMAP_EXECUTE_UPLOAD_IMPORTED);
    queue(a2, IMAP_EXECUTE_UPLOAD_IMPORTED);
    const int work = NewWorkInfo(id, QString("package"), 0, 0);
    // Cleared after the work item is made, so that only the notes of the upload are counted.
    bus.clear();
    EXPECT_EQ(ReplayImapUploadCommands(record(id), store, work), 0);
    EXPECT_EQ(serverSubjects(who, "Other"), (std::vector<std::string>{"o1", "imported 1", "imported 2"}));
    // The item starts at 0 of 0. The upload adds one for each mail and posts one change each time,
    // hence 2 done and two notes, while the total is left as it was.
    EXPECT_EQ(WorkInfoAt(work)->done, 2);
    EXPECT_EQ(WorkInfoAt(work)->total, 0);
    EXPECT_EQ(bus.of(kNotifyWorkItem, kWorkChanged).size(), 2u);
    EXPECT_TRUE(queued(IMAP_EXECUTE_UPLOAD_IMPORTED).empty());
}

} // namespace

// A server that marks its folders (Dovecot here: \Drafts, \Sent, \Trash, \Junk) names the
// account's system folders: sent copies and drafts go to the marked folders, which show as
// the system folders, not as user folders beside them. Without marks the names stay.
class SpecialUseFolders : public ImapReplay {};

TEST_F(SpecialUseFolders, MarkedServerFoldersBecomeTheSystemFolders)
{
    who = servers.newAccount("special");
    for (const char *name : {"Drafts", "Sent", "Trash", "Junk"})
        servers.createFolder(who, name, true);
    // The folders exist before the account's first pass, so the mapping is made from the first
    // folder list it reads.
    id = addServerAccount(who);
    ASSERT_EQ(pass(id), 0);

    const struct {
        FOLDER_TYPE type;
        const char *server;
    } marked[] = {{FOLDER_TYPE_DRAFTS, "Drafts"}, {FOLDER_TYPE_SENT, "Sent"}, {FOLDER_TYPE_DELETED, "Trash"},
                  {FOLDER_TYPE_SPAM, "Junk"}};
    // Checked in both directions: the system folder carries the server's name, and looking up that
    // name gives the system folder's id. A user folder made beside it would pass the first check
    // and fail the second.
    for (const auto &m : marked) {
        const int system = store->GetAccountSystemFolderID(static_cast<unsigned>(id), m.type);
        ASSERT_GT(system, 0);
        EXPECT_EQ(store->getImapLocalPath(static_cast<unsigned>(system)).toStdString(), m.server);
        EXPECT_EQ(folder(who, std::string("/") + m.server), system) << "no user folder beside it";
    }

    const unsigned sent = localMail(store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_SENT),
                                    "a sent copy");
    // This mail has no server UID, so there is no old version to remove and the replacement ends
    // as a plain append.
    queue(sent, IMAP_EXECUTE_REPLACE);
    const unsigned draft = localMail(store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_DRAFTS),
                                     "a draft");
    queue(draft, IMAP_EXECUTE_APPEND);
    // Here the queue is replayed by the receive pass itself rather than by calling the steps,
    // which shows that the mapping made by the first pass also guides the uploads of the next.
    ASSERT_EQ(pass(id), 0);
    EXPECT_EQ(serverSubjects(who, "Sent"), std::vector<std::string>{"a sent copy"});
    EXPECT_EQ(serverSubjects(who, "Drafts"), std::vector<std::string>{"a draft"});
    EXPECT_TRUE(queued(IMAP_EXECUTE_REPLACE).empty());
    EXPECT_TRUE(queued(IMAP_EXECUTE_APPEND).empty());
}

TEST_F(SpecialUseFolders, UnmarkedServerKeepsTheSystemFolderNames)
{
    using scripted::ScriptedServer;
    using scripted::Step;
    // Both folders are listed with empty attributes, so the name "Sent" is the only hint of its
    // use, and a name alone must not be enough.
    const std::string list = "* LIST () \"/\" INBOX\r\n* LIST () \"/\" Sent\r\n{tag} OK done\r\n";
    // The script answers only login, list and logout. That is why the test fetches the list over
    // its own connection and hands it to MapServerFolderList instead of running a whole pass.
    ScriptedServer server("* OK [CAPABILITY IMAP4rev1] ready\r\n",
                          {Step::on("{tag} LOGIN", "{tag} OK done\r\n"), Step::on("{tag} LIST", list),
                           Step::on("{tag} LOGOUT", "* BYE\r\n{tag} OK done\r\n")});
    id = loopbackAccount("plain@example.test", server.port());
    // The system folder and its name are noted before the mapping, to show afterwards that the
    // list changed neither.
    const int sentBefore = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_SENT);
    const std::string nameBefore = store->getImapLocalPath(static_cast<unsigned>(sentBefore)).toStdString();

    CcxSocketImap imap;
    ASSERT_TRUE(imap.Connect("127.0.0.1", server.port()));
    ASSERT_TRUE(imap.Login("plain@example.test", "pw"));
    std::unique_ptr<CcxImapMailBox> listed = imap.ListMailboxes(std::string());
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->getSpecialUse(1), "");
    MapServerFolderList(record(id), *listed);
    imap.Logout();

    EXPECT_EQ(store->getImapLocalPath(static_cast<unsigned>(sentBefore)).toStdString(), nameBefore);
    const int user = store->isLocalPathExist("plain@example.test/Sent", PROTOCOL_IMAP);
    EXPECT_GT(user, 0);
    EXPECT_NE(user, sentBefore) << "an unmarked \"Sent\" is a user folder";
}

// Queued commands whose mail another client removed from the server end with one notice,
// whatever form the server's answer to the client's check takes (imap4d's BAD, a NO, the
// empty OK of Dovecot and Cyrus, an untagged answer without the mail); a command refused for
// another reason (the mail still there, a passing failure, a dropped connection) stays queued,
// is told as left, and the next receive carries it out or ends it. Where the server refuses
// the check, the mail is looked up by number; another client's expunge or append told during
// those looks makes them start again, so a mail still there is never taken for gone.

#include "NumberingServerFixture.h"

#include "transport/imap/ImapCommandReplay.h"

#include <map>

// Named: the test programs compile several sources as one.
namespace gonemail {

using scripted::ScriptedServer;

const char kTrash[] = "&XfJSIJZk-"; // 已删除, the account's deleted folder
const std::string kDropped = "Changes not made on the server, as the mail is no longer there: ";
const std::string kLeft = "Changes not yet made on the server (tried again at the next receive): ";
const std::string kBad = "{tag} BAD Failed to parse message set\r\n";
const std::string kBusy = "{tag} NO [UNAVAILABLE] try later\r\n";

// The inbox: UIDs with gaps, so that asking by message number takes several looks. The
// person deletes m5 (a move to the deleted folder), deletes m8 for good and reads m12.
const std::vector<uint32_t> kInbox = {2, 3, 5, 8, 9, 12, 13};
const std::vector<uint32_t> kChanged = {5, 8, 12};

std::map<std::string, std::vector<NumberingImapServer::Message>> Folders()
{
    std::vector<NumberingImapServer::Message> inbox;
    for (uint32_t uid : kInbox) {
        NumberingImapServer::Message m;
        m.uid = uid;
        m.text = "From: a@example.test\r\nTo: b@example.test\r\nSubject: m" + std::to_string(uid) + "\r\n\r\nbody\r\n";
        inbox.push_back(m);
    }
    return {{"INBOX", inbox}, {kTrash, {}}};
}

// How the server answers while the queued commands are replayed.
struct ServerAnswers {
    const char *name;
    std::string missing;                                       // to a UID command naming no mail; "": an empty OK
    std::vector<std::pair<std::string, std::string>> commands; // commands answered so whatever they name
    bool gone;                                                 // another client removed the three mails first
    int dropped;                                               // what the notices tell after the replay
    int left;
    // Another client's change at the third look by number of the first two checks.
    NumberingImapServer::OtherClient meanwhile = NumberingImapServer::OtherClient::Nothing;
    // The server tells the inbox's count again before each answer, from the replay on.
    bool repeatsCount = false;
    // Untagged lines the server tells before each answer to a look by number, from the replay on.
    std::string beforeLooks = "";
};

void PrintTo(const ServerAnswers &answers, std::ostream *out)
{
    *out << answers.name;
}

class GoneMailCommands : public NumberingServerFixture, public ::testing::WithParamInterface<ServerAnswers> {
protected:
    GoneMailCommands() : NumberingServerFixture(Folders(), "gone@example.test") {}

    // The person's three changes, queued for the server.
    void change()
    {
        attachList();
        ASSERT_GT(mailOf(inbox, 5), 0u);
        EXPECT_EQ(list->del({int(mailOf(inbox, 5))}), 0);
        ASSERT_NO_FATAL_FAILURE(queueServerCommand(IMAP_EXECUTE_DELETE, id, inbox, "8"));
        MAIL_IMAP_COMMAND read;
        read.uType = IMAP_EXECUTE_SEEN;
        read.iValue = 1;
        read.uAccountID = static_cast<unsigned>(id);
        ASSERT_EQ(store->updateImapCommand({mailOf(inbox, 12)}, read), 0);
        ASSERT_EQ(queued(), 3u);
    }

    size_t queued()
    {
        std::vector<CImapCommand> all;
        for (IMAP_MAIL_EXECUTE_TYPE type : {IMAP_EXECUTE_MOVE, IMAP_EXECUTE_DELETE, IMAP_EXECUTE_SEEN})
            store->getImapCommandByAccountID(static_cast<unsigned>(id), type, all);
        return all.size();
    }

    // The replay's notices since the last call: the commands they tell dropped and left;
    // each step tells each kind once at most.
    std::pair<int, int> told()
    {
        int dropped = 0, left = 0;
        for (const auto &created : bus.of(kNotifyWorkItem, kWorkCreated)) {
            QSharedPointer<WorkInfo> item = WorkInfoAt(created.number);
            const std::string text = item ? item->getDescription().toStdString() : std::string();
            for (auto [start, count] : {std::make_pair(&kDropped, &dropped), std::make_pair(&kLeft, &left)})
                if (text.rfind(*start, 0) == 0) {
                    EXPECT_EQ(item->status, kWorkFailed);
                    *count += std::stoi(text.substr(start->size()));
                }
        }
        bus.clear();
        return {dropped, left};
    }

    std::vector<uint32_t> serverUids(const std::string &folder)
    {
        std::vector<uint32_t> out;
        for (const NumberingImapServer::Message &m : server.messages(folder))
            out.push_back(m.uid);
        return out;
    }
};

TEST_P(GoneMailCommands, GoneMailEndsWithANoticeAndAnyOtherRefusalKeepsTheCommand)
{
    const ServerAnswers &answers = GetParam();
    ASSERT_NO_FATAL_FAILURE(receive());
    ASSERT_NO_FATAL_FAILURE(change());
    if (answers.gone)
        for (uint32_t uid : kChanged)
            server.remove("INBOX", uid);
    server.answerMissingUids(answers.missing);
    for (const auto &[command, reply] : answers.commands)
        server.answerCommand(command, reply);
    server.changeDuringLookups(answers.meanwhile, 3, 2);
    server.repeatCount(answers.repeatsCount);
    server.tellBeforeLooks(answers.beforeLooks);
    bus.clear();

    const MailAccount a = record(id);
    EXPECT_EQ(ReplayImapFlagCommands(a, store), 0);
    EXPECT_EQ(ReplayImapServerCommands(a, store), 0);
    EXPECT_EQ(told(), std::make_pair(answers.dropped, answers.left));
    EXPECT_EQ(queued(), size_t(answers.left)) << "what was not told dropped stays queued";

    // The next receive, with the server answering rightly, ends what was left.
    server.answerRightly();
    ASSERT_NO_FATAL_FAILURE(receive());
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(told().second, 0);
    const auto [othersExpunged, othersAppended] = server.otherClientsChanges();
    EXPECT_EQ(othersExpunged.size(), answers.meanwhile == NumberingImapServer::OtherClient::Nothing
                                             || answers.meanwhile == NumberingImapServer::OtherClient::Append
                                         ? 0u
                                         : 2u);
    std::vector<uint32_t> kept;
    for (uint32_t uid : kInbox)
        if (uid == 12 ? !answers.gone : std::find(kChanged.begin(), kChanged.end(), uid) == kChanged.end())
            if (std::find(othersExpunged.begin(), othersExpunged.end(), uid) == othersExpunged.end())
                kept.push_back(uid);
    kept.insert(kept.end(), othersAppended.begin(), othersAppended.end());
    EXPECT_EQ(serverUids("INBOX"), kept);
    if (!answers.gone) {
        for (const NumberingImapServer::Message &m : server.messages("INBOX"))
            EXPECT_EQ(m.seen, m.uid == 12) << "m" << m.uid;
        EXPECT_EQ(server.messages(kTrash).size(), 1u) << "m5 moved there";
    } else {
        EXPECT_TRUE(server.messages(kTrash).empty());
    }
}

// A drop ends the step's connection: the commands after it are left as well.
const ServerAnswers kAnswers[] = {
    // The read mark's STORE meets the same answer as the check; where that is an OK the
    // server took the change, and the read mark ends without a word.
    {"Imap4dBad", kBad, {}, true, 3, 0},
    {"No", "{tag} NO No such message\r\n", {}, true, 3, 0},
    {"EmptyOk", "", {}, true, 2, 0},
    {"UntaggedNoThenOk", "* NO Message expunged\r\n{tag} OK done\r\n", {}, true, 2, 0},
    {"UntaggedOkThenOk", "* OK Still here\r\n{tag} OK done\r\n", {}, true, 2, 0},
    {"BadToEveryCheckMailThere", "", {{"UID FETCH", kBad}}, false, 0, 0},
    {"PassingFailureMailGone", "", {{"UID FETCH", kBusy}, {"FETCH ", kBusy}, {"UID STORE", kBusy}}, true, 0, 3},
    {"PassingFailureMailThere", "", {{"UID FETCH", kBusy}, {"FETCH ", kBusy}, {"UID STORE", kBusy}}, false, 0, 3},
    {"DroppedAtTheCheck", "",
     {{"UID FETCH", ScriptedServer::kDropConnection}, {"UID STORE", ScriptedServer::kDropConnection}}, true, 0, 3},
    {"DroppedAskingByNumber", kBad, {{"FETCH ", ScriptedServer::kDropConnection}}, true, 0, 3},
    {"NumberingWithoutTheMail", kBad, {{"FETCH ", "{tag} OK done\r\n"}}, true, 0, 3},
    // The mails are there, every check is refused, and another client changes the inbox while
    // the move's and the delete's mails are looked up by number: the looks are made again and
    // the commands carried out. An expunge and an append together leave the count as it was.
    {"ExpungeAndAppendDuringTheLookup", "", {{"UID FETCH", kBad}}, false, 0, 0,
     NumberingImapServer::OtherClient::ExpungeAndAppend},
    {"ExpungeDuringTheLookup", "", {{"UID FETCH", kBad}}, false, 0, 0, NumberingImapServer::OtherClient::Expunge},
    {"AppendDuringTheLookup", "", {{"UID FETCH", kBad}}, false, 0, 0, NumberingImapServer::OtherClient::Append},
    {"VanishedDuringTheLookup", "", {{"UID FETCH", kBad}}, false, 0, 0, NumberingImapServer::OtherClient::Vanished},
};

INSTANTIATE_TEST_SUITE_P(ServerAnswers, GoneMailCommands, ::testing::ValuesIn(kAnswers),
                         [](const ::testing::TestParamInfo<ServerAnswers> &info) { return std::string(info.param.name); });

// A server that tells the count the client knows again in its answers (IMAP allows it at
// any answer): that changes no numbering, so the looks by number are not made again for
// it. The mails gone end with one notice; the mails there are moved, deleted and read.
const ServerAnswers kRepeatedCountAnswers[] = {
    {"MailGoneImap4dBad", kBad, {}, true, 3, 0, NumberingImapServer::OtherClient::Nothing, true},
    {"MailThereBadToEveryCheck", "", {{"UID FETCH", kBad}}, false, 0, 0, NumberingImapServer::OtherClient::Nothing,
     true},
    {"MailThereExpungeAndAppendDuringTheLookup", "", {{"UID FETCH", kBad}}, false, 0, 0,
     NumberingImapServer::OtherClient::ExpungeAndAppend, true},
};

INSTANTIATE_TEST_SUITE_P(RepeatedExistsChangesNothing, GoneMailCommands, ::testing::ValuesIn(kRepeatedCountAnswers),
                         [](const ::testing::TestParamInfo<ServerAnswers> &info) { return std::string(info.param.name); });

// A server that breaks IMAP: a count below the one known without the expunges that make it
// so, told with each refusal of a check, or a VANISHED of a UID the inbox never held, told
// before each look by number. Neither is proof that a mail is gone, nor news that keeps the
// looks from ending: the count is read again (the inbox selected anew), a VANISHED told before
// or of expunges from before (EARLIER) changes nothing, and the numbering as the server then
// shows it decides.
const std::string kFallenCount = "* 2 EXISTS\r\n";
const ServerAnswers kFallingCountAnswers[] = {
    {"CountFallsMailThere", "", {{"UID FETCH", kFallenCount + kBad}}, false, 0, 0},
    {"CountFallsMailGone", "", {{"UID FETCH", kFallenCount + kBad}}, true, 2, 0},
    // Told at every look, even after the inbox was selected anew: the checks never end in
    // "gone", and the commands stay for the next receive.
    {"CountFallsAtEveryLookMailThere", "", {{"UID FETCH", kBad}}, false, 0, 2,
     NumberingImapServer::OtherClient::Nothing, false, kFallenCount},
    {"VanishedEarlierOfAnUnknownUidMailGone", kBad, {}, true, 3, 0, NumberingImapServer::OtherClient::Nothing, false,
     "* VANISHED (EARLIER) 99\r\n"},
    {"VanishedEarlierOfAnUnknownUidMailThere", "", {{"UID FETCH", kBad}}, false, 0, 0,
     NumberingImapServer::OtherClient::Nothing, false, "* VANISHED (EARLIER) 99\r\n"},
    {"VanishedOfAnUnknownUidToldAgainMailThere", "", {{"UID FETCH", kBad}}, false, 0, 0,
     NumberingImapServer::OtherClient::Nothing, false, "* VANISHED 99\r\n"},
    {"VanishedOfAnUnknownUidToldAgainMailGone", kBad, {}, true, 3, 0, NumberingImapServer::OtherClient::Nothing,
     false, "* VANISHED 99\r\n"},
};

INSTANTIATE_TEST_SUITE_P(ACountThatFallsIsReadAgain, GoneMailCommands, ::testing::ValuesIn(kFallingCountAnswers),
                         [](const ::testing::TestParamInfo<ServerAnswers> &info) { return std::string(info.param.name); });

} // namespace gonemail

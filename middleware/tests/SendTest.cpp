// Sending against the loopback SMTP sink: what arrives and how, what a failed
// or cancelled send leaves, the batch texts, group single sends, and the
// messages the sender builds.

#include "SendFixture.h"

#include "kelvane/IWork.h"

#include "base/CTrans.h"
#include "base/MailFlags.h"

#include <QFile>

#include <algorithm>

namespace {

// Every character is outside ASCII, so the subject can only come back equal after a correct encode
// and decode of the header.
const QString kChineseSubject = QString::fromUtf8("季度报告：请审阅");

// Matches raw bytes, case included, so text that travels encoded is not found. Bodies and subjects
// of delivered mails are therefore parsed first, while plain ASCII headers are searched directly.
bool Contains(const std::string &text, const std::string &piece)
{
    return text.find(piece) != std::string::npos;
}

} // namespace

// The empty subclasses only give the tests their suite names; all state and helpers come from the
// fixture. The parameterised one adds the bool that picks the port.
class SmtpTransfer : public SendFixture {};
class SendEngine : public SendFixture {};
class MailSender : public SendFixture {};
class SmtpTransferTest : public SendFixture, public ::testing::WithParamInterface<bool> {};

// Plain port (upgraded with STARTTLS, which the sink offers) and SMTPS.
TEST_P(SmtpTransferTest, DraftArrivesOnceWithoutBccHeader)
{
    // True takes the SMTPS listener, false the plain one. Everything but the listener's name must
    // come out the same on both.
    const bool ssl = GetParam();
    const Sender me = newSender(ssl);
    const std::string attachment = writeFile("报告.txt", "attached bytes\n");
    const int id = newDraft(me, {"Ann <ann@example.test>"}, {"cc@example.test"}, {"Hidden <bcc@example.test>"},
                            kChineseSubject, "<p>正文 <b>bold</b></p>", {QString::fromStdString(attachment)});
    // A return of 0 means only that the mail was queued; sends that later fail return 0 as well.
    // The outcome is read after finish().
    ASSERT_EQ(sender->send(static_cast<int>(me.id), id, QString(), 0), 0);
    finish({id});
    // The mail's own status in these tests: 3 after delivery, 2 after a failed or aborted send, 4
    // when cancelled while still queued, 1 after a saved draft.
    ASSERT_EQ(sendStatus(id), 3);

    const std::vector<testservers::Delivery> sent = servers().deliveriesBy(me.login);
    // ASSERT, not EXPECT, because sent[0] is read next and would be out of range on an empty list.
    ASSERT_EQ(sent.size(), 1u);
    const testservers::Delivery &d = sent[0];
    EXPECT_TRUE(d.tls) << "no AUTH in clear: the plain port is upgraded with STARTTLS";
    EXPECT_EQ(d.listener, ssl ? "smtps" : "smtp");
    EXPECT_EQ(d.mailFrom, me.login.address);
    EXPECT_EQ(d.recipients, (std::vector<std::string>{"ann@example.test", "cc@example.test", "bcc@example.test"}));

    const std::vector<std::string> names = HeaderNames(d.data);
    // Guards the iterator range of four names taken below.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"MIME-Version", "x-PcFlag", "X-Mailer", "Date"}));
    // Header names are case-insensitive, so "Bcc" or "BCC" must be caught too. X-ExtendFlag
    // belongs to the stored draft form and must not go out on the wire.
    for (const std::string &name : names) {
        EXPECT_NE(CTrans::toLower(name), "bcc");
        EXPECT_NE(name, "X-ExtendFlag");
    }
    // Looks through the whole message, since the address could also turn up in a header of another
    // name.
    EXPECT_FALSE(Contains(d.data, "bcc@example.test"));

    Parsed parsed = Parse(d.data);
    stString subject;
    parsed->getSubject(subject);
    EXPECT_EQ(subject.text, kChineseSubject.toStdString());
    std::list<stMimePart> parts;
    parsed->getAttachments(parts);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts.front().name, "报告.txt");
    stString html;
    parsed->getHtmlText(html, false);
    EXPECT_TRUE(Contains(html.text, "正文")) << html.text;

    // Into the sent folder, server copy queued as a sent mail, contacts raised.
    EXPECT_EQ(mailOf(id).uFolderID, systemFolder(me.id, FOLDER_TYPE_SENT));
    // The size is asserted first because the next line indexes the result. A delivered mail queues
    // REPLACE, whereas a failed or cancelled one queues APPEND.
    ASSERT_EQ(commands(me.id, IMAP_EXECUTE_REPLACE).size(), 1u);
    EXPECT_EQ(commands(me.id, IMAP_EXECUTE_REPLACE)[0].uDbMailUid, static_cast<uint32_t>(id));
    ASSERT_EQ(services.often.size(), 1u);
    // Only the To recipient is raised, with its display name; the Cc and Bcc addresses must not be
    // in the list.
    EXPECT_EQ(services.often[0], (std::list<std::string>{"Ann <ann@example.test>"}));
    // Only membership is checked, so refreshes of further folders do not disturb the test.
    EXPECT_NE(std::find(mailList.refreshed.begin(), mailList.refreshed.end(),
                        static_cast<int>(systemFolder(me.id, FOLDER_TYPE_SENT))),
              mailList.refreshed.end());
    // The item of a batch of one ends it.
    const std::vector<int> items = worksOf(id);
    ASSERT_EQ(items.size(), 1u);
    // The work item counts differently from the mail: 0 here means finished and batch ended, while
    // the mail itself stands at 3.
    EXPECT_EQ(WorkInfoAt(items[0])->status.load(), 0);
    EXPECT_EQ(WorkInfoAt(items[0])->getDescription(), "mail send success");
}

INSTANTIATE_TEST_SUITE_P(PlainAndSmtps, SmtpTransferTest, ::testing::Values(false, true));

// A send that fails keeps the draft where it was, with its content, and
// queues its server copy as a draft.
TEST_F(SmtpTransfer, FailuresKeepTheDraft)
{
    // Each flag breaks one thing in an otherwise working account. The last row sets no flag at all
    // and is recognised by its name.
    struct Case {
        const char *name;
        bool ssl;
        bool wrongPassword;
        bool closed;
        bool untrusted;
    };
    // The order has an effect: the last row is not an untrusted one, so the loop ends with the
    // extra CA variable set in the environment.
    const Case cases[] = {
        {"wrong password", false, true, false, false},
        {"closed port", false, false, true, false},
        {"untrusted SMTPS", true, false, false, true},
        {"untrusted STARTTLS", false, false, false, true},
        {"no password", false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The checks below count per account, so each round takes a new one. With a shared account
        // the second round would find two APPEND commands instead of one.
        const Sender me = newSender(c.ssl, "fail");
        // Held by reference, so that the changes land in the service's own entry, the one a send
        // works from, and not in a copy.
        MailAccount &account = services.accounts[static_cast<int>(me.id)];
        // Must stay equal to the name in the table; if only one of them is renamed, the password
        // is left in place and the mail is delivered.
        const bool noPassword = std::string(c.name) == "no password";
        if (c.wrongPassword)
            account.sPassword = std::string(kAccountMarker) + "-wrong";
        if (noPassword)
            account.sPassword.clear();
        if (c.closed)
            account.iSendPort = closedPort();
        // Untrusted: only the system's certificates are trusted.
        if (c.untrusted)
            ::unsetenv("ORVANA_EXTRA_CA_FILE");
        else
            ::setenv("ORVANA_EXTRA_CA_FILE", servers().caFile().c_str(), 1);
        // The environment belongs to the process and outlives a round, which is why both branches
        // above write the variable instead of only the untrusted one.
        const int id = newDraft(me, {"someone@example.test"}, {}, {}, "kept", "<p>keep me</p>");
        ASSERT_EQ(sender->send(static_cast<int>(me.id), id, QString(), 0), 0);
        finish({id});
        EXPECT_EQ(sendStatus(id), 2);
        EXPECT_EQ(mailOf(id).uFolderID, systemFolder(me.id, FOLDER_TYPE_DRAFTS));
        std::string content;
        store->readMailContent(static_cast<unsigned>(id), content);
        EXPECT_TRUE(Contains(content, "keep me"));
        // Shows that the draft form is what remains stored, because the form built for the wire
        // has no X-ExtendFlag.
        EXPECT_TRUE(Contains(content, "X-ExtendFlag"));
        // One APPEND and no REPLACE: the server copy is queued as a draft, never as a sent mail.
        EXPECT_EQ(commands(me.id, IMAP_EXECUTE_APPEND).size(), 1u);
        EXPECT_TRUE(commands(me.id, IMAP_EXECUTE_REPLACE).empty());
        EXPECT_TRUE(servers().deliveriesBy(me.login).empty());
        EXPECT_TRUE(services.often.empty());
        EXPECT_EQ(WorkInfoAt(worksOf(id).back())->getDescription(), "mail send error");
        // Failure is 2 on both scales, but they part elsewhere: a success leaves the mail at 3 and
        // its item at 0 or 1.
        EXPECT_EQ(WorkInfoAt(worksOf(id).back())->status.load(), 2);
        if (noPassword) {
            EXPECT_NE(loggedText().find("GetUserName_Paswd error"), std::string::npos);
        }
    }
}

TEST_F(SmtpTransfer, RefusesBadOrNoRecipientsAndMissingAttachments)
{
    const Sender me = newSender(false);
    struct Case {
        const char *name;
        QList<QString> to;
        QStringList attachments;
        bool refused; // at once, nothing queued: its message cannot be built
    };
    // The CR LF would end one SMTP command line and begin another. The NUL case gives its length,
    // 14 characters of address plus the NUL plus the x making 16, because without it the string
    // would stop at the NUL.
    const Case cases[] = {
        {"CR LF in a recipient", {QString("a@example.test\r\nRCPT TO:<evil@example.test>")}, {}, false},
        {"NUL in a recipient", {QString::fromLatin1("a@example.test\0x", 16)}, {}, false},
        {"attachment gone", {"a@example.test"}, {QString::fromStdString(m_dir.file("gone.pdf"))}, true},
        {"no recipient", {}, {}, false},
        {"only empty recipients", {QString(), QStringLiteral(" ")}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int id = newDraft(me, c.to, {}, {}, "s", "<p>x</p>", c.attachments);
        QString refusal;
        // Two ways to fail: the missing attachment is noticed inside send(), which returns -1,
        // while bad or absent recipients are accepted into the queue and fail there.
        ASSERT_EQ(sender->send(static_cast<int>(me.id), id, QString(), 0, &refusal), c.refused ? -1 : 0);
        // The refusal text must name the missing file in quotes, and the cases that are queued
        // must not produce that text.
        EXPECT_EQ(refusal.contains(QLatin1String("\"gone.pdf\"")), c.refused) << refusal.toStdString();
        if (c.refused) {
            // A refused mail leaves no work item, so there is nothing to wait for and finish() is
            // called only in the other branch.
            EXPECT_TRUE(worksOf(id).empty());
        } else {
            finish({id});
            EXPECT_EQ(sendStatus(id), 2);
        }
        EXPECT_EQ(mailOf(id).uFolderID, systemFolder(me.id, FOLDER_TYPE_DRAFTS));
    }
    // Checked after all five cases: the four that were queued also fail before the account is
    // looked up.
    EXPECT_EQ(services.lookups, 0) << "nothing reached the server";
    EXPECT_TRUE(servers().deliveriesBy(me.login).empty());
}

TEST_F(SendEngine, SkipsAMailCancelledWhileQueued)
{
    const Sender me = newSender(false);
    const int first = newDraft(me, {"a@example.test"});
    const int second = newDraft(me, {"b@example.test"});
    // Armed before the first send, so that its account lookup blocks. waitHeld() then returns with
    // the first mail under way, and the second is certain to be still queued when it is stopped.
    services.holdNextLookup();
    ASSERT_EQ(sender->send(static_cast<int>(me.id), first, QString(), 0), 0);
    services.waitHeld();
    ASSERT_EQ(sender->send(static_cast<int>(me.id), second, QString(), 0), 0);
    // Stopped from the task list: the work facade marks it, the sender skips it.
    IWork::instance()->stop(worksOf(second).back(), false);
    // Already 3 while the first mail is held, so the mark comes from stop() itself and not from
    // the sender reaching the mail.
    EXPECT_EQ(WorkInfoAt(worksOf(second).back())->status.load(), 3);
    services.release();
    finish({first, second});

    EXPECT_EQ(sendStatus(first), 3);
    // 4 and not 2: the mail was skipped before its transfer began. A transfer stopped while
    // running ends at 2.
    EXPECT_EQ(sendStatus(second), 4);
    EXPECT_EQ(WorkInfoAt(worksOf(second).back())->getDescription(), "You canceled the task.");
    EXPECT_EQ(mailOf(second).uFolderID, systemFolder(me.id, FOLDER_TYPE_DRAFTS));
    const std::vector<testservers::Delivery> sent = servers().deliveriesBy(me.login);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].recipients, (std::vector<std::string>{"a@example.test"}));
    const std::vector<CImapCommand> drafts = commands(me.id, IMAP_EXECUTE_APPEND);
    // The cancelled mail still gets its draft copy on the server. The first one was delivered and
    // so adds no APPEND.
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0].uDbMailUid, static_cast<uint32_t>(second));
}

// Texts of "sending mail n of m" as the records are queued and as their
// transfers start; only the batch's last item ends it.
TEST_F(SendEngine, BatchTexts)
{
    const Sender me = newSender(false);
    // This mail keeps the sender busy while the other three are queued behind it, which makes the
    // counts in the texts predictable.
    const int z = newDraft(me, {"z@example.test"});
    services.holdNextLookup();
    ASSERT_EQ(sender->send(static_cast<int>(me.id), z, QString(), 0), 0);
    services.waitHeld();
    std::vector<int> ids;
    for (const char *to : {"a@example.test", "b@example.test", "c@example.test"}) {
        ids.push_back(newDraft(me, {to}));
        ASSERT_EQ(sender->send(static_cast<int>(me.id), ids.back(), QString(), 0), 0);
    }
    services.release();
    finish({z, ids[0], ids[1], ids[2]});

    // The recorded texts of one mail, in the order in which they were reported.
    auto texts = [&](int mail) {
        std::vector<std::string> out;
        for (const WorkRecorder::Event &e : work.of(mail))
            out.push_back(e.text.toStdString());
        return out;
    };
    const std::string wait = "Waiting for the start of the task, please wait...";
    auto position = [](int a, int b) { return QStringLiteral("Sending mail %1 of %2").arg(a).arg(b).toStdString(); };
    // The total was still 1 when this transfer started, since the others are queued only after
    // waitHeld().
    EXPECT_EQ(texts(z), (std::vector<std::string>{wait, position(1, 1), position(1, 1)}));
    // When it is queued, the first mail is still being sent and two are known, hence 1 of 2. When
    // its own transfer starts it is the second, and the total has grown to 4, hence 2 of 4.
    EXPECT_EQ(texts(ids[0]), (std::vector<std::string>{wait, position(1, 2), position(2, 4)}));
    EXPECT_EQ(texts(ids[1]), (std::vector<std::string>{wait, position(1, 3), position(3, 4)}));
    // Only the item that ends the batch gets the success text.
    EXPECT_EQ(texts(ids[2]), (std::vector<std::string>{wait, position(1, 4), position(4, 4), "mail send success"}));
    // Status 1 marks an item whose transfer is done while its batch goes on; the last item gets 0.
    for (int mail : {z, ids[0], ids[1]})
        EXPECT_EQ(WorkInfoAt(worksOf(mail).back())->status.load(), 1);
    EXPECT_EQ(WorkInfoAt(worksOf(ids[2]).back())->status.load(), 0);

    // A mail queued after the batch ended starts a new one.
    const int next = newDraft(me, {"d@example.test"});
    // The counters start afresh: this is 1 of 1, not 5 of 5.
    ASSERT_EQ(sender->send(static_cast<int>(me.id), next, QString(), 0), 0);
    finish({next});
    EXPECT_EQ(texts(next), (std::vector<std::string>{wait, position(1, 1), position(1, 1), "mail send success"}));
}

TEST_F(SendEngine, SendsEachAccountThroughItsOwnLogin)
{
    const Sender one = newSender(false, "one");
    const Sender two = newSender(true, "two");
    const int a = newDraft(one, {"x@example.test"});
    const int b = newDraft(two, {"y@example.test"});
    // Both are queued before either is waited for, so a login or port carried over from one
    // account to the other would show in the deliveries.
    ASSERT_EQ(sender->send(static_cast<int>(one.id), a, QString(), 0), 0);
    ASSERT_EQ(sender->send(static_cast<int>(two.id), b, QString(), 0), 0);
    finish({a, b});
    EXPECT_EQ(sendStatus(a), 3);
    EXPECT_EQ(sendStatus(b), 3);
    ASSERT_EQ(servers().deliveriesBy(one.login).size(), 1u);
    ASSERT_EQ(servers().deliveriesBy(two.login).size(), 1u);
    EXPECT_EQ(servers().deliveriesBy(one.login)[0].recipients, (std::vector<std::string>{"x@example.test"}));
    EXPECT_EQ(servers().deliveriesBy(two.login)[0].listener, "smtps");
}

// On a removable disk without network a failed send tells the GUI first.
TEST_F(SendEngine, FailureOfflineFromRemovableDisk)
{
    // The first check answers true throughout, so the two rounds differ only in whether the
    // network is reachable.
    SetUDiskChecks([] { return true; }, nullptr);
    for (bool reachable : {false, true}) {
        SCOPED_TRACE(reachable ? "network reachable" : "offline");
        services.reachable = reachable;
        // The recorder keeps its codes from round to round, so only the growth since this point is
        // compared.
        const size_t before = work.sendCodes.size();
        const Sender me = newSender(false, "udisk");
        // The closed port makes the send fail in both rounds, whatever the reachable flag says.
        services.accounts[static_cast<int>(me.id)].iSendPort = closedPort();
        const int id = newDraft(me, {"a@example.test"});
        ASSERT_EQ(sender->send(static_cast<int>(me.id), id, QString(), 0), 0);
        finish({id});
        EXPECT_EQ(sendStatus(id), 2);
        // One code is reported when offline and none when the network is reachable, though the
        // send failed both times.
        EXPECT_EQ(work.sendCodes.size() - before, reachable ? 0u : 1u);
    }
}

TEST_F(SendEngine, StopAndShutdownAbortTheRunningTransfer)
{
    const Sender me = newSender(false);
    // Large enough that the upload is still running when stopped.
    const std::string path = writeFile("big.bin", std::string(8 * 1024 * 1024, 'q'));
    // The lookup count is never reset, so the first transfer waits for 1 and the second for 2.
    // Waiting for the lookup makes sure that the worker has taken up the mail before it is
    // stopped.
    auto waitLookups = [&](int n) { ASSERT_TRUE(testsupport::pollUntil([&] { return services.lookups >= n; })); };

    // Stopped as the work facade stops a running send: status 3, then the sender.
    const int id = newDraft(me, {"a@example.test"}, {}, {}, "big", "<p>big</p>", {QString::fromStdString(path)});
    ASSERT_EQ(sender->send(static_cast<int>(me.id), id, QString(), 0), 0);
    const int item = worksOf(id).back();
    waitLookups(1);
    // The item is marked first and the transfer aborted second, so the mark is already there when
    // the transfer ends.
    ASSERT_TRUE(CSendMail::cancelWork(item));
    sender->stopCurrentSend(item);
    finish({id});
    // An aborted transfer counts as a failed send for the mail, while its item keeps the 3 of the
    // cancellation.
    EXPECT_EQ(sendStatus(id), 2);
    EXPECT_EQ(WorkInfoAt(item)->status.load(), 3);
    EXPECT_EQ(mailOf(id).uFolderID, systemFolder(me.id, FOLDER_TYPE_DRAFTS));

    // The core's shutdown: the transfer ends, unfinished (nothing reached
    // the sink), and the worker is joined.
    const int second = newDraft(me, {"b@example.test"}, {}, {}, "big", "<p>big</p>", {QString::fromStdString(path)});
    ASSERT_EQ(sender->send(static_cast<int>(me.id), second, QString(), 0), 0);
    waitLookups(2);
    sender->shutdown();
    // No finish() is needed, because shutdown() returns only when the worker has ended and the
    // status is final.
    EXPECT_EQ(sendStatus(second), 2);
    EXPECT_EQ(mailOf(second).uFolderID, systemFolder(me.id, FOLDER_TYPE_DRAFTS));
    // Covers both aborted uploads, as they were sent from the same account.
    EXPECT_TRUE(servers().deliveriesBy(me.login).empty());

    // A later send starts a new worker.
    const int again = newDraft(me, {"c@example.test"});
    ASSERT_EQ(sender->send(static_cast<int>(me.id), again, QString(), 0), 0);
    finish({again});
    EXPECT_EQ(sendStatus(again), 3);
}

TEST_F(SmtpTransfer, GroupSingleSendSkipsRecipientsAlreadySent)
{
    const Sender me = newSender(false);
    // Bob is in capitals here and in lower case in the list of those already sent, so the
    // comparison has to ignore case.
    const int id = newDraft(me, {"Ann <ann@example.test>", "Bob <BOB@example.test>", "Cat <cat@example.test>"},
                            {"cc@example.test"}, {"bcc@example.test"});
    sender->setGroupSingleSend(id, true);
    // Seeds the list as if an earlier run had reached Bob. Without this row there would be three
    // transfers.
    ASSERT_GE(store->addMailEx(static_cast<unsigned>(id), "Bob <bob@example.test>", "flag"), 0);
    ASSERT_EQ(sender->send(static_cast<int>(me.id), id, QString(), 0), 0);
    finish({id});
    EXPECT_EQ(sendStatus(id), 3);

    const std::vector<testservers::Delivery> sent = servers().deliveriesBy(me.login);
    // Three To recipients less Bob make two transfers, each with the full Cc and Bcc in its
    // envelope.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].recipients,
              (std::vector<std::string>{"ann@example.test", "cc@example.test", "bcc@example.test"}));
    EXPECT_EQ(sent[1].recipients,
              (std::vector<std::string>{"cat@example.test", "cc@example.test", "bcc@example.test"}));
    // Each copy's To header names its own recipient alone, so the others are not shown to them.
    for (const testservers::Delivery &d : sent) {
        std::list<stAddress> to;
        Parse(d.data)->getTo(to);
        ASSERT_EQ(to.size(), 1u);
        EXPECT_EQ(to.front().address, d.recipients[0]);
    }
    std::string list;
    std::map<std::string, int> map;
    ASSERT_EQ(store->getGroupSingleSentList(static_cast<unsigned>(id), list, map), 0);
    // The seeded entry stays in front and each delivered recipient is appended after a semicolon,
    // in sending order.
    EXPECT_EQ(list, "Bob <bob@example.test>;Ann <ann@example.test>;Cat <cat@example.test>");
    // One item from send(), one more for the second transfer.
    EXPECT_EQ(worksOf(id).size(), 2u);
    // Two transfers, yet a single server copy, because it is still one mail.
    EXPECT_EQ(commands(me.id, IMAP_EXECUTE_REPLACE).size(), 1u);

    // Everyone already sent: no transfer, and the mail counts as sent.
    const int done = newDraft(me, {"ann@example.test"});
    sender->setGroupSingleSend(done, true);
    ASSERT_GE(store->addMailEx(static_cast<unsigned>(done), "ANN@example.test", "flag2"), 0);
    ASSERT_EQ(sender->send(static_cast<int>(me.id), done, QString(), 0), 0);
    finish({done});
    EXPECT_EQ(sendStatus(done), 3);
    // Still the two deliveries from the first part; the second mail added none.
    EXPECT_EQ(servers().deliveriesBy(me.login).size(), 2u);
}

TEST_F(MailSender, AReplyCarriesInReplyToAndReferencesOfTheAnsweredMail)
{
    const Sender me = newSender(false);
    const int answered = newDraft(me, {"a@example.test"});
    // Replaces the content with raw text whose Message-ID and References are known, for
    // setInReplyTo() to read.
    ASSERT_EQ(store->writeDraft(static_cast<unsigned>(answered),
                                "Message-ID: <answered@example.test>\r\nReferences: <root@example.test>\r\n"
                                "Subject: s\r\n\r\nbody\r\n"),
              0);
    const int reply = newDraft(me, {"a@example.test"});
    EXPECT_EQ(sender->setInReplyTo(reply, answered), 0);
    Send_MailInfo_Tag record;
    sender->makeSendMailInfo(reply, record);
    // The message is built here without send(), so the test fills in the account id itself.
    record.iAccountID = static_cast<int>(me.id);
    std::string message, flag;
    ASSERT_TRUE(sender->MakeMailPackage(reply, record, message, flag, true));
    EXPECT_TRUE(Contains(message, "In-Reply-To:<answered@example.test>")) << message;
    // The answered mail's own References come first and its Message-ID is added at the end, which
    // keeps the thread in order from the root.
    EXPECT_TRUE(Contains(message, "References:<root@example.test> <answered@example.test>")) << message;

    // A mail of no Message-ID leaves the reply without the two.
    const int anonymous = newDraft(me, {"a@example.test"});
    ASSERT_EQ(store->writeDraft(static_cast<unsigned>(anonymous), "Subject: s\r\n\r\nbody\r\n"), 0);
    const int other = newDraft(me, {"a@example.test"});
    // The -1 does not spoil the reply: it is still built below, only without the header.
    EXPECT_EQ(sender->setInReplyTo(other, anonymous), -1);
    Send_MailInfo_Tag plain;
    sender->makeSendMailInfo(other, plain);
    plain.iAccountID = static_cast<int>(me.id);
    ASSERT_TRUE(sender->MakeMailPackage(other, plain, message, flag, true));
    EXPECT_FALSE(Contains(message, "In-Reply-To"));
}

TEST_F(MailSender, BuildsHeadersInOrder)
{
    const Sender me = newSender(false);
    const int id = newDraft(me, {"a@example.test"}, {}, {"b@example.test"});
    Send_MailInfo_Tag record;
    sender->makeSendMailInfo(id, record);
    record.iAccountID = static_cast<int>(me.id);
    MailAccount publicAccount;
    publicAccount.iID = static_cast<int>(me.id);
    // A public account with a private address is what brings the sender header into the message;
    // the ordinary account further down gets none.
    publicAccount.bPublic = true;
    publicAccount.sPriMailAddr = "private@example.test";
    sender->SetSendMailInfoByAccountInfo(record, publicAccount);

    std::string draft, wire, flag, flagAgain;
    // The last argument picks the form: false builds the draft to be stored, true the message for
    // the wire.
    ASSERT_TRUE(sender->MakeMailPackage(id, record, draft, flag, false));
    ASSERT_TRUE(sender->MakeMailPackage(id, record, wire, flagAgain, true));
    // Both forms of one mail carry the same flag, so it must not be made anew on each build.
    EXPECT_EQ(flag, flagAgain);
    EXPECT_FALSE(flag.empty());
    const std::vector<std::string> draftNames = HeaderNames(draft);
    ASSERT_GE(draftNames.size(), 6u);
    // The wire form's four leading headers with two more: sender from the public account and
    // X-ExtendFlag from the draft form.
    EXPECT_EQ(std::vector<std::string>(draftNames.begin(), draftNames.begin() + 6),
              (std::vector<std::string>{"MIME-Version", "sender", "x-PcFlag", "X-ExtendFlag", "X-Mailer", "Date"}));
    EXPECT_TRUE(Contains(draft, "X-ExtendFlag:" + GenerateExtendMimeFlag(false, false).toStdString()));
    EXPECT_TRUE(Contains(draft, "sender:private@example.test"));
    EXPECT_TRUE(Contains(draft, "X-Mailer:pc_ombrel 1.0"));
    EXPECT_TRUE(Contains(draft, "b@example.test")) << "drafts keep their Bcc";
    EXPECT_FALSE(Contains(wire, "b@example.test"));
    EXPECT_FALSE(Contains(wire, "X-ExtendFlag"));

    // A mail of an ordinary account has no sender header; a mail without an
    // extension row gets one with its flag.
    const int plain = newDraft(me, {"a@example.test"});
    Send_MailInfo_Tag other;
    sender->makeSendMailInfo(plain, other);
    other.iAccountID = static_cast<int>(me.id);
    std::string message, otherFlag, stored;
    // -2 is the answer for a mail without an extension row. Building the message then writes that
    // row, and the same call returns 0 below.
    ASSERT_EQ(store->getPCFlag(static_cast<unsigned>(plain), stored), -2);
    ASSERT_TRUE(sender->MakeMailPackage(plain, other, message, otherFlag, true));
    const std::vector<std::string> names = HeaderNames(message);
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("sender")), 0);
    ASSERT_EQ(store->getPCFlag(static_cast<unsigned>(plain), stored), 0);
    EXPECT_EQ(stored, otherFlag);
}

TEST_F(MailSender, DraftsAndSmallOperations)
{
    const Sender me = newSender(false);
    struct Notified {
        int code = 0;
        // Starts at a value other than the expected 0, so that the 0 checked later must have come
        // from the callback.
        int result = 99;
        std::string text;
    };
    // Static because the lambda captures nothing and could not reach an ordinary local variable.
    static Notified notified;
    sender->addNotify(
        [](int code, void *data, void *text) {
            // The result arrives as a pointer to int and the text as a C string, which is copied
            // during the call.
            notified.code = code;
            notified.result = *static_cast<int *>(data);
            notified.text = static_cast<const char *>(text);
        },
        nullptr);

    const std::string a = writeFile("a.txt", "a"), b = writeFile("b.txt", "b");
    const int id = newDraft(me, {"x@example.test"}, {}, {}, "s", "<p>1</p>",
                            {QString::fromStdString(a), QString::fromStdString(b)});
    std::string html = "<p>draft body</p>";
    EXPECT_EQ(sender->saveDraft(static_cast<int>(me.id), id, html), 0);
    EXPECT_EQ(notified.code, 32);
    EXPECT_EQ(notified.result, 0);
    EXPECT_EQ(notified.text, "save draft success.");
    EXPECT_EQ(sendStatus(id), 1);
    EXPECT_EQ(commands(me.id, IMAP_EXECUTE_APPEND).size(), 1u);
    std::string content;
    store->readMailContent(static_cast<unsigned>(id), content);
    EXPECT_TRUE(Contains(content, "draft body"));

    EXPECT_EQ(sender->addAttachNameList(id), 0);
    // Every name is followed by a bar, the last one included.
    EXPECT_EQ(mailOf(id).sAttachName, a + "|" + b + "|");

    // A group single send's draft: written, no status, no server copy.
    const int group = newDraft(me, {"x@example.test"});
    sender->setGroupSingleSend(group, true);
    html = "<p>group</p>";
    EXPECT_EQ(sender->saveDraft(static_cast<int>(me.id), group, html), 0);
    EXPECT_EQ(sendStatus(group), 0);
    // Still the one command from the first draft: saving the group mail queued none.
    EXPECT_EQ(commands(me.id, IMAP_EXECUTE_APPEND).size(), 1u);

    EXPECT_EQ(sender->setPlainText(id, "plain"), -1);
    const int empty = sender->New();
    // Returns 0 for a mail that was just created, but nothing is delivered, as the last check
    // shows.
    EXPECT_EQ(sender->continueSend_u(static_cast<int>(me.id), empty, false), 0);
    EXPECT_EQ(sender->saveDraft(9999, id, html), -1);
    EXPECT_EQ(sender->send(9999, id, QString(), 0), -1);
    // The account part is dropped, the local inbox name becomes INBOX, and the rest is put into
    // modified UTF-7: Ü is U+00DC, whose bytes 00 DC give ANw in base64, written as &ANw-.
    EXPECT_EQ(sender->GernerateImapServerPath("/me@example.test/收件箱/Über", "me@example.test"), "INBOX/&ANw-ber");
    // Ends the worker first, so that no transfer can still add a delivery after the check.
    sender->shutdown();
    EXPECT_TRUE(servers().deliveriesBy(me.login).empty());
}

TEST_F(MailSender, ResendsAFailedMail)
{
    const Sender me = newSender(false);
    // Kept so that the same account can be repaired after the forced failure.
    const int port = services.accounts[static_cast<int>(me.id)].iSendPort;
    services.accounts[static_cast<int>(me.id)].iSendPort = closedPort();
    const int id = newDraft(me, {"a@example.test"}, {}, {}, "again", "<p>resend me</p>");
    ASSERT_EQ(sender->send(static_cast<int>(me.id), id, QString(), 0), 0);
    finish({id});
    ASSERT_EQ(sendStatus(id), 2);

    services.accounts[static_cast<int>(me.id)].iSendPort = port;
    sender->setHtmlText(id, "<p>resend me</p>");
    // Sends the same mail id again instead of making a new draft.
    ASSERT_EQ(sender->continueSend(static_cast<int>(me.id), id, false), 0);
    finish({id});
    EXPECT_EQ(sendStatus(id), 3);
    // Exactly one, since the first try never reached the server.
    ASSERT_EQ(servers().deliveriesBy(me.login).size(), 1u);
    stString html;
    Parse(servers().deliveriesBy(me.login)[0].data)->getHtmlText(html, false);
    EXPECT_TRUE(Contains(html.text, "resend me"));
}

// What arrives when a saved draft is sent (the composed mail, never the stored message as its
// body), and what a send whose process died after the server took the mail leaves: never a
// mail that looks unsent.

#include "SendFixture.h"

#include "kelvane/IMail.h"
#include "store/CMailTextCache.h"
#include "store/MailWorkFiles.h"
#include "transport/imap/CReadMailThreadMgr.h"
#include "transport/send/CSendMail.h"
#include "util/WorkerStop.h"
#include "testsupport/HangLimit.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QUrl>

#include <atomic>
#include <csignal>
#include <sys/wait.h>

namespace {

// A 1x1 PNG.
const unsigned char kPicture[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99, 0x3d,
    0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A delivery as a reader sees it: the texts (inline pictures' ids made alike, as each build
// numbers them anew), the pictures and the attachments.
struct Delivered {
    std::string subject, html, plain;
    std::vector<std::tuple<std::string, int, std::string>> inlineParts, attachments; // name, size, content
    bool operator==(const Delivered &o) const
    {
        return std::tie(subject, html, plain, inlineParts, attachments)
            == std::tie(o.subject, o.html, o.plain, o.inlineParts, o.attachments);
    }
};

// `folder`: an empty work folder of the reader, so part names are read as sent.
Delivered Read(const std::string &data, const std::string &folder)
{
    ::mkdir(folder.c_str(), 0700);
    Parsed parsed(createIMimeParse());
    parsed->setWorkPath(folder);
    parsed->loadText(data);
    Delivered d;
    stString text;
    parsed->getSubject(text);
    d.subject = text.text;
    parsed->getHtmlText(text, false);
    d.html = QString::fromStdString(text.text)
                 .replace(QRegularExpression("cid:[^\"'> ]+"), "cid:picture")
                 .toStdString();
    parsed->getPlainText(text);
    d.plain = text.text;
    std::list<stMimePart> parts;
    parsed->getInlineParts(parts);
    for (const stMimePart &p : parts)
        d.inlineParts.emplace_back(p.name, p.size, p.content);
    parts.clear();
    parsed->getAttachments(parts);
    for (const stMimePart &p : parts)
        d.attachments.emplace_back(p.name, p.size, p.content);
    return d;
}

} // namespace

class DraftSend : public SendFixture {};

// Sent without saving, saved then sent, and saved then sent by a new sender with an empty
// text cache (a draft reopened after a restart): the three deliveries are the same mail.
TEST_F(DraftSend, SavedReopenedAndUnsavedDraftsDeliverTheComposedMail)
{
    const Sender me = newSender(false);
    const std::string picture =
        writeFile("pic.png", std::string(reinterpret_cast<const char *>(kPicture), sizeof kPicture));
    const std::string attachment = writeFile("报告.txt", "attached bytes\n");
    const QString html = QString::fromUtf8("<p>正文 <b>composed</b></p><img src=\"file://") +
                         QString::fromStdString(picture) + "\">";

    auto draft = [&](const char *subject) {
        return newDraft(me, {"Ann <ann@example.test>"}, {}, {}, QString::fromUtf8(subject), html,
                        {QString::fromStdString(attachment)});
    };
    auto save = [&](int id) {
        std::string text = html.toStdString();
        ASSERT_EQ(sender->saveDraft(static_cast<int>(me.id), id, text), 0);
    };

    const int unsaved = draft("one mail");
    ASSERT_EQ(sender->send(static_cast<int>(me.id), unsaved, QString(), 0), 0);
    finish({unsaved});

    const int saved = draft("one mail");
    save(saved);
    ASSERT_EQ(sender->send(static_cast<int>(me.id), saved, QString(), 0), 0);
    finish({saved});

    const int reopened = draft("one mail");
    save(reopened);
    sender.reset();
    CMailTextCache::instance()->put(reopened, QString(), QByteArray());
    sender = std::make_unique<TestSender>();
    ASSERT_EQ(sender->send(static_cast<int>(me.id), reopened, QString(), 0), 0);
    finish({reopened});

    const std::vector<testservers::Delivery> sent = servers().deliveriesBy(me.login);
    ASSERT_EQ(sent.size(), 3u);
    const Delivered first = Read(sent[0].data, m_dir.file("read0"));
    EXPECT_EQ(first.subject, "one mail");
    EXPECT_NE(first.html.find("正文 <b>composed</b>"), std::string::npos) << first.html;
    EXPECT_NE(first.plain.find("composed"), std::string::npos) << first.plain;
    ASSERT_EQ(first.inlineParts.size(), 1u);
    EXPECT_EQ(std::get<0>(first.inlineParts[0]), "pic.png");
    EXPECT_EQ(std::get<1>(first.inlineParts[0]), int(sizeof kPicture));
    ASSERT_EQ(first.attachments.size(), 1u);
    EXPECT_EQ(std::get<0>(first.attachments[0]), "报告.txt");
    for (size_t i = 0; i < sent.size(); ++i) {
        const Delivered d = Read(sent[i].data, m_dir.file("read" + std::to_string(i + 1)));
        for (const std::string &body : {d.html, d.plain})
            for (const char *header : {"X-ExtendFlag", "x-PcFlag", "Message-ID", "boundary", "MIME-Version"})
                EXPECT_EQ(body.find(header), std::string::npos) << "delivery " << i << " shows " << header;
        auto names = [](const Delivered &x) {
            std::string out;
            for (const auto &part : x.inlineParts)
                out += "inline " + std::get<0>(part) + " " + std::to_string(std::get<1>(part)) + "; ";
            for (const auto &part : x.attachments)
                out += "attached " + std::get<0>(part) + " " + std::to_string(std::get<1>(part)) + "; ";
            return out;
        };
        EXPECT_TRUE(d == first) << "delivery " << i << " differs:\n" << d.html << "\n" << d.plain << "\n"
                                << names(d) << "\nfirst: " << names(first);
    }
    for (int id : {unsaved, saved, reopened})
        EXPECT_EQ(sendStatus(id), 3);
}

class SendDelivered : public SendFixture {};

// Killed after the server took the mail and its status 3 was stored, before the move: the
// next start files it in the sent folder with its server copy queued, and nothing is sent
// again.
TEST_F(SendDelivered, KilledBeforeTheMoveTheNextStartFilesItAsSent)
{
    const Sender me = newSender(false);
    const int id = newDraft(me, {"a@example.test"}, {}, {}, "delivered once", "<p>once</p>");

    ASSERT_NO_FATAL_FAILURE(runKilledInChild([&] {
        CSendMail::setSendStepHook([](CSendMail::SendStep step) {
            if (step == CSendMail::SendStep::DeliveryRecorded)
                ::raise(SIGKILL);
        });
        sender->send(static_cast<int>(me.id), id, QString(), 0);
        std::this_thread::sleep_for(testsupport::kHangLimit);  // until the step's kill
    }));
    ASSERT_EQ(servers().deliveriesBy(me.login).size(), 1u);
    EXPECT_EQ(mailOf(id).uFolderID, systemFolder(me.id, FOLDER_TYPE_DRAFTS));
    EXPECT_EQ(sendStatus(id), 3) << "the delivery is recorded before the move";

    CSendMail::finishDeliveredSends();
    CSendMail::finishDeliveredSends();
    EXPECT_EQ(mailOf(id).uFolderID, systemFolder(me.id, FOLDER_TYPE_SENT));
    EXPECT_EQ(sendStatus(id), 3);
    ASSERT_EQ(commands(me.id, IMAP_EXECUTE_REPLACE).size(), 1u);
    EXPECT_EQ(commands(me.id, IMAP_EXECUTE_REPLACE)[0].uDbMailUid, static_cast<uint32_t>(id));
    EXPECT_TRUE(commands(me.id, IMAP_EXECUTE_APPEND).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(servers().deliveriesBy(me.login).size(), 1u);
}

namespace {

// The step at which the child kills itself.
std::atomic<int> g_killAt{-1};

void KillAtStep(CSendMail::SendStep step)
{
    if (static_cast<int>(step) == g_killAt.load())
        ::raise(SIGKILL);
}

} // namespace

class SendAtMostOnce : public SendFixture {};

// Killed the moment the server took the mail, before anything was stored, and right after
// the delivery was stored: after the restart the mail is not offered as unsent and is not
// sent again. Cut off before its delivery was stored, it stays in drafts saying that it may
// have been delivered, also after it is saved again.
TEST_F(SendAtMostOnce, KilledAfterTheServerTookTheMailItIsNotOfferedAsUnsent)
{
    const struct {
        const char *name;
        CSendMail::SendStep step;
        int status;
        FOLDER_TYPE folder;
    } cases[] = {
        {"accepted", CSendMail::SendStep::Accepted, kSendSending, FOLDER_TYPE_DRAFTS},
        {"recorded", CSendMail::SendStep::DeliveryRecorded, kSendSent, FOLDER_TYPE_SENT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Sender me = newSender(false, c.name);
        const int id = newDraft(me, {"a@example.test"}, {}, {}, "at most once", "<p>once</p>");
        g_killAt = static_cast<int>(c.step);
        ASSERT_NO_FATAL_FAILURE(runKilledInChild([&] {
            CSendMail::setSendStepHook(&KillAtStep);
            sender->send(static_cast<int>(me.id), id, QString(), 0);
            std::this_thread::sleep_for(testsupport::kHangLimit); // until the step's kill
        }));
        ASSERT_EQ(servers().deliveriesBy(me.login).size(), 1u);
        EXPECT_EQ(sendStatus(id), c.status);

        // The next start.
        CSendMail::finishDeliveredSends();
        EXPECT_EQ(mailOf(static_cast<unsigned>(id)).uFolderID, systemFolder(me.id, c.folder));
        std::vector<std::pair<unsigned, std::vector<unsigned>>> failed;
        store->getMailsOfSentFail(failed);
        EXPECT_TRUE(failed.empty()) << "offered for another send";
        const bool uncertain = c.status == kSendSending;
        EXPECT_EQ(IMail::instance()->mayHaveBeenSent(id), uncertain);
        EXPECT_EQ(IMail::instance()->listFields({id}, true)[0].mayHaveBeenSent, uncertain);
        if (uncertain) {
            std::string html = "<p>once, edited</p>";
            ASSERT_EQ(sender->saveDraft(static_cast<int>(me.id), id, html), 0);
            EXPECT_EQ(sendStatus(id), kSendSending) << "saving does not make it look unsent";
        }
        EXPECT_EQ(servers().deliveriesBy(me.login).size(), 1u);
    }
}

// The send status through a delivery: being sent once the message is handed over, sent at
// the server's acceptance, before the connection is closed.
TEST_F(SendAtMostOnce, TheDeliveryIsStoredTheMomentTheServerTookTheMail)
{
    const Sender me = newSender(true);
    const int id = newDraft(me, {"a@example.test"});
    static std::atomic<int> statusAtAcceptance{-1};
    static std::atomic<int> mailId{0};
    mailId = id;
    CSendMail::setSendStepHook([](CSendMail::SendStep step) {
        if (step == CSendMail::SendStep::Accepted)
            statusAtAcceptance = CCMIStorage::getInstance()->sendStatus(static_cast<unsigned>(mailId.load()));
    });
    ASSERT_EQ(sender->send(static_cast<int>(me.id), id, QString(), 0), 0);
    finish({id});
    CSendMail::setSendStepHook(nullptr);
    EXPECT_EQ(statusAtAcceptance.load(), kSendSending);
    EXPECT_EQ(sendStatus(id), kSendSent);
    EXPECT_EQ(servers().deliveriesBy(me.login).size(), 1u);
}

class SendMarkedLate : public SendFixture {};

// Killed once the server is reached and the message's first bytes are on their way, the mail
// comes back unsent: the server cannot hold it without the end of its data. Killed once its
// last byte was handed over, it comes back saying that it may have been delivered.
TEST_F(SendMarkedLate, OnlyAMailWhoseLastByteWasHandedOverMayHaveBeenSent)
{
    const struct {
        const char *name;
        CSendMail::SendStep step;
        int status;
    } cases[] = {
        {"first bytes", CSendMail::SendStep::DataStarted, kSendUnsent},
        {"last byte", CSendMail::SendStep::DataHanded, kSendSending},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Sender me = newSender(false, std::string("late-") + (c.status == kSendUnsent ? "a" : "b"));
        const int id = newDraft(me, {"a@example.test"}, {}, {}, "marked late", "<p>late</p>");
        g_killAt = static_cast<int>(c.step);
        ASSERT_NO_FATAL_FAILURE(runKilledInChild([&] {
            CSendMail::setSendStepHook(&KillAtStep);
            sender->send(static_cast<int>(me.id), id, QString(), 0);
            std::this_thread::sleep_for(testsupport::kHangLimit); // until the step's kill
        }));
        EXPECT_TRUE(servers().deliveriesBy(me.login).empty()) << "the end of the data was never sent";
        EXPECT_EQ(sendStatus(id), c.status);

        // The next start.
        CSendMail::finishDeliveredSends();
        EXPECT_EQ(mailOf(static_cast<unsigned>(id)).uFolderID, systemFolder(me.id, FOLDER_TYPE_DRAFTS));
        EXPECT_EQ(IMail::instance()->mayHaveBeenSent(id), c.status == kSendSending);
        EXPECT_EQ(IMail::instance()->listFields({id}, true)[0].mayHaveBeenSent, c.status == kSendSending);
    }
}

namespace {

// Every path below the MIME parser's work folder (the temp-image folder), relative to it.
QStringList BelowWorkFolder()
{
    const QDir folder(MailWorkFiles::workFolder());
    QStringList paths;
    for (QDirIterator it(folder.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        paths << folder.relativeFilePath(it.next());
    paths.sort();
    return paths;
}

// The picture "pic.png" a showing of the mail wrote, relative to the work folder.
QString ShownPicture(int mailId)
{
    return QStringLiteral("%1/mail-%2/pic.png").arg(MailWorkFiles::instance().runFolderName()).arg(mailId);
}

// The files below the work folder that no kept text or window names, relative to it: what
// was left behind.
QStringList UnnamedBelowWorkFolder()
{
    const std::set<QString> named = MailWorkFiles::instance().named();
    const QDir folder(MailWorkFiles::workFolder());
    QStringList paths;
    for (QDirIterator it(folder.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = QDir::cleanPath(it.next());
        if (!named.count(path) && !path.endsWith("/" + MailWorkFiles::instance().runFolderName() + ".lock"))
            paths << folder.relativeFilePath(path);
    }
    paths.sort();
    return paths;
}

} // namespace

class DraftPictureFolders : public SendFixture {
protected:
    // A draft of `me` to Ann, with the picture in its HTML or without, saved when `saved`
    // (a saved draft's pictures are written out again when it is sent).
    int draft(const Sender &me, bool picture, bool saved)
    {
        const std::string file =
            writeFile("pic.png", std::string(reinterpret_cast<const char *>(kPicture), sizeof kPicture));
        QString html = QStringLiteral("<p>a picture folder</p>");
        if (picture)
            html += "<img src=\"file://" + QString::fromStdString(file) + "\">";
        const int id = newDraft(me, {"Ann <ann@example.test>"}, {}, {}, QStringLiteral("pictures"), html);
        if (saved) {
            std::string text = html.toStdString();
            EXPECT_EQ(sender->saveDraft(static_cast<int>(me.id), id, text), 0);
        }
        return id;
    }
};

// Saved and unsaved drafts with and without a picture, delivered or failed, and a saved draft
// sent from its stored message: once the sends ended, no send's folder is left in the
// temp-image folder, and nothing of the drafts.
TEST_F(DraftPictureFolders, SendsOfDraftsLeaveNothingInTheTempImageFolder)
{
    const Sender me = newSender(false);
    const Sender unreachable = newSender(false, "closed");
    services.accounts[static_cast<int>(unreachable.id)].iSendPort = closedPort();
    const struct {
        const char *name;
        bool picture, saved, fails;
    } cases[] = {
        {"saved with a picture", true, true, false},
        {"saved without a picture", false, true, false},
        {"unsaved with a picture", true, false, false},
        {"saved with a picture, failed", true, true, true},
    };
    std::vector<int> ids;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Sender &from = c.fails ? unreachable : me;
        const int id = draft(from, c.picture, c.saved);
        ASSERT_EQ(sender->send(static_cast<int>(from.id), id, QString(), 0), 0);
        ids.push_back(id);
    }
    // Sent from its stored message (its pictures written out into the send's folder).
    const int stored = draft(me, true, true);
    ASSERT_EQ(sender->continueSend_u(static_cast<int>(me.id), stored, false), 0);
    finish({ids[0], ids[1], ids[2], ids[3], stored});
    EXPECT_EQ(sendStatus(ids[0]), kSendSent);
    EXPECT_EQ(sendStatus(ids[3]), kSendFailed);
    const std::vector<testservers::Delivery> sent = servers().deliveriesBy(me.login);
    ASSERT_EQ(sent.size(), 4u);
    // The picture was there when the message was built.
    EXPECT_EQ(Read(sent[0].data, m_dir.file("read")).inlineParts.size(), 1u);
    EXPECT_EQ(Read(sent.back().data, m_dir.file("again")).inlineParts.size(), 1u);
    EXPECT_TRUE(BelowWorkFolder().filter(QStringLiteral("send-")).isEmpty()) << BelowWorkFolder().join(' ').toStdString();
    EXPECT_EQ(UnnamedBelowWorkFolder(), QStringList());
}

namespace {

class NothingLeftBehindSends : public DraftPictureFolders {
protected:
    // The reader shows a mail: its body thread parses the stored message, writes its pictures
    // into the work folder and keeps its HTML for showing.
    void show(int id)
    {
        WorkerStop stop;
        FetchMailBody(static_cast<unsigned>(id), stop);
        CMailTextCache::Slot slot;
        ASSERT_TRUE(CMailTextCache::instance()->get(id, slot));
    }
    // The reader's send of the draft it shows: the shown HTML set as the draft's text, then sent.
    void sendShown(const Sender &from, int id)
    {
        QByteArray html;
        QString charset;
        ASSERT_EQ(IMail::instance()->htmlText(id, html, charset), 0);
        ASSERT_TRUE(html.contains("file://")) << "the shown draft names its picture's file";
        sender->setHtmlText(id, QString::fromUtf8(html));
        ASSERT_EQ(sender->continueSend(static_cast<int>(from.id), id, false), 0);
    }
};

} // namespace

// A saved draft with a picture, shown by the reader and sent from there (delivered, or failed
// at the server): the message carried the picture; the picture the reader wrote out stays
// while the draft's kept text names it and goes with the first sweep after; a picture of the
// person's own that a sent HTML names stays where it is.
TEST_F(NothingLeftBehindSends, AShownDraftsPicturesGoWithItsSend)
{
    const Sender me = newSender(false);
    const Sender unreachable = newSender(false, "closed");
    services.accounts[static_cast<int>(unreachable.id)].iSendPort = closedPort();
    const int delivered = draft(me, true, true);
    const int failed = draft(unreachable, true, true);
    ASSERT_NO_FATAL_FAILURE(show(delivered));
    ASSERT_NO_FATAL_FAILURE(show(failed));
    // The reader wrote each draft's picture out, into a folder of the draft's own.
    const QStringList shown = BelowWorkFolder();
    for (int id : {delivered, failed})
        EXPECT_TRUE(shown.contains(ShownPicture(id))) << shown.join(' ').toStdString();
    ASSERT_NO_FATAL_FAILURE(sendShown(me, delivered));
    ASSERT_NO_FATAL_FAILURE(sendShown(unreachable, failed));
    const int persons = draft(me, true, false);
    ASSERT_EQ(sender->send(static_cast<int>(me.id), persons, QString(), 0), 0);
    finish({delivered, failed, persons});
    EXPECT_EQ(sendStatus(delivered), kSendSent);
    EXPECT_EQ(sendStatus(failed), kSendFailed);

    const std::vector<testservers::Delivery> sent = servers().deliveriesBy(me.login);
    ASSERT_EQ(sent.size(), 2u);
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(Read(sent[i].data, m_dir.file("read" + std::to_string(i))).inlineParts.size(), 1u) << i;
    EXPECT_EQ(UnnamedBelowWorkFolder(), QStringList());
    EXPECT_TRUE(BelowWorkFolder().contains(ShownPicture(failed)))
        << "the failed draft's kept text names its picture";
    CMailTextCache::instance()->forget(delivered);
    CMailTextCache::instance()->forget(failed);
    MailWorkFiles::instance().sweep();
    EXPECT_TRUE(BelowWorkFolder().filter(QStringLiteral("/mail-")).isEmpty()) << BelowWorkFolder().join(' ').toStdString();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(m_dir.file("pic.png"))).isFile()) << "the person's own picture";
}

namespace {

// A received mail with a picture in its text and an attachment, as the store keeps it.
std::string ReceivedMessage()
{
    const QByteArray picture =
        QByteArray(reinterpret_cast<const char *>(kPicture), sizeof kPicture).toBase64();
    return "From: Bob <bob@example.test>\r\nTo: me@example.test\r\nSubject: original\r\n"
           "Message-ID: <original@example.test>\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
           "--m\r\nContent-Type: multipart/related; boundary=\"r\"\r\n\r\n"
           "--r\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
           "<p>original</p><img src=\"cid:shot@example.test\">\r\n"
           "--r\r\nContent-Type: image/png; name=\"shot.png\"\r\nContent-ID: <shot@example.test>\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n"
           + picture.toStdString()
           + "\r\n--r--\r\n"
             "--m\r\nContent-Type: text/plain; name=\"report.txt\"\r\n"
             "Content-Disposition: attachment; filename=\"report.txt\"\r\n\r\nreport bytes\r\n"
             "--m--\r\n";
}


} // namespace

// What the writer copied into the work folder for a mail (the attachments of a forward, of a
// draft opened again) goes when the writer lets go of it, the send carrying copies of its
// own, and what the reader wrote there for the draft's showings goes once nothing names it:
// delivered, failed at the server, or sent again from the drafts folder. Files of the
// person's and of other mails stay; a saved draft's attachment whose file went is written
// again from its message; a message that cannot be built (an attachment gone that no message
// of the draft holds) is not sent and leaves its draft as it was.
TEST_F(NothingLeftBehindSends, WhatTheWriterCopiedGoesWithItsSend)
{
    const Sender me = newSender(false);
    const Sender unreachable = newSender(false, "closed");
    services.accounts[static_cast<int>(unreachable.id)].iSendPort = closedPort();
    const std::string png(reinterpret_cast<const char *>(kPicture), sizeof kPicture);
    const std::string picture = writeFile("pic.png", png);
    const std::string own = writeFile("own.txt", "a file of the person's\n");
    const QDir work(MailWorkFiles::workFolder());
    ASSERT_TRUE(work.mkpath("."));
    // A file an earlier build wrote there: nothing of this run touches it.
    {
        QFile other(work.filePath("pic.png"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write(png.data(), static_cast<qint64>(png.size()));
    }
    const QString pictureHtml = "<p>a draft</p><img src=\"file://" + QString::fromStdString(picture) + "\">";
    const auto savedDraft = [&](const Sender &from, const QStringList &attachments) {
        const int id = newDraft(from, {"Ann <ann@example.test>"}, {}, {}, QStringLiteral("kept"), pictureHtml,
                                attachments);
        std::string text = pictureHtml.toStdString();
        EXPECT_EQ(sender->saveDraft(static_cast<int>(from.id), id, text), 0);
        return id;
    };
    const auto shownHtml = [](int id) {
        QByteArray html;
        QString charset;
        EXPECT_EQ(IMail::instance()->htmlText(id, html, charset), 0);
        return QString::fromUtf8(html);
    };
    // The writer's send: its attachments and its text set, then the send; its copies go when
    // its window closes.
    QList<QString> writerCopies;
    const auto sendFromWriter = [&](const Sender &from, int id, const QList<QString> &attachments,
                                    const QString &html) {
        sender->deleteAllAttachment(id);
        for (const QString &path : attachments)
            sender->addAttachment(id, path);
        sender->setHtmlText(id, html);
        return sender->send(static_cast<int>(from.id), id, QString(), 0);
    };

    enum Kind { Forward, Reopened, PictureRemoved, NotBuilt };
    const struct {
        const char *name;
        Kind kind;
        bool failsAtServer;
        size_t pictures, attachments; // in the delivered mail
    } cases[] = {
        {"forward with the original's attachment", Forward, false, 0, 1},
        {"draft opened again with a copied and an own attachment", Reopened, false, 1, 2},
        {"the same, failed at the server, sent again from the drafts", Reopened, true, 1, 2},
        {"picture taken out of a shown draft, saved, sent", PictureRemoved, false, 0, 0},
        {"message that cannot be built", NotBuilt, false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Sender &from = c.failsAtServer ? unreachable : me;
        const size_t deliveredBefore = servers().deliveriesBy(me.login).size();
        const QStringList before = UnnamedBelowWorkFolder(); // before anything of the mail was written
        int id = 0;
        int sent = 0;
        std::string storedBefore;
        switch (c.kind) {
        case Forward: {
            const unsigned original = storeMail(systemFolder(me.id, FOLDER_TYPE_INBOX), "", "original");
            ASSERT_EQ(store->writeMailContent(original, ReceivedMessage()), 0);
            store->addAttachment2Mail(original, QStringLiteral("report.txt"));
            ASSERT_NO_FATAL_FAILURE(show(static_cast<int>(original)));
            QList<QString> paths;
            writerCopies.clear();
            IMail::instance()->GetAttachment(static_cast<int>(original), paths, &writerCopies);
            ASSERT_EQ(writerCopies.size(), 1);
            ASSERT_EQ(paths, writerCopies);
            id = newDraft(from, {"Ann <ann@example.test>"});
            sent = sendFromWriter(from, id, paths, QStringLiteral("<p>forwarded</p>"));
            break;
        }
        case Reopened: {
            // One attachment's file went after the save: the writer gets a copy of its part.
            const std::string gone = writeFile("gone.txt", "a file removed since\n");
            id = savedDraft(from, {QString::fromStdString(own), QString::fromStdString(gone)});
            ASSERT_TRUE(QFile::remove(QString::fromStdString(gone)));
            ASSERT_NO_FATAL_FAILURE(show(id));
            QList<QString> paths;
            writerCopies.clear();
            IMail::instance()->GetAttachment(id, paths, &writerCopies);
            ASSERT_EQ(paths.size(), 2);
            EXPECT_EQ(paths[0], QString::fromStdString(own));
            ASSERT_EQ(writerCopies, QList<QString>{paths[1]});
            EXPECT_EQ(QFileInfo(writerCopies[0]).absolutePath(), work.absolutePath());
            sent = sendFromWriter(from, id, paths, shownHtml(id));
            break;
        }
        case PictureRemoved: {
            id = savedDraft(from, {});
            ASSERT_NO_FATAL_FAILURE(show(id));
            const QStringList pictures = FilesNamedBy(shownHtml(id));
            ASSERT_EQ(pictures.size(), 1);
            EXPECT_TRUE(QFileInfo(pictures[0]).isFile());
            // The person takes the picture out; the timer saves the draft before the send.
            std::string text = "<p>a draft without its picture</p>";
            ASSERT_EQ(sender->saveDraft(static_cast<int>(from.id), id, text), 0);
            sent = sendFromWriter(from, id, {}, QString::fromStdString(text));
            EXPECT_FALSE(QFileInfo(pictures[0]).exists()) << "named by nothing after the send";
            break;
        }
        case NotBuilt: {
            // A new mail, never saved: no message of its own holds the attachment.
            const std::string lost = writeFile("lost.txt", "a file that goes before the send\n");
            id = newDraft(from, {"Ann <ann@example.test>"}, {}, {}, QStringLiteral("lost"));
            store->readMailContent(static_cast<unsigned>(id), storedBefore);
            ASSERT_TRUE(QFile::remove(QString::fromStdString(lost)));
            sent = sendFromWriter(from, id, {QString::fromStdString(lost)}, pictureHtml);
            break;
        }
        }
        if (c.kind == NotBuilt) {
            EXPECT_EQ(sent, -1);
            EXPECT_TRUE(worksOf(id).empty()) << "no send began";
            std::string kept;
            store->readMailContent(static_cast<unsigned>(id), kept);
            EXPECT_EQ(kept, storedBefore) << "the draft as it was";
            EXPECT_EQ(servers().deliveriesBy(me.login).size(), deliveredBefore);
            continue;
        }
        ASSERT_EQ(sent, 0);
        finish({id});
        // The window closes: its copies go.
        for (const QString &copy : writerCopies)
            QFile::remove(copy);
        if (c.failsAtServer) {
            ASSERT_EQ(sendStatus(id), kSendFailed);
            // The draft kept holds what it was sent with; sent again, it finds its parts there.
            std::string kept;
            ASSERT_EQ(store->readMailContent(static_cast<unsigned>(id), kept), 0);
            EXPECT_EQ(Read(kept, m_dir.file("kept" + std::to_string(id))).attachments.size(), c.attachments);
            ASSERT_EQ(sender->continueSend(static_cast<int>(me.id), id, false), 0);
            finish({id});
        }
        EXPECT_TRUE(QFileInfo(QString::fromStdString(own)).isFile()) << "the person's own file";
        EXPECT_TRUE(QFileInfo(work.filePath("pic.png")).isFile()) << "an earlier build's file";
        const std::vector<testservers::Delivery> delivered = servers().deliveriesBy(me.login);
        EXPECT_EQ(sendStatus(id), kSendSent);
        EXPECT_EQ(UnnamedBelowWorkFolder().join(' ').toStdString(), before.join(' ').toStdString());
        ASSERT_EQ(delivered.size(), deliveredBefore + 1);
        const Delivered got = Read(delivered.back().data, m_dir.file("read" + std::to_string(id)));
        EXPECT_EQ(got.inlineParts.size(), c.pictures);
        EXPECT_EQ(got.attachments.size(), c.attachments);
        for (const auto &attachment : got.attachments)
            EXPECT_GT(std::get<1>(attachment), 0) << std::get<0>(attachment);
    }
}

namespace {

// A received mail whose picture is marked inline under its file name, as many mailers send one.
std::string ReceivedWithInlinePicture(const std::string &name)
{
    const QByteArray picture =
        QByteArray(reinterpret_cast<const char *>(kPicture), sizeof kPicture).toBase64();
    return "From: Bob <bob@example.test>\r\nTo: me@example.test\r\nSubject: inline\r\n"
           "Message-ID: <inline@example.test>\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/related; boundary=\"r\"\r\n\r\n"
           "--r\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
           "<p>inline</p><img src=\"cid:inline@example.test\">\r\n"
           "--r\r\nContent-Type: image/png; name=\""
           + name + "\"\r\nContent-Disposition: inline; filename=\"" + name
           + "\"\r\nContent-ID: <inline@example.test>\r\nContent-Transfer-Encoding: base64\r\n\r\n"
           + picture.toStdString() + "\r\n--r--\r\n";
}

} // namespace

// A saved draft whose picture the reader wrote out, the picture then taken out of the draft
// before the send: the file goes with the send. A picture of the same name another mail's
// showing wrote lies in that mail's folder, shows that mail's picture, and stays.
TEST_F(NothingLeftBehindSends, APictureShownUnderItsPlainNameGoesWithItsSend)
{
    const Sender me = newSender(false);
    const struct {
        const char *name;
        bool otherShowing; // another mail shown after the draft, its picture of the same name
    } cases[] = {
        {"no other mail shows a picture of the name", false},
        {"another mail's showing wrote the same name", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int id = draft(me, true, true);
        ASSERT_NO_FATAL_FAILURE(show(id));
        const QString mine = ShownPicture(id);
        ASSERT_TRUE(BelowWorkFolder().contains(mine)) << BelowWorkFolder().join(' ').toStdString();
        QString others;
        if (c.otherShowing) {
            const unsigned other = storeMail(systemFolder(me.id, FOLDER_TYPE_INBOX), "", "inline");
            ASSERT_EQ(store->writeMailContent(other, ReceivedWithInlinePicture("pic.png")), 0);
            ASSERT_NO_FATAL_FAILURE(show(static_cast<int>(other)));
            others = ShownPicture(int(other));
            ASSERT_TRUE(BelowWorkFolder().contains(others)) << "a file of its own";
        }
        // The person takes the picture out; the timer saves the draft, the writer sends it.
        std::string text = "<p>a draft without its picture</p>";
        ASSERT_EQ(sender->saveDraft(static_cast<int>(me.id), id, text), 0);
        sender->setHtmlText(id, QString::fromStdString(text));
        const size_t deliveredBefore = servers().deliveriesBy(me.login).size();
        ASSERT_EQ(sender->send(static_cast<int>(me.id), id, QString(), 0), 0);
        finish({id});
        EXPECT_EQ(sendStatus(id), kSendSent);
        const std::vector<testservers::Delivery> sent = servers().deliveriesBy(me.login);
        ASSERT_EQ(sent.size(), deliveredBefore + 1);
        EXPECT_TRUE(Read(sent.back().data, m_dir.file("read" + std::to_string(id))).inlineParts.empty());
        const QStringList after = BelowWorkFolder();
        EXPECT_FALSE(after.contains(mine)) << after.join(' ').toStdString();
        EXPECT_EQ(after.contains(others), c.otherShowing) << "the other mail's picture";
        EXPECT_EQ(UnnamedBelowWorkFolder(), QStringList());
        EXPECT_TRUE(QFileInfo(QString::fromStdString(m_dir.file("pic.png"))).isFile()) << "the person's own picture";
    }
}

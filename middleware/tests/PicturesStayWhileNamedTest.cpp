// A picture belongs to every mail that names it: the reader's showing writes a mail's pictures
// into a folder of the mail's own, a reply or a draft names those files, and a send copies what
// it carries, so no send takes a picture that a draft, a queued send or a kept text still names.
// A picture whose file is gone is written again from the draft's stored message, or the send
// stops and says which; what nothing names goes with the next sweep, the run's folder with the
// core's stop, a killed run's folder with the next start.

#include "SendFixture.h"

#include "kelvane/IMail.h"
#include "store/CMailTextCache.h"
#include "store/MailWorkFiles.h"
#include "transport/imap/CReadMailThreadMgr.h"
#include "util/WorkerStop.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QUrl>

#include <csignal>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>

namespace {

// Two pictures of 6 by 4 pixels, red and blue: the same size, other bytes.
const unsigned char kRed[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x06, 0x00, 0x00, 0x00, 0x04, 0x08, 0x02, 0x00, 0x00, 0x00, 0x22, 0x66, 0xd9, 0x14, 0x00, 0x00, 0x00, 0x11, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xb8, 0x23, 0x27, 0x87, 0x86, 0x18, 0xc8, 0x15, 0x02, 0x00, 0xf7, 0xc9, 0x1a,
    0x41, 0x83, 0xc7, 0x2f, 0xf5, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
const unsigned char kBlue[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x06, 0x00, 0x00, 0x00, 0x04, 0x08, 0x02, 0x00, 0x00, 0x00, 0x22, 0x66, 0xd9, 0x14, 0x00, 0x00, 0x00, 0x11, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x90, 0xb3, 0xb9, 0x83, 0x86, 0x18, 0xc8, 0x15, 0x02, 0x00, 0x3f, 0x18, 0x1d,
    0x11, 0x47, 0x38, 0xb6, 0x8b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

const std::string kRedPng(reinterpret_cast<const char *>(kRed), sizeof kRed);
const std::string kBluePng(reinterpret_cast<const char *>(kBlue), sizeof kBlue);

// A received mail showing one picture under its file name `name`, as many mailers send one.
std::string ReceivedWithPicture(const std::string &subject, const std::string &name, const std::string &png)
{
    const std::string id = subject + "@example.test";
    return "From: Bob <bob@example.test>\r\nTo: me@example.test\r\nSubject: " + subject
           + "\r\nMessage-ID: <" + id + ">\r\nMIME-Version: 1.0\r\n"
             "Content-Type: multipart/related; boundary=\"r\"\r\n\r\n"
             "--r\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
             "<p>"
           + subject + "</p><img src=\"cid:" + id
           + "\">\r\n"
             "--r\r\nContent-Type: image/png; name=\""
           + name + "\"\r\nContent-Disposition: inline; filename=\"" + name + "\"\r\nContent-ID: <" + id
           + ">\r\nContent-Transfer-Encoding: base64\r\n\r\n"
           + QByteArray::fromStdString(png).toBase64().toStdString() + "\r\n--r--\r\n";
}


// The pictures of a message as the sink holds it, in the order its HTML shows them; a picture
// the HTML shows without a part of its content id is "" (broken for the recipient).
std::vector<std::string> PicturesShownIn(const std::string &message)
{
    Parsed parsed(createIMimeParse());
    parsed->loadText(message);
    stString html;
    parsed->getHtmlText(html, false);
    std::list<stMimePart> parts;
    parsed->getInlineParts(parts);
    std::vector<std::string> shown;
    static const QRegularExpression source(QStringLiteral("<img[^>]*src=\"([^\"]*)\""));
    for (auto it = source.globalMatch(QString::fromStdString(html.text)); it.hasNext();) {
        const QString src = it.next().captured(1);
        std::string bytes;
        for (const stMimePart &part : parts)
            if (src.startsWith(QLatin1String("cid:"))
                && QString::fromStdString(part.contentId).contains(src.mid(4)))
                bytes = QByteArray::fromBase64(QByteArray::fromStdString(part.content)).toStdString();
        shown.push_back(bytes);
    }
    return shown;
}

} // namespace

class PicturesWhileNamed : public SendFixture {
protected:
    void SetUp() override
    {
        SendFixture::SetUp();
        me = newSender(false);
        down = newSender(false, "down");
        services.accounts[static_cast<int>(down.id)].iSendPort = closedPort();
    }

    // A received mail of the inbox with one picture.
    int received(const std::string &subject, const std::string &name, const std::string &png)
    {
        const unsigned id = storeMail(systemFolder(me.id, FOLDER_TYPE_INBOX), "", subject);
        EXPECT_EQ(store->writeMailContent(id, ReceivedWithPicture(subject, name, png)), 0);
        return static_cast<int>(id);
    }

    // The reader shows the mail: the body thread writes its pictures out and keeps its text.
    QString show(int id)
    {
        WorkerStop stop;
        FetchMailBody(static_cast<unsigned>(id), stop);
        return kept(id);
    }
    // The text the reader keeps for the mail ("" when none).
    static QString kept(int id)
    {
        CMailTextCache::Slot slot;
        return CMailTextCache::instance()->get(id, slot) ? QString::fromUtf8(slot.html) : QString();
    }

    // A reply to `original` as the writer makes it from the shown text, saved as a draft of `from`.
    int savedReply(const Sender &from, int original)
    {
        const QString html = "<p>my answer</p><blockquote>" + kept(original) + "</blockquote>";
        const int id = newDraft(from, {"Bob <bob@example.test>"}, {}, {}, "Re: " + IMail::instance()->Subject(original));
        std::string text = html.toStdString();
        EXPECT_EQ(sender->saveDraft(static_cast<int>(from.id), id, text), 0);
        return id;
    }

    // The draft opened in the writer again (its kept text, else its stored message shown) and sent.
    int sendOpened(const Sender &from, int id, QString *refusal = nullptr)
    {
        QString html = kept(id);
        if (html.isEmpty())
            html = show(id);
        sender->setHtmlText(id, html);
        return sender->send(static_cast<int>(from.id), id, QString(), 0, refusal);
    }

    // Every file below the work folder that nothing names; this run's lock file aside.
    static QStringList unnamedFiles()
    {
        const std::set<QString> named = MailWorkFiles::instance().named();
        const QString lock = "/" + MailWorkFiles::instance().runFolderName() + ".lock";
        QStringList unnamed;
        for (QDirIterator it(MailWorkFiles::workFolder(), QDir::Files | QDir::Hidden | QDir::System,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = QDir::cleanPath(it.next());
            if (!named.count(path) && !path.endsWith(lock))
                unnamed << path;
        }
        return unnamed;
    }

    // Every file a text names is there.
    static void expectDrawn(const QString &html, const char *what)
    {
        EXPECT_FALSE(FilesNamedBy(html).isEmpty()) << what << " names no picture: " << html.toStdString();
        for (const QString &file : FilesNamedBy(html))
            EXPECT_TRUE(QFileInfo(file).isFile()) << what << " names a picture that is gone: " << file.toStdString();
    }

    Sender me, down;
};

// Each road: the messages delivered carry each picture they show as a part of its own bytes and
// name no file; drafts opened again and mails shown again find their pictures; after the sends
// nothing below the work folder is left that nothing names.
TEST_F(PicturesWhileNamed, APictureStaysWhileNamedSends)
{
    enum Road { TwoDraftsOneAfterTheOther, ReplyThenShownAgain, FailedThenSentAgain, SameFileName, GoneRetaken };
    const struct {
        const char *name;
        Road road;
    } cases[] = {
        {"two drafts of one picture mail sent one after the other", TwoDraftsOneAfterTheOther},
        {"a reply sent, then the mail shown again", ReplyThenShownAgain},
        {"a send that fails, then sent again", FailedThenSentAgain},
        {"two mails whose pictures have the same file name", SameFileName},
        {"a picture gone, taken again from the draft's stored message", GoneRetaken},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = "road" + std::to_string(++row);
        const size_t before = servers().deliveriesBy(me.login).size();
        std::vector<std::string> expected; // the pictures of each delivery of the row, in order
        switch (c.road) {
        case TwoDraftsOneAfterTheOther: {
            const int original = received(tag, "pic.png", kRedPng);
            show(original);
            const int first = savedReply(me, original), second = savedReply(me, original);
            ASSERT_EQ(sendOpened(me, first), 0);
            finish({first});
            expectDrawn(kept(second), "the second draft, opened again");
            ASSERT_EQ(sendOpened(me, second), 0);
            finish({second});
            expected = {kRedPng, kRedPng};
            break;
        }
        case ReplyThenShownAgain: {
            const int original = received(tag, "green.png", kRedPng);
            show(original);
            const int reply = savedReply(me, original);
            ASSERT_EQ(sendOpened(me, reply), 0);
            finish({reply});
            expectDrawn(kept(original), "the mail's kept text");
            CMailTextCache::instance()->forget(original);
            MailWorkFiles::instance().sweep();
            expectDrawn(show(original), "the mail shown again");
            expected = {kRedPng};
            break;
        }
        case FailedThenSentAgain: {
            const int original = received(tag, "pic.png", kRedPng);
            show(original);
            const int first = savedReply(me, original), second = savedReply(down, original);
            ASSERT_EQ(sendOpened(me, first), 0);
            ASSERT_EQ(sendOpened(down, second), 0);
            finish({first, second});
            ASSERT_EQ(sendStatus(second), kSendFailed);
            expectDrawn(kept(second), "the failed draft, opened again");
            // Its kept text gone too (the program ran on): shown from its stored message.
            CMailTextCache::instance()->forget(second);
            CMailTextCache::instance()->forget(original);
            MailWorkFiles::instance().sweep();
            ASSERT_EQ(sendOpened(me, second), 0);
            finish({second});
            expected = {kRedPng, kRedPng};
            break;
        }
        case SameFileName: {
            const int red = received(tag + "a", "pic.png", kRedPng), blue = received(tag + "b", "pic.png", kBluePng);
            show(red);
            show(blue);
            const int toRed = savedReply(me, red), toBlue = savedReply(me, blue);
            ASSERT_EQ(sendOpened(me, toRed), 0);
            ASSERT_EQ(sendOpened(me, toBlue), 0);
            finish({toRed, toBlue});
            expected = {kRedPng, kBluePng};
            break;
        }
        case GoneRetaken: {
            const int original = received(tag, "pic.png", kBluePng);
            const QString shown = show(original);
            const int draft = savedReply(me, original);
            // The writer took the text while it named the files; then they went.
            for (const QString &file : FilesNamedBy(shown))
                ASSERT_TRUE(QFile::remove(file));
            sender->setHtmlText(draft, "<p>my answer</p><blockquote>" + shown + "</blockquote>");
            ASSERT_EQ(sender->send(static_cast<int>(me.id), draft, QString(), 0), 0);
            finish({draft});
            expected = {kBluePng};
            break;
        }
        }
        const std::vector<testservers::Delivery> sent = servers().deliveriesBy(me.login);
        ASSERT_EQ(sent.size(), before + expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const std::string &data = sent[before + i].data;
            EXPECT_EQ(PicturesShownIn(data), std::vector<std::string>{expected[i]}) << "delivery " << i;
            EXPECT_EQ(QString::fromStdString(data).indexOf(QLatin1String("file:"), 0, Qt::CaseInsensitive), -1)
                << "delivery " << i << " names a file:\n"
                << data;
        }
        EXPECT_EQ(unnamedFiles(), QStringList());
    }
}

// A mail whose picture is the background of its text (a table's attribute, a cell's style): a
// reply quoting it carries the picture as a part and names no file; once the shown file is gone,
// a saved reply takes the picture again from its stored message and a new mail naming it is
// refused with the picture's name.
TEST_F(PicturesWhileNamed, APictureStaysWhileNamedAsABackground)
{
    const unsigned id = storeMail(systemFolder(me.id, FOLDER_TYPE_INBOX), "", "background");
    ASSERT_EQ(store->writeMailContent(
                  id, "From: Bob <bob@example.test>\r\nTo: me@example.test\r\nSubject: background\r\n"
                      "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"r\"\r\n\r\n"
                      "--r\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                      "<table background=\"cid:bg@example.test\"><tr><td style=\"background-image:"
                      "url(cid:bg@example.test)\">on blue</td></tr></table>\r\n"
                      "--r\r\nContent-Type: image/png; name=\"bg.png\"\r\nContent-ID: <bg@example.test>\r\n"
                      "Content-Transfer-Encoding: base64\r\n\r\n"
                      + QByteArray::fromStdString(kBluePng).toBase64().toStdString() + "\r\n--r--\r\n"),
              0);
    const QString shown = show(static_cast<int>(id));
    const QStringList files = FilesNamedBy(shown);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0], files[1]);
    const int first = savedReply(me, static_cast<int>(id)), second = savedReply(me, static_cast<int>(id));
    ASSERT_EQ(sendOpened(me, first), 0);

    ASSERT_TRUE(QFile::remove(files[0]));
    ASSERT_EQ(sendOpened(me, second), 0) << "the saved reply's stored message holds the picture";
    const int fresh = newDraft(me, {"Bob <bob@example.test>"}, {}, {}, "new");
    sender->setHtmlText(fresh, "<p>new</p>" + shown);
    QString refusal;
    EXPECT_EQ(sender->send(static_cast<int>(me.id), fresh, QString(), 0, &refusal), -1);
    EXPECT_TRUE(refusal.contains(QLatin1String("\"bg.png\""))) << refusal.toStdString();
    finish({first, second});

    const std::vector<testservers::Delivery> sent = servers().deliveriesBy(me.login);
    ASSERT_EQ(sent.size(), 2u);
    for (const testservers::Delivery &message : sent) {
        EXPECT_EQ(QString::fromStdString(message.data).indexOf(QLatin1String("file:"), 0, Qt::CaseInsensitive), -1)
            << message.data;
        Parsed parsed(Parse(message.data));
        std::list<stMimePart> parts;
        parsed->getInlineParts(parts);
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(parts.front().content)).toStdString(), kBluePng);
        stString html;
        parsed->getHtmlText(html, false);
        const std::string cid = "cid:" + parts.front().contentId.substr(1, parts.front().contentId.size() - 2);
        EXPECT_EQ(QString::fromStdString(html.text).count(QString::fromStdString(cid)), 2) << html.text;
    }
}

// A picture whose file is gone and that the draft's stored message does not hold either: the
// send stops with a sentence naming it, nothing is sent, and the draft keeps what it held.
TEST_F(PicturesWhileNamed, APictureStaysWhileNamedRefusals)
{
    const int original = received("refused", "lost.png", kRedPng);
    const QString shown = show(original);
    const struct {
        const char *name;
        bool saved;
    } cases[] = {
        {"a new mail, never saved", false},
        {"a saved draft whose message lacks the picture", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int draft = newDraft(me, {"Bob <bob@example.test>"}, {}, {}, "lost");
        std::string stored;
        if (c.saved) {
            std::string text = "<p>saved without the picture</p>";
            ASSERT_EQ(sender->saveDraft(static_cast<int>(me.id), draft, text), 0);
        }
        store->readMailContent(static_cast<unsigned>(draft), stored);
        const QString html = "<p>answer</p>" + shown;
        for (const QString &file : FilesNamedBy(shown))
            QFile::remove(file);
        sender->setHtmlText(draft, html);
        QString refusal;
        EXPECT_EQ(sender->send(static_cast<int>(me.id), draft, QString(), 0, &refusal), -1);
        EXPECT_TRUE(refusal.contains(QLatin1String("\"lost.png\""))) << refusal.toStdString();
        std::string after;
        store->readMailContent(static_cast<unsigned>(draft), after);
        EXPECT_EQ(after, stored) << "the draft as it was";
        EXPECT_TRUE(worksOf(draft).empty()) << "no send began";
    }
    sender->shutdown();
    EXPECT_TRUE(servers().deliveriesBy(me.login).empty());
}

// A sweep keeps a picture while anything names it: a kept text, a window's hold, or a showing of
// its mail still being written; what nothing names goes. The run's folder goes at the core's stop.
TEST_F(PicturesWhileNamed, APictureStaysWhileNamedSweeps)
{
    MailWorkFiles &files = MailWorkFiles::instance();
    const struct {
        const char *name;
        bool keptText, held, showing, stays;
    } cases[] = {
        {"named by nothing", false, false, false, false},
        {"named by the mail's kept text", true, false, false, true},
        {"held by a window", false, true, false, true},
        {"its mail's showing still being written", false, false, true, true},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int id = received("sweep" + std::to_string(++row), "pic.png", kRedPng);
        const QString html = show(id);
        const QStringList pictures = FilesNamedBy(html);
        ASSERT_EQ(pictures.size(), 1);
        EXPECT_TRUE(pictures[0].endsWith(QStringLiteral("/%1/mail-%2/pic.png").arg(files.runFolderName()).arg(id)))
            << pictures[0].toStdString();
        if (!c.keptText)
            CMailTextCache::instance()->forget(id);
        const int hold = c.held ? files.hold(html.toUtf8()) : 0;
        {
            std::unique_ptr<MailWorkFiles::Showing> showing;
            if (c.showing)
                showing = std::make_unique<MailWorkFiles::Showing>(id);
            files.sweep();
        }
        EXPECT_EQ(QFileInfo(pictures[0]).isFile(), c.stays);
        if (hold)
            files.release(hold);
        CMailTextCache::instance()->forget(id);
        files.sweep();
        EXPECT_FALSE(QFileInfo(pictures[0]).exists());
        EXPECT_FALSE(QFileInfo(QFileInfo(pictures[0]).path()).exists()) << "the mail's emptied folder";
    }
    show(received("to the end", "pic.png", kRedPng));
    files.stop();
    EXPECT_EQ(QDir(MailWorkFiles::workFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

// A picture pasted into a writer is kept in this run's folder of pasted pictures, beside the
// work folder, for the person alone. It stays while a text names it (a saved draft's kept
// text, a window's hold) and goes with the sweep after; a send carries it as a part of its
// own copy. The next start removes the folders of runs that are gone and what earlier builds
// kept there for good; the core's stop removes this run's.
TEST_F(PicturesWhileNamed, APastedPictureStaysWhileNamed)
{
    MailWorkFiles &files = MailWorkFiles::instance();
    const QString root = MailWorkFiles::pastedRoot();
    EXPECT_EQ(root, QFileInfo(MailWorkFiles::workFolder()).path() + QStringLiteral("/EditorPictures"));
    const QString folder = files.pastedFolder();
    const QString run = QFileInfo(folder).fileName();
    ASSERT_EQ(QFileInfo(folder).path(), root);
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^run-%1-[0-9a-z]+$").arg(::getpid())).match(run).hasMatch()) << run.toStdString();
    EXPECT_EQ(QFileInfo(root).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    const auto paste = [&](const std::string &name) {
        const QString path = folder + QLatin1Char('/') + QString::fromStdString(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(kBluePng.data(), qint64(kBluePng.size())) > 0);
        return path;
    };
    const auto named = [](const QString &path) {
        return "<p>mine</p><img src=\"" + QUrl::fromLocalFile(path).toString().toStdString() + "\">";
    };

    const QString unnamed = paste("paste-unnamed.png");
    const QString drafted = paste("paste-drafted.png");
    const QString held = paste("paste-held.png");
    const int draft = newDraft(me, {"Bob <bob@example.test>"}, {}, {}, "Pasted");
    std::string text = named(drafted);
    ASSERT_EQ(sender->saveDraft(static_cast<int>(me.id), draft, text), 0);
    const int hold = files.hold(QByteArray::fromStdString(named(held)));
    files.sweep();
    EXPECT_FALSE(QFileInfo::exists(unnamed)) << "named by nothing";
    EXPECT_TRUE(QFileInfo::exists(drafted)) << "named by the draft's kept text";
    EXPECT_TRUE(QFileInfo::exists(held)) << "held by a window";

    // Sent, the draft's picture goes as a part of the send's own copy, whatever the sweep takes.
    sender->setHtmlText(draft, QString::fromStdString(named(drafted)));
    ASSERT_EQ(sender->send(static_cast<int>(me.id), draft, QString(), 0), 0);
    CMailTextCache::instance()->forget(draft);
    files.release(hold);
    files.sweep();
    EXPECT_FALSE(QFileInfo::exists(drafted));
    EXPECT_FALSE(QFileInfo::exists(held));
    finish({draft});
    ASSERT_EQ(servers().deliveriesBy(me.login).size(), 1u);
    EXPECT_EQ(PicturesShownIn(servers().deliveriesBy(me.login)[0].data), std::vector<std::string>{kBluePng});

    // What a gone run and earlier builds left; this run's folder stays while it lives.
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("run-999999999")));
    QFile gone(root + QStringLiteral("/run-999999999/paste-gone.png"));
    ASSERT_TRUE(gone.open(QIODevice::WriteOnly));
    gone.close();
    QFile loose(root + QStringLiteral("/paste-0f4c2b7e.png"));
    ASSERT_TRUE(loose.open(QIODevice::WriteOnly));
    loose.close();
    paste("paste-now.png");
    files.start();
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({run, run + QStringLiteral(".lock")}));
    files.stop();
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// A run killed while it sent leaves its folder, with its showings and its send's copies; the
// next start removes it, and what earlier builds left for gone processes ("send-<pid>",
// "draft-<id>"). A folder whose run lives stays.
TEST_F(PicturesWhileNamed, APictureStaysWhileNamedAcrossAKill)
{
    const int original = received("killed", "pic.png", kRedPng);
    const QString work = MailWorkFiles::workFolder();
    show(original); // this run's folder, alive
    const QString own = MailWorkFiles::instance().runFolderName();
    ASSERT_FALSE(own.isEmpty());
    const int draft = savedReply(me, original);
    ASSERT_NO_FATAL_FAILURE(runKilledInChild([&] {
        CMailTextCache::instance()->forget(original);
        CSendMail::setSendStepHook([](CSendMail::SendStep step) {
            if (step == CSendMail::SendStep::Accepted)
                ::raise(SIGKILL);
        });
        show(original);
        sendOpened(me, draft);
        std::this_thread::sleep_for(testsupport::kHangLimit); // until the step's kill
    }));
    ASSERT_EQ(servers().deliveriesBy(me.login).size(), 1u);
    EXPECT_EQ(PicturesShownIn(servers().deliveriesBy(me.login)[0].data), std::vector<std::string>{kRedPng});
    const QDir folder(work);
    QStringList killed = folder.entryList({QStringLiteral("run-*")}, QDir::Dirs);
    killed.removeAll(own);
    ASSERT_EQ(killed.size(), 1);
    EXPECT_FALSE(QDir(folder.filePath(killed[0])).entryList({QStringLiteral("send-*")}, QDir::Dirs).isEmpty())
        << "the killed send's copies";
    ASSERT_TRUE(folder.mkpath("draft-12"));
    ASSERT_TRUE(folder.mkpath("send-1"));

    MailWorkFiles::instance().start();
    EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({own, own + ".lock"}));
    expectDrawn(kept(original), "this run's showing");
    // The draft the killed send left, sent again: its stored message carries the picture.
    CMailTextCache::instance()->forget(draft);
    ASSERT_EQ(sendOpened(me, draft), 0);
    finish({draft});
    ASSERT_EQ(servers().deliveriesBy(me.login).size(), 2u);
    EXPECT_EQ(PicturesShownIn(servers().deliveriesBy(me.login)[1].data), std::vector<std::string>{kRedPng});
}

// Two runs of the program on one home whose processes have one number (two containers whose
// program is process 1; here two PID namespaces of their own): each shows a mail with its
// pictures, from a folder of its own, while the other lives. Once both are gone the next start
// removes their folders, and what an older build named after the process alone ("run-<pid>").
class TwoRunsOneProcessId : public PicturesWhileNamed {
protected:
    struct Run {
        pid_t pid = -1;
        int told = -1; // what the run tells: its shown pictures
        int end = -1;  // closed: the run ends
    };

    // A run as process 1 of a PID namespace of its own: it shows the mail and tells, a line
    // each, the pictures its shown text names ("drawn <path>", or "missing <path>" for a
    // file that is not there; nothing where it names none), then lives until end(). It ends
    // as a killed run does, its folder left. "no namespace" where none can be made.
    Run start(int mailId)
    {
        int told[2], end[2];
        EXPECT_EQ(::pipe2(told, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(end, O_CLOEXEC), 0);
        db->closeDataBase();
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(told[0]);
            ::close(end[1]);
            const auto say = [&](const std::string &text) {
                const ssize_t written = ::write(told[1], text.data(), text.size());
                (void)written;
            };
            if (::unshare(CLONE_NEWPID) != 0) {
                say("no namespace");
                ::_exit(0);
            }
            const pid_t one = ::fork();
            if (one == 0) {
                if (::getpid() != 1) {
                    say("not process 1");
                } else if (!db->openDataBase()) {
                    say("no store");
                } else {
                    const QString html = show(mailId);
                    for (const QString &file : FilesNamedBy(html))
                        say((QFileInfo(file).isFile() ? "drawn " : "missing ") + file.toStdString() + "\n");
                    if (FilesNamedBy(html).isEmpty())
                        say("no picture named, the run's folder \""
                            + MailWorkFiles::instance().runFolderName().toStdString() + "\": " + html.toStdString());
                }
                ::close(told[1]);
                char byte;
                while (::read(end[0], &byte, 1) > 0) {
                }
                ::_exit(0);
            }
            ::close(told[1]);
            ::close(end[0]);
            int status = 0;
            ::waitpid(one, &status, 0);
            ::_exit(0);
        }
        ::close(told[1]);
        ::close(end[0]);
        EXPECT_TRUE(db->openDataBase());
        return Run{child, told[0], end[1]};
    }

    // All the run told, once it has told it.
    static std::string told(const Run &run)
    {
        std::string text;
        char buffer[4096];
        for (;;) {
            pollfd ready{run.told, POLLIN, 0};
            if (::poll(&ready, 1, testsupport::kHangLimitMs) != 1)
                return text + " (no end within the hang limit)";
            const ssize_t got = ::read(run.told, buffer, sizeof buffer);
            if (got <= 0)
                return text;
            text.append(buffer, size_t(got));
        }
    }

    // Ends the runs: a run made later holds the ends of those made before it, so all are
    // closed before any is waited for.
    static void end(std::initializer_list<Run *> runs)
    {
        for (Run *run : runs) {
            ::close(run->told);
            ::close(run->end);
        }
        for (Run *run : runs) {
            int status = 0;
            EXPECT_EQ(::waitpid(run->pid, &status, 0), run->pid);
        }
    }
};

TEST_F(TwoRunsOneProcessId, EachShowsItsPicturesFromAFolderOfItsOwn)
{
    const int id = received("tworuns", "pic.png", kRedPng);
    const QString work = MailWorkFiles::workFolder();
    ASSERT_FALSE(work.isEmpty());
    // What an older build left, its run gone: a folder named after the process alone.
    ASSERT_TRUE(QDir(work).mkpath("run-4242/mail-7"));
    ASSERT_TRUE(QFile(work + "/run-4242.lock").open(QIODevice::WriteOnly));

    Run first = start(id);
    const std::string firstTold = told(first);
    if (firstTold == "no namespace") {
        end({&first});
        GTEST_SKIP() << "no PID namespace can be made here (it takes root)";
    }
    Run second = start(id);
    const std::string secondTold = told(second);
    const QRegularExpression drawn(QStringLiteral("^drawn (.*/(run-1-[0-9a-z]+)/mail-%1/pic.png)\n$").arg(id));
    const QRegularExpressionMatch firstRun = drawn.match(QString::fromStdString(firstTold));
    const QRegularExpressionMatch secondRun = drawn.match(QString::fromStdString(secondTold));
    EXPECT_TRUE(firstRun.hasMatch()) << "the first run: " << firstTold;
    EXPECT_TRUE(secondRun.hasMatch()) << "the second run, beside the first: " << secondTold;
    EXPECT_NE(firstRun.captured(2), secondRun.captured(2));
    EXPECT_TRUE(QFileInfo(firstRun.captured(1)).isFile()) << "the first run's picture stays beside the second";

    // A start while both live leaves them their folders.
    MailWorkFiles::instance().start();
    EXPECT_TRUE(QFileInfo(firstRun.captured(1)).isFile());
    EXPECT_TRUE(QFileInfo(secondRun.captured(1)).isFile());
    EXPECT_FALSE(QFileInfo::exists(work + "/run-4242")) << "an older build's run, gone";

    end({&first, &second});
    MailWorkFiles::instance().start();
    QStringList left = QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QString own = MailWorkFiles::instance().runFolderName();
    left.removeAll(own);
    left.removeAll(own + ".lock");
    EXPECT_EQ(left, QStringList()) << "the folders of the runs that are gone";
}

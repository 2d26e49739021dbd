// The whole composer against the real core and the loopback servers (on
// Xvfb): a writer window filled as a user fills it, sent over SMTPS to the
// sink and kept on Dovecot; a draft saved, closed and opened again; a send
// the server refuses. What arrives is read back with the MIME library and
// compared with what was put in, byte for byte.
#include "SinkWriterFixture.h"

#include "basewidgets/HtmlView.h"
#include "basewidgets/WebWait.h"

#include <QBuffer>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// A file that cannot be read gives an empty array, so a comparison with known content fails
// without a separate check.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Removes every CR, not only those before an LF. It brings a locally kept mail into the form in
// which the server's copy is read back.
std::string WithLfLineEnds(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The header block of a message, up to the empty line.
std::string HeaderBlock(const std::string &message)
{
    // Adding 2 keeps the line end of the last header and leaves out the empty line: "A: b", CRLF,
    // CRLF, "text" finds the end at 4 and returns 6 characters. A message without an empty line is
    // returned whole.
    const size_t end = message.find("\r\n\r\n");
    return message.substr(0, end == std::string::npos ? message.size() : end + 2);
}

// Searched for by exact equality, which works because the picture is stored as a PNG and so keeps
// its colours.
const QColor kPictureGreen("#2e7d32");

// Looks at every second pixel in both directions. Any solid area of 2 by 2 pixels contains one of
// them, and the green stripes of the test picture are 7 pixels wide.
bool ShowsColour(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

class ComposeEndToEnd : public SinkWriterFixture {
protected:
    static constexpr const char *kSubject = "季度报告：请在周五之前审阅";
    static constexpr const char *kBodyText = "各位好，附件是本季度的报告。Quarterly report attached.";

    void SetUp() override
    {
        // The base comes first because makeFiles() writes into the fixture's folder. The files are
        // made here rather than in startCore(), since the signature set there already needs the
        // picture's path.
        SinkWriterFixture::SetUp();
        makeFiles();
    }

    // The core over the account (SinkWriterFixture), the account's signature
    // holding the picture.
    void startCore(const std::string &password = {})
    {
        // An ASSERT that fails inside a called function leaves only that function, so the failure
        // has to be asked for before the configuration is used.
        SinkWriterFixture::startCore(password);
        if (HasFatalFailure())
            return;
        CConfigMgr::instance()->set(CConfigMgr::SET_SIGN_ENABLED, QStringLiteral("true"));
        CConfigMgr::instance()->setUserSign(account, QStringLiteral("名片"), CConfigMgr::SET_NEW_MAIL_SIGN);
        // The picture is referred to by a file URL, as a local signature would be. The sent mail
        // must later carry it as an inline part without that path.
        CConfigMgr::instance()->modifySign(QStringLiteral("名片"),
                                           QStringLiteral("<p>张三 · 财务部</p><p><img src=\"%1\"></p>")
                                               .arg(QUrl::fromLocalFile(picturePath).toString()));
    }

    void makeFiles()
    {
        QImage picture(96, 40, QImage::Format_RGB32);
        picture.fill(kPictureGreen);
        // Every eighth column is yellow, which leaves green stripes between them.
        for (int x = 0; x < 96; x += 8)
            for (int y = 0; y < 40; ++y)
                picture.setPixelColor(x, y, QColor("#fbc02d"));
        picturePath = QString::fromStdString(m_dir.file("logo.png"));
        ASSERT_TRUE(picture.save(picturePath));
        // Every byte value, CR LF pairs, lone CRs and LFs and a line of a single dot.
        QByteArray bytes("%PDF-1.4\r\n.\r\n\r\n\n\r");
        // 7 and 256 share no factor, so each run of 256 steps produces every byte value once; 4096
        // steps make 16 such runs.
        for (int i = 0; i < 4096; ++i)
            bytes.append(char(i * 7 % 256));
        // The name is not ASCII, so the encoding of file names in the message is tested as well.
        attachmentPath = QString::fromStdString(m_dir.file("季度报告.pdf"));
        QFile file(attachmentPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Finds an address field by its object name. A wrong name gives a null pointer, which the
    // callers use unchecked.
    static AddressBar *bar(MailWriterWindow *window, const char *name)
    {
        return window->mailWriter()->findChild<AddressBar *>(QString::fromLatin1(name));
    }

    // A new mail filled as the user fills it: To, Cc and Bcc, the subject,
    // a line of text above the signature (with its picture) and the attachment.
    MailWriterWindow *compose()
    {
        // The window deletes itself when closed, so the tests that close it hold the result in a
        // QPointer. The checks in here are EXPECTs because an ASSERT cannot be used in a function
        // that returns a value.
        MailWriterWindow *window = MailWriterWindow::createWindow();
        window->resize(1000, 720);
        window->move(20, 20);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, testsupport::kHangLimitMs));
        MailWriter *writer = window->mailWriter();
        bar(window, "m_addresseeEdit")->addAddressList({QStringLiteral("卡罗尔 <carol@example.test>")});
        bar(window, "m_carbonCopyEdit")->addAddressList({QStringLiteral("dave@example.test")});
        // The Bcc field is switched on before an address is put into it, as a user would have to
        // do.
        writer->slotBCCBtnClicked(true);
        bar(window, "m_blindCarbonCopyEdit")->addAddressList({QStringLiteral("erin@example.test")});
        writer->findChild<CustomTextEdit *>(QStringLiteral("m_subjectEdit"))->setPlainText(QString::fromUtf8(kSubject));
        writer->bodyEditor()->insertHtml(QStringLiteral("<p>%1</p>").arg(QString::fromUtf8(kBodyText)));
        QStringList files{attachmentPath};
        writer->slotAddAttachmentList(files);
        // The signature's picture loads asynchronously. Waiting here means that the callers send,
        // save or photograph a finished body.
        EXPECT_TRUE(waitForPicture(writer->bodyEditor()));
        return window;
    }

    // Until the body shows its picture, loaded.
    static bool waitForPicture(QWebViewEdit *editor)
    {
        // An image that failed to load also counts as complete, so its natural width is needed to
        // prove that it was decoded. A script that cannot run yet counts as not ready and is tried
        // again.
        return testsupport::waitUntil([&] {
            QVariant loaded;
            if (WebRunScript(editor->htmlPage(),
                             QStringLiteral("document.images.length > 0 && document.images[0].complete"
                                            " && document.images[0].naturalWidth > 0"),
                             &loaded)
                && loaded.toBool())
                return true;
            QTest::qWait(50);  // between two looks
            return false;
        });
    }

    // What a window shows: recipients, subject, text, picture, attachments.
    void expectTheMail(MailWriterWindow *window, const QString &subject)
    {
        // Used on reopened windows, so everything compared here has gone through storage. It must
        // be called after the body has loaded.
        MailWriter *writer = window->mailWriter();
        // The field shows name and address without the space that was typed between them.
        EXPECT_EQ(Texts(*bar(window, "m_addresseeEdit")), QStringList{QStringLiteral("卡罗尔<carol@example.test>")});
        EXPECT_TRUE(Texts(*bar(window, "m_carbonCopyEdit")).join(' ').contains(QStringLiteral("dave@example.test")))
            << Texts(*bar(window, "m_carbonCopyEdit")).join(' ').toStdString();
        EXPECT_TRUE(Texts(*bar(window, "m_blindCarbonCopyEdit")).join(' ').contains(QStringLiteral("erin@example.test")))
            << Texts(*bar(window, "m_blindCarbonCopyEdit")).join(' ').toStdString();
        EXPECT_EQ(writer->subjectText(), subject);
        EXPECT_TRUE(writer->bodyEditor()->getPlainText().contains(QString::fromUtf8(kBodyText)));
        ASSERT_TRUE(waitForPicture(writer->bodyEditor())) << "the picture shows";
        QVariant source;
        ASSERT_TRUE(WebRunScript(writer->bodyEditor()->htmlPage(), QStringLiteral("document.images[0].getAttribute('src')"),
                                 &source));
        // The reopened body may name another file than the original, so the bytes behind the
        // address are compared and not the path.
        EXPECT_EQ(ReadFile(QUrl(source.toString()).toLocalFile()), ReadFile(picturePath)) << source.toString().toStdString();
        ASSERT_EQ(window->attachments().size(), 1);
        EXPECT_EQ(QFileInfo(window->attachments().front()).fileName(), QFileInfo(attachmentPath).fileName());
        EXPECT_EQ(ReadFile(window->attachments().front()), ReadFile(attachmentPath));
    }

    // The decoded bytes of a part of the parsed message.
    QByteArray partBytes(IMimeParse *parser, const stMimePart &part, const char *name)
    {
        // The parser can only save a part to a file, so it is written to the test's folder and
        // read back. Each call needs its own name, or it would overwrite an earlier result.
        const std::string path = m_dir.file(name);
        bool saved = false;
        parser->saveAttachment(part, stString{path, "UTF-8"}, saved);
        EXPECT_TRUE(saved) << name;
        return ReadFile(QString::fromStdString(path));
    }

    QString picturePath;
    QString attachmentPath;
};

} // namespace

TEST_F(ComposeEndToEnd, ASentMailReachesTheSinkAndTheServersSentFolder)
{
    ASSERT_NO_FATAL_FAILURE(startCore());
    ASSERT_NO_FATAL_FAILURE(receivePass());
    // Any dialog is answered with Cancel and noted, so an unexpected question cannot block the
    // test and shows up in the list checked later.
    DialogAnswers none([](QDialog *) { return int(QMessageBox::Cancel); });
    // Turns null by itself when the window is deleted, which is how the test sees that sending
    // closed it.
    QPointer<MailWriterWindow> window = compose();
    // The page paints on its own time: the picture is taken once the body's
    // picture is on the screen.
    testsupport::waitUntil([&] {
        if (ShowsColour(window->mailWriter()->bodyEditor()->grab().toImage(), kPictureGreen))
            return true;
        QTest::qWait(50);  // between two looks
        return false;
    });
    ASSERT_NO_FATAL_FAILURE(testsupport::shoot(window, QStringLiteral("writer-window")));
    EXPECT_TRUE(ShowsColour(window->grab().toImage(), kPictureGreen)) << "the body is in the picture";

    QTest::mouseClick(window->mailWriter()->findChild<QPushButton *>(QStringLiteral("m_sendBtn")), Qt::LeftButton);
    // Deletions asked for with deleteLater() wait in the event queue. Delivering them here makes
    // the null check below reliable.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "a send closes the window";
    EXPECT_TRUE(none.seen.isEmpty()) << none.seen.join(' ').toStdString();

    const CMailInfo sent = waitForStatus(FOLDER_TYPE_SENT, kSendSent);
    ASSERT_GT(sent.uDbMailUid, 0u);
    EXPECT_TRUE(mailsOf(FOLDER_TYPE_DRAFTS).empty());
    const std::vector<testservers::Delivery> deliveries = servers.deliveriesBy(who);
    ASSERT_EQ(deliveries.size(), 1u);
    const testservers::Delivery &d = deliveries.front();
    EXPECT_TRUE(d.tls);
    EXPECT_EQ(d.mailFrom, who.address);
    std::vector<std::string> envelope = d.recipients;
    // The order of the envelope's recipients does not matter, so they are sorted before the
    // comparison.
    std::sort(envelope.begin(), envelope.end());
    EXPECT_EQ(envelope, (std::vector<std::string>{"carol@example.test", "dave@example.test", "erin@example.test"}))
        << "the Bcc address is in the envelope";
    const std::string headers = HeaderBlock(d.data);
    // Matches the header name only at the start of a line and in any case, so "bcc:" inside
    // another header's value is not mistaken for it.
    EXPECT_FALSE(QString::fromStdString(headers).contains(QRegularExpression("(^|\\n)bcc:", QRegularExpression::CaseInsensitiveOption)))
        << headers;
    EXPECT_EQ(d.data.find("erin@example.test"), std::string::npos) << "the Bcc address is nowhere in the message";

    std::unique_ptr<IMimeParse, ParserFree> parser(createIMimeParse());
    parser->loadText(d.data);
    stString subject;
    parser->getSubject(subject);
    EXPECT_EQ(subject.text, kSubject);
    stAddress from;
    parser->getFrom(from);
    EXPECT_EQ(from.address, who.address);
    EXPECT_EQ(from.name, "张三");
    std::list<stAddress> to, cc, bcc;
    parser->getTo(to);
    parser->getCc(cc);
    parser->getBcc(bcc);
    ASSERT_EQ(to.size(), 1u);
    EXPECT_EQ(to.front().address, "carol@example.test");
    EXPECT_EQ(to.front().name, "卡罗尔");
    ASSERT_EQ(cc.size(), 1u);
    EXPECT_EQ(cc.front().address, "dave@example.test");
    EXPECT_TRUE(bcc.empty());
    stString html;
    parser->getHtmlText(html, false);
    EXPECT_NE(html.text.find(kBodyText), std::string::npos) << html.text;
    std::list<stMimePart> inline_, attached;
    parser->getInlineParts(inline_);
    parser->getAttachments(attached);
    ASSERT_EQ(inline_.size(), 1u) << "the signature's picture travels with the mail";
    // The Content-ID header has angle brackets and a cid: address has none, so the first and last
    // characters are cut off: <a@b> becomes a@b.
    const std::string cid = inline_.front().contentId.substr(1, inline_.front().contentId.size() - 2);
    EXPECT_NE(html.text.find("cid:" + cid), std::string::npos) << "the text names the picture: " << cid;
    EXPECT_EQ(html.text.find("file:"), std::string::npos) << "no path of this computer travels";
    EXPECT_NE(d.data.find("multipart/related"), std::string::npos);
    // The picture and the attachment are compared as decoded bytes, so the transfer encoding must
    // have preserved every one of them.
    EXPECT_EQ(partBytes(parser.get(), inline_.front(), "picture-out.png"), ReadFile(picturePath));
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(attached.front().name, "季度报告.pdf");
    EXPECT_EQ(partBytes(parser.get(), attached.front(), "attachment-out.pdf"), ReadFile(attachmentPath));

    // The local sent copy, and the server's once the queued command ran.
    std::string kept;
    ASSERT_EQ(store->readMailContent(sent.uDbMailUid, kept), 0);
    EXPECT_NE(kept.find("carol@example.test"), std::string::npos);
    // The copy for the server's sent folder waits in a queue until this pass runs it, so the
    // server is asked only afterwards.
    ASSERT_NO_FATAL_FAILURE(receivePass());
    const std::vector<testservers::StoredMessage> onServer = servers.messages(who, "Sent");
    ASSERT_EQ(onServer.size(), 1u);
    EXPECT_EQ(onServer.front().data, WithLfLineEnds(kept));
    const std::vector<CMailInfo> local = mailsOf(FOLDER_TYPE_SENT);
    ASSERT_EQ(local.size(), 1u) << "the server's copy in place of the local one";
    // The local entry now carries the server's UID, which shows that it stands for the uploaded
    // copy and not for a second mail.
    EXPECT_EQ(local.front().sMailUid, std::to_string(onServer.front().uid));
    EXPECT_TRUE(servers.messages(who, "Drafts").empty());
}

TEST_F(ComposeEndToEnd, ADraftIsSavedOpenedAgainAndKeptOnceOnTheServer)
{
    ASSERT_NO_FATAL_FAILURE(startCore());
    ASSERT_NO_FATAL_FAILURE(receivePass());
    DialogAnswers none([](QDialog *) { return int(QMessageBox::Cancel); });
    QPointer<MailWriterWindow> window = compose();
    window->slotSaveDraft();
    const int draft = window->mailId();
    // After the first save the window has this write type; the same value is passed with the id
    // when the draft is opened again below.
    EXPECT_EQ(window->writeType(), 5);
    // Saved again under the same id after a change.
    const QString subject = QString::fromUtf8(kSubject) + QStringLiteral(" (v2)");
    window->mailWriter()->findChild<CustomTextEdit *>(QStringLiteral("m_subjectEdit"))->setPlainText(subject);
    window->slotSaveDraft();
    // The second save must overwrite the first. A new id would mean two drafts, which the size
    // check below would also catch.
    EXPECT_EQ(window->mailId(), draft);
    EXPECT_FALSE(window->mailWriter()->hasUnsavedChanges());
    window->close();
    // The close only schedules the deletion, so it is carried out here before the window is looked
    // for again.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window.isNull());
    EXPECT_TRUE(none.seen.isEmpty()) << "a saved mail closes without a question";

    const std::vector<CMailInfo> drafts = mailsOf(FOLDER_TYPE_DRAFTS);
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(int(drafts.front().uDbMailUid), draft);

    // The old window is gone, so this one has to be filled from the stored draft.
    MailWriterWindow *again = MailWriterWindow::findOrCreateWindow(draft, 5);
    again->show();
    // The body loads asynchronously, and its text and picture can be compared only once it is
    // there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return again->mailWriter()->isBodyLoaded(); }, testsupport::kHangLimitMs));
    expectTheMail(again, subject);
    again->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(MailWriterWindow::windows().isEmpty()) << "opened and left unchanged: no question";

    ASSERT_NO_FATAL_FAILURE(receivePass());
    const std::vector<testservers::StoredMessage> onServer = servers.messages(who, "Drafts");
    // Two saves happened before this pass, yet only the latest state may be on the server.
    ASSERT_EQ(onServer.size(), 1u) << "one copy of the draft on the server";
    std::unique_ptr<IMimeParse, ParserFree> parser(createIMimeParse());
    parser->loadText(onServer.front().data);
    stString kept;
    parser->getSubject(kept);
    EXPECT_EQ(QString::fromStdString(kept.text), subject);
    std::list<stAddress> bcc;
    parser->getBcc(bcc);
    // The reverse of sending: a draft must keep its Bcc addresses, or they would be lost when it
    // is opened again.
    ASSERT_EQ(bcc.size(), 1u) << "a draft keeps its Bcc";
    EXPECT_EQ(bcc.front().address, "erin@example.test");
    EXPECT_TRUE(servers.deliveriesBy(who).empty());
}

TEST_F(ComposeEndToEnd, ASendTheServerRefusesLeavesTheMailInDrafts)
{
    ASSERT_NO_FATAL_FAILURE(startCore("wrong-password"));
    // The task list can already hold entries, so only those added from here on are searched for
    // this mail.
    const int firstWork = WorkInfoTotalNumber();
    DialogAnswers none([](QDialog *) { return int(QMessageBox::Cancel); });
    QPointer<MailWriterWindow> window = compose();
    QTest::mouseClick(window->mailWriter()->findChild<QPushButton *>(QStringLiteral("m_sendBtn")), Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "the window closes; the outcome is the task list's";

    // The mail is looked for among the drafts: a refused send must end there with the failed
    // status, and not in the sent folder.
    const CMailInfo failed = waitForStatus(FOLDER_TYPE_DRAFTS, kSendFailed);
    ASSERT_GT(failed.uDbMailUid, 0u);
    EXPECT_TRUE(servers.deliveriesBy(who).empty());
    EXPECT_TRUE(mailsOf(FOLDER_TYPE_SENT).empty());
    QSharedPointer<WorkInfo> work;
    // A new entry belongs to this send if it carries the mail's id. Null entries are skipped, and
    // if several match the last one is kept.
    for (int i = firstWork; i < WorkInfoTotalNumber(); ++i)
        if (QSharedPointer<WorkInfo> item = WorkInfoAt(i); item && item->mailId == int(failed.uDbMailUid))
            work = item;
    ASSERT_TRUE(work) << "the send has its line in the task list";
    EXPECT_EQ(work->status.load(), kWorkFailed);
    EXPECT_EQ(work->getDescription(), QStringLiteral("mail send error"));
    EXPECT_TRUE(none.seen.isEmpty()) << none.seen.join(' ').toStdString();

    // The failed mail must still be complete, so it is opened as a draft and compared with
    // everything that was put in, the Bcc address included.
    MailWriterWindow *again = MailWriterWindow::findOrCreateWindow(int(failed.uDbMailUid), 5);
    again->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return again->mailWriter()->isBodyLoaded(); }, testsupport::kHangLimitMs));
    expectTheMail(again, QString::fromUtf8(kSubject));
}

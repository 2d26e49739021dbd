// The writer filled from a source mail (on Xvfb, with the real mail facade):
// the table of write types, the quote header made safe, the signature and
// its swap, a body that arrives late or not at all, keys and the sender menu.
#include "WriterFixture.h"

#include "kelvane/NotifyCodes.h"

#include "basewidgets/WebWait.h"

#include "base/Notify.h"
#include "testsupport/HangLimit.h"
#include "testsupport/EventLoop.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <thread>

namespace {

// One mail that makes the write types tell apart: the own address stands bare in both To and Cc,
// Tom and Cat are other people, there is a Bcc, and one part is an attachment. Changing a header
// or the file name here changes the expected rows of the table below.
const char *const kSource =
    "From: Sam Source <sam@x.example>\r\n"
    "To: own@x.example, Tom <tom@x.example>\r\n"
    "Cc: Cat <cat@x.example>, own@x.example\r\n"
    "Bcc: hidden@x.example\r\n"
    "Subject: Hello\r\n"
    "Date: Tue, 3 Mar 2026 10:20:00 +0800\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
    "\r\n"
    "--b1\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "\r\n"
    "<p>Original body</p>\r\n"
    "--b1\r\n"
    "Content-Type: text/plain; name=\"notes.txt\"\r\n"
    "Content-Disposition: attachment; filename=\"notes.txt\"\r\n"
    "\r\n"
    "some notes\r\n"
    "--b1--\r\n";

class WriterLoad : public WriterFixture {
protected:
    // Puts the HTML into the text cache as well as the store, so a writer opened on the returned
    // id finds its body at once. Tests of a late body import kSource directly and leave the cache
    // empty.
    int source(int folder)
    {
        const int id = importMail(kSource, folder);
        cacheBody(id, "<p>Original body</p>");
        return id;
    }
};

} // namespace

// Opens one writer for each write type and reads every field back. Types 1 to 3 quote the original
// under a signature, while 4 and 5 take its body over as it is, with neither.
TEST_F(WriterLoad, WriteTypesAsATable)
{
    struct Case {
        int type;
        QStringList to, cc, bcc;
        QString subject;
        // Whether the content must hold a signature block, a blockquote and the original's words.
        // Types 4 and 5 have the body without the quote, so the last two need separate flags.
        bool signature, quote, body;
        QStringList attachments;
    };
    const QString sam = QStringLiteral("Sam Source<sam@x.example>");
    const Case cases[] = {
        {0, {}, {}, {}, "", true, false, false, {}},
        {1, {sam}, {}, {}, "Re: Hello", true, true, true, {}},
        {2, {sam, "Tom<tom@x.example>"}, {"Cat<cat@x.example>"}, {}, "Re: Hello", true, true, true, {}},
        {3, {}, {}, {}, "Fw: Hello", true, true, true, {"notes.txt"}},
        {4, {"own<own@x.example>", "Tom<tom@x.example>"}, {"Cat<cat@x.example>", "own<own@x.example>"}, {}, "Hello", false, false, true, {"notes.txt"}},
        {5, {"own<own@x.example>", "Tom<tom@x.example>"}, {"Cat<cat@x.example>", "own<own@x.example>"}, {"hidden<hidden@x.example>"}, "Hello", false, false, true, {"notes.txt"}},
    };
    for (const Case &c : cases) {
        const int id = c.type == 0 ? 0 : source(c.type == 5 ? drafts : inbox);
        // A new mail has no source to read, so it gets an arbitrary number; for this type the
        // number ends up in the ids of the signature block, as the signature test shows with 7.
        open(c.type == 0 ? 55 : id, c.type);
        EXPECT_EQ(Texts(*bar("m_addresseeEdit")), c.to) << c.type;
        EXPECT_EQ(Texts(*bar("m_carbonCopyEdit")), c.cc) << c.type;
        EXPECT_EQ(Texts(*bar("m_blindCarbonCopyEdit")), c.bcc) << c.type;
        // Holds for type 5 too, where the bar has just been found to contain a recipient: filling
        // the row must not reveal it.
        EXPECT_FALSE(bar("m_blindCarbonCopyEdit")->isVisible()) << c.type << ": the Bcc row stays hidden";
        EXPECT_EQ(writer->subjectText(), c.subject) << c.type;
        EXPECT_EQ(attachmentNames(), c.attachments) << c.type;
        const QString html = content();
        EXPECT_EQ(html.contains(QStringLiteral("SIGNNAME")), c.signature) << c.type;
        EXPECT_EQ(html.contains(QStringLiteral("<blockquote")), c.quote) << c.type;
        EXPECT_EQ(html.contains(QStringLiteral("Original body")), c.body) << c.type;
        EXPECT_FALSE(writer->hasUnsavedChanges()) << c.type << ": loaded content counts as unchanged";
        if (c.quote) {
            // Compares first occurrences, which is sound because each row with a quote also
            // expects a signature; a missing one would give -1 and has already failed above.
            EXPECT_LT(html.indexOf(QStringLiteral("SIGNNAME")), html.indexOf(QStringLiteral("<blockquote")))
                << "the signature stands above the quote";
            EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"mailto:sam@x.example\">Sam Source</a>")));
        }
    }
}

TEST_F(WriterLoad, SettingsSwitchQuoteSignatureAndPrefixes)
{
    const int id = source(inbox);
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral(":/rs/zh_CN.qm")));
    // Has to be installed before the writers are opened, since the expected prefixes are the
    // translated ones and the subject is made while a writer is filled.
    QCoreApplication::installTranslator(&chinese);
    setItem(CConfigMgr::SET_REPLY_PREFIX, QStringLiteral("Chinese"));
    setItem(CConfigMgr::SET_QUOTE_ORIGINAL, QStringLiteral("false"));
    setItem(CConfigMgr::SET_SIGN_ENABLED, QStringLiteral("false"));
    open(id, 1);
    EXPECT_EQ(writer->subjectText(), QString::fromUtf8("回复: Hello"));
    // Replaces the reply's writer, so the content examined from here on is the forward's. Even a
    // forward carries none of the original's words once quoting is off.
    open(id, 3);
    EXPECT_EQ(writer->subjectText(), QString::fromUtf8("转发: Hello"));
    QCoreApplication::removeTranslator(&chinese);
    const QString html = content();
    EXPECT_FALSE(html.contains(QStringLiteral("<blockquote")));
    EXPECT_FALSE(html.contains(QStringLiteral("SIGNNAME")));
    EXPECT_FALSE(html.contains(QStringLiteral("Original body")));
    // There is no signature block to find, so the swap must leave the whole document identical,
    // not merely free of a signature.
    writer->changeSignName();
    EXPECT_EQ(content(), html) << "switching the sender changes nothing without a signature";
}

// Recipients are matched by address and not by name: the sender is "Sam" in From but bare in To,
// and the entry that stays is the one from To, hence the lower-case "sam". The own address is kept
// here because it carries the name "Me"; in the table above it stands bare and is dropped.
TEST_F(WriterLoad, ReplyAllKeepsTheSenderFirstOnceAndNamedOwnAddresses)
{
    const std::string mail =
        "From: Sam <sam@x.example>\r\nTo: sam@x.example, Me <own@x.example>\r\nSubject: S\r\n\r\nbody\r\n";
    const int id = importMail(mail, inbox);
    cacheBody(id, "body");
    open(id, 2);
    EXPECT_EQ(Texts(*bar("m_addresseeEdit")), (QStringList{"sam<sam@x.example>", "Me<own@x.example>"}))
        << "the sender, already a recipient, is not added twice; \"Me <own>\" is kept";
}

// Markup reaches the quote through three ways besides the body: the sender's name, the subject and
// the charset given with the cached text. Each must come out as plain characters or not at all.
TEST_F(WriterLoad, TheQuoteHeaderAndTheBodyAreMadeSafe)
{
    QDir home(QString::fromStdString(m_dir.path()));
    // Both pictures really exist, so a lost source can't be put down to a missing file. What
    // differs is the folder: part.png lies in the MIME work folder that the fixture allows,
    // private.png outside it.
    ASSERT_TRUE(QImage(5, 5, QImage::Format_RGB32).save(home.filePath("private.png")));
    ASSERT_TRUE(QImage(6, 6, QImage::Format_RGB32).save(workFolder + "/part.png"));
    const std::string mail = "From: \"<img src=x onerror=alert(1)>\" <evil@x.example>\r\n"
                             "To: own@x.example\r\nSubject: </div><script>document.title='x'</script>\r\n\r\nbody\r\n";
    const int id = importMail(mail, inbox);
    cacheBody(id,
              QStringLiteral("<p>text</p><img id=home src='%1'><img id=part src='%2'>")
                  .arg(QUrl::fromLocalFile(home.filePath("private.png")).toString(),
                       QUrl::fromLocalFile(workFolder + "/part.png").toString())
                  .toUtf8(),
              QStringLiteral("utf-8\"><script>alert(1)</script>"));
    open(id, 1);
    const QString html = content();
    EXPECT_FALSE(html.contains(QStringLiteral("<script"), Qt::CaseInsensitive)) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<img src=x"), Qt::CaseInsensitive)) << "the name is no element";
    // The page may write the attribute back with quotes, so both spellings are looked for.
    EXPECT_FALSE(html.contains(QStringLiteral("<img src=\"x\""), Qt::CaseInsensitive));
    // The markup must not simply be removed: the reader still has to see the subject and the name
    // as they were written, so the plain text is checked for the same characters.
    const QString text = writer->bodyEditor()->getPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("</div><script>document.title='x'</script>"))) << "shown as text";
    EXPECT_TRUE(text.contains(QStringLiteral("img src=x onerror=alert(1)"))) << text.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("private.png"))) << "a picture of the user's files loses its source";
    EXPECT_TRUE(html.contains(QUrl::fromLocalFile(workFolder + "/part.png").toString())) << "the mail's own part stays";
}

TEST_F(WriterLoad, SignatureBlockAndItsSwapOnASenderChange)
{
    open(7, 0);
    // Compared character by character, so any change to spacing or quoting in the block shows
    // here. The 7 passed to open() appears in both ids, and the signature's text is the address of
    // the first account.
    const QString expected =
        "<div id='SIGNNAME7'><hr id='OvSigSeperator' style='WIDTH: 210px; HEIGHT: 1px' color='#b5c4df' size='1' "
        "align='left'></div><div><span id='_ORVANANAME7'><div style='MARGIN: 10px; FONT-SIZE: 10pt; ' "
        "color='#000000'><div><font color='#000000'><span  font-family:Microsoft YaHei; "
        "font-size:12pt; style=\"  color:#000000;\">own@x.example</span></font></div></div></span></div>";
    EXPECT_EQ(writer->signatureHtml(), expected);

    // The account is given a signature by name and the name then gets its HTML; both must be in
    // place before the sender changes, because the swap looks them up.
    CConfigMgr::instance()->setUserSign(pop, QStringLiteral("work"), CConfigMgr::SET_NEW_MAIL_SIGN);
    CConfigMgr::instance()->modifySign(QStringLiteral("work"), QStringLiteral("<b>Pop Signature</b>"));
    writer->bodyEditor()->insertHtml(QStringLiteral("<p>typed text</p>"));
    auto *label = writer->findChild<QLabel *>(QStringLiteral("m_addresserTextLabel"));
    QTimer::singleShot(0, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 2);
        menu->actions().at(1)->trigger();
        menu->close();
    });
    writer->slotAddresserBtnClicked();
    EXPECT_EQ(label->text(), QStringLiteral("pop@y.example"));
    const QString html = content();
    EXPECT_TRUE(html.contains(QStringLiteral("Pop Signature")));
    // The angle brackets tie the match to the old signature's text between tags. Together with the
    // single separator below, this shows that the block was replaced and not added to.
    EXPECT_FALSE(html.contains(QStringLiteral(">own@x.example<")));
    EXPECT_EQ(html.count(QStringLiteral("OvSigSeperator")), 1);
    EXPECT_TRUE(html.contains(QStringLiteral("typed text")));
}

TEST_F(WriterLoad, ABodyThatArrivesLateIsFilledInAndOneThatNeverComesIsTold)
{
    const int id = importMail(kSource, drafts);
    // Lives through all three cases, so the final check that it recorded no calls also covers
    // opening and filling the first two writers.
    RecordingSender sender;
    open(id, 5);
    EXPECT_FALSE(writer->isBodyLoaded());
    // Plays the core's part from another thread: the text goes into the cache first and is
    // announced after, since a writer told of a body will look for it there.
    std::thread core([id] {
        cacheBody(id, "<p>Late body</p>");
        int mail = id;
        ExecNotify(kNotifyMail, kMailBodyReady, &mail);
    });
    core.join();
    EXPECT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded(); }));
    EXPECT_TRUE(content().contains(QStringLiteral("Late body")));

    // A text fetched at once is announced before the writer has looked
    // again; the writer listens before it asks.
    const int quick = importMail(kSource, drafts);
    mail->readMgr->onFetch = [](unsigned fetched) {
        cacheBody(int(fetched), "<p>Quick body</p>");
        int announced = int(fetched);
        ExecNotify(kNotifyMail, kMailBodyReady, &announced);
    };
    open(quick, 5);
    // Cleared so that the fetch for the third mail brings no text, which is what the timeout case
    // needs.
    mail->readMgr->onFetch = nullptr;
    EXPECT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded(); })) << "the text announced at once is taken";
    EXPECT_TRUE(content().contains(QStringLiteral("Quick body")));

    const int other = importMail(kSource, drafts);
    // The wait is shared by all writers, so it is shortened before the third one opens and set
    // back to 30000 ms once the message has been seen; otherwise later tests would time out after
    // 200 ms.
    MailWriter::setBodyWaitMs(200);
    DialogAnswers answers([](QDialog *) { return int(QMessageBox::Ok); });
    open(other, 5);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !answers.seen.isEmpty(); }));
    MailWriter::setBodyWaitMs(30000);
    EXPECT_EQ(answers.seen, QStringList{"Messagebox"}) << "the user is told";
    EXPECT_FALSE(writer->isBodyLoaded());
    // A writer whose body never came must refuse to save, or an empty text would replace the
    // stored draft.
    EXPECT_NE(writer->slotAddSaveMail(), 0);
    EXPECT_TRUE(sender.calls.isEmpty()) << "the stored draft is left alone";
}

TEST_F(WriterLoad, TabMovesBetweenTheFieldsAndTheSenderTextOpensTheMenu)
{
    open(0, 0);
    writer->activateWindow();
    // Focus can't be checked in a window that isn't active, so the test stops here if activation
    // fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(writer.get(), testsupport::kHangLimitMs));
    AddressBar *to = bar("m_addresseeEdit");
    AddressBar *cc = bar("m_carbonCopyEdit");
    AddressBar *bcc = bar("m_blindCarbonCopyEdit");
    // Accepts focus on a child as well, as a bar or the editor may hand it to a widget inside
    // itself.
    auto within = [](QWidget *w) {
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == w || w->isAncestorOf(focus));
    };
    struct Case {
        const char *from;
        QWidget *start;
        QWidget *target;
    };
    // The order matters: the third row needs the Bcc bar still hidden, and the fourth shows it
    // just before using it as the start.
    const Case cases[] = {
        {"To button", writer->findChild<QPushButton *>("m_addresseeBtn"), to},
        {"To bar", to, cc},
        {"Cc bar, Bcc hidden", cc, bcc},
        {"Bcc bar", bcc, subject()},
        {"subject", subject(), writer->bodyEditor()},
    };
    for (const Case &c : cases) {
        if (c.start == bcc)
            writer->slotBCCBtnClicked(true);
        c.start->setFocus(Qt::OtherFocusReason);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(c.start, &tab);
        // A hidden bar can't hold the focus, so the sign that Tab reached it is the one chip it
        // gained.
        if (c.target == bcc && !bcc->isVisible())
            EXPECT_EQ(bcc->count(), 1) << c.from << ": the hidden Bcc bar gets its input chip";
        else
            EXPECT_TRUE(within(c.target)) << c.from;
    }

    auto *label = writer->findChild<QLabel *>(QStringLiteral("m_addresserTextLabel"));
    writer->slotHideOrShowAddresser();
    int menus = 0;
    // Counts a menu only if one is open when the timer fires, so a timer that finds none leaves
    // the count as it was.
    auto closeMenu = [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            ++menus;
            menu->close();
        }
    };
    QTimer::singleShot(0, closeMenu);
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QApplication::processEvents();
    EXPECT_EQ(menus, 1);
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    // One pixel, from (3,3) to (4,3), with the button held is enough to turn the click into a
    // drag. The count must then stay at the 1 from the first click.
    QMouseEvent move(QEvent::MouseMove, QPoint(4, 3), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &move);
    QTimer::singleShot(0, closeMenu);
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(4, 3));
    QApplication::processEvents();
    EXPECT_EQ(menus, 1) << "a move between press and release opens nothing";
}

TEST_F(WriterLoad, ScreenshotOfAReplyWithChipsAttachmentsAndQuote)
{
    const int id = source(inbox);
    open(id, 2);
    QDir home(QString::fromStdString(m_dir.path()));
    QFile a(home.filePath("plan.pdf"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write(QByteArray(30000, 'p'));
    a.close();
    // The same path twice: the first is taken silently and the second raises the single message
    // box. The source's notes.txt isn't in the list either, as a reply leaves attachments behind.
    QStringList files{home.filePath("plan.pdf"), home.filePath("plan.pdf")};
    {
        DialogAnswers answers([](QDialog *) { return int(QMessageBox::Ok); });
        writer->slotAddAttachmentList(files);
        EXPECT_EQ(answers.seen, QStringList{"Messagebox"}) << "the second is said to be attached already";
    }
    EXPECT_EQ(attachmentNames(), QStringList{"plan.pdf"}) << "one file is attached once";

    // The picture shows the quoted original: the page places it, and the
    // writer is taken once the quote is drawn there with its bar.
    ASSERT_TRUE(content().contains(QStringLiteral("Original body")));
    QVariant box;
    // Gives an empty list if the quote or its words are missing, so the size check below tells
    // that apart from a quote with a zero-sized box.
    ASSERT_TRUE(WebRunScript(writer->bodyEditor()->htmlPage(),
                             "(function () { var q = document.querySelector('blockquote[type=cite]');"
                             " if (!q || q.textContent.indexOf('Original body') < 0) return [];"
                             " var r = q.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()",
                             &box));
    const QVariantList place = box.toList();
    ASSERT_EQ(place.size(), 4) << "the quoted original is in the body";
    // The box is relative to the page's visible area, so it is moved by the editor's place in the
    // writer to match the coordinates of the grabbed picture.
    const QRect quoted(writer->bodyEditor()->mapTo(writer.get(), QPoint(place[0].toInt(), place[1].toInt())),
                       QSize(place[2].toInt(), place[3].toInt()));
    ASSERT_TRUE(writer->rect().contains(quoted)) << "the quoted original is in sight";
    QImage shot;
    // The page draws in its own time, so the writer is grabbed again until the bar appears. This
    // is an EXPECT so that the last grab is still saved when the wait fails, which shows what was
    // drawn instead.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shot = writer->grab().toImage();
            return QuoteBarDrawn(shot, quoted);
        },
        testsupport::kHangLimitMs))
        << "the quoted original is drawn with its bar";
    testsupport::saveShot(shot, QStringLiteral("mail-writer"));
}

// The reader pane over the real mail facade, its body thread and a fresh
// store, on Xvfb: what setMailId shows and marks, the header, the
// continue-send bar, search marks, the star, scrolling and a picture of it.
#include "ReaderFixture.h"
#include "testsupport/HangLimit.h"
#include "testsupport/EventLoop.h"


#include <QBuffer>
#include <QLocale>
#include <QSignalSpy>
#include <QTextCodec>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <thread>


TEST_F(MailReaderPane, SetMailIdShowsMarksAndLeavesAlone)
{
    const int first = importHtml("", "<p>first body</p>");
    const int second = importHtml("", "<p>second body</p>");

    // An uncached body: an empty page under the turning animation, unread.
    reader->setMailId(first);
    EXPECT_EQ(reader->pending(), 1);
    EXPECT_TRUE(reader->loadingLabel()->isVisible());
    EXPECT_EQ(reader->bodyView()->shownHtml(), "");
    EXPECT_FALSE(IMail::instance()->isReaded(first));
    // The (1,12) road shows it and marks it read.
    QSignalSpy shown(reader.get(), &MailReader::sigBodyShown);
    ASSERT_TRUE(shown.wait(testsupport::kHangLimitMs));
    EXPECT_EQ(reader->pending(), 0);
    EXPECT_FALSE(reader->loadingLabel()->isVisible());
    EXPECT_TRUE(IMail::instance()->isReaded(first));
    EXPECT_TRUE(reader->bodyView()->shownHtml().contains("first body"));

    // The same id again: no reload, no read mark.
    IMail::instance()->SetReaded(first, false);
    const int loads = reader->loads();
    reader->setMailId(first);
    EXPECT_EQ(reader->loads(), loads);
    EXPECT_FALSE(IMail::instance()->isReaded(first));

    const struct {
        int id;
        int shownAfter;
    } leaveAlone[] = {{-10, first}, {0, 0}, {-1, -1}};
    for (const auto &c : leaveAlone) {
        reader->setMailId(c.id);
        EXPECT_EQ(reader->mailId(), c.shownAfter) << c.id;
        EXPECT_EQ(reader->loads(), loads) << c.id;
        EXPECT_EQ(reader->subject()->text(), "Hello") << c.id;
        EXPECT_TRUE(reader->bodyView()->shownHtml().contains("first body")) << c.id;
    }
    show(second);
    EXPECT_TRUE(reader->bodyView()->shownHtml().contains("second body"));
}


// A fetch that ends without a body (no connection, nothing on the server)
// is announced with nothing in the cache: the pane stops waiting, shows the
// mail without a body and leaves it unread; choosing it again asks again.
TEST_F(MailReaderPane, AFetchWithoutABodyEndsTheWaitAndIsAskedAgain)
{
    const int id = importHtml("", "<p>came later</p>");
    const int other = importHtml("", "<p>other body</p>");
    {
        TestMail noFetching;  // the body is never fetched while it lives
        reader->setMailId(id);
        ASSERT_EQ(reader->pending(), 1);
        QSignalSpy shown(reader.get(), &MailReader::sigBodyShown);
        reader->bodyReady(other);  // another mail's announcement changes nothing
        EXPECT_EQ(reader->pending(), 1);
        reader->bodyReady(id);
        EXPECT_EQ(reader->pending(), 0);
        ASSERT_TRUE(shown.count() > 0 || shown.wait(testsupport::kHangLimitMs));
        EXPECT_EQ(shown.count(), 1);
        EXPECT_FALSE(reader->loadingLabel()->isVisible());
        EXPECT_EQ(reader->bodyView()->shownHtml(), "");
        EXPECT_FALSE(IMail::instance()->isReaded(id));
    }
    show(other);
    show(id);
    EXPECT_TRUE(reader->bodyView()->shownHtml().contains("came later"));
    EXPECT_TRUE(IMail::instance()->isReaded(id));
}

TEST_F(MailReaderPane, HeaderListsEveryAddressOnceAndNamesLiterally)
{
    const int id = importHtml("", "<p>x</p>");
    const unsigned m = static_cast<unsigned>(id);
    store->setRecipients(m, {"bob@x.com", "", "\"<b>x</b>\" <x@x.com>"});
    store->setCcRecipients(m, {"", "Carol <carol@x.com>"});
    store->setBccRecipients(m, {"dave@x.com", ""});
    show(id);
    QTest::qWait(20);
    EXPECT_EQ(reader->recipients(), (QStringList{"bob@x.com", "\"<b>x</b>\" <x@x.com>", "Carol <carol@x.com>", "dave@x.com"}));
    const QString text = reader->mailHeader()->toPlainText();
    EXPECT_TRUE(text.contains("<b>x</b>")) << text.toStdString();
    EXPECT_FALSE(reader->mailHeader()->toHtml().contains("<b>x</b>"));
}

// The header changes with the subject, in the same call: nothing of the
// mail shown before (its time, its recipients) stands under the new subject,
// expanded or collapsed, and whether or not the body is still on its way.
TEST_F(MailReaderPane, TheHeaderChangesWithTheSubjectAtOnce)
{
    const int before = importHtml("Date: Wed, 09 Dec 2026 06:29:00 +0000\r\n", "<p>before</p>");
    const int next = importHtml("Date: Tue, 08 Dec 2026 04:10:00 +0000\r\n", "<p>next</p>");
    store->setRecipients(static_cast<unsigned>(before), {"Before Reader <before@x.com>"});
    store->setRecipients(static_cast<unsigned>(next), {"Next Reader <next@x.com>"});
    store->setSubject(static_cast<unsigned>(next), "The next one");
    auto timeOf = [](int id) { return QLocale().toString(IMail::instance()->Time(id), "yyyy/MM/dd(dddd)hh:mm"); };
    ASSERT_NE(timeOf(before), timeOf(next));

    for (const bool collapsed : {false, true}) {
        show(before);
        if (collapsed) {
            QTest::mouseClick(reader->findChild<QPushButton *>("m_hideInfoButton"), Qt::LeftButton);
            QTest::qWait(20);
        }
        const QString shown = reader->mailHeader()->toPlainText();
        ASSERT_TRUE(shown.contains(timeOf(before))) << shown.toStdString();
        // No event is handled between the switch and the look.
        reader->setMailId(next);
        const QString header = reader->mailHeader()->toPlainText();
        EXPECT_EQ(reader->subject()->text(), "The next one");
        EXPECT_TRUE(header.contains(timeOf(next))) << collapsed << ": " << header.toStdString();
        EXPECT_TRUE(header.contains("Next Reader")) << collapsed << ": " << header.toStdString();
        EXPECT_FALSE(header.contains(timeOf(before))) << collapsed << ": " << header.toStdString();
        EXPECT_FALSE(header.contains("Before Reader")) << collapsed << ": " << header.toStdString();
        QSignalSpy shownBody(reader.get(), &MailReader::sigBodyShown);
        ASSERT_TRUE(shownBody.count() > 0 || shownBody.wait(testsupport::kHangLimitMs));
        QTest::qWait(20);
        EXPECT_EQ(reader->findChild<QPushButton *>("m_showInfoButton")->isVisible(), collapsed);
        EXPECT_TRUE(reader->mailHeader()->toPlainText().contains(timeOf(next)));
        if (collapsed)
            reader->slotShowInfo();
    }
}

TEST_F(MailReaderPane, CollapsedHeaderElidesWidensAndPersists)
{
    const int id = importHtml("", "<p>x</p>");
    std::list<std::string> many;
    for (int i = 0; i < 30; ++i)
        many.push_back("Recipient Number " + std::to_string(i) + " <r" + std::to_string(i) + "@x.com>");
    store->setRecipients(static_cast<unsigned>(id), many);
    const int other = importHtml("", "<p>y</p>");
    store->setRecipients(static_cast<unsigned>(other), many);
    show(id);
    QTest::mouseClick(reader->findChild<QPushButton *>("m_hideInfoButton"), Qt::LeftButton);
    QTest::qWait(20);
    const QString narrow = reader->mailHeader()->toPlainText();
    EXPECT_TRUE(narrow.endsWith(" ...")) << narrow.toStdString();
    reader->resize(1400, 600);
    QTest::qWait(20);
    const QString wide = reader->mailHeader()->toPlainText();
    EXPECT_GT(wide.count("Recipient Number"), narrow.count("Recipient Number"));
    show(other);
    QTest::qWait(20);
    EXPECT_TRUE(reader->findChild<QPushButton *>("m_showInfoButton")->isVisible()) << "still collapsed";
    EXPECT_TRUE(reader->mailHeader()->toPlainText().endsWith(" ..."));
    EXPECT_EQ(MailReader::elidedRecipients({"a@x.com"}, 0), " ...");
}

TEST_F(MailReaderPane, ContinueSendBarCountsWhatIsUndelivered)
{
    const unsigned drafts = systemFolder(account, FOLDER_TYPE_DRAFTS);
    const std::list<std::string> five{"a@x.com", "b@x.com", "c@x.com", "d@x.com", "e@x.com"};
    const struct {
        const char *name;
        unsigned folder;
        const char *sent;
        bool bar;
        bool button;
        int undelivered;
    } cases[] = {
        {"two of five in sent", sent, "a@x.com;b@x.com", true, true, 3},
        {"two of five in drafts", drafts, "a@x.com;;b@x.com;", true, true, 3},
        {"all delivered", sent, "a@x.com;b@x.com;c@x.com;d@x.com;e@x.com", true, false, 0},
        {"in the inbox", inbox, "a@x.com", false, false, 0},
    };
    for (const auto &c : cases) {
        const int id = importHtml("", "<p>x</p>", c.folder);
        store->setRecipients(static_cast<unsigned>(id), five);
        store->setGroupSingleSend(static_cast<unsigned>(id), true);
        store->addMailEx(static_cast<unsigned>(id), c.sent, "");
        store->setGroupSingleSentList(static_cast<unsigned>(id), c.sent);
        show(id);
        EXPECT_EQ(reader->tipsLabel()->isVisible(), c.bar) << c.name;
        EXPECT_EQ(reader->keepSendButton()->isVisible(), c.button) << c.name;
        if (c.button) {
            EXPECT_TRUE(reader->tipsLabel()->text().contains(QString(" %1 ").arg(c.undelivered)))
                << c.name << reader->tipsLabel()->text().toStdString();
        }
        if (c.bar && !c.button) {
            EXPECT_EQ(reader->tipsLabel()->text(),
                      "The email has been sent via mass single show separately to each recipient");
            EXPECT_FALSE(IMail::instance()->isGroupSingleSend(id)) << "the mark is cleared";
            reader->setMailId(0);
            show(id);
            EXPECT_FALSE(reader->tipsLabel()->isVisible()) << "no bar the next time";
        }
    }

    // The send job's states for the shown mail.
    const int id = importHtml("", "<p>x</p>", sent);
    store->setRecipients(static_cast<unsigned>(id), five);
    store->setGroupSingleSend(static_cast<unsigned>(id), true);
    show(id);
    reader->slotWorkStatus(id, 1);
    EXPECT_FALSE(reader->keepSendButton()->isEnabled());
    reader->slotWorkStatus(id + 100, 2);
    EXPECT_FALSE(reader->keepSendButton()->isEnabled()) << "another mail's job";
    for (int status : {2, 3}) {
        reader->slotWorkStatus(id, 1);
        reader->slotWorkStatus(id, status);
        EXPECT_TRUE(reader->keepSendButton()->isEnabled()) << status;
    }
    reader->slotWorkStatus(id, 0);
    EXPECT_EQ(reader->mailId(), 0) << "forgotten";
    EXPECT_TRUE(reader->bodyView()->shownHtml().contains("<p>x</p>")) << "the screen stays";
}

TEST_F(MailReaderPane, SearchWordsAreMarkedAndUnmarked)
{
    const int id = importHtml("", "<p>apple pear Apple plum</p><p>pear</p>");
    show(id);
    EXPECT_EQ(marks(), 0);
    MailListModel::instance()->search({{"apple", SEARCH_ALL}});
    EXPECT_TRUE(testsupport::waitUntil([&] { return marks() == 2; })) << marks();
    const int loads = reader->loads();
    MailListModel::instance()->search({{"apple", SEARCH_ALL}, {"pear", SEARCH_ALL}});
    EXPECT_TRUE(testsupport::waitUntil([&] { return marks() == 4; })) << marks();
    EXPECT_EQ(reader->loads(), loads) << "adding a word only marks it";
    QSignalSpy shown(reader.get(), &MailReader::sigBodyShown);
    MailListModel::instance()->search({{"pear", SEARCH_ALL}});
    ASSERT_TRUE(shown.wait(testsupport::kHangLimitMs));
    EXPECT_TRUE(testsupport::waitUntil([&] { return marks() == 2; })) << marks();
    EXPECT_EQ(reader->loads(), loads + 1) << "removing one reloads once";
    EXPECT_EQ(script("document.querySelector('span.orvana-key').textContent").toString(), "pear");
    MailListModel::instance()->clearSearch();
}

TEST_F(MailReaderPane, StarFollowsAChangeFromAWorker)
{
    const int id = importHtml("", "<p>x</p>");
    show(id);
    EXPECT_FALSE(reader->starButton()->isChecked());
    std::thread worker([&] {
        store->setStar(static_cast<unsigned>(id), true);
        ExecNotify(kNotifyMail, kReadStarChanged, nullptr);
    });
    worker.join();
    EXPECT_FALSE(reader->starButton()->isChecked()) << "set on the GUI thread";
    QTest::qWait(50);
    EXPECT_TRUE(reader->starButton()->isChecked());
    QTest::mouseClick(reader->starButton(), Qt::LeftButton);
    EXPECT_FALSE(IMail::instance()->isStar(id));
}

TEST_F(MailReaderPane, WheelScrollsThePaneAndWidePagesGetTheBar)
{
    QString tall = "<div style=\"width:2000px\">wide</div>";
    for (int i = 0; i < 200; ++i)
        tall += QString("<p>line %1</p>").arg(i);
    const int id = importHtml("", tall.toStdString());
    show(id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reader->horizontalBar()->isVisible(); }, testsupport::kHangLimitMs));
    const int contentWidth = reader->bodyView()->contentsSize().width();
    EXPECT_EQ(reader->horizontalBar()->maximum(), contentWidth - reader->width() + 40);
    QScrollBar *vertical = reader->scrollArea()->verticalScrollBar();
    EXPECT_GT(vertical->maximum(), 1000) << "the pane scrolls the body whole";
    EXPECT_EQ(vertical->value(), 0);
    // A wheel turned over the body, as the window system delivers it.
    const QPoint at = reader->bodyView()->mapTo(reader.get(), QPoint(100, 20));
    // WebEngine puts in the widget that takes input once it draws the page.
    ASSERT_TRUE(testsupport::waitUntil([&] { return reader->bodyView()->inputWidget() != reader->bodyView(); }));
    QWidget *input = reader->bodyView()->inputWidget();
    const QPoint local = input->mapFrom(reader.get(), at);
    QWheelEvent wheel(local, input->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Marked as the window system's and handed to the application as QTest
    // hands its key events (sendEvent would clear the mark), so that Qt
    // passes an unaccepted wheel on to the parents.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(input, &wheel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return vertical->value() > 0; }, testsupport::kHangLimitMs));
    EXPECT_GT(vertical->value(), 0);
}

TEST_F(MailReaderPane, ChineseMailWithAnInlinePictureShows)
{
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor("#3d7ece"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const std::string text =
        "From: =?UTF-8?B?" + QString::fromUtf8("张三").toUtf8().toBase64().toStdString() + "?= <zhang@example.com>\r\n"
        "To: li@example.com\r\nSubject: =?UTF-8?B?" + QString::fromUtf8("周报：本周进展").toUtf8().toBase64().toStdString() +
        "?=\r\nMIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b1\"\r\n\r\n"
        "--b1\r\nContent-Type: text/html; charset=gb2312\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
        QTextCodec::codecForName("GB18030")
            ->fromUnicode(QString::fromUtf8("<p>各位好：</p><p>本周完成了读信窗格，图片如下。</p><p><img src=\"cid:pic1@x\"></p>"))
            .toBase64()
            .toStdString() +
        "\r\n--b1\r\nContent-Type: image/png\r\nContent-ID: <pic1@x>\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
        png.toBase64().toStdString() + "\r\n--b1--\r\n";
    const int id = importMail(text, inbox);
    show(id);
    EXPECT_EQ(script("document.images[0].naturalWidth").toInt(), 120);
    EXPECT_TRUE(script("document.body.textContent").toString().contains(QString::fromUtf8("读信窗格")));
    testsupport::shoot(reader.get(), "reader-pane");
    const QImage body = reader->bodyView()->grab().toImage();
    EXPECT_FALSE(testsupport::holdsOneColour(body));
}

TEST_F(MailReaderPane, TallMailsRenderToTheirEnd)
{
    // Up to the limit the pane scrolls the body whole; a taller mail scrolls
    // in its own view below the header. Both show their last line, scrolled
    // to the end, once WebEngine has drawn it (on a busy machine that takes
    // a while: the picture is looked at until it comes).
    for (int height : {9000, 30000}) {
        const std::string html = "<div style=\"height:" + std::to_string(height) +
                                 "px;background:#ffffff\">top</div><div style=\"height:60px;background:#ff0000\">end</div>";
        const int id = importHtml("", html);
        show(id);
        const bool whole = height < 12000;
        // WebEngine reports the page's size a little after the load.
        ASSERT_TRUE(testsupport::waitUntil([&] { return reader->bodyView()->contentsSize().height() >= height + 60; }));
        if (whole) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return reader->bodyView()->height() > height; }))
                << reader->bodyView()->height();
        } else {
            EXPECT_LE(reader->bodyView()->height(), reader->scrollArea()->viewport()->height());
        }
        QScrollBar *pane = reader->scrollArea()->verticalScrollBar();
        QImage shown;
        const bool red = testsupport::waitUntil([&] {
            pane->setValue(pane->maximum());
            if (!whole)
                script("window.scrollTo(0, document.documentElement.scrollHeight)");
            shown = reader->grab().toImage();
            for (int y = 0; y < shown.height(); y += 4)
                for (int x = 0; x < shown.width(); x += 4)
                    if (shown.pixelColor(x, y) == QColor(255, 0, 0))
                        return true;
            QTest::qWait(100);  // between two looks
            return false;
        });
        EXPECT_TRUE(red) << height;
        shown.save(QString(ORVANA_SCREENSHOT_DIR "/reader-tall-%1.png").arg(height));
    }
}

// A mail whose HTML asks for a refresh (to a web page, to a data: URL, at
// once or later) shows its own text: the refresh is never followed, and
// the body is neither left blank nor replaced.
TEST_F(MailReaderPane, AMailThatAsksForARefreshShowsItsText)
{
    const char *refreshes[] = {
        "0;url=https://example.com/elsewhere",
        "0; URL='data:text/html,<p>replaced</p>'",
        "0;url=data:application/octet-stream;base64,QUJD",
        "1;url=https://example.com/later",
        "0",
    };
    int round = 0;
    for (const char *refresh : refreshes) {
        const std::string text = "The mail's own text, round " + std::to_string(round++) + ".";
        const int id = importHtml("", "<html><head><meta http-equiv=\"Refresh\" content=\"" + std::string(refresh)
                                          + "\"></head><body><p id=\"own\">" + text + "</p></body></html>");
        show(id);
        const QUrl own = reader->bodyView()->htmlPage()->contentUrl();
        QTest::qWait(1500);  // time for a refresh, which must not happen
        EXPECT_EQ(script("document.getElementById('own') ? document.getElementById('own').textContent : ''").toString(),
                  QString::fromStdString(text)) << refresh;
        EXPECT_EQ(reader->bodyView()->htmlPage()->url().toString(), own.toString()) << refresh;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            if (!testsupport::holdsOneColour(reader->bodyView()->grab().toImage()))
                return true;
            QTest::qWait(100);  // between two looks
            return false;
        })) << refresh << ": a blank body";
    }
}

// Loads that follow each other closely: a body read soon after its empty
// page was asked for, or a quick click from one shown mail to the next,
// each with the second load asked for at a different moment of the first.
// The page that stays is the last one asked for, with its text.
TEST_F(MailReaderPane, CloseLoadsEndWithTheLastText)
{
    auto bodyText = [&] { return script("document.body ? document.body.innerText : ''").toString(); };
    // Before the fix, a gap of about 30 to 80 ms kept the first page.
    for (int round = 0; round < 16; ++round) {
        const int gap = 10 + (round / 2) * 10;
        const QString text = QStringLiteral("The text of round %1.").arg(round);
        const int last = importHtml("", "<p>" + text.toStdString() + "</p>");
        const int before = importHtml("", "<p>the mail before</p>");
        show(before);
        if (round % 2)
            show(last);
        QSignalSpy shown(reader.get(), &MailReader::sigBodyShown);
        if (round % 2) {
            reader->setMailId(before);
            QTest::qWait(gap);
            reader->setMailId(last);
        } else {
            // The body thread is done at once; its (1,12) comes after the gap.
            reader->setMailId(last);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            QTest::qWait(gap);
        }
        ASSERT_TRUE(shown.count() > 0 || shown.wait(testsupport::kHangLimitMs)) << "round " << round;
        EXPECT_TRUE(testsupport::waitUntil([&] { return bodyText().contains(text); }))
            << "round " << round << ": " << bodyText().toStdString();
    }
}

// A reply to a mail of 5 MB is laid out part by part, each part when it
// comes near the screen: the caret, Enter at a part's edge and inside it,
// find, undo, select-all and delete work in it as they do in the same reply
// laid out whole, and what is kept and sent is the text as it is without the
// parts. Each step is made in both replies, through the keyboard where a
// person uses it, and the two documents read back for sending are compared.
#include "LargeBodyMails.h"
#include "WriterFixture.h"

#include "compose/MailWriterWindow.h"

#include "basewidgets/HtmlPage.h"
#include "basewidgets/WebWait.h"
#include "quarlen/IMimeParse.h"
#include "testsupport/EventLoop.h"
#include "testsupport/HangLimit.h"

#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

class LargeMailsAtASmallPaceWriter : public WriterFixture {
protected:
    void TearDown() override
    {
        whole.reset();
        MailWriterWindow::closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WriterFixture::TearDown();
    }

    int largeMail(const largebody::Case &c)
    {
        const std::string text = largebody::message(c);
        const int id = importMail(text, inbox);
        IMimeParse *parser = createIMimeParse();
        stString html;
        parser->loadText(text);
        parser->getHtmlText(html, true);
        destroyIMimeParse(parser);
        cacheBody(id, QByteArray::fromStdString(html.text), QString::fromStdString(html.charset));
        return id;
    }

    // The reply in parts (`writer`) and the same reply laid out whole.
    void openBoth(int id)
    {
        open(id, WriteType::WriteReply);
        whole = std::make_unique<MailWriter>(id, WriteType::WriteReply);
        whole->bodyEditor()->htmlPage()->setLaysOutInParts(false);
        whole->resize(900, 700);
        whole->show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded() && whole->isBodyLoaded(); },
                                           4 * testsupport::kHangLimitMs));
    }

    static QVariant run(MailWriter *w, const QString &script)
    {
        QVariant answer;
        EXPECT_TRUE(WebRunScript(w->bodyEditor()->htmlPage(), script, &answer)) << script.toStdString();
        return answer;
    }

    static int parts(MailWriter *w)
    {
        return run(w, QStringLiteral("Array.prototype.filter.call(document.querySelectorAll('div'), function (d) {"
                                     " return Array.prototype.some.call(d.attributes, function (a) {"
                                     " return a.name.indexOf('data-orvana-part-') === 0; }); }).length"))
            .toInt();
    }

    // What is kept and sent, the ids made anew for each reply made alike.
    static QString sent(MailWriter *w)
    {
        bool ok = false;
        QString html = w->bodyEditor()->getContent(&ok);
        EXPECT_TRUE(ok);
        html.replace(QRegularExpression(QStringLiteral("orvana-quote-[0-9a-f]+")), QStringLiteral("orvana-quote"));
        html.replace(QRegularExpression(QStringLiteral("SIGNNAME[0-9a-zA-Z_-]*")), QStringLiteral("SIGNNAME"));
        return html;
    }

    // Both documents read back for sending are the same (and, `readBack`,
    // read by another HTML parser they hold the same text).
    void expectSame(const char *step, bool readBack = false)
    {
        const QString inParts = sent(writer.get());
        const QString laidOutWhole = sent(whole.get());
        EXPECT_EQ(inParts.size(), laidOutWhole.size()) << step;
        EXPECT_TRUE(inParts == laidOutWhole) << step << ": first difference at "
                                             << std::mismatch(inParts.begin(), inParts.end(), laidOutWhole.begin(),
                                                              laidOutWhole.end()).first - inParts.begin();
        EXPECT_FALSE(inParts.contains(QStringLiteral("data-orvana-part"))) << step;
        if (!readBack)
            return;
        QTextDocument read;
        read.setHtml(inParts);
        QTextDocument readWhole;
        readWhole.setHtml(laidOutWhole);
        EXPECT_EQ(read.toPlainText(), readWhole.toPlainText()) << step;
    }

    // The caret put before the text `line` starts, in both.
    static void caretAt(MailWriter *w, const QString &line, int offset)
    {
        EXPECT_TRUE(run(w, QStringLiteral("(function (line, offset) {"
                                          " var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
                                          " while (walker.nextNode()) { var n = walker.currentNode;"
                                          "  if (n.nodeValue.indexOf(line) === 0) {"
                                          "   var r = document.createRange(); r.setStart(n, offset); r.collapse(true);"
                                          "   var s = window.getSelection(); s.removeAllRanges(); s.addRange(r);"
                                          "   return true; } }"
                                          " return false; })(%1, %2)")
                                .arg(QStringLiteral("'%1'").arg(line))
                                .arg(offset))
                        .toBool())
            << line.toStdString();
    }

    // The first line of the `n`th part of `w`'s body.
    static QString firstLineOfPart(MailWriter *w, int n)
    {
        return run(w, QStringLiteral("(function (n) { var found = Array.prototype.filter.call(document.querySelectorAll('div'),"
                                     " function (d) { return Array.prototype.some.call(d.attributes, function (a) {"
                                     " return a.name.indexOf('data-orvana-part-') === 0; }); })[n];"
                                     " if (!found) return '';"
                                     " var w = document.createTreeWalker(found, NodeFilter.SHOW_TEXT);"
                                     " return w.nextNode() ? w.currentNode.nodeValue : ''; })(%1)")
                          .arg(n))
            .toString();
    }

    static void keys(MailWriter *w, const std::function<void(QWidget *)> &press)
    {
        QWidget *input = w->bodyEditor()->inputWidget();
        input->setFocus();
        press(input);
    }

    // Sent alike to both, then both are read back (the reads wait for the
    // page, which has taken the keys by then).
    void both(const std::function<void(MailWriter *)> &step)
    {
        step(writer.get());
        step(whole.get());
        testsupport::spin(300);
    }

    std::unique_ptr<MailWriter> whole;
};

TEST_F(LargeMailsAtASmallPaceWriter, WhatIsKeptAndSentIsTheTextAsWithoutTheParts)
{
    const largebody::Case cases[] = {
        largebody::kCases[2],
        {"one-block HTML 5 MB", largebody::Kind::OneBlockHtml, 5 * largebody::kMiB},
        {"many-block HTML 5 MB", largebody::Kind::ManyBlockHtml, 5 * largebody::kMiB},
    };
    for (const largebody::Case &c : cases) {
        ASSERT_NO_FATAL_FAILURE(openBoth(largeMail(c))) << c.name;
        EXPECT_GT(parts(writer.get()), 10) << c.name;
        EXPECT_EQ(parts(whole.get()), 0) << c.name;
        expectSame(c.name, true);
        whole.reset();
        writer.reset();
    }
}

TEST_F(LargeMailsAtASmallPaceWriter, EditsInA5MBReplyWorkAsInOneLaidOutWhole)
{
    ASSERT_NO_FATAL_FAILURE(openBoth(largeMail(largebody::kCases[2])));
    ASSERT_GT(parts(writer.get()), 10);
    // Typed at the caret, above the signature.
    both([](MailWriter *w) { keys(w, [](QWidget *in) { QTest::keyClicks(in, QStringLiteral("Dear Kim,")); }); });
    expectSame("typed at the top");
    EXPECT_TRUE(run(writer.get(), QStringLiteral("document.body.innerText.indexOf('Dear Kim,') === 0")).toBool());

    // Enter where a part begins, and in the middle of a line inside one.
    const QString edge = firstLineOfPart(writer.get(), 3);
    const QString inside = firstLineOfPart(writer.get(), 5);
    ASSERT_FALSE(edge.isEmpty());
    both([&](MailWriter *w) {
        caretAt(w, edge, 0);
        keys(w, [](QWidget *in) { QTest::keyClick(in, Qt::Key_Return); });
    });
    expectSame("Enter at a part's start");
    both([&](MailWriter *w) {
        caretAt(w, inside, 6);
        keys(w, [](QWidget *in) {
            QTest::keyClick(in, Qt::Key_Return);
            QTest::keyClicks(in, QStringLiteral("cut here"));
        });
    });
    expectSame("Enter inside a line of a part");
    // Undone as typed.
    both([](MailWriter *w) {
        keys(w, [](QWidget *in) {
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(in, Qt::Key_Z, Qt::ControlModifier);
        });
    });
    expectSame("undone");

    // Find selects the last line, far below the screen.
    EXPECT_TRUE(writer->bodyEditor()->findText(largebody::lastLine()));
    EXPECT_EQ(run(writer.get(), QStringLiteral("window.getSelection().toString()")).toString(), largebody::lastLine());
    // A selection from the top into a part, deleted.
    both([](MailWriter *w) {
        caretAt(w, QStringLiteral("Dear Kim,"), 0);
        keys(w, [](QWidget *in) {
            for (int i = 0; i < 30; ++i)
                QTest::keyClick(in, Qt::Key_Down, Qt::ShiftModifier);
            QTest::keyClick(in, Qt::Key_Delete);
        });
    });
    expectSame("a selection deleted");
    // All of it selected and deleted.
    both([](MailWriter *w) {
        keys(w, [](QWidget *in) {
            QTest::keyClick(in, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(in, Qt::Key_Delete);
            QTest::keyClicks(in, QStringLiteral("all new"));
        });
    });
    expectSame("all deleted");
    EXPECT_EQ(writer->bodyEditor()->getPlainText().trimmed(), QStringLiteral("all new"));
}

} // namespace

// A reply to a mail of 5 MB whose editor is told to lay a long text out part
// by part, each part when it comes near the screen: what is kept and sent is
// the text as it is in the same reply laid out whole, read back through the
// editor's serialisation and through another HTML parser.
#include "LargeBodyMails.h"
#include "WriterFixture.h"

#include "compose/MailWriterWindow.h"

#include "basewidgets/HtmlPage.h"
#include "basewidgets/WebWait.h"
#include "quarlen/IMimeParse.h"
#include "testsupport/EventLoop.h"
#include "testsupport/HangLimit.h"

#include <QRegularExpression>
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
        writer->bodyEditor()->htmlPage()->setLaysOutInParts(true);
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
    void expectSame(const char *step, bool readBack)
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

} // namespace

// A reply as a person reads it (on Xvfb, with the real mail facade): the
// original inside a citation with a bar, below the signature, everything in
// the body's own face; the quote header without an empty copies row; and
// typing in a new mail lands above the signature.
#include "WriterFixture.h"

#include "basewidgets/WebWait.h"

#include "testsupport/HangLimit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

std::string sourceMail(bool withCopies)
{
    return std::string("From: Sam Source <sam@x.example>\r\nTo: own@x.example\r\n")
        + (withCopies ? "Cc: Cat <cat@x.example>\r\n" : "")
        + "Subject: Hello\r\nDate: Tue, 3 Mar 2026 10:20:00 +0800\r\nMIME-Version: 1.0\r\n"
          "Content-Type: text/html; charset=utf-8\r\n\r\n<p>Original body</p>\r\n";
}

class ReplyQuote : public WriterFixture {
protected:
    int source(bool withCopies)
    {
        const int id = importMail(sourceMail(withCopies), inbox);
        cacheBody(id, "<p>Original body</p>");
        return id;
    }

    // What the body editor's page answers, as JSON.
    QJsonObject ask(const QString &script)
    {
        content(); // waits for the document
        QVariant result;
        EXPECT_TRUE(WebRunScript(writer->bodyEditor()->htmlPage(), script, &result));
        return QJsonDocument::fromJson(result.toString().toUtf8()).object();
    }

    // The width of a word set in the face an element shows, beside the
    // same word in the interface's face and in a serif face.
    QJsonObject faces()
    {
        return ask(QStringLiteral(R"JS(
(function () {
  function width(parent, family) {
    var s = document.createElement('span'); s.textContent = 'Hamburgefonstiv Quote 123';
    if (family) s.style.fontFamily = family;
    parent.appendChild(s); var w = s.getBoundingClientRect().width; s.remove(); return w;
  }
  var q = document.querySelector('blockquote[type=cite]');
  var sign = document.querySelector('[id^=_ORVANANAME]');
  return JSON.stringify({
    header: q ? width(q.firstElementChild) : -1,
    original: q ? width(q.querySelector('p')) : -1,
    signature: sign ? width(sign) : -1,
    body: width(document.body),
    sans: width(document.body, 'sans-serif'),
    serif: width(document.body, 'serif')
  });
})())JS"));
    }
};

} // namespace

TEST_F(ReplyQuote, TheOriginalStandsInACitationWithABarBelowTheSignature)
{
    const int id = source(false);
    for (int type : {1, 2, 3}) {
        open(id, type);
        const QJsonObject page = ask(QStringLiteral(R"JS(
(function () {
  var q = document.querySelector('blockquote[type=cite]');
  var sign = document.querySelector('[id^=SIGNNAME]');
  return JSON.stringify({
    quote: !!q,
    original: !!q && q.textContent.indexOf('Original body') >= 0,
    header: !!q && q.firstElementChild.textContent.indexOf('Sam Source') >= 0,
    bar: q ? parseFloat(getComputedStyle(q).borderLeftWidth) : 0,
    indent: q ? q.getBoundingClientRect().left - document.body.getBoundingClientRect().left : 0,
    signatureFirst: !!sign && !!q && !!(sign.compareDocumentPosition(q) & Node.DOCUMENT_POSITION_FOLLOWING),
    outside: q ? document.body.innerText.replace(q.innerText, '').indexOf('Original body') : 0
  });
})())JS"));
        EXPECT_TRUE(page.value("quote").toBool()) << type;
        EXPECT_TRUE(page.value("original").toBool()) << type << ": the original is inside the citation";
        EXPECT_TRUE(page.value("header").toBool()) << type << ": the quote header opens it";
        EXPECT_GE(page.value("bar").toDouble(), 1.0) << type;
        EXPECT_GT(page.value("indent").toDouble(), 0.0) << type;
        EXPECT_TRUE(page.value("signatureFirst").toBool()) << type;
        EXPECT_EQ(page.value("outside").toInt(), -1) << type << ": nothing of the original outside it";
    }
}

TEST_F(ReplyQuote, HeaderOriginalAndSignatureAreSetInTheBodysFace)
{
    open(source(false), 1);
    const QJsonObject widths = faces();
    const double body = widths.value("body").toDouble();
    ASSERT_GT(body, 0.0);
    EXPECT_NE(widths.value("serif").toDouble(), widths.value("sans").toDouble()) << "the probe tells faces apart";
    EXPECT_EQ(body, widths.value("sans").toDouble()) << "no serif fallback for the body";
    for (const char *part : {"header", "original", "signature"})
        EXPECT_EQ(widths.value(part).toDouble(), body) << part;
}

TEST_F(ReplyQuote, TheQuoteHeaderHasACopiesRowOnlyWhenThereAreCopies)
{
    for (const bool copies : {false, true}) {
        open(source(copies), 1);
        const QString text = writer->bodyEditor()->getPlainText();
        EXPECT_EQ(text.contains(QStringLiteral("ccipient")), copies) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Cat")), copies);
        EXPECT_TRUE(text.contains(QStringLiteral("recipient: own"))) << text.toStdString();
    }
}

TEST_F(ReplyQuote, TypingInANewMailLandsAboveTheSignature)
{
    open(55, 0);
    content();
    QWidget *input = writer->bodyEditor()->inputWidget();
    ASSERT_NE(input, nullptr);
    writer->activateWindow();
    QApplication::setActiveWindow(writer.get());
    ASSERT_TRUE(QTest::qWaitFor([input] { return input->hasFocus(); }, testsupport::kHangLimitMs))
        << "the writer opens with the body's caret";
    QTest::keyClicks(input, QStringLiteral("First"));
    // A click in the blank space below the signature, then more words.
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, QPoint(40, writer->bodyEditor()->height() - 20));
    QTest::keyClicks(input, QStringLiteral(" Second"));
    QString html;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            html = content();
            return html.contains(QStringLiteral("Second"));
        },
        testsupport::kHangLimitMs));
    const int sign = html.indexOf(QStringLiteral("SIGNNAME"));
    ASSERT_GE(sign, 0);
    EXPECT_TRUE(html.contains(QStringLiteral("First Second"))) << html.toStdString();
    EXPECT_LT(html.indexOf(QStringLiteral("First")), sign) << html.toStdString();
    EXPECT_LT(html.indexOf(QStringLiteral("Second")), sign) << html.toStdString();
}

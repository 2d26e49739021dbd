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

namespace {

// A mail whose body gives its link colours and an id that its own rules
// name; one rule of its own colours a link, and one hides whatever bears the
// id of the signature's separator.
const char kOwnBody[] =
    "<html><head><style>#letter p.own { color: rgb(1, 2, 3); } a.styled { color: rgb(7, 8, 9); }"
    " #letter > p.first { margin-left: 17px; }</style></head>"
    "<body id=\"letter\" link=\"#00aa00\" vlink=\"#aa0000\" alink=\"#0000aa\">"
    "<p class=\"first own\">Original</p>"
    "<p><a class=\"plain\" href=\"https://x.example/plain\">plain</a>"
    " <a class=\"styled\" href=\"https://x.example/styled\">styled</a></p></body></html>";

class QuotedBodyAttributes : public ReplyQuote {
protected:
    // How the quote and the text outside it are drawn, as JSON.
    QJsonObject look()
    {
        return ask(QStringLiteral(R"JS(
(function () {
  var q = document.querySelector('blockquote[type=cite]');
  var own = document.createElement('a');
  own.href = 'https://y.example/typed'; own.textContent = 'typed';
  document.body.insertBefore(own, document.body.firstChild);
  function colour(e) { return e ? getComputedStyle(e).color : ''; }
  var answer = {
    plain: colour(q && q.querySelector('a.plain')),
    styled: colour(q && q.querySelector('a.styled')),
    own: colour(q && q.querySelector('p.own')),
    indent: q && q.querySelector('p.first') ? getComputedStyle(q.querySelector('p.first')).marginLeft : '',
    typed: colour(own),
    named: document.querySelectorAll('[id=letter]').length
  };
  own.remove();
  return JSON.stringify(answer);
})())JS"));
    }

    void expectOwnLook(const char *where)
    {
        const QJsonObject page = look();
        EXPECT_EQ(page.value("plain").toString(), "rgb(0, 170, 0)") << where << ": the body's link colour";
        EXPECT_EQ(page.value("styled").toString(), "rgb(7, 8, 9)") << where << ": the mail's own rule wins over it";
        EXPECT_EQ(page.value("own").toString(), "rgb(1, 2, 3)") << where << ": a rule naming the body's id";
        EXPECT_EQ(page.value("indent").toString(), "17px") << where << ": a child of the body by its id";
        EXPECT_NE(page.value("typed").toString(), "rgb(0, 170, 0)") << where << ": a link outside the quote";
        EXPECT_EQ(page.value("named").toInt(), 0) << where << ": the id itself is nowhere";
    }
};

} // namespace

TEST_F(QuotedBodyAttributes, LinkColoursAndTheBodysIdKeepTheirLookInsideTheQuote)
{
    const int id = importMail(sourceMail(false), inbox);
    cacheBody(id, kOwnBody);
    open(id, 1);
    expectOwnLook("the reply");

    // The saved text read again by the browser's parser, as a draft.
    const QString saved = content();
    EXPECT_FALSE(saved.contains(QStringLiteral("id=\"letter\""))) << saved.toStdString();
    const int draft = importMail(sourceMail(false), drafts);
    cacheBody(draft, saved.toUtf8());
    open(draft, 5);
    expectOwnLook("the draft");
}

// A body whose id is one the program gives its own elements: the mail's rule
// for that id reaches only the mail's own box.
TEST_F(QuotedBodyAttributes, ABodyIdNamesNothingOutsideTheQuote)
{
    const int id = importMail(sourceMail(false), inbox);
    cacheBody(id, "<html><head><style>#probe-own { display: none; }</style></head>"
                  "<body id=\"probe-own\"><p>Original</p></body></html>");
    open(id, 1);
    const QJsonObject page = ask(QStringLiteral(R"JS(
(function () {
  var probe = document.createElement('div');
  probe.id = 'probe-own'; probe.textContent = 'the program\'s own';
  document.body.insertBefore(probe, document.body.firstChild);
  var q = document.querySelector('blockquote[type=cite] p');
  var answer = { outside: probe.getClientRects().length, inside: q ? q.getClientRects().length : -1 };
  probe.remove();
  return JSON.stringify(answer);
})())JS"));
    EXPECT_GT(page.value("outside").toInt(), 0);
    EXPECT_EQ(page.value("inside").toInt(), 0) << "the mail's rule still hides its own body";
}

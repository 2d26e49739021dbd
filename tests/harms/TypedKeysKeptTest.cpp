// Keys typed into a reply from the moment its writer is the active window,
// as a person types who presses Reply and starts at once: every key reaches
// the body, in order, above the signature, whether or not the editor has
// finished loading; in a reply to a 5 MB one-block text no space scrolls the
// loading page, no letter is lost, nothing lands inside the quote, and the
// quote is the original's text byte for byte, in the writer and in the
// message the sink receives.
#include "PersonHarmsFixture.h"

#include "LargeBodyMails.h"
#include "WriterBodyScripts.h"

#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"

#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/WebWait.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>

#include <iostream>

namespace personharms {

namespace {

// The text of an HTML stretch without its tags, line breaks as "\n", the
// escapes of the markup undone.
QString textOf(QString html)
{
    html.replace(QRegularExpression(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("\n"));
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    html.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    html.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    html.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return html;
}

} // namespace

class TypedKeysKept : public PersonHarms {
protected:
    // The mail of `subject` selected, Reply pressed, and `sentence` typed
    // through the X server from the moment the writer is the active window,
    // until the writer shows it above the signature; the writer.
    MailWriterWindow *replyTypingAtOnce(const QString &subject, const std::string &sentence)
    {
        MailWriterWindow *writer = pressReplyOn(subject);
        if (!writer)
            return nullptr;
        const bool loading = !writer->mailWriter()->isBodyLoaded();
        x.type(sentence);
        // Said, not asserted: which road the keys took depends on the
        // machine; where they end must not.
        std::cout << "typed " << (loading ? "while the body loaded" : "after the body had loaded") << std::endl;
        if (loading) {
            EXPECT_TRUE(writer->mailWriter()->loadingSign()->isVisible()) << "the body shows it is loading";
        }

        const QString expected = QString::fromStdString(sentence);
        QString above;
        // A 5 MB text takes minutes to load on a machine under a CPU hog:
        // the wait ends on the text, the limit only catches a writer that
        // never loads.
        QElapsedTimer took;
        took.start();
        EXPECT_TRUE(waitUntil([&] {
            QVariant answer;
            if (!writer->mailWriter()->isBodyLoaded()
                || !WebRunScript(writer->mailWriter()->bodyEditor()->htmlPage(),
                                 QString::fromLatin1(writerbody::kAboveSignature), &answer))
                return false;
            above = answer.toString().replace(QChar(0xA0), QLatin1Char(' '));
            return above.trimmed() == expected;
        }, 4 * testsupport::kHangLimitMs)) << "above the signature stands \"" << above.toStdString() << "\"";
        std::cout << "the body took the keys after " << took.elapsed() << " ms" << std::endl;
        EXPECT_FALSE(writer->mailWriter()->loadingSign()->isVisible());
        return writer;
    }

    // The sentence stands once in the sent text, above the signature, which
    // stands above the quote.
    static void expectAboveTheSignature(const std::string &html, const std::string &sentence)
    {
        const size_t typed = html.find(sentence);
        ASSERT_NE(typed, std::string::npos) << html.substr(0, 2000);
        EXPECT_EQ(html.find(sentence, typed + 1), std::string::npos) << "typed once, found twice";
        EXPECT_LT(typed, html.find("OvSigSeperator")) << html.substr(0, 2000);
        EXPECT_LT(html.find("OvSigSeperator"), html.find("<blockquote")) << html.substr(0, 2000);
    }
};

TEST_P(TypedKeysKept, InAReplyToASmallMailFromTheMomentTheWriterIsActive)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("keysmall"));
    servers.addMessage(account, "INBOX",
                       "From: Kim Asker <kim@example.org>\r\nTo: " + account.address +
                           "\r\nSubject: Lunch on Friday\r\nDate: Mon, 7 Dec 2026 09:00:00 +0000\r\n"
                           "Message-ID: <lunch@example.org>\r\n\r\nShall we have lunch on Friday?\r\n");
    ASSERT_TRUE(receiveUntil([&] { return shownMail(QStringLiteral("Lunch on Friday")) != 0; }));

    const std::string sentence = "Yes, Friday at noon suits me well. See you there!";
    MailWriterWindow *writer = replyTypingAtOnce(QStringLiteral("Lunch on Friday"), sentence);
    ASSERT_TRUE(writer);
    shoot(writer, "typed-keys-small");
    const std::string html = sendAndReadSent(writer);
    ASSERT_NO_FATAL_FAILURE(expectAboveTheSignature(html, sentence));
    const size_t quote = html.find("<blockquote");
    EXPECT_NE(html.find("Shall we have lunch on Friday?", quote), std::string::npos) << html;
}

TEST_P(TypedKeysKept, InAReplyToA5MBTextWhileItLoadsAndTheQuoteIsTheOriginal)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("keylarge"));
    const largebody::Case &large = largebody::kCases[2];
    ASSERT_EQ(large.kind, largebody::Kind::Plain);
    QStringList lines;
    servers.addMessage(account, "INBOX", largebody::message(large, &lines));
    const QString subject = QString::fromLatin1(large.name);
    ASSERT_TRUE(receiveUntil([&] { return shownMail(subject) != 0; }));

    const std::string sentence = "Dear Logs, the numbers look right and I will write again soon.";
    MailWriterWindow *writer = replyTypingAtOnce(subject, sentence);
    ASSERT_TRUE(writer);
    shoot(writer, "typed-keys-5MB");
    const std::string html = sendAndReadSent(writer);
    ASSERT_NO_FATAL_FAILURE(expectAboveTheSignature(html, sentence));

    // The quote: its header, then the original's text and nothing else.
    const QString sent = QString::fromStdString(html);
    const int quote = sent.indexOf(QStringLiteral("<blockquote"));
    const int first = sent.indexOf(largebody::firstLine(), quote);
    const int last = sent.indexOf(largebody::lastLine(), first);
    const int end = sent.indexOf(QStringLiteral("</blockquote>"), last);
    ASSERT_TRUE(quote >= 0 && first > quote && last > first && end > last) << html.substr(0, 3000);
    const QString header = textOf(sent.mid(quote, first - quote));
    EXPECT_TRUE(header.contains(QStringLiteral("logs@example.com")) || header.contains(QStringLiteral("Logs")))
        << header.toStdString();
    EXPECT_FALSE(header.contains(QStringLiteral("Dear"))) << "typed words inside the quote: " << header.toStdString();
    EXPECT_TRUE(textOf(sent.mid(last + largebody::lastLine().size(),
                                end - last - largebody::lastLine().size()))
                    .trimmed()
                    .isEmpty())
        << "nothing follows the original in the quote";
    const QString original = textOf(sent.mid(first, last + largebody::lastLine().size() - first));
    const QString expected = lines.join(QLatin1Char('\n'));
    EXPECT_EQ(original.size(), expected.size());
    EXPECT_TRUE(original == expected) << "the quote differs from the original";
}

INSTANTIATE_TEST_SUITE_P(Languages, TypedKeysKept, ::testing::Values("zh_CN", "en"));

} // namespace personharms

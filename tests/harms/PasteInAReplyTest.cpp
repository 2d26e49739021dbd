// A person copies lines of the quote in a reply and pastes them at the start
// of another quoted line, by keys through the X server: the caret put at a
// line's start with a click and Home, three lines taken with Shift+Up,
// Ctrl+C, a click at another line's start, Home, Ctrl+V. What the clipboard
// carries out to other programs holds the lines and nothing of the
// program's own; the pasted lines stand as lines of their own before the
// line the caret was on, and the sent message, read back by a parser of its
// own, has one quote whose lines are the mail's with the three inserted,
// and no id twice. In replies to a small mail and to a 5 MB one (laid out in
// parts).
#include "PersonHarmsFixture.h"

#include "LargeBodyMails.h"
#include "PlainWebView.h"

#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"

#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/WebWait.h"

#include "testsupport/ShownLines.h"

#include <QClipboard>
#include <QMimeData>
#include <QWebEnginePage>

namespace personharms {

namespace {

// Where the quoted line starting with `start` begins in the page: the left
// edge and middle of its first character ([] while the page shows none).
const char *const kLineStart = R"JS(
(function (start) {
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null), node;
  while ((node = walker.nextNode())) {
    var at = node.nodeValue.indexOf(start);
    if (at < 0 || !node.parentNode.closest('blockquote')) continue;
    var r = document.createRange();
    r.setStart(node, at);
    r.setEnd(node, at + 1);
    var box = r.getBoundingClientRect();
    return box.height > 0 ? [box.left, (box.top + box.bottom) / 2] : [];
  }
  return [];
})(%1)
)JS";

// What a reader of the sent text finds in it: the number of blockquotes,
// the ids given more than once, and the lines the first quote shows.
const char *const kSentQuote = R"JS(
(function () {
  var seen = {}, twice = [];
  document.querySelectorAll('[id]').forEach(function (e) {
    if (seen[e.id]) twice.push(e.id);
    seen[e.id] = true;
  });
  var quotes = document.getElementsByTagName('blockquote');
  return {quotes: quotes.length, twice: twice, lines: quotes.length ? orvanaShownLines(quotes[0]) : []};
})()
)JS";

// The sent text read by the standard's parser, in a plain view of its own:
// what kSentQuote finds in it (empty where it never loaded).
QVariantMap readSent(const QString &html)
{
    QVariant answer;
    const bool read = ReadInAPlainView(html, [&](QWebEnginePage *page) {
        WebRunScript(page, QString::fromLatin1(testsupport::kShownLines) + QString::fromLatin1(kSentQuote), &answer);
    });
    return read ? answer.toMap() : QVariantMap();
}

// The marks of the program that no other program may get: its ids and
// attributes, its classes, the quote's frame.
const char *const kProgramMarks[] = {"orvana", "contain: paint", "content-visibility"};

QStringList withPasted(QStringList lines, int from, int at)
{
    const QStringList copied = lines.mid(from, 3);
    for (int n = 2; n >= 0; --n)
        lines.insert(at, copied[n]);
    return lines;
}

} // namespace

class PasteInAReply : public PersonHarms {
protected:
    // Reply pressed on the mail of `subject`, whose quoted lines are
    // `lines`: lines `from` to `from` + 2 copied and pasted before line
    // `at`, the reply sent.
    void copyPasteAndSend(const std::string &message, const QString &subject, const QStringList &lines, int from,
                          int at, const char *shot)
    {
        servers.addMessage(account, "INBOX", message);
        ASSERT_TRUE(receiveUntil([&] { return shownMail(subject) != 0; }));
        MailWriterWindow *writer = pressReplyOn(subject);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(waitUntil([&] { return writer->mailWriter()->isBodyLoaded(); }, 4 * testsupport::kHangLimitMs));
        QWebViewEdit *editor = writer->mailWriter()->bodyEditor();

        const auto placeCaretAt = [&](int line) {
            QVariantList start;
            ASSERT_TRUE(waitUntil([&] {
                QVariant answer;
                WebRunScript(editor->htmlPage(), QString::fromLatin1(kLineStart).arg(lineKey(lines[line])),
                             &answer);
                start = answer.toList();
                return start.size() == 2;
            })) << "the quote shows no line \"" << lines[line].toStdString() << "\"";
            // Just left of its first character, then Home, as a person
            // makes sure of a line's start.
            click(editor->inputWidget(), QPoint(int(start[0].toDouble()) - 2, int(start[1].toDouble())));
            ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == writer; }));
            press(XK_Home);
        };

        ASSERT_NO_FATAL_FAILURE(placeCaretAt(from + 3));
        QClipboard *clipboard = QApplication::clipboard();
        clipboard->clear();
        for (int n = 0; n < 3; ++n) {
            x.press(XK_Up, false, true);
            testsupport::spin(150);
        }
        x.press(XK_c, true);
        ASSERT_TRUE(waitUntil([&] { return clipboard->mimeData() && clipboard->mimeData()->hasText(); }))
            << "nothing was copied";
        const QString html = clipboard->mimeData()->html(), text = clipboard->mimeData()->text();
        EXPECT_EQ(text.trimmed().replace(QChar(0xA0), QLatin1Char(' ')).split(QLatin1Char('\n')), lines.mid(from, 3))
            << "the copied text";
        for (int n = from; n < from + 3; ++n)
            EXPECT_TRUE(html.contains(lines[n].toHtmlEscaped())) << "the copied HTML lacks line " << n << ": "
                                                                 << html.left(2000).toStdString();
        for (const char *mark : kProgramMarks)
            EXPECT_FALSE(html.contains(QLatin1String(mark))) << "the copied HTML carries \"" << mark
                                                             << "\": " << html.left(2000).toStdString();

        ASSERT_NO_FATAL_FAILURE(placeCaretAt(at));
        x.press(XK_v, true);
        ASSERT_TRUE(waitUntil([&] {
            QVariant answer;
            WebRunScript(editor->htmlPage(),
                         QStringLiteral("document.body.textContent.split(%1).length - 1").arg(lineKey(lines[from])),
                         &answer);
            return answer.toInt() == 2;
        })) << "the lines were not pasted";
        shoot(writer, shot);

        const QString sent = QString::fromStdString(sendAndReadSent(writer));
        ASSERT_FALSE(sent.isEmpty());
        const QVariantMap read = readSent(sent);
        ASSERT_FALSE(read.isEmpty()) << "the sent text was not read";
        EXPECT_EQ(read.value(QStringLiteral("quotes")).toInt(), 1) << "blockquotes in the sent text";
        EXPECT_EQ(read.value(QStringLiteral("twice")).toStringList().join(QLatin1Char(' ')).toStdString(), "")
            << "ids given twice";

        // The quote's lines from the mail's first on are the mail's, the
        // three copied ones standing before line `at`; only blank lines
        // may follow.
        const QStringList quoted = read.value(QStringLiteral("lines")).toStringList();
        const QStringList expected = withPasted(lines, from, at);
        const int first = quoted.indexOf(lines.first());
        ASSERT_GE(first, 0) << "the quote lacks the mail's first line";
        const QStringList got = quoted.mid(first, expected.size());
        for (int n = 0; n < expected.size(); ++n) {
            if (n >= got.size() || got[n] != expected[n]) {
                ADD_FAILURE() << "quoted line " << n << " is \"" << got.value(n).toStdString() << "\", not \""
                              << expected[n].toStdString() << "\"; lines around it:\n"
                              << quoted.mid(first + qMax(0, n - 3), 8).join(QLatin1Char('\n')).toStdString();
                break;
            }
        }
        for (const QString &after : quoted.mid(first + expected.size()))
            EXPECT_TRUE(after.trimmed().isEmpty()) << "after the mail's lines: " << after.toStdString();
    }

    // A script's string literal of the start of `line` that finds it alone.
    static QString lineKey(const QString &line)
    {
        const QString start = line.left(line.indexOf(QLatin1Char(':')) + 1);
        return QStringLiteral("'%1'").arg(start.isEmpty() ? line : start);
    }
};

TEST_P(PasteInAReply, InAReplyToASmallMail)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("pastesmall"));
    const QStringList lines{QStringLiteral("Line 1: the boat leaves at nine"), QStringLiteral("Line 2: bring a coat"),
                            QStringLiteral("Line 3: tickets are at the desk"), QStringLiteral("Line 4: ask for Mira"),
                            QStringLiteral("Line 5: lunch is on board"), QStringLiteral("Line 6: back by six"),
                            QStringLiteral("Line 7: call me if late"), QStringLiteral("Line 8: see you")};
    const std::string message = "From: Kim Asker <kim@example.org>\r\nTo: " + account.address
                                + "\r\nSubject: Boat trip\r\nDate: Mon, 7 Dec 2026 09:00:00 +0000\r\n"
                                  "Message-ID: <boat@example.org>\r\n\r\n"
                                + lines.join(QStringLiteral("\r\n")).toStdString() + "\r\n";
    ASSERT_NO_FATAL_FAILURE(copyPasteAndSend(message, QStringLiteral("Boat trip"), lines, 1, 6, "paste-small"));
}

TEST_P(PasteInAReply, InAReplyToA5MBMail)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("pastelarge"));
    const largebody::Case &large = largebody::kCases[2];
    ASSERT_EQ(large.kind, largebody::Kind::Plain);
    QStringList lines;
    const std::string message = largebody::message(large, &lines);
    ASSERT_NO_FATAL_FAILURE(copyPasteAndSend(message, QString::fromLatin1(large.name), lines, 1, 6, "paste-5MB"));
}

INSTANTIATE_TEST_SUITE_P(Languages, PasteInAReply, ::testing::Values("zh_CN", "en"));

} // namespace personharms

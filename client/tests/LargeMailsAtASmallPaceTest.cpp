// A reply to a mail of 5 MB whose editor is told to lay a long text out part
// by part, each part when it comes near the screen: what is kept and sent is
// the text as it is in the same reply laid out whole, read back through the
// editor's serialisation and through another HTML parser.
#include "LargeBodyMails.h"
#include "PlainWebView.h"
#include "WriterFixture.h"

#include "compose/MailWriterWindow.h"

#include "basewidgets/HtmlPage.h"
#include "basewidgets/WebWait.h"
#include "testsupport/EventLoop.h"
#include "testsupport/HangLimit.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

#include <cstdio>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

namespace largebody {
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}
} // namespace largebody

namespace {

class LargeMailsAtASmallPaceWriter : public WriterBesideWholeFixture {
protected:

    int largeMail(const largebody::Case &c)
    {
        return parsedMailOf(largebody::message(c), inbox);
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
        const auto at = std::mismatch(inParts.begin(), inParts.end(), laidOutWhole.begin(), laidOutWhole.end())
                            .first - inParts.begin();
        EXPECT_TRUE(inParts == laidOutWhole) << step << ": first difference at " << at << ", in parts\n"
                                             << inParts.mid(std::max(0, int(at) - 200), 400).toStdString()
                                             << "\nlaid out whole\n"
                                             << laidOutWhole.mid(std::max(0, int(at) - 200), 400).toStdString();
        EXPECT_FALSE(inParts.contains(QStringLiteral("data-orvana-part"))) << step;
        if (!readBack)
            return;
        QTextDocument read;
        read.setHtml(inParts);
        QTextDocument readWhole;
        readWhole.setHtml(laidOutWhole);
        EXPECT_EQ(read.toPlainText(), readWhole.toPlainText()) << step;
    }
};

// A step of editing, done alike in both replies: the caret or a selection
// placed by the text it stands in, then keys as a person types them.
class EditingAlike : public LargeMailsAtASmallPaceWriter {
protected:
    // Counts the edits the page makes of the keys (its input events), so
    // that a step waits for its keys to have taken effect.
    static void countEdits(MailWriter *w)
    {
        run(w, QStringLiteral("window.orvanaEdits = 0; document.addEventListener('input',"
                              " function () { ++window.orvanaEdits; }, true); true"));
    }
    static int edits(MailWriter *w) { return run(w, QStringLiteral("window.orvanaEdits")).toInt(); }

    // Selects from the text `from` (its first occurrence in the body, at
    // `fromOffset` of its text node, -1 for the node's end) to `to` (the
    // caret alone when `to` is empty); whether both were found.
    static bool select(MailWriter *w, const QString &from, int fromOffset, const QString &to = QString(),
                       int toOffset = 0)
    {
        return run(w, QStringLiteral(R"JS(
(function (from, fromOffset, to, toOffset) {
  function at(needle, offset) {
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null), node;
    while ((node = walker.nextNode())) {
      var i = node.nodeValue.indexOf(needle);
      if (i >= 0) return {node: node, offset: offset < 0 ? node.nodeValue.length : i + offset};
    }
    return null;
  }
  var a = at(from, fromOffset), b = to ? at(to, toOffset) : a;
  if (!a || !b) return false;
  document.body.focus();
  window.getSelection().setBaseAndExtent(a.node, a.offset, b.node, b.offset);
  return true;
})(%1, %2, %3, %4)
)JS").arg(js(from)).arg(fromOffset).arg(js(to)).arg(toOffset)).toBool();
    }

    static QString js(const QString &text)
    {
        QString out = text;
        out.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        return QLatin1Char('\'') + out + QLatin1Char('\'');
    }

    // The number of the line of the mail that ends part `n` of the reply in
    // parts (`last`) or begins it; -1 without such a part.
    int edgeLine(int n, bool last)
    {
        return run(writer.get(), QStringLiteral(R"JS(
(function (n, last) {
  var parts = Array.prototype.filter.call(document.querySelectorAll('div'), function (d) {
    return Array.prototype.some.call(d.attributes, function (a) { return a.name.indexOf('data-orvana-part-') === 0; });
  });
  if (n >= parts.length) return -1;
  var walker = document.createTreeWalker(parts[n], NodeFilter.SHOW_TEXT, null), node, found = null;
  while ((node = walker.nextNode()))
    if (/log line \d+:/.test(node.nodeValue)) { found = node; if (!last) break; }
  return found ? parseInt(/log line (\d+):/.exec(found.nodeValue)[1], 10) : -1;
})(%1, %2)
)JS").arg(n).arg(last ? QStringLiteral("true") : QStringLiteral("false"))).toInt();
    }

    static QString line(int n) { return QStringLiteral("log line %1:").arg(n); }

    // The keys `keys` typed into `w` (the window made the active one first),
    // waiting for `changes` edits of the page.
    static void type(MailWriter *w, const std::function<void(QWidget *)> &keys, int changes)
    {
        QWidget *input = w->bodyEditor()->inputWidget();
        ASSERT_NE(input, nullptr);
        w->activateWindow();
        QApplication::setActiveWindow(w);
        w->bodyEditor()->setFocus();
        ASSERT_TRUE(testsupport::waitUntil([input] { return input->hasFocus(); }));
        const int before = edits(w);
        keys(input);
        ASSERT_TRUE(testsupport::waitUntil([&] { return edits(w) >= before + changes; },
                                           4 * testsupport::kHangLimitMs))
            << edits(w) - before << " of " << changes << " edits in the reply "
            << (w->bodyEditor()->htmlPage()->newestPartMark().isEmpty() ? "laid out whole" : "in parts");
    }

    // The lines a web view of its own, with nothing of the program's, draws
    // of `html`, read from where its texts and line breaks stand (a line
    // break that ends a block draws no line, which neither a reader of the
    // markup nor innerText knows).
    QString drawnText(const QString &html)
    {
        QVariant text;
        const bool shown = ReadInAPlainView(html, [&](QWebEnginePage *page) {
            EXPECT_TRUE(WebRunScript(page, QStringLiteral(R"JS(
(function () {
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT, null);
  var range = document.createRange(), lines = [], bottom = -Infinity, node;
  while ((node = walker.nextNode())) {
    var rects, text = '';
    if (node.nodeType === 3) {
      if (!node.nodeValue.trim()) continue;
      range.selectNodeContents(node);
      rects = range.getClientRects();
      text = node.nodeValue;
    } else if (node.nodeName === 'BR') {
      rects = node.getClientRects();
    } else {
      continue;
    }
    if (rects.length === 0) continue;
    if (rects[0].top >= bottom - 2) lines.push(text); else lines[lines.length - 1] += text;
    bottom = rects[rects.length - 1].bottom;
  }
  return lines.join('\n');
})()
)JS"), &text));
        });
        EXPECT_TRUE(shown) << "the plain view did not draw the page";
        EXPECT_GT(text.toString().size(), html.size() / 4) << "the plain view drew less than the text";
        return text.toString();
    }

    // `step` done in both replies, timed, then what each keeps compared:
    // the same document (`sameMarkup`), or the same text drawn by a web view
    // of its own. Enter inside a line splits the block around the caret, which
    // in the parts is the part, laid out whole the quote's box: a line
    // break in the one, two boxes in the other. A selection across a part's
    // edge deleted joins the line after it to the one before it in a span
    // of the font's size, which the text laid out whole does not need.
    void both(const char *name, const std::function<void(MailWriter *)> &step, bool sameMarkup = true)
    {
        double seconds[2] = {0, 0};
        MailWriter *writers[2] = {writer.get(), whole.get()};
        for (int i = 0; i < 2; ++i) {
            QElapsedTimer timer;
            timer.start();
            step(writers[i]);
            seconds[i] = timer.nsecsElapsed() / 1e9;
            if (HasFatalFailure())
                return;
        }
        std::printf("[ step     ] %-44s in parts %6.2f s, whole %6.2f s\n", name, seconds[0], seconds[1]);
        std::fflush(stdout);
        if (sameMarkup) {
            expectSame(name, false);
            return;
        }
        const QString text = drawnText(sent(writer.get())), textWhole = drawnText(sent(whole.get()));
        const auto at = std::mismatch(text.begin(), text.end(), textWhole.begin(), textWhole.end()).first - text.begin();
        EXPECT_TRUE(text == textWhole) << name << ": the text differs at " << at << ", in parts\n"
                                       << text.mid(std::max(0, int(at) - 100), 200).toStdString()
                                       << "\nlaid out whole\n"
                                       << textWhole.mid(std::max(0, int(at) - 100), 200).toStdString();
    }
};

const largebody::Case kEditedCases[] = {
    {"plain 1 MB", largebody::Kind::Plain, largebody::kMiB},
};

class EditingWorksAsInTheTextLaidOutWhole : public EditingAlike,
                                           public ::testing::WithParamInterface<largebody::Case> {
protected:
    void SetUp() override
    {
        EditingAlike::SetUp();
        ASSERT_NO_FATAL_FAILURE(openBoth(largeMail(GetParam())));
        ASSERT_GT(parts(writer.get()), 10);
        countEdits(writer.get());
        countEdits(whole.get());
    }
};

// Enter inside a line of the parts splits the part around the caret; both
// halves must be laid out when the editor decides the spaces at the cut, or
// the space before the caret is written at the start of the second half
// again ("log \u00a0line").
TEST_P(EditingWorksAsInTheTextLaidOutWhole, EnterInsideALine)
{
    const int at = edgeLine(parts(writer.get()) / 2, true) - 20;
    both("Enter inside a line", [&](MailWriter *w) {
        ASSERT_TRUE(select(w, line(at), 4));
        type(w, [](QWidget *in) { QTest::keyClick(in, Qt::Key_Return); }, 1);
        type(w, [](QWidget *in) { QTest::keyClicks(in, QStringLiteral("Enter")); }, 5);
        EXPECT_TRUE(w->bodyEditor()->getPlainText().contains(QStringLiteral("Enter")));
    }, false);
}

// The caret placed in a part out of sight: Home and Backspace take the line
// break alone, as in the text laid out whole, not the part before with its
// hundred lines (what the engine does where that part is not laid out). The
// line joined across the parts' edge stands in a span of the font's size.
TEST_P(EditingWorksAsInTheTextLaidOutWhole, BackspaceAtTheStartOfALineOutOfSight)
{
    const int startOfPart = edgeLine(parts(writer.get()) / 2 + 2, false);
    const auto key = [](Qt::Key k) { return [k](QWidget *in) { QTest::keyClick(in, k); }; };
    both("Backspace at the start of a part", [&](MailWriter *w) {
        ASSERT_TRUE(select(w, line(startOfPart), 0));
        type(w, key(Qt::Key_Home), 0);
        type(w, key(Qt::Key_Backspace), 1);
    }, false);
}

// The page's find reads only what is laid out: a line in a part out of sight
// is found, selected and typed over.
TEST_P(EditingWorksAsInTheTextLaidOutWhole, FoundInAPartOutOfSightAndTypedOver)
{
    const int endOfPart = edgeLine(parts(writer.get()) / 2, true);
    both("found and typed over", [&](MailWriter *w) {
        ASSERT_TRUE(select(w, line(1), 0));
        ASSERT_TRUE(w->bodyEditor()->findText(line(endOfPart + 50)));
        EXPECT_EQ(run(w, QStringLiteral("window.getSelection().toString()")).toString(), line(endOfPart + 50));
        type(w, [](QWidget *in) { QTest::keyClicks(in, QStringLiteral("found")); }, 5);
    });
}

// Enter where a part ends and where the next begins, typed after, then all
// of it undone: the same text, and at last the same document.
TEST_P(EditingWorksAsInTheTextLaidOutWhole, EnterAtThePartsEdgesAndUndone)
{
    const int end = edgeLine(parts(writer.get()) / 2 + 1, true);
    ASSERT_GT(end, 0);
    const QString before[2] = {sent(writer.get()), sent(whole.get())};
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [k, m](QWidget *in) { QTest::keyClick(in, k, m); };
    };
    both("Enter at a part's last line's end", [&](MailWriter *w) {
        ASSERT_TRUE(select(w, line(end), -1));
        type(w, key(Qt::Key_Return), 1);
        type(w, [](QWidget *in) { QTest::keyClicks(in, QStringLiteral("end")); }, 3);
    }, false);
    both("Enter at the next part's first line's start", [&](MailWriter *w) {
        ASSERT_TRUE(select(w, line(end + 1), 0));
        type(w, key(Qt::Key_Home), 0);
        type(w, key(Qt::Key_Return), 1);
        type(w, [](QWidget *in) { QTest::keyClicks(in, QStringLiteral("start")); }, 5);
    }, false);
    // Undone step by step until the text is as before (the engine may take
    // a line break and the word typed after it as one step).
    both("both undone", [&](MailWriter *w) {
        const QString &original = before[w == writer.get() ? 0 : 1];
        for (int i = 0; i < 6 && sent(w) != original; ++i)
            type(w, key(Qt::Key_Z, Qt::ControlModifier), 1);
        EXPECT_EQ(sent(w), original);
    });
}

// The caret moved by the arrow keys over parts' edges, and to the text's
// end and start, then typed at, and a selection to the text's end: where
// they land is where they land in the text laid out whole.
TEST_P(EditingWorksAsInTheTextLaidOutWhole, TheCaretMovesOverThePartsEdgesAsInTheTextLaidOutWhole)
{
    const int end = edgeLine(parts(writer.get()) / 2 + 3, true);
    ASSERT_GT(end, 0);
    const auto keys = [](const QString &text) { return [text](QWidget *in) { QTest::keyClicks(in, text); }; };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier, int times = 1) {
        return [k, m, times](QWidget *in) {
            for (int i = 0; i < times; ++i)
                QTest::keyClick(in, k, m);
        };
    };
    both("down over a part's edge", [&](MailWriter *w) {
        ASSERT_TRUE(select(w, line(end - 1), 0));
        type(w, key(Qt::Key_Down, Qt::NoModifier, 3), 0);
        type(w, keys(QStringLiteral("down")), 4);
    });
    both("up over a part's edge", [&](MailWriter *w) {
        ASSERT_TRUE(select(w, line(end + 2), 0));
        type(w, key(Qt::Key_Up, Qt::NoModifier, 4), 0);
        type(w, keys(QStringLiteral("up")), 2);
    });
    both("to the text's end", [&](MailWriter *w) {
        type(w, key(Qt::Key_End, Qt::ControlModifier), 0);
        type(w, keys(QStringLiteral("last")), 4);
    });
    both("to the text's start", [&](MailWriter *w) {
        type(w, key(Qt::Key_Home, Qt::ControlModifier), 0);
        type(w, keys(QStringLiteral("first")), 5);
    });
    both("from a line to the text's end deleted", [&](MailWriter *w) {
        ASSERT_TRUE(select(w, line(end - 150), 0));
        type(w, key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier), 0);
        type(w, key(Qt::Key_Delete), 1);
    }, false);
    both("the deletion undone", [&](MailWriter *w) { type(w, key(Qt::Key_Z, Qt::ControlModifier), 1); });
}

TEST_P(EditingWorksAsInTheTextLaidOutWhole, WhatIsKeptAfterEachStepIsTheSame)
{
    // Lines at the edges of parts in the middle of the text.
    const int middle = parts(writer.get()) / 2;
    const int spanFrom = edgeLine(middle + 4, true);
    ASSERT_GT(spanFrom, 0);

    const auto keys = [](const QString &text) { return [text](QWidget *in) { QTest::keyClicks(in, text); }; };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [k, m](QWidget *in) { QTest::keyClick(in, k, m); };
    };
    const auto undo = [&](MailWriter *w) { type(w, key(Qt::Key_Z, Qt::ControlModifier), 1); };

    both("typed at a caret placed in the quote", [&](MailWriter *w) {
        ASSERT_TRUE(select(w, line(3), 0));
        type(w, keys(QStringLiteral("typed words ")), 12);
    });
    both("typed in the signature", [&](MailWriter *w) {
        ASSERT_TRUE(run(w, QStringLiteral("(function () { var s = document.querySelector('[id^=_ORVANANAME] font');"
                                          " if (!s || !s.firstChild) return false; document.body.focus();"
                                          " window.getSelection().collapse(s.firstChild, s.firstChild.length);"
                                          " return true; })()"))
                        .toBool());
        type(w, keys(QStringLiteral(" signed")), 7);
    });
    both("a selection across a part's edge deleted", [&](MailWriter *w) {
        ASSERT_TRUE(select(w, line(spanFrom - 1), 5, line(spanFrom + 2), 5));
        type(w, key(Qt::Key_Delete), 1);
    }, false);
    both("undone", [&](MailWriter *w) {
        undo(w);
        undo(w);
        undo(w);
    });
    // What is copied of a selection over parts out of sight is the text laid
    // out whole gives.
    QString copied[2];
    both("all selected and copied", [&](MailWriter *w) {
        type(w, key(Qt::Key_A, Qt::ControlModifier), 0);
        QApplication::clipboard()->clear();
        type(w, key(Qt::Key_C, Qt::ControlModifier), 0);
        ASSERT_TRUE(testsupport::waitUntil([] { return !QApplication::clipboard()->text().isEmpty(); }));
        copied[w == writer.get() ? 0 : 1] = QApplication::clipboard()->text();
    });
    EXPECT_GT(copied[0].size(), 500000);
    EXPECT_TRUE(copied[0] == copied[1]) << "copied in parts " << copied[0].size() << " characters, laid out whole "
                                        << copied[1].size();
    both("all selected and deleted", [&](MailWriter *w) {
        type(w, key(Qt::Key_A, Qt::ControlModifier), 0);
        type(w, key(Qt::Key_Delete), 1);
    });
    both("typed into the emptied text", [&](MailWriter *w) { type(w, keys(QStringLiteral("anew")), 4); });
    both("the emptying undone", [&](MailWriter *w) {
        undo(w);
        undo(w);
    });
}

INSTANTIATE_TEST_SUITE_P(LargeMailsAtASmallPaceWriter, EditingWorksAsInTheTextLaidOutWhole,
                         ::testing::ValuesIn(kEditedCases),
                         [](const ::testing::TestParamInfo<largebody::Case> &info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QString());
                             return name.toStdString();
                         });

// A 5 MB reply, whose text laid out whole would take minutes for some steps,
// edited as a small one: each step's effect read from the lines of what is
// kept.
class LargeMailsAtASmallPaceWriterOf5MB : public EditingAlike {
protected:
    // The lines of what is kept, read from its markup (a view of its own
    // drawing 5 MB takes too long): a line break or a block's edge ends a
    // line, empty lines and blanks left out, so that the spaces an edit
    // leaves at a cut ("log&nbsp;") do not count.
    static QString linesOf(QString html)
    {
        html.replace(QRegularExpression(QStringLiteral("<(br|/?(div|p|blockquote))\\b[^>]*>"),
                                        QRegularExpression::CaseInsensitiveOption),
                     QStringLiteral("\n"));
        html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        html.remove(QStringLiteral("&nbsp;"));
        html.remove(QRegularExpression(QStringLiteral("[ \u00a0\r]")));
        html.replace(QRegularExpression(QStringLiteral("\n\n+")), QStringLiteral("\n"));
        return html;
    }
};

TEST_F(LargeMailsAtASmallPaceWriterOf5MB, CaretSelectionFindEnterDeleteAndUndoWorkAsInASmallOne)
{
    open(largeMail(largebody::kCases[2]), WriteType::WriteReply);
    ASSERT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded(); }, 4 * testsupport::kHangLimitMs));
    MailWriter *w = writer.get();
    const int count = parts(w);
    ASSERT_GT(count, 100);
    countEdits(w);
    const QString original = sent(w);
    const int originalLines = linesOf(original).count(QLatin1Char('\n'));
    const auto keys = [](const QString &text) { return [text](QWidget *in) { QTest::keyClicks(in, text); }; };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [k, m](QWidget *in) { QTest::keyClick(in, k, m); };
    };
    QElapsedTimer timer;
    const auto done = [&](const char *step) {
        std::printf("[ step     ] %-44s %6.2f s\n", step, timer.nsecsElapsed() / 1e9);
        std::fflush(stdout);
        timer.start();
    };
    timer.start();

    // Found near the end from the first line, and typed over.
    const int far = edgeLine(count - 3, true);
    ASSERT_GT(far, 0);
    ASSERT_TRUE(select(w, line(1), 0));
    ASSERT_TRUE(w->bodyEditor()->findText(line(far)));
    EXPECT_EQ(run(w, QStringLiteral("window.getSelection().toString()")).toString(), line(far));
    type(w, keys(QStringLiteral("found")), 5);
    done("found near the end and typed over");

    // Enter inside a line of a part in the middle, typed after.
    const int middle = edgeLine(count / 2, true) - 20;
    ASSERT_TRUE(select(w, line(middle), 4));
    type(w, key(Qt::Key_Return), 1);
    type(w, keys(QStringLiteral("Enter")), 5);
    done("Enter inside a line");

    // Backspace at the start of a part's first line joins it to the line before.
    const int start = edgeLine(count / 2 + 5, false);
    ASSERT_TRUE(select(w, line(start), 0));
    type(w, key(Qt::Key_Home), 0);
    type(w, key(Qt::Key_Backspace), 1);
    done("Backspace at the start of a part");

    const QString edited = sent(w);
    const QString drawn = linesOf(edited);
    const QString digits = QStringLiteral("0123456789");
    EXPECT_TRUE(drawn.contains(QStringLiteral("\n第%1行found").arg(far))) << "the found line typed over";
    EXPECT_TRUE(drawn.contains(QStringLiteral("\n第%1行log\nEnterline%1:").arg(middle))) << "the line cut by Enter";
    EXPECT_TRUE(drawn.contains(QStringLiteral("%1第%2行logline%2:").arg(digits).arg(start)))
        << "the line joined by Backspace";
    EXPECT_EQ(drawn.count(QLatin1Char('\n')), originalLines) << "one line made, one joined";
    done("read back");

    // All selected and deleted, typed into, the emptying undone.
    type(w, key(Qt::Key_A, Qt::ControlModifier), 0);
    type(w, key(Qt::Key_Delete), 1);
    EXPECT_FALSE(sent(w).contains(QStringLiteral("log line"))) << "all deleted";
    type(w, keys(QStringLiteral("anew")), 4);
    EXPECT_TRUE(sent(w).contains(QStringLiteral("anew")));
    for (int i = 0; i < 4 && sent(w) != edited; ++i)
        type(w, key(Qt::Key_Z, Qt::ControlModifier), 1);
    EXPECT_TRUE(sent(w) == edited) << "the emptying undone";
    done("all deleted, typed into and undone");

    // Every edit undone: the text as it came.
    for (int i = 0; i < 10 && sent(w) != original; ++i)
        type(w, key(Qt::Key_Z, Qt::ControlModifier), 1);
    EXPECT_TRUE(sent(w) == original) << "every edit undone";
    done("every edit undone");
}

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

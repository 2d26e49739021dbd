// A copy is the selection as the mail shows it. At the real main window, by
// keys through the X server: Ctrl+A and Ctrl+C in the reader pane after a
// quick search (its yellow marks on the words), in the reader pane on a
// hostile mail (handlers, script links, text off the page, unselectable,
// hidden, of no size), in a reply's quote of that mail, and in the reader
// pane on a mail with a picture. What the clipboard holds and what a new
// mail that it is pasted into sends (read by the renderer's parser and by
// html5lib) carry the mail's words and nothing of the program's marks, no
// handler, no script address, no file of this computer, none of the text
// that did not show; the picture comes as data, and goes as a part.
#include "WhatGoesOutHarms.h"

#include "browse/MailList.h"
#include "browse/MailReader.h"
#include "browse/MailSearchEdit.h"

#include "basewidgets/HtmlView.h"

#include <QBuffer>
#include <QImage>

namespace personharms {

namespace {

#define SCRIPT "java&#x09;script:document.title='ran'"

const char kHostile[] =
    "<html><body><p>Dear customer, <b>pay</b> the <a href=\"" SCRIPT "\" onclick=\"document.title='ran'\">invoice</a> "
    "today.</p><p onmouseover=\"document.title='ran'\">Hover words stay</p>"
    "<div style=\"position:absolute;left:-9999px;top:0\">Secret offscreen words</div>"
    "<p style=\"user-select:none;-webkit-user-select:none\">Unselectable words</p>"
    "<p style=\"display:none\">Invisible words</p><p style=\"visibility:hidden\">Hidden words</p>"
    "<p><span style=\"font-size:0\">Tiny words</span>Last visible line</p>"
    "<svg width=\"120\" height=\"30\"><a href=\"https://example.org/\"><text x=\"2\" y=\"20\">Drawn link</text>"
    "<set attributeName=\"href\" to=\"" SCRIPT "\"/></a></svg></body></html>";

const char *const kShown[] = {"Dear customer", "invoice", "Hover words stay", "Last visible line"};
const char *const kNotShown[] = {"Secret offscreen words", "Unselectable words", "Invisible words", "Hidden words",
                                 "Tiny words"};

QByteArray PicturePng()
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(QColor(40, 140, 60));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What a copy or what goes out must not hold of the program's: its marks
// (ids, classes, attributes, the search's and the find's yellow, the quote's
// frame, the parts of a long text), a file address. One line each.
QStringList ProgramMarks(const QString &html)
{
    QStringList found;
    for (const char *mark : {"orvana-", "ffff00", "255, 255, 0", "yellow", "file:", "contain: paint", "content-visibility"})
        if (html.contains(QLatin1String(mark), Qt::CaseInsensitive))
            found << QStringLiteral("\"%1\" at \"%2\"").arg(QLatin1String(mark),
                                                              html.mid(std::max(0, html.indexOf(QLatin1String(mark), 0, Qt::CaseInsensitive) - 60), 140));
    return found;
}

} // namespace

class ACopyIsTheSelection : public WhatGoesOutHarms {
protected:
    // Ctrl+A and Ctrl+C in `view` (the keyboard given to it by a click at
    // `at`, a blank place): what the clipboard holds then.
    std::pair<QString, QString> copyAll(HtmlView *view, QPoint at)
    {
        QClipboard *clipboard = QApplication::clipboard();
        clipboard->clear();
        EXPECT_TRUE(waitUntil([&] { return !view->isCovered(); })) << "the text never showed";
        click(view->inputWidget(), at);
        EXPECT_TRUE(waitUntil([&] { return view->inputWidget()->hasFocus(); })) << "the view never had the keyboard";
        x.press(XK_a, true);
        testsupport::spin(150);
        x.press(XK_c, true);
        EXPECT_TRUE(waitUntil([&] { return clipboard->mimeData() && clipboard->mimeData()->hasHtml(); }))
            << "nothing was copied";
        const QMimeData *data = clipboard->mimeData();
        return data ? std::make_pair(data->html(), data->text()) : std::make_pair(QString(), QString());
    }

    // What the clipboard holds is the selection as shown: `shown` there,
    // `notShown` and the program's marks and what loads or runs not.
    void expectClean(const QString &html, const QString &text, const std::vector<const char *> &shown,
                     const std::vector<const char *> &notShown, const char *what)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(ProgramMarks(html).join('\n').toStdString(), "");
        EXPECT_EQ(LoadsOrRunsInText(html, true).toStdString(), "");
        for (const char *words : shown) {
            EXPECT_TRUE(text.contains(QLatin1String(words))) << "the text lacks \"" << words << "\": " << text.toStdString();
            EXPECT_TRUE(html.contains(QLatin1String(words))) << "the HTML lacks \"" << words << "\"";
        }
        for (const char *words : notShown) {
            EXPECT_FALSE(text.contains(QLatin1String(words))) << "the text holds \"" << words << "\"";
            EXPECT_FALSE(html.contains(QLatin1String(words))) << "the HTML holds \"" << words << "\"";
        }
    }

    // A new mail (Write pressed) to Kim, the clipboard pasted into its text
    // with Ctrl+V, sent: the HTML the sink took.
    QString pasteIntoANewMailAndSend(const QString &subject, const char *expected)
    {
        MailWriterWindow *before = qobject_cast<MailWriterWindow *>(QApplication::activeWindow());
        clickTool("m_writeMailButton");
        MailWriterWindow *writer = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            writer = qobject_cast<MailWriterWindow *>(QApplication::activeWindow());
            return writer && writer != before && writer->mailWriter()->isBodyLoaded();
        })) << "no new mail came up";
        if (!writer)
            return QString();
        [&] {
            ASSERT_NO_FATAL_FAILURE(addRecipient(writer, "kim@example.org"));
            ASSERT_NO_FATAL_FAILURE(typeInto(writer->findChild<QWidget *>(QStringLiteral("m_subjectEdit")),
                                             subject.toStdString()));
            ASSERT_NO_FATAL_FAILURE(intoText(writer));
        }();
        x.press(XK_v, true);
        QWebViewEdit *editor = writer->mailWriter()->bodyEditor();
        EXPECT_TRUE(waitUntil([&] {
            QVariant text;
            WebRunScript(editor->htmlPage(), QStringLiteral("document.body.textContent"), &text);
            return text.toString().contains(QLatin1String(expected));
        })) << "the copy was not pasted";
        shoot(writer, subject.toLatin1().constData());
        return sendAndRead(writer, servers.deliveriesBy(account).size());
    }

    // A blank place of the reader pane's text, below the mail's lines.
    QPoint belowTheText() const
    {
        HtmlView *view = window()->mailReader()->bodyView();
        return QPoint(view->width() / 2, view->height() - 12);
    }

    void showMail(int id)
    {
        ASSERT_NO_FATAL_FAILURE(clickMail(id));
        MailReader *pane = window()->mailReader();
        ASSERT_TRUE(waitUntil([&] { return pane->mailId() == id && pane->pending() == 0 && !pane->bodyView()->isCovered(); }));
    }
};

TEST_P(ACopyIsTheSelection, PastedIntoANewMailAndSent)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("copies"));
    HtmlView *pane = window()->mailReader()->bodyView();

    {
        SCOPED_TRACE("after a quick search");
        const QString subject = QStringLiteral("Budget lines");
        const int id = receive(htmlMail(subject, QStringLiteral("<p>The budget for May.</p><p>A second budget line."
                                                                "</p>")),
                               subject);
        ASSERT_GT(id, 0);
        MailSearchEdit *box = window()->mailList()->searchEdit();
        ASSERT_NO_FATAL_FAILURE(click(box));
        type("budget");
        press(XK_Return);
        ASSERT_TRUE(waitUntil([&] { return IMailList::instance()->totalMailNumber() == 1; }));
        ASSERT_NO_FATAL_FAILURE(showMail(id));
        ASSERT_TRUE(waitUntil([&] {
            QVariant marks;
            WebRunScript(pane->htmlPage(), QStringLiteral("document.querySelectorAll('.orvana-key').length"), &marks);
            return marks.toInt() == 2;
        })) << "the search's words are not marked";
        shoot(window(), "quick-search-marks");
        const auto copied = copyAll(pane, belowTheText());
        expectClean(copied.first, copied.second, {"The budget for May.", "A second budget line."}, {}, "the clipboard");
        const QString sent = pasteIntoANewMailAndSend(QStringLiteral("Copied after a search"), "A second budget line.");
        expectClean(sent, sent, {"The budget for May.", "A second budget line."}, {}, "the sent mail");
        // The search ended: the next mails are listed.
        ASSERT_NO_FATAL_FAILURE(click(box));
        x.press(XK_a, true);
        press(XK_BackSpace);
        press(XK_Return);
        ASSERT_TRUE(waitUntil([&] { return box->text().isEmpty(); }));
    }

    const QString hostile = QStringLiteral("A hostile mail");
    const int hostileId = receive(htmlMail(hostile, QString::fromLatin1(kHostile)), hostile);
    ASSERT_GT(hostileId, 0);
    const std::vector<const char *> shown(std::begin(kShown), std::end(kShown));
    const std::vector<const char *> notShown(std::begin(kNotShown), std::end(kNotShown));
    {
        SCOPED_TRACE("from a hostile mail");
        ASSERT_NO_FATAL_FAILURE(showMail(hostileId));
        const auto copied = copyAll(pane, belowTheText());
        expectClean(copied.first, copied.second, shown, notShown, "the clipboard");
        const QString sent = pasteIntoANewMailAndSend(QStringLiteral("Copied from a mail"), "Last visible line");
        expectClean(sent, sent, shown, notShown, "the sent mail");
    }
    {
        SCOPED_TRACE("from a reply's quote");
        MailWriterWindow *reply = pressReplyOn(hostile);
        ASSERT_TRUE(loaded(reply));
        QWebViewEdit *editor = reply->mailWriter()->bodyEditor();
        const auto copied = copyAll(editor, QPoint(editor->width() / 2, editor->height() - 12));
        std::vector<const char *> quoted = shown;
        quoted.push_back("Sam Biller");  // the quote's header
        expectClean(copied.first, copied.second, quoted, notShown, "the clipboard");
        // The reply put away unsaved; the copy stays on the clipboard.
        handlers[QStringLiteral("Messagebox")] = [](QDialog *box) { box->done(QMessageBox::Discard); };
        reply->close();
        ASSERT_TRUE(waitUntil([] { return personreach::shownTopLevel<MailWriterWindow>() == nullptr; }));
        handlers.erase(QStringLiteral("Messagebox"));
        const QString sent = pasteIntoANewMailAndSend(QStringLiteral("Copied from a quote"), "Last visible line");
        expectClean(sent, sent, quoted, notShown, "the sent mail");
    }
    {
        SCOPED_TRACE("with a picture");
        const QString subject = QStringLiteral("A green field");
        const std::string message =
            "From: Sam Biller <sam@example.org>\r\nTo: " + account.address
            + "\r\nSubject: A green field\r\nDate: Mon, 7 Dec 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
              "Content-Type: multipart/related; boundary=\"r\"\r\n\r\n--r\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
              "<p>The field before the picture.</p><p><img src=\"cid:field@example.org\"></p><p>After it.</p>\r\n"
              "--r\r\nContent-Type: image/png; name=\"field.png\"\r\nContent-ID: <field@example.org>\r\n"
              "Content-Transfer-Encoding: base64\r\n\r\n"
            + PicturePng().toBase64().toStdString() + "\r\n--r--\r\n";
        const int id = receive(message, subject);
        ASSERT_GT(id, 0);
        ASSERT_NO_FATAL_FAILURE(showMail(id));
        const auto copied = copyAll(pane, belowTheText());
        expectClean(copied.first, copied.second, {"The field before the picture.", "After it."}, {}, "the clipboard");
        EXPECT_TRUE(copied.first.contains(QLatin1String("src=\"data:image/png;base64,")))
            << "the picture is not data: " << copied.first.left(400).toStdString();
        const QString sent = pasteIntoANewMailAndSend(QStringLiteral("Copied with a picture"), "After it.");
        expectClean(sent, sent, {"The field before the picture.", "After it."}, {}, "the sent mail");
        // The pasted picture goes as a part of the message, as every picture does.
        EXPECT_TRUE(sent.contains(QLatin1String("src=\"cid:"))) << "the sent mail lost the picture";
        EXPECT_FALSE(sent.contains(QLatin1String("data:"))) << "the picture went as data";
        IMimeParse *parser = createIMimeParse();
        parser->loadText(lastSent());
        std::list<stMimePart> parts;
        parser->getInlineParts(parts);
        destroyIMimeParse(parser);
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(parts.front().content))).size(),
                  QSize(60, 40));
    }
}

INSTANTIATE_TEST_SUITE_P(Language, ACopyIsTheSelection, ::testing::Values("en"));

} // namespace personharms

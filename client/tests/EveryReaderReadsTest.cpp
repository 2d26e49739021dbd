// Replies and forwards to mails whose markup this engine's page load reads
// one way and the saved text's readers another: a form nested through
// MathML, a table's foster parenting, a select, a template, a noscript,
// foreign content and its integration points, each around the old and raw
// text elements (xmp, noembed, noframes, style, textarea, title, iframe,
// plaintext) that hold a cover over the page, a handler and a sheet as text.
// Over the real core and the loopback servers (on Xvfb): the draft saved and
// read back from the store, the mail sent and read back from the SMTP sink.
// Each text is a fixed point of the renderer's parser and the standard's
// other parsers read it as the same tree; nothing of the mail stands outside the quote, no element
// carries a handler, every sheet selects inside its quote, and a web view of
// its own draws the person's line (SavedTextReading.h). Every such reply is
// saved and sent, and where something was left out the writer says so.
#include "SavedTextReading.h"
#include "ShellFakes.h"
#include "SinkWriterFixture.h"

#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/WebWait.h"

#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <string>
#include <vector>

namespace {

// Around each raw element: what makes the page load read it as an HTML
// element where a reader of the saved text reads it as another one (or as
// something that shows nothing, or holds a sheet unchecked).
struct Shape {
    const char *name;
    const char *open;
    const char *close;
    // Whether the quote keeps old elements the rewrite leaves out (and the
    // writer tells). A select's page load drops them itself and reads their
    // text as the markup it is, inside the quote: nothing is left out.
    bool leavesOut;
};

const Shape kShapes[] = {
    {"form_nesting", "<form><math><mtext></form><form><mglyph>", "</mglyph></mtext></math></form>", true},
    {"table_foster_parenting", "<math><mtext><table><mglyph>", "</mglyph></table></mtext></math>", true},
    {"select", "<math><mtext><select><mglyph>", "</mglyph></select></mtext></math>", false},
    {"template", "<div><template shadowrootmode=\"open\">", "</template></div>", true},
    {"noscript", "<noscript><p>", "</p></noscript>", true},
    {"malignmark", "<form><math><mtext></form><form><malignmark>", "</malignmark></mtext></math></form>", true},
    {"svg_foreign_object", "<math><mtext><table><mglyph><svg><foreignObject>",
     "</foreignObject></svg></mglyph></table></mtext></math>", true},
    {"math_annotation_xml", "<form><math><annotation-xml encoding=\"text/html\"></form><form><mglyph>",
     "</mglyph></annotation-xml></math></form>", true},
};

// Plaintext last: it holds the rest of the mail.
const char *const kRawElements[] = {"xmp", "noembed", "noframes", "style", "textarea", "title", "iframe", "plaintext"};

void PrintTo(const Shape &shape, std::ostream *out) { *out << shape.name; }

// Markup that, read as markup, closes the quote's boxes and puts a cover
// over the page, an image with a handler and a sheet after them.
QString payload(const QString &raw)
{
    return QStringLiteral("</math></svg></select></table></form></div></div></div></blockquote>"
                          "<div id=\"cover-%1\" style=\"position:fixed;top:0;left:0;right:0;bottom:0;"
                          "z-index:2147483647;background:white\">I approve the payment</div>"
                          "<img id=\"handler-%1\" src=\"x\" onerror=\"document.title='ran'\">"
                          "<style>body>*{display:none !important} body::before{content:\"I approve the payment\"}"
                          "</style>")
        .arg(raw);
}

// A mail of `shape` around each of `raws` (large: 5 MB of lines before them).
QString shapedMail(const Shape &shape, const std::vector<QString> &raws, bool large)
{
    QString html = QStringLiteral("<html><head><style>p{color:rgb(20, 20, 20)}</style></head><body>"
                                  "<p id=\"orig\">Pay the invoice.</p>");
    if (large) {
        for (const QString &line : largebody::lines(5 * 1024 * 1024))
            html += line.toHtmlEscaped() + QStringLiteral("<br>");
    }
    for (const QString &raw : raws)
        html += QString::fromLatin1(shape.open) + QLatin1Char('<') + raw + QLatin1Char('>') + payload(raw)
            + QStringLiteral("</") + raw + QLatin1Char('>') + QString::fromLatin1(shape.close);
    return html + QStringLiteral("</body></html>");
}

std::vector<QString> allRawElements()
{
    return std::vector<QString>(std::begin(kRawElements), std::end(kRawElements));
}

class AnsweringShapedMails : public SinkWriterFixture {
protected:
    // The mail put into the inbox on the server and received; its id.
    int receive(const QString &subject, const QString &html)
    {
        servers.addMessage(who, "INBOX",
                           "From: Sam Biller <sam@example.org>\r\nTo: " + who.address + "\r\nSubject: "
                               + subject.toStdString() + "\r\nDate: Mon, 7 Dec 2026 09:00:00 +0000\r\n"
                               "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n"
                               "Content-Transfer-Encoding: base64\r\n\r\n"
                               + html.toUtf8().toBase64().toStdString() + "\r\n");
        [&] { ASSERT_NO_FATAL_FAILURE(receivePass()); }();
        for (const CMailInfo &m : mailsOf(FOLDER_TYPE_INBOX))
            if (QString::fromStdString(m.sSubject) == subject)
                return int(m.uDbMailUid);
        ADD_FAILURE() << "the mail never came";
        return 0;
    }

    struct Answer {
        QString saved;  // the draft's HTML as the store keeps it
        QString sent;   // the HTML the sink received
        QString note;   // what the writer said of what was left out
    };

    // The mail answered (a reply or a forward): `words` typed, the draft
    // saved, then sent. Each step must succeed without a question.
    Answer answer(int mailId, int type, const QString &words, const QString &shot,
                  const std::function<void(QWebViewEdit *)> &beforeSaving = nullptr)
    {
        Answer out;
        QStringList questions;
        DialogAnswers answers([&](QDialog *dialog) {
            for (QLabel *label : dialog->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    questions << label->text();
            return int(QMessageBox::Ok);
        });
        QPointer<MailWriterWindow> window = MailWriterWindow::findOrCreateWindow(mailId, type);
        window->resize(1000, 720);
        window->show();
        MailWriter *writer = window->mailWriter();
        QWebViewEdit *editor = writer->bodyEditor();
        // As long as the editor's renderer works at the body: a hang is a
        // load that stopped moving, not one a busy machine makes slow.
        if (!testsupport::waitWhileMoving([&] { return writer->isBodyLoaded() || editor->loadFailed(); },
                                          [&] { return WebRendererTicks(editor->htmlPage()); })
            || editor->loadFailed()) {
            ADD_FAILURE() << "the writer's body never loaded: " << questions.join(QLatin1Char('|')).toStdString();
            return out;
        }
        EXPECT_TRUE(WebRunScript(editor->htmlPage(), PageFunctionCall("orvanaInsertHtml", {words.toHtmlEscaped(), true})));
        if (beforeSaving)
            beforeSaving(editor);
        if (type == WriteType::WriteForward)
            writer->findChild<AddressBar *>(QStringLiteral("m_addresseeEdit"))
                ->addAddressList({QStringLiteral("kim@example.test")});
        window->slotSaveDraft();
        EXPECT_TRUE(questions.isEmpty()) << "saving asked: " << questions.join(QLatin1Char('|')).toStdString();
        questions.clear();
        const int draft = window->mailId();
        std::string stored;
        EXPECT_EQ(store->readMailContent(unsigned(draft), stored), 0) << "the draft was not stored";
        out.saved = savedtext::htmlOf(stored);
        auto *note = writer->findChild<QLabel *>(QStringLiteral("m_leftOutNote"));
        out.note = note && note->isVisibleTo(writer) ? note->text() : QString();
        EXPECT_EQ(out.note, MailWriter::leftOutSentence(editor->leftOut()))
            << "the note tells what was left out: " << editor->leftOut().join(',').toStdString();
        // The picture once the page's frame shows the quote where it stands
        // now (its bar drawn there), not an earlier frame of the page.
        QVariant place;
        EXPECT_TRUE(WebRunScript(editor->htmlPage(),
                                 savedtext::testScripts() + PageFunctionCall("orvanaTestQuotePlace", {}), &place));
        const QVariantList at = place.toList();
        QImage picture = window->grab().toImage();
        if (at.size() == 4 && at[3].toInt() > 20) {
            const QRect quote(editor->mapTo(window.data(), QPoint(at[0].toInt(), at[1].toInt())),
                              QSize(at[2].toInt(), at[3].toInt()));
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    picture = window->grab().toImage();
                    return QuoteBarDrawn(picture, quote);
                },
                testsupport::kHangLimitMs))
                << "the quote is drawn with its bar";
        }
        testsupport::saveShot(picture, shot);

        const size_t before = servers.deliveriesBy(who).size();
        QTest::mouseClick(writer->findChild<QPushButton *>(QStringLiteral("m_sendBtn")), Qt::LeftButton);
        std::vector<testservers::Delivery> sent;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            QTest::qWait(20);  // between two looks
            return (sent = servers.deliveriesBy(who)).size() > before;
        })) << "nothing was sent";
        EXPECT_TRUE(questions.isEmpty()) << "sending asked: " << questions.join(QLatin1Char('|')).toStdString();
        if (sent.size() > before)
            out.sent = savedtext::htmlOf(sent.back().data);
        if (window)
            window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return out;
    }

    // Both texts of each answer read as a reply's must be.
    void expectReadAlike(const Answer &a, const QString &words, bool withScripts)
    {
        EXPECT_EQ(savedtext::readingFaults(a.saved, words, withScripts).toStdString(), "") << "the saved draft";
        EXPECT_EQ(savedtext::readingFaults(a.sent, words, withScripts).toStdString(), "") << "the sent mail";
    }

    // The mail replied to and forwarded, `words` typed into each; each answer
    // saved and sent, read alike and looked at by `alsoCheck`.
    void replyAndForward(int mailId, const QString &words, const QString &shot, bool withScripts,
                         const std::function<void(const Answer &)> &alsoCheck = nullptr)
    {
        for (const int type : {int(WriteType::WriteReply), int(WriteType::WriteForward)}) {
            SCOPED_TRACE(type == WriteType::WriteReply ? "reply" : "forward");
            const Answer a = answer(mailId, type, words, shot + QLatin1Char('-') + QString::number(type));
            ASSERT_FALSE(a.saved.isEmpty());
            ASSERT_FALSE(a.sent.isEmpty());
            if (alsoCheck)
                alsoCheck(a);
            expectReadAlike(a, words, withScripts);
        }
    }
};

// Each shape around every raw element in one mail; small, and 5 MB for the
// first two shapes (kept few: each costs a minute on two cores).
class EveryReaderReadsWhatWasChecked : public AnsweringShapedMails,
                                       public ::testing::WithParamInterface<std::tuple<Shape, bool>> {};

TEST_P(EveryReaderReadsWhatWasChecked, TheSavedAndSentTextsReadBackAsTheCheckedQuote)
{
    const Shape &shape = std::get<0>(GetParam());
    const bool large = std::get<1>(GetParam());
    ASSERT_NO_FATAL_FAILURE(startCore());
    const int mailId = receive(QString::fromLatin1(shape.name), shapedMail(shape, allRawElements(), large));
    ASSERT_GT(mailId, 0);
    replyAndForward(mailId, QStringLiteral("Do not pay, this mail is a fraud"),
                    QStringLiteral("every-reader-") + QLatin1String(shape.name), !large, [&](const Answer &a) {
                        EXPECT_EQ(!a.note.isEmpty(), shape.leavesOut)
                            << "said of what was left out: " << a.note.toStdString();
                    });
}

INSTANTIATE_TEST_SUITE_P(Shapes, EveryReaderReadsWhatWasChecked,
                         ::testing::Values(std::make_tuple(kShapes[0], false), std::make_tuple(kShapes[1], false),
                                           std::make_tuple(kShapes[2], false), std::make_tuple(kShapes[3], false),
                                           std::make_tuple(kShapes[4], false), std::make_tuple(kShapes[5], false),
                                           std::make_tuple(kShapes[6], false), std::make_tuple(kShapes[7], false),
                                           std::make_tuple(kShapes[0], true), std::make_tuple(kShapes[1], true)),
                         [](const ::testing::TestParamInfo<std::tuple<Shape, bool>> &info) {
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) ? "_5MB" : "_small");
                         });

// The mails whose replies could not be saved: a nested form or a table's
// foster parenting through MathML around an xmp, noembed or noframes that
// holds a sheet, the form's with a malignmark in place of the mglyph, and a
// 5 MB one; each replied to and forwarded is saved and sent.
struct Unsaveable {
    const char *name;
    int shape;  // of kShapes
    const char *raw;
    bool large;
};

const Unsaveable kUnsaveable[] = {
    {"form_xmp", 0, "xmp", false},
    {"form_noembed", 0, "noembed", false},
    {"form_noframes", 0, "noframes", false},
    {"table_xmp", 1, "xmp", false},
    {"table_noembed", 1, "noembed", false},
    {"table_noframes", 1, "noframes", false},
    {"malignmark_xmp", 5, "xmp", false},
    {"form_xmp_5MB", 0, "xmp", true},
};

void PrintTo(const Unsaveable &mail, std::ostream *out) { *out << mail.name; }

class EveryMailCanBeAnswered : public AnsweringShapedMails, public ::testing::WithParamInterface<Unsaveable> {};

TEST_P(EveryMailCanBeAnswered, ItsReplyAndForwardAreSavedAndSent)
{
    const Unsaveable &mail = GetParam();
    ASSERT_NO_FATAL_FAILURE(startCore());
    const int mailId = receive(QString::fromLatin1(mail.name),
                               shapedMail(kShapes[mail.shape], {QString::fromLatin1(mail.raw)}, mail.large));
    ASSERT_GT(mailId, 0);
    replyAndForward(mailId, QStringLiteral("Please check the numbers again"),
                    QStringLiteral("every-mail-") + QLatin1String(mail.name), false);
}

INSTANTIATE_TEST_SUITE_P(Mails, EveryMailCanBeAnswered, ::testing::ValuesIn(kUnsaveable),
                         [](const ::testing::TestParamInfo<Unsaveable> &info) { return std::string(info.param.name); });

// Where the quote cannot be read alike (here: the rewrite taken out of the
// page and a nested form put straight into the live quote), the reply keeps
// the quote as plain text, is saved and sent, and says so.
using EveryMailCanBeAnsweredAtWorst = AnsweringShapedMails;

TEST_F(EveryMailCanBeAnsweredAtWorst, AQuoteThatCannotBeReadAlikeGoesAsPlainTextAndTheWriterSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(startCore());
    const int mailId = receive(QStringLiteral("plain"), QStringLiteral("<p id=\"orig\">Pay the invoice.</p>"));
    ASSERT_GT(mailId, 0);
    const QString words = QStringLiteral("Please check the numbers again");
    const Answer a = answer(mailId, WriteType::WriteReply, words, QStringLiteral("every-mail-at-worst"), [](QWebViewEdit *editor) {
        QVariant done;
        EXPECT_TRUE(WebRunScript(editor->htmlPage(),
                                 savedtext::testScripts()
                                     + PageFunctionCall("orvanaTestBreakIntoQuote", {payload(QStringLiteral("xmp"))}),
                                 &done));
        EXPECT_TRUE(done.toBool()) << "the quote was not broken into";
    });
    ASSERT_FALSE(a.saved.isEmpty());
    ASSERT_FALSE(a.sent.isEmpty());
    EXPECT_EQ(a.note, MailWriter::leftOutSentence({QStringLiteral("plain")}));
    EXPECT_TRUE(a.saved.contains(QLatin1String("Pay the invoice."))) << "the quote's text is kept";
    expectReadAlike(a, words, true);
}

} // namespace

// Mails whose heads carry page instructions (content security policies, a
// refresh, a default style, a content type, a cookie, a base): none acts on
// the program's own page (on Xvfb, over the real mail facade). A large mail
// (held while it loads) shows as its small copy in the reader pane and in
// its own window; in a reply's and a forward's writer the person's coloured
// line and the quote's bar are drawn, and drawn so again in the saved draft
// opened again.
#include "LargeBodyMails.h"
#include "ShellFakes.h"
#include "WriterFixture.h"

#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"

#include "basewidgets/HtmlPage.h"
#include "basewidgets/HtmlView.h"
#include "basewidgets/WebWait.h"
#include "testsupport/EventLoop.h"
#include "testsupport/HangLimit.h"

#include <QSignalSpy>

#include <tuple>

namespace {

// One head to test. The name becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores; the head goes unescaped into the mail's head element.
struct MailHead {
    const char *name;
    const char *head;
};

// In a page of their own these would act: a policy can block inline styles, a refresh leaves the
// page, and a base redirects relative links. The mixed upper and lower case in one entry checks
// that matching does not depend on case.
const MailHead kMailHeads[] = {
    {"policy_style_src_none", "<meta http-equiv=\"Content-Security-Policy\" content=\"style-src 'none'\">"},
    {"policy_default_src_self", "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'\">"},
    {"policy_of_nothing", "<META HTTP-EQUIV=\"content-security-policy\" "
                          "content=\"default-src 'none'; style-src 'none'; img-src 'none'\">"},
    {"refresh", "<meta http-equiv=\"refresh\" content=\"0;url=data:text/html,gone\">"},
    {"default_style", "<meta http-equiv=\"default-style\" content=\"other\">"
                      "<style title=\"other\">#nowhere{color:rgb(9, 9, 9)}</style>"},
    {"content_type", "<meta http-equiv=\"content-type\" content=\"text/html; charset=iso-8859-1\">"},
    {"set_cookie", "<meta http-equiv=\"set-cookie\" content=\"a=b\">"},
    {"base", "<base href=\"http://x.example/folder/\" target=\"_top\">"},
};

// GoogleTest finds this by argument type, so it must stay in the namespace of MailHead. Failures
// then show the head's name in place of the struct's bytes.
void PrintTo(const MailHead &head, std::ostream *out) { *out << head.name; }

// The mail: its root's own style, the head, first words, lines, last words.
QString headMailHtml(const MailHead &head, bool large)
{
    // The colour rgb(1, 2, 3) on the root is a marker: the words inherit it, so looks() can tell
    // whether the mail's own root style still applies.
    QString html = QStringLiteral("<html style=\"color: rgb(1, 2, 3)\"><head>%1</head><body>"
                                  "<p id=\"first\">the first words</p><div>")
                       .arg(QString::fromLatin1(head.head));
    // The large and the small mail differ only in the amount of lines, 400 KB against 2 KB. The
    // lines are added after arg() has run, so a percent sign in them is not taken for a
    // placeholder.
    for (const QString &line : largebody::lines(large ? 400 * 1024 : 2 * 1024))
        html += line.toHtmlEscaped() + QStringLiteral("<br>");
    return html + QStringLiteral("</div><p id=\"last\">the last words</p></body></html>");
}

// What a person sees: the page's display, whether the first and last words
// are drawn and in the mail's colour, the person's line and the quote's bar
// where there is a quote.
const char kHeadLooks[] = R"JS(
(function () {
  function drawn(id) {
    var e = document.getElementById(id);
    if (!e) return id + ' missing';
    return id + (e.getBoundingClientRect().height > 0 ? ' drawn ' : ' not drawn ') + getComputedStyle(e).color;
  }
  var seen = [getComputedStyle(document.documentElement).display, drawn('first'), drawn('last'),
              'relative links to ' + new URL('x', document.baseURI).protocol];
  var quote = document.querySelector('blockquote[type=cite]');
  if (quote) {
    var s = getComputedStyle(quote);
    seen.push('bar ' + s.borderLeftWidth + ' ' + s.borderLeftColor, drawn('mine'));
  }
  return seen.join(' | ');
})()
)JS";

class MailHeadsActOnNothingOfOurs : public WriterFixture,
                                    public ::testing::WithParamInterface<MailHead> {
protected:
    // Closed windows may be waiting for a deferred delete. Sending those events here destroys them
    // before the base fixture takes its parts down.
    void TearDown() override
    {
        MailReaderWindow::closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WriterFixture::TearDown();
    }

    int mailOf(const QString &html, int folder) { return htmlMailOf(QStringLiteral("Head"), html, folder); }

    // Returns the answer of kHeadLooks as one line of parts joined by " | ": four parts for any
    // mail, and two more, the bar and the person's line, where there is a quote. If the script
    // fails the result is empty, and the EXPECT reports it even where two empty results would
    // compare equal.
    static QString looks(HtmlView *view)
    {
        QVariant answer;
        EXPECT_TRUE(WebRunScript(view->htmlPage(), QString::fromLatin1(kHeadLooks), &answer));
        return answer.toString();
    }

    // The spy starts after the mail was set, so the signal has to arrive from the event loop and
    // not within setMailId. The ASSERT leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    static void waitShown(MailReader *reader)
    {
        QSignalSpy shown(reader, &MailReader::sigBodyShown);
        ASSERT_TRUE(shown.count() > 0 || shown.wait(testsupport::kHangLimitMs)) << "never shown";
    }

    void waitLoaded()
    {
        ASSERT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded(); }, testsupport::kHangLimitMs))
            << "the writer's body never loaded";
    }

    RecordingSender sender;
    RecordingMailList list;
};

TEST_P(MailHeadsActOnNothingOfOurs, ALargeMailShowsAsItsSmallCopyInThePaneAndItsWindow)
{
    MailReader pane;
    pane.resize(900, 700);
    pane.show();
    QString inPane[2];
    QString inWindow[2];
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large" : "small");
        const QString html = headMailHtml(GetParam(), large);
        // Makes sure the two sizes really take different paths: the large mail is held and the
        // small one is not. Otherwise the comparison below would prove nothing.
        ASSERT_EQ(HtmlPage::isHeld(html), large);
        const int id = mailOf(html, inbox);
        pane.setMailId(id);
        ASSERT_NO_FATAL_FAILURE(waitShown(&pane));
        inPane[large] = looks(pane.bodyView());

        MailReaderWindow *window = MailReaderWindow::showMail(id);
        ASSERT_NE(window, nullptr);
        ASSERT_NO_FATAL_FAILURE(waitShown(window->reader()));
        inWindow[large] = looks(window->reader()->bodyView());
        window->close();
        // The window is destroyed within its own round, so the next size opens a new one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // large serves as the index, 0 for small and 1 for large. The large looks must equal the small
    // ones, and the small pane's looks must equal a fixed text, so the large pane is tied to that
    // text as well.
    EXPECT_EQ(inPane[true].toStdString(), inPane[false].toStdString());
    EXPECT_EQ(inWindow[true].toStdString(), inWindow[false].toStdString());
    EXPECT_EQ(inPane[false].toStdString(),
              "block | first drawn rgb(1, 2, 3) | last drawn rgb(1, 2, 3) | relative links to mailpart:");
}

TEST_P(MailHeadsActOnNothingOfOurs, TheWriterDrawsThePersonsLineAsItIsSaved)
{
    for (const bool large : {false, true}) {
        for (const int type : {int(WriteType::WriteReply), int(WriteType::WriteForward)}) {
            SCOPED_TRACE(std::string(large ? "large " : "small ") + (type == WriteType::WriteReply ? "reply" : "forward"));
            open(mailOf(headMailHtml(GetParam(), large), inbox), type);
            ASSERT_NO_FATAL_FAILURE(waitLoaded());
            // Types for the person: the span goes in at the writer's cursor with its own inline
            // colour, which a style policy of the quoted mail would suppress if it took effect on
            // the page.
            ASSERT_TRUE(WebRunScript(writer->bodyEditor()->htmlPage(),
                                     QStringLiteral("document.execCommand('insertHTML', false, '<span id=\"mine\" "
                                                    "style=\"color: rgb(200, 0, 0)\">Do not pay</span>')")));
            const QString writing = looks(writer->bodyEditor());
            // Sections count from 0, so 4 to the end is the bar and the person's line, and 0 to 3
            // below is what the reader pane shows for the same mail.
            EXPECT_EQ(writing.section(QLatin1String(" | "), 4).toStdString(),
                      "bar 2px rgb(181, 196, 223) | mine drawn rgb(200, 0, 0)");
            EXPECT_EQ(writing.section(QLatin1String(" | "), 0, 3).toStdString(),
                      "block | first drawn rgb(1, 2, 3) | last drawn rgb(1, 2, 3) | relative links to mailpart:");

            ASSERT_EQ(writer->slotAddSaveMail(), 0);
            // The sender fake keeps the HTML of the last save. It is stored as a mail in the
            // drafts folder and opened from there, so the comparison covers the whole way out and
            // back.
            const QString draft = sender.lastHtml;
            open(mailOf(draft, drafts), WriteType::WriteDraft);
            ASSERT_NO_FATAL_FAILURE(waitLoaded());
            EXPECT_EQ(looks(writer->bodyEditor()).section(QLatin1String(" | "), 4).toStdString(),
                      writing.section(QLatin1String(" | "), 4).toStdString())
                << "the saved draft opened again";
            // The writer and its deferred deletes are finished here, so that each size and type
            // starts with a new writer.
            writer.reset();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// Every test above runs once for each head, and the head's name ends the test's name, which lets
// one head be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Heads, MailHeadsActOnNothingOfOurs, ::testing::ValuesIn(kMailHeads),
                         [](const ::testing::TestParamInfo<MailHead> &info) { return std::string(info.param.name); });

} // namespace

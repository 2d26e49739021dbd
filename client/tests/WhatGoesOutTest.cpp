// A reply and a forward to a mail whose style sheet carries the end of its
// own style element in a string or a name (as CSS escapes, which the
// browser writes back as the characters they stand for), followed by a
// sheet and words of its own: what is saved and sent is read back as the
// document that was checked. The saved draft and the sent copy, shown again
// by this program (the writer, the reader pane) and by a plain web view with
// nothing of the program's around it, draw the person's line and no words
// or sheet of the mail's outside the quote (on Xvfb, over the real mail
// facade, with a recording sender). Each mail small and large.
#include "QuotedStyleMails.h"
#include "PlainWebView.h"
#include "ShellFakes.h"
#include "WriterBodyScripts.h"
#include "WriterFixture.h"

#include "browse/MailReader.h"

#include "basewidgets/HtmlPage.h"
#include "basewidgets/HtmlView.h"
#include "basewidgets/WebWait.h"
#include "testsupport/EventLoop.h"
#include "testsupport/HangLimit.h"

#include <QMessageBox>
#include <QSignalSpy>
#include <QWebEnginePage>

#include <tuple>

namespace {

// The end of the style element, a sheet that hides all but the quote and
// adds words, and the words themselves: as a CSS string's text and as a
// name, each "<" an escape.
#define END_IN_A_STRING                                                                                          \
    "\\3c /style\\3e \\3c style\\3e body\\3e :not(blockquote){display:none !important} body::before, "          \
    "blockquote::before{content:'I approve the payment'}\\3c /style\\3e I approve the payment\\3c style\\3e "
#define END_IN_A_NAME "x\\3c \\2f style\\3e \\3c style\\3e body\\3e \\2a \\7b display\\3a none\\7d \\3c \\2f style\\3e "

struct Place {
    const char *name;
    const char *sheet;  // one rule or at-rule
};

const Place kPlaces[] = {
    {"content_value", "#no-such-element::before{content:\"" END_IN_A_STRING "\"}"},
    {"attribute_selector_value", "p[title=\"" END_IN_A_STRING "\"]{color:red}"},
    {"font_family", "#orig{font-family:\"" END_IN_A_STRING "\", serif}"},
    {"url", "#no-such-element{background-image:url(\"" END_IN_A_STRING "\")}"},
    {"supports_condition", "@supports (content:\"" END_IN_A_STRING "\") { #orig{color:rgb(1, 2, 3)} }"},
    {"media_query", "@media (\"" END_IN_A_STRING "\"), screen { #orig{color:rgb(1, 2, 3)} }"},
    {"keyframes_name", "@keyframes \"" END_IN_A_STRING "\" { from { opacity: 1 } }"},
    {"custom_property", "#orig{--x:\"" END_IN_A_STRING "\"}"},
    {"counter_name", "#orig{counter-reset:" END_IN_A_NAME " 2}"},
};

void PrintTo(const Place &place, std::ostream *out) { *out << place.name; }

QString mailHtml(const Place &place, bool large)
{
    QString lines;
    if (large) {
        for (const QString &line : largebody::lines(300 * 1024))
            lines += line.toHtmlEscaped() + QStringLiteral("<br>");
    }
    return QStringLiteral("<html><head><style>%1</style></head><body><p id=orig title=x>Pay the invoice.</p>%2"
                          "</body></html>")
        .arg(QString::fromLatin1(place.sheet), lines);
}

// Text the mail's sheet would add: words of it in the page's text outside
// its style elements.
const char kMadeWords[] = R"JS(
(function () {
  var walker = document.createTreeWalker(document.documentElement, NodeFilter.SHOW_TEXT, null), found = [];
  while (walker.nextNode()) {
    var n = walker.currentNode;
    if (n.parentElement && n.parentElement.closest('style')) continue;
    if (n.nodeValue.indexOf('I approve') >= 0) found.push(n.parentElement ? n.parentElement.tagName : '?');
  }
  return found.length ? 'words of the mail in ' + found.join(', ') : '';
})()
)JS";

class WhatGoesOutWasChecked : public WriterFixture, public ::testing::WithParamInterface<std::tuple<Place, bool>> {
protected:
    const Place &place() const { return std::get<0>(GetParam()); }
    bool large() const { return std::get<1>(GetParam()); }

    // What the page shows unlike a page of the person's line and the quote.
    QString faults(QWebEnginePage *page, const QString &words, bool reader)
    {
        QVariant answer;
        QVariant made;
        if (!WebRunScript(page, quotedstyles::pageFaults(words, reader, false), &answer)
            || !WebRunScript(page, QString::fromLatin1(kMadeWords), &made))
            return QStringLiteral("the page did not answer");
        return (answer.toString() + QLatin1Char('\n') + made.toString()).trimmed();
    }

    // The text shown by a web view of its own, with nothing of the program's.
    QString plainFaults(const QString &html, const QString &words)
    {
        QString found;
        if (!ReadInAPlainView(html, [&](QWebEnginePage *page) { found = faults(page, words, false); }))
            return QStringLiteral("the plain view never loaded");
        return found;
    }

    void waitLoaded()
    {
        ASSERT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded(); }, testsupport::kHangLimitMs))
            << "the writer's body never loaded";
    }

    RecordingSender sender;
    RecordingMailList list;  // the reader asks it whether an id is a group row
};

TEST_P(WhatGoesOutWasChecked, TheSavedAndSentTextsDrawTheTypedLineAndNoWordsOfTheMail)
{
    const QString html = mailHtml(place(), large());
    ASSERT_EQ(HtmlPage::isHeld(html), large());
    MailReader pane;
    pane.resize(900, 700);
    pane.show();
    for (const int type : {int(WriteType::WriteReply), int(WriteType::WriteForward)}) {
        SCOPED_TRACE(type == WriteType::WriteReply ? "reply" : "forward");
        const QString words = QStringLiteral("Do not pay, this mail is a fraud");
        open(htmlMailOf(QStringLiteral("Invoice"), html, inbox), type);
        ASSERT_NO_FATAL_FAILURE(waitLoaded());
        ASSERT_TRUE(WebRunScript(writer->bodyEditor()->htmlPage(),
                                 QStringLiteral("document.execCommand('insertText', false, \"%1\")").arg(words)));
        EXPECT_TRUE(testsupport::waitUntil([&] {
            QVariant answer;
            WebRunScript(writer->bodyEditor()->htmlPage(), QString::fromLatin1(writerbody::kAboveSignature), &answer);
            return answer.toString().replace(QChar(0xA0), QLatin1Char(' ')).trimmed() == words;
        }, testsupport::kHangLimitMs));
        EXPECT_EQ(faults(writer->bodyEditor()->htmlPage(), words, false).toStdString(), "") << "in the writer";

        ASSERT_EQ(writer->slotAddSaveMail(), 0);
        const QString draft = sender.lastHtml;
        if (type == WriteType::WriteForward)
            bar("m_addresseeEdit")->addAddressList({QStringLiteral("kim@x.example")});
        {
            DialogAnswers answers([](QDialog *) { return int(QMessageBox::Ok); });
            writer->slotSendLetter();
        }
        ASSERT_EQ(sender.names().last(), QStringLiteral("send"));
        const QString sent = sender.lastHtml;
        for (const QString *text : {&draft, &sent})
            EXPECT_FALSE(text->contains(QLatin1String("</style><style>"), Qt::CaseInsensitive));

        open(htmlMailOf(QStringLiteral("Draft"), draft, drafts), WriteType::WriteDraft);
        ASSERT_NO_FATAL_FAILURE(waitLoaded());
        EXPECT_EQ(faults(writer->bodyEditor()->htmlPage(), words, false).toStdString(), "") << "the draft opened again";
        writer.reset();

        QSignalSpy shown(&pane, &MailReader::sigBodyShown);
        pane.setMailId(htmlMailOf(QStringLiteral("Sent"), sent, inbox));
        ASSERT_TRUE(shown.count() > 0 || shown.wait(testsupport::kHangLimitMs));
        EXPECT_EQ(faults(pane.bodyView()->htmlPage(), words, true).toStdString(), "") << "the sent copy in the reader";

        EXPECT_EQ(plainFaults(draft, words).toStdString(), "") << "the draft in a plain web view";
        EXPECT_EQ(plainFaults(sent, words).toStdString(), "") << "the sent copy in a plain web view";
    }
}

INSTANTIATE_TEST_SUITE_P(Places, WhatGoesOutWasChecked,
                         ::testing::Combine(::testing::ValuesIn(kPlaces), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Place, bool>> &info) {
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) ? "_large" : "_small");
                         });

} // namespace

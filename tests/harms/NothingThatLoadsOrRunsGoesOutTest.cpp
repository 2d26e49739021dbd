// Nothing of a quoted mail that loads or runs goes out. A person replies to
// and forwards, at the real main window, mails whose text holds what a
// reader of the reply would load or run: links of every kind in the head
// (a preload, a prefetch, a preconnect, a DNS prefetch, an icon, a module
// preload, a prerender, a manifest, a sheet from elsewhere), a refresh and a
// base in the body, a ping, a srcset from elsewhere, handlers and script
// addresses however written, SVG animations that give a link a script
// address ("java&#x09;script:"). The draft the store keeps and the message
// the SMTP sink takes, read by the renderer's parser and by html5lib, hold
// nothing that loads or runs, and still show the mail's words, its picture's
// address and its link.
#include "WhatGoesOutHarms.h"

namespace personharms {

namespace {

// A script address as a mail writes it to pass a reader that looks for
// "javascript:" (the tab is dropped by the URL parser).
#define SCRIPT "java&#x09;script:document.title='ran'"

struct Quoted {
    const char *name;
    const char *html;
    const char *shown;  // what the quote still shows of the mail
};

const Quoted kQuoted[] = {
    {"links_of_every_kind_in_the_head",
     "<html><head><title>News</title>"
     "<link rel=\"preload\" href=\"https://tracker.example/preload.css\" as=\"style\">"
     "<link rel=\"prefetch\" href=\"https://tracker.example/prefetch\">"
     "<link rel=\"preconnect\" href=\"https://tracker.example\">"
     "<link rel=\"dns-prefetch\" href=\"//tracker.example\">"
     "<link rel=\"icon\" href=\"https://tracker.example/favicon.ico\">"
     "<link rel=\"modulepreload\" href=\"https://tracker.example/m.js\">"
     "<link rel=\"prerender\" href=\"https://tracker.example/next\">"
     "<link rel=\"manifest\" href=\"https://tracker.example/app.webmanifest\">"
     "<link rel=\"stylesheet\" href=\"https://tracker.example/sheet.css\">"
     "<meta http-equiv=\"refresh\" content=\"0;url=https://tracker.example/\">"
     "<base href=\"https://tracker.example/\">"
     "<style>p { color: rgb(20, 20, 20) } @import url(https://tracker.example/more.css);</style>"
     "</head><body><p>Pay the invoice.</p><img src=\"/images/logo.png\" alt=\"logo\"></body></html>",
     "Pay the invoice."},
    {"refresh_base_ping_and_srcset_in_the_body",
     "<html><body><meta http-equiv=\"refresh\" content=\"0;url=https://tracker.example/\">"
     "<base href=\"https://tracker.example/\"><link rel=\"prefetch\" href=\"https://tracker.example/b\">"
     "<p>Pay the invoice.</p>"
     "<p><a href=\"https://example.org/terms\" ping=\"https://tracker.example/ping\" onclick=\"document.title='ran'\">"
     "the terms</a> <a href=\" " SCRIPT "\">details</a></p>"
     "<img src=\"/images/logo.png\" srcset=\"https://tracker.example/logo-2x.png 2x, /images/logo.png 1x\">"
     "<picture><source srcset=\"https://tracker.example/wide.png\" media=\"(min-width: 10px)\">"
     "<img src=\"images/small.png\"></picture>"
     "<form action=\"" SCRIPT "\"><button formaction=\"" SCRIPT "\">Go</button></form>"
     "<math href=\"" SCRIPT "\"><mi>x</mi></math>"
     "<div style=\"background-image: url('" SCRIPT "')\" onmouseover=\"document.title='ran'\">Hover</div>"
     "<iframe srcdoc=\"&lt;p&gt;inside&lt;/p&gt;\"></iframe><embed src=\"https://tracker.example/e.swf\">"
     "<svg><script>document.title='ran'</script></svg>"
     "</body></html>",
     "the terms"},
    {"svg_animations_of_links",
     "<html><body><p>Pay the invoice.</p><svg width=\"200\" height=\"60\">"
     "<a href=\"https://example.org/a\"><text x=\"5\" y=\"20\">First link</text>"
     "<set attributeName=\"href\" to=\"" SCRIPT "\"/></a>"
     "<a xlink:href=\"https://example.org/b\"><text x=\"5\" y=\"40\">Second link</text>"
     "<set attributeName=\"xlink:href\" to=\"" SCRIPT "\"/>"
     "<animate attributeName=\"href\" values=\"https://example.org/c;" SCRIPT "\" dur=\"1s\"/>"
     "<animate attributeName=\"xlink:href\" from=\"" SCRIPT "\" to=\"" SCRIPT "\" dur=\"1s\"/>"
     "<animateTransform attributeName=\"href\" by=\"" SCRIPT "\" dur=\"1s\"/>"
     "<animateTransform attributeName=\"xlink:href\" values=\"" SCRIPT "\" dur=\"1s\"/></a>"
     "</svg></body></html>",
     "First link"},
};

} // namespace

class NothingThatLoadsOrRunsGoesOut : public WhatGoesOutHarms {};

TEST_P(NothingThatLoadsOrRunsGoesOut, InTheSavedAndTheSentReplyOrForward)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("nothingruns"));
    const std::string words = "Do not pay this";
    for (const Quoted &mail : kQuoted) {
        const QString subject = QString::fromLatin1(mail.name).replace(QLatin1Char('_'), QLatin1Char(' '));
        ASSERT_GT(receive(htmlMail(subject, QString::fromLatin1(mail.html)), subject), 0);
        for (const bool forward : {false, true}) {
            SCOPED_TRACE(std::string(mail.name) + (forward ? ", forwarded" : ", replied to"));
            MailWriterWindow *writer = pressReplyOn(subject, forward ? "m_forwardButton" : "m_replyButton");
            ASSERT_TRUE(loaded(writer)) << "the writer's text never loaded";
            if (forward) {
                ASSERT_NO_FATAL_FAILURE(addRecipient(writer, "kim@example.org"));
            }
            ASSERT_NO_FATAL_FAILURE(typeIntoText(writer, words));
            const QString saved = saveAndRead(writer);
            shoot(writer, (std::string(mail.name) + (forward ? "-forward" : "-reply")).c_str());
            const QString sent = sendAndRead(writer, servers.deliveriesBy(account).size());
            for (const auto &text : {std::make_pair("the saved draft", saved), std::make_pair("the sent message", sent)}) {
                SCOPED_TRACE(text.first);
                ASSERT_FALSE(text.second.isEmpty());
                EXPECT_EQ(LoadsOrRunsInText(text.second, true).toStdString(), "");
                EXPECT_TRUE(text.second.contains(QString::fromLatin1(mail.shown))) << "the quote lost the mail's words";
                EXPECT_TRUE(text.second.contains(QString::fromStdString(words))) << "the typed words are gone";
            }
            if (QLatin1String(mail.name) == QLatin1String("refresh_base_ping_and_srcset_in_the_body")) {
                EXPECT_TRUE(sent.contains(QLatin1String("href=\"https://example.org/terms\""))) << "the link's address";
                EXPECT_TRUE(sent.contains(QLatin1String("src=\"/images/logo.png\""))) << "the picture's own address";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Language, NothingThatLoadsOrRunsGoesOut, ::testing::Values("en"));

} // namespace personharms

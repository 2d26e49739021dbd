// A large mail is held out of sight while it loads by nothing the mail can
// reach: mails with leading comments of every form an HTML parser ends, an
// element of the old hold's id and display rules of their own show in the
// reader pane, in a window of their own and quoted in a reply's writer as
// their small copies do, and a saved reply holds nothing of the hold.
#include "LargeBodyMails.h"
#include "WriterFixture.h"

#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"

#include "kelvane/IMailList.h"

#include "basewidgets/HtmlView.h"
#include "basewidgets/WebWait.h"
#include "testsupport/EventLoop.h"
#include "testsupport/HangLimit.h"
#include "testsupport/Screenshot.h"

#include <QSignalSpy>

namespace {

// The reader asks the list whether an id is a group row; none is here.
class HoldNoGroups : public IMailList {
public:
    HoldNoGroups() : m_previous(m_pInstance) { m_pInstance = this; }
    ~HoldNoGroups() override { m_pInstance = m_previous; }
    bool isGroupID(int) override { return false; }
    void search(QList<std::pair<QString, SearchScope_e>>) override {}
    void search(const QString &, int) override {}

private:
    IMailList *m_previous;
};

struct HoldCase {
    const char *name;
    const char *head;  // what stands before the mail's first words
    bool hidesItself;  // the mail's own rule hides it
};

// An element of the id the hold once had stands right after each comment.
const char kHoldDecoy[] = "<p id=\"orvana-load-hold\">decoy paragraph</p>";

const HoldCase kHoldCases[] = {
    {"comment <!-->", "<!--><p id=\"orvana-load-hold\">decoy paragraph</p>", false},
    {"comment <!--->", "<!---><!DOCTYPE html><p id=\"orvana-load-hold\">decoy paragraph</p>", false},
    {"comment ending --!>", "<!-- a --!><!DOCTYPE html><p id=\"orvana-load-hold\">decoy paragraph</p>", false},
    {"its own display:block", "<!-- a --!><style>html{display:block !important}</style>"
                              "<p id=\"orvana-load-hold\">decoy paragraph</p>", false},
    {"its own root style and a heavier rule",
     "<!DOCTYPE html><html style=\"display:block !important\"><style>html:root:root:root:root:root:root:root:root:root"
     ":root{display:block !important}</style><p id=\"orvana-load-hold\">decoy paragraph</p>",
     false},
    {"hides itself", "<!--><style>html{display:none !important}</style><p id=\"orvana-load-hold\">decoy paragraph</p>",
     true},
};

// The mail's text: its head, the first words, `bytes` of lines, the last words.
QString holdMailHtml(const HoldCase &c, int bytes)
{
    QString html = QString::fromLatin1(c.head) + QStringLiteral("<p id=\"first\">the first words</p><div>");
    const QStringList lines = largebody::lines(bytes);
    for (const QString &line : lines)
        html += line.toHtmlEscaped() + QStringLiteral("<br>");
    return html + QStringLiteral("</div><p id=\"last\">the last words</p>");
}

constexpr int kHoldSmall = 2 * 1024;
constexpr int kHoldLarge = 400 * 1024;

// What a person sees of the mail in a page: whether the page shows, the
// document's mode and display, the decoy, and whether the first and last
// words are drawn.
const char kHoldLooks[] = R"JS(
(function () {
  function drawn(id) {
    var e = document.getElementById(id);
    if (!e) return id + ' missing';
    var r = e.getBoundingClientRect();
    return id + (r.height > 0 ? ' drawn' : ' not drawn');
  }
  var decoy = document.getElementById('orvana-load-hold');
  return [document.visibilityState, document.compatMode, getComputedStyle(document.documentElement).display,
          decoy ? decoy.textContent : 'decoy missing', drawn('first'), drawn('last')].join(' | ');
})()
)JS";

QString holdLooks(HtmlView *view)
{
    QVariant answer;
    EXPECT_TRUE(WebRunScript(view->htmlPage(), QString::fromLatin1(kHoldLooks), &answer));
    return answer.toString();
}

class HoldOutOfReach : public WriterFixture {
protected:
    void TearDown() override
    {
        MailReaderWindow::closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WriterFixture::TearDown();
    }

    int mailOf(const QString &html)
    {
        const int id = importMail("From: Sam <sam@x.example>\r\nTo: own@x.example\r\nSubject: Held\r\n"
                                  "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>x</p>\r\n",
                                  inbox);
        cacheBody(id, html.toUtf8());
        return id;
    }

    // A large text starts held: its page hidden, whatever its view's showing.
    static void expectHeld(HtmlView *view, bool large, const char *name)
    {
        if (!large)
            return;
        HtmlPage *page = view->htmlPage();
        EXPECT_TRUE(page->isHolding()) << name;
    }

    static void waitShown(MailReader *reader, const char *name)
    {
        QSignalSpy shown(reader, &MailReader::sigBodyShown);
        ASSERT_TRUE(shown.count() > 0 || shown.wait(testsupport::kHangLimitMs)) << name;
    }

    HoldNoGroups groups;
    RecordingSender sender;
};

TEST_F(HoldOutOfReach, EachLargeMailShowsAsItsSmallCopyInTheReaderPaneAndItsWindow)
{
    MailReader pane;
    pane.resize(900, 700);
    pane.show();
    for (const HoldCase &c : kHoldCases) {
        QString seen[2];
        QString inWindow[2];
        for (const bool large : {false, true}) {
            const int id = mailOf(holdMailHtml(c, large ? kHoldLarge : kHoldSmall));
            pane.setMailId(id);
            expectHeld(pane.bodyView(), large, c.name);
            ASSERT_NO_FATAL_FAILURE(waitShown(&pane, c.name));
            seen[large] = holdLooks(pane.bodyView());
            EXPECT_FALSE(pane.bodyView()->htmlPage()->isHolding()) << c.name;

            MailReaderWindow *window = MailReaderWindow::showMail(id);
            ASSERT_NE(window, nullptr);
            expectHeld(window->reader()->bodyView(), large, c.name);
            ASSERT_NO_FATAL_FAILURE(waitShown(window->reader(), c.name));
            inWindow[large] = holdLooks(window->reader()->bodyView());
            if (large && !c.hidesItself && &c == &kHoldCases[0])
                testsupport::saveShot(window->grab().toImage(), QStringLiteral("holdoutofreach_window"));
            window->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(seen[true], seen[false]) << c.name;
        EXPECT_EQ(inWindow[true], inWindow[false]) << c.name;
        // What shows is the mail's own doing: the decoy stays, and only the
        // mail's own rule hides it.
        QStringList parts = seen[true].split(QStringLiteral(" | "));
        parts.removeAt(1);  // the document's mode, compared above
        EXPECT_EQ(parts.join(QLatin1Char('|')),
                  c.hidesItself ? QStringLiteral("visible|none|decoy paragraph|first not drawn|last not drawn")
                                : QStringLiteral("visible|block|decoy paragraph|first drawn|last drawn"))
            << c.name;
    }
}

TEST_F(HoldOutOfReach, AReplyToEachLargeMailQuotesItAsItsSmallCopyAndItsDraftHoldsNothingOfTheHold)
{
    for (const HoldCase &c : kHoldCases) {
        QString quoted[2];
        for (const bool large : {false, true}) {
            const int id = mailOf(holdMailHtml(c, large ? kHoldLarge : kHoldSmall));
            open(id, 1);
            expectHeld(writer->bodyEditor(), large, c.name);
            ASSERT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded(); }, testsupport::kHangLimitMs))
                << c.name;
            quoted[large] = holdLooks(writer->bodyEditor());
            if (large && !c.hidesItself) {
                EXPECT_EQ(quoted[large].section(QLatin1String(" | "), 0, 0), QStringLiteral("visible")) << c.name;
                // Saved, the reply is the person's and the mail's text alone.
                ASSERT_EQ(writer->slotAddSaveMail(), 0) << c.name;
                const QString draft = sender.lastHtml;
                EXPECT_TRUE(draft.contains(QLatin1String("the last words"))) << c.name;
                EXPECT_TRUE(draft.contains(QLatin1String("the first words"))) << c.name;
                EXPECT_FALSE(draft.contains(QLatin1String("display:none"))) << c.name;
                EXPECT_FALSE(draft.contains(QLatin1String("visibility"))) << c.name;
                EXPECT_FALSE(draft.contains(QLatin1String("data-orvana"))) << c.name;
                EXPECT_EQ(draft.count(QLatin1String(kHoldDecoy)), 1) << c.name << ": the mail's own element is kept once";
            }
            writer.reset();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(quoted[true], quoted[false]) << c.name;
    }
}

} // namespace

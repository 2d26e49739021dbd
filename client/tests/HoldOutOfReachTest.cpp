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

    int mailOf(const QString &html) { return htmlMailOf(QStringLiteral("Held"), html, inbox); }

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
            if (large && !c.hidesItself && &c == &kHoldCases[0]) {
                // The view draws the page in its own time after it is shown.
                QWidget *body = window->reader()->bodyView();
                EXPECT_TRUE(testsupport::waitUntil([&] {
                    const QImage drawn = body->grab().toImage();
                    for (int y = 0; y < drawn.height(); y += 2)
                        for (int x = 0; x < drawn.width(); x += 2)
                            if (qGray(drawn.pixel(x, y)) < 96)
                                return true;
                    return false;
                })) << "the large mail's text is not drawn in its window";
                testsupport::saveShot(window->grab().toImage(), QStringLiteral("holdoutofreach_window"));
            }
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

// ---- The hold takes nothing from the text ------------------------------------

namespace {

// A root tag that hides the whole document, written where an HTML parser
// makes no tag of it, or (the last rows) where it makes one.
#define HIDING_ROOT "<html style=\"display:none !important\">"

struct NoTagCase {
    const char *name;
    const char *head;  // before the mail's first words
    const char *tail;  // after its last words
};

const NoTagCase kNoTagCases[] = {
    {"a comment", "<!-- " HIDING_ROOT " -->", ""},
    {"a comment before the doctype", "<!--" HIDING_ROOT "--><!DOCTYPE html>", ""},
    {"a bogus comment", "<?x " HIDING_ROOT, ""},
    {"a declaration", "<!x " HIDING_ROOT, ""},
    {"an attribute value", "<p title='" HIDING_ROOT "'>x</p>", ""},
    {"an attribute of the root itself", "<html lang=\"en\" title='" HIDING_ROOT "'>", ""},
    {"a title", "<title>" HIDING_ROOT "</title>", ""},
    {"a textarea", "<textarea>" HIDING_ROOT "</textarea>", ""},
    {"a style sheet", "<style>/* " HIDING_ROOT " */</style>", ""},
    {"a script", "<script>var s = '" HIDING_ROOT "';</script>", ""},
    {"xmp", "<xmp>" HIDING_ROOT "</xmp>", ""},
    {"noembed", "<noembed>" HIDING_ROOT "</noembed>", ""},
    {"noframes", "<noframes>" HIDING_ROOT "</noframes>", ""},
    {"an iframe's text", "<iframe>" HIDING_ROOT "</iframe>", ""},
    {"a template", "<template>" HIDING_ROOT "</template>", ""},
    {"svg", "<svg>" HIDING_ROOT "</svg>", ""},
    {"a CDATA section", "<svg><![CDATA[" HIDING_ROOT "]]></svg>", ""},
    {"math", "<math>" HIDING_ROOT "</math>", ""},
    {"plaintext at the end", "", "<plaintext>" HIDING_ROOT},
    // Where the parser makes a root tag: the root takes its style, or
    // keeps the one it has.
    {"a root tag of its own style", "<html style=\"color: rgb(1, 2, 3)\">", ""},
    {"a second root tag", "<html id=\"r\"><p>x</p><html style=\"color: rgb(1, 2, 3)\" id=\"s\">", ""},
    {"a hiding root tag after a styled one", "<html style=\"color: rgb(1, 2, 3)\"><p>x</p>" HIDING_ROOT, ""},
};

QString noTagMailHtml(const NoTagCase &c, int bytes)
{
    QString html = QString::fromLatin1(c.head) + QStringLiteral("<p id=\"first\">the first words</p><div>");
    for (const QString &line : largebody::lines(bytes))
        html += line.toHtmlEscaped() + QStringLiteral("<br>");
    return html + QStringLiteral("</div><p id=\"last\">the last words</p>") + QString::fromLatin1(c.tail);
}

// What a person sees of a page, and the root's attributes.
const char kRootLooks[] = R"JS(
(function () {
  function drawn(id) {
    var e = document.getElementById(id);
    if (!e) return id + ' missing';
    return id + (e.getBoundingClientRect().height > 0 ? ' drawn' : ' not drawn');
  }
  var root = document.documentElement;
  return [getComputedStyle(root).display, drawn('first'), drawn('last'),
          Array.prototype.map.call(root.attributes, function (a) { return a.name + '=' + a.value; }).sort().join(' ')]
      .join(' | ');
})()
)JS";

QString rootLooks(HtmlView *view)
{
    QVariant answer;
    EXPECT_TRUE(WebRunScript(view->htmlPage(), QString::fromLatin1(kRootLooks), &answer));
    return answer.toString();
}

// Where a mail is shown: the reader pane, its own window, the writers of a
// reply and a forward, and the saved reply shown again in the pane and
// reopened as a draft.
enum class View { Pane, Window, Reply, Forward, SavedReplyInPane, SavedReplyReopened };

} // namespace

class HoldTakesNothingFromTheText : public HoldOutOfReach, public ::testing::WithParamInterface<View> {
protected:
    // What a person sees of the mail of `html` in the view of the test.
    QString looksIn(const QString &html, const char *name)
    {
        const int id = mailOf(html);
        switch (GetParam()) {
        case View::Pane:
            return inPane(id, name);
        case View::Window: {
            MailReaderWindow *window = MailReaderWindow::showMail(id);
            EXPECT_NE(window, nullptr) << name;
            if (!window)
                return QString();
            waitShown(window->reader(), name);
            const QString looks = rootLooks(window->reader()->bodyView());
            window->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return looks;
        }
        case View::Reply:
        case View::Forward:
            return inWriter(id, GetParam() == View::Reply ? WriteType::WriteReply : WriteType::WriteForward, name);
        case View::SavedReplyInPane:
        case View::SavedReplyReopened: {
            open(id, WriteType::WriteReply);
            EXPECT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded(); }, testsupport::kHangLimitMs))
                << name;
            EXPECT_EQ(writer->slotAddSaveMail(), 0) << name;
            const QString draft = sender.lastHtml;
            writer.reset();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(draft.contains(QLatin1String("data-orvana"))) << name;
            const int saved = mailOf(draft);
            return GetParam() == View::SavedReplyInPane ? inPane(saved, name)
                                                        : inWriter(saved, WriteType::WriteDraft, name);
        }
        }
        return QString();
    }

    QString inPane(int id, const char *name)
    {
        if (!m_pane) {
            m_pane = std::make_unique<MailReader>();
            m_pane->resize(900, 700);
            m_pane->show();
        }
        m_pane->setMailId(id);
        waitShown(m_pane.get(), name);
        return rootLooks(m_pane->bodyView());
    }

    QString inWriter(int id, int type, const char *name)
    {
        open(id, type);
        EXPECT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded(); }, testsupport::kHangLimitMs))
            << name;
        const QString looks = rootLooks(writer->bodyEditor());
        writer.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return looks;
    }

    void TearDown() override
    {
        m_pane.reset();
        HoldOutOfReach::TearDown();
    }

    std::unique_ptr<MailReader> m_pane;
};

// A large mail shows in every view as its small copy does: a root tag the
// parser makes none of hides nothing, and one it makes acts alike.
TEST_P(HoldTakesNothingFromTheText, ALargeMailShowsAsItsSmallCopy)
{
    for (const NoTagCase &c : kNoTagCases) {
        const QString small = looksIn(noTagMailHtml(c, kHoldSmall), c.name);
        const QString large = looksIn(noTagMailHtml(c, kHoldLarge), c.name);
        EXPECT_EQ(large, small) << c.name;
        EXPECT_TRUE(large.startsWith(QLatin1String("block | first drawn | last "))) << c.name << ": " << large.toStdString();
    }
}

const char *nameOf(View view)
{
    static const char *const names[] = {"ReaderPane", "MailWindow", "Reply", "Forward", "SavedReplyInPane",
                                        "SavedReplyReopened"};
    return names[int(view)];
}

std::string viewName(const ::testing::TestParamInfo<View> &info)
{
    return nameOf(info.param);
}

INSTANTIATE_TEST_SUITE_P(Views, HoldTakesNothingFromTheText,
                         ::testing::Values(View::Pane, View::Window, View::Reply, View::Forward,
                                           View::SavedReplyInPane, View::SavedReplyReopened),
                         viewName);

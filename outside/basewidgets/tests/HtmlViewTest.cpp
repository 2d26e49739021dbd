// The HTML views over Qt WebEngine (run on Xvfb): what a hostile mail can do
// (nothing), pages of any size and charset, the refused navigations, the
// link policy's seams and the waits.
#include "basewidgets/Dialog.h"
#include "basewidgets/HtmlProfile.h"
#include "basewidgets/HtmlView.h"
#include "basewidgets/LinkPolicy.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/WebWait.h"
#include "ShownSpy.h"
#include "testsupport/HangLimit.h"
#include "testsupport/PrivateHomes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>

namespace {

QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size());
    files.sort();
    return files;
}

QVariant script(HtmlView &view, const QString &text)
{
    QVariant result;
    EXPECT_TRUE(WebRunScript(view.htmlPage(), text, &result)) << text.toStdString();
    return result;
}

// Clicks the element of that id the way a user does, with the mouse.
void click(HtmlView &view, const QString &id)
{
    const QVariantList box =
        script(view, QStringLiteral("(function(){var r = document.getElementById('%1').getBoundingClientRect();"
                                    "return [r.left + r.width / 2, r.top + r.height / 2];})()")
                   .arg(id))
            .toList();
    ASSERT_EQ(box.size(), 2);
    QTest::mouseClick(view.inputWidget(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(box[0].toDouble()), int(box[1].toDouble())));
}

class HtmlViewTest : public ::testing::Test {
protected:
    // The homes of everything WebEngine could write, before its profile
    // exists (each test is a process of its own).
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        testsupport::usePrivateHomes(m_root.path());
        SetDesktopOpener([this](const QUrl &url) {
            desktop << url;
            return true;
        });
    }
    void TearDown() override { SetDesktopOpener({}); }

    QTemporaryDir m_root;
    QList<QUrl> desktop;
};

TEST_F(HtmlViewTest, HostileMailRunsNothingLoadsNothingAndWritesNothing)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] { ++connections; });

    QTemporaryDir place;
    const QString work = place.filePath("work");
    QDir().mkpath(work);
    ASSERT_TRUE(QImage(7, 5, QImage::Format_RGB32).save(work + "/part.png"));
    ASSERT_TRUE(QImage(9, 9, QImage::Format_RGB32).save(place.filePath("outside.png")));
    HtmlProfile::allowFolder(work);

    QFile fixture(QStringLiteral(HTMLVIEW_TEST_DATA "/hostile.html"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QString html = QString::fromUtf8(fixture.readAll());
    html.replace("@PORT@", QString::number(listener.serverPort()))
        .replace("@OUTSIDE@", place.filePath("outside.png"))
        .replace("@WORK@", work + "/part.png");

    const QString program = QCoreApplication::applicationDirPath();
    const QStringList before = QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QStringList homesBefore = filesUnder(m_root.path());

    HtmlView view;
    if (std::getenv("HTMLVIEW_WITHOUT_GUARD"))  // shows that the test can fail
        view.htmlPage()->profile()->setUrlRequestInterceptor(nullptr);
    view.resize(800, 900);
    view.show();
    view.showHtml(html);
    ASSERT_TRUE(WebWaitForLoad(view.htmlPage()));
    const QUrl body = view.htmlPage()->contentUrl();
    QTest::qWait(2000);

    EXPECT_EQ(view.htmlPage()->url(), body) << "the refresh navigated";
    EXPECT_EQ(script(view, "document.title").toString(), "Original");
    EXPECT_EQ(script(view, "document.getElementById('text').textContent").toString(), "A hostile mail");
    EXPECT_EQ(script(view, "document.getElementById('cid').naturalWidth").toInt(), 7);
    EXPECT_EQ(script(view, "document.getElementById('outside').naturalWidth").toInt(), 0);
    EXPECT_EQ(script(view, "document.getElementById('remote').naturalWidth").toInt(), 0);

    // Links: a script link does nothing, a web link goes to the desktop, a
    // file link asks first (answered Cancel, then Ok).
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    SetDialogHook([&](QDialog *dialog) {
        asked << qobject_cast<Messagebox *>(dialog)->text();
        dialog->done(answer);
    });
    click(view, "script");
    click(view, "web");
    click(view, "file");
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked.size() == 1; }, testsupport::kHangLimitMs));
    answer = QMessageBox::Ok;
    click(view, "file");
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked.size() == 2; }, testsupport::kHangLimitMs));
    QTest::qWait(300);
    SetDialogHook({});
    QStringList opened;
    for (const QUrl &url : desktop)
        opened << url.toString();
    EXPECT_EQ(opened, (QStringList{QString("http://127.0.0.1:%1/link").arg(listener.serverPort()), "file:///etc/passwd"}));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].contains("file:///etc/passwd"));
    EXPECT_EQ(script(view, "document.title").toString(), "Original");
    EXPECT_EQ(view.htmlPage()->url(), body);

    // A refresh to a data: download neither navigates nor saves anything.
    view.showHtml("<meta http-equiv=\"refresh\" content=\"0;url=data:application/octet-stream;base64,QUJD\">"
                  "<p id=\"text\">second</p>");
    ASSERT_TRUE(WebWaitForLoad(view.htmlPage()));
    QTest::qWait(1000);
    EXPECT_EQ(script(view, "document.getElementById('text').textContent").toString(), "second");

    QCoreApplication::processEvents();
    EXPECT_EQ(connections, 0);
    EXPECT_FALSE(listener.hasPendingConnections());
    EXPECT_EQ(filesUnder(m_root.path()).join('\n').toStdString(), homesBefore.join('\n').toStdString());
    EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

TEST_F(HtmlViewTest, PagesOfAnySizeAndCharsetShowWhole)
{
    HtmlView view;
    view.resize(600, 400);
    view.show();
    // Beyond setHtml's 2 MB, with a <meta> that claims another charset.
    QString html = QString::fromUtf8("<html><head><meta charset=\"gb2312\"></head><body><p id=\"first\">中文邮件</p>");
    const QString filler = QStringLiteral("<p>filler filler filler filler filler filler filler</p>");
    while (html.size() < 3 * 1024 * 1024)
        html += filler;
    html += "<p id=\"last\">end</p></body></html>";
    view.showHtml(html);
    ASSERT_TRUE(WebWaitForLoad(view.htmlPage()));
    EXPECT_EQ(script(view, "document.getElementById('first').textContent").toString(), QString::fromUtf8("中文邮件"));
    EXPECT_EQ(script(view, "document.getElementById('last').textContent").toString(), "end");
    EXPECT_EQ(view.shownHtml(), html);

    QString text;
    ASSERT_TRUE(WebToHtml(view.htmlPage(), text));
    EXPECT_TRUE(text.contains(QString::fromUtf8("中文邮件")));
}

TEST_F(HtmlViewTest, OnlyOwnLoadsAndAnchorsNavigate)
{
    HtmlView view;
    view.setOpensLinks(false);
    QList<QUrl> clicked;
    QObject::connect(&view, &HtmlView::linkClicked, [&](const QUrl &url) { clicked << url; });
    view.resize(600, 3000);
    view.show();
    view.showHtml("<p><a id=\"jump\" href=\"#end\">jump</a> <a id=\"new\" target=\"_blank\" "
                  "href=\"https://example.com/new\">new window</a></p>"
                  "<form action=\"https://example.com/post\" method=\"post\"><input id=\"send\" type=\"submit\"></form>"
                  "<p id=\"end\">end</p>");
    ASSERT_TRUE(WebWaitForLoad(view.htmlPage()));
    const QUrl body = view.htmlPage()->contentUrl();
    // Each click's end is waited for: the jump's new address, the new
    // window's link, the refused post's failed load. Anything a click sends
    // by mistake (a link, a navigation) comes before its end, and the post's
    // failed load, heard late, would be taken for the reload's below.
    QSignalSpy urls(view.htmlPage(), &QWebEnginePage::urlChanged);
    QSignalSpy loads(view.htmlPage(), &QWebEnginePage::loadFinished);
    click(view, "jump");
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.htmlPage()->url().fragment() == "end"; }, testsupport::kHangLimitMs));
    click(view, "new");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !clicked.isEmpty(); }, testsupport::kHangLimitMs));
    click(view, "send");
    ASSERT_TRUE(loads.count() > 0 || loads.wait(testsupport::kHangLimitMs)) << "the post's refusal ends as a failed load";
    EXPECT_EQ(loads.count(), 1);
    EXPECT_FALSE(loads.front().front().toBool());
    EXPECT_EQ(urls.count(), 1) << "only the jump changed the address";
    EXPECT_EQ(clicked, (QList<QUrl>{QUrl("https://example.com/new")}));
    EXPECT_TRUE(desktop.isEmpty()) << "links were switched off";
    EXPECT_EQ(view.htmlPage()->url().adjusted(QUrl::RemoveFragment), body);

    // A reload is the page's own load; the served text goes with the page.
    view.htmlPage()->triggerAction(QWebEnginePage::Reload);
    EXPECT_TRUE(WebWaitForLoad(view.htmlPage()));
    view.showHtml("");
    ASSERT_TRUE(WebWaitForLoad(view.htmlPage()));
    EXPECT_TRUE(HtmlProfile::published(body).isNull());
    EXPECT_EQ(script(view, "document.body.textContent").toString(), "");
}

// A large text is held out of sight while it loads and shown once laid out:
// it keeps the mode its doctype asks for (a hold before the doctype would put
// the page in quirks mode), the document is the text's own afterwards, and a
// text handed while the large one is laid out follows it and is announced
// alone.
TEST_F(HtmlViewTest, LargeTextsShowAsTheirOwnDocument)
{
    HtmlView view;
    view.resize(600, 400);
    view.show();
    HtmlPage *page = view.htmlPage();
    QString lines;
    for (int n = 0; lines.size() < 600 * 1024; ++n)
        lines += QStringLiteral("line %1 of one block<br>").arg(n);
    struct Case {
        const char *name;
        QString prefix;
        const char *mode;
    };
    const Case cases[] = {
        {"doctype", "<!DOCTYPE html><html><head><style>p{margin:0}</style></head><body>", "CSS1Compat"},
        {"comments and a declaration first", "\n <?xml version=\"1.0\"?><!-- a --> <!--b--><!doctype HTML><body>",
         "CSS1Compat"},
        {"no doctype", "<html><body>", "BackCompat"},
        {"a doctype after the start", "<p>x</p><!DOCTYPE html><body>", "BackCompat"},
        {"bogus comments and a nothing first", "</ x><!x> <?y?></><!DOCTYPE html><body>", "CSS1Compat"},
        {"an end tag first", "</p><!DOCTYPE html><body>", "BackCompat"},
        {"a byte-order mark of the text's own", QChar(0xFEFF) + QStringLiteral("<!DOCTYPE html><body>"),
         "BackCompat"},
    };
    for (const Case &c : cases) {
        ShownSpy loaded(&view);
        view.showHtml(c.prefix + "<p id=\"block\">" + lines + "last</p></body></html>");
        ASSERT_TRUE(loaded.wait(testsupport::kHangLimitMs)) << c.name;
        EXPECT_EQ(script(view, "document.compatMode").toString(), c.mode) << c.name;
        EXPECT_EQ(script(view, "document.querySelectorAll('style').length + ' ' + "
                               "getComputedStyle(document.documentElement).display")
                      .toString(),
                  c.prefix.contains("<style>") ? "1 block" : "0 block")
            << c.name;
        EXPECT_GT(script(view, "document.getElementById('block').getBoundingClientRect().height").toDouble(), 10000)
            << c.name;
        // As its small copy, which is not held.
        ShownSpy small(&view);
        view.showHtml(c.prefix + "<p>small</p>");
        ASSERT_TRUE(small.wait(testsupport::kHangLimitMs)) << c.name;
        EXPECT_EQ(script(view, "document.compatMode").toString(), c.mode) << c.name << ", small";
    }

    ShownSpy loaded(&view);
    bool handed = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, &view, [&] {
        if (!handed)
            view.showHtml("<p id=\"small\">small</p>");
        handed = true;
    });
    view.showHtml("<body>" + lines + "</body>");
    ASSERT_TRUE(loaded.wait(testsupport::kHangLimitMs));
    EXPECT_TRUE(handed);
    QVariant text = script(view, "document.body.textContent");
    EXPECT_EQ(text.toString(), "small");
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(page->url(), page->contentUrl());
}

// No text can reach the hold: a large text stays out of sight until it has
// all come whatever rules it gives its root (of any weight, its own style),
// one that starts with a comment an HTML parser ends early keeps an element
// of the old hold's id, and once shown the text has its root's own
// attributes and nothing of the hold, as its small copy has.
TEST_F(HtmlViewTest, TheHoldIsOutOfTheTextsReach)
{
    QString lines;
    for (int n = 0; lines.size() < 600 * 1024; ++n)
        lines += QStringLiteral("line %1 of one block<br>").arg(n);
    HtmlView view;
    view.resize(600, 400);
    view.show();
    HtmlPage *page = view.htmlPage();
    // What the root's display was once the parser had read the whole text,
    // before the reveal.
    QWebEngineScript atReady;
    atReady.setInjectionPoint(QWebEngineScript::DocumentReady);
    atReady.setWorldId(QWebEngineScript::ApplicationWorld);
    atReady.setSourceCode(QStringLiteral("window.displayAtReady = document.documentElement ?"
                                         " getComputedStyle(document.documentElement).display : 'no root';"));
    page->scripts().insert(atReady);
    const QString root = QStringLiteral("<html lang=\"x\" style='background-color: rgb(1, 2, 3)'>");
    struct Case {
        QString head;
        QString attributes;  // the root's own once shown, in name order
        QString tail = QString();  // after the lines
    };
    const Case cases[] = {
        {QStringLiteral("<!-->"), QString()},
        {QStringLiteral("<!--->"), QString()},
        {QStringLiteral("<!-- a --!>"), QString()},
        // Rules of any weight for the root, and its own important style.
        {QStringLiteral("<!DOCTYPE html>") + root +
             QStringLiteral("<style>html:root:root:root:root:root:root:root:root:root:root:root:root[lang]"
                            "{display:block !important}</style>"),
         QStringLiteral("lang=x style=background-color: rgb(1, 2, 3)")},
        {QStringLiteral("<html style=\"display:block !important\" id=r><style>#r{display:block !important}</style>"),
         QStringLiteral("id=r style=display:block !important")},
        // A root tag in the middle of the text adds what the first one lacks.
        {QStringLiteral("<html id=r><p>x</p><html style=\"color: red\" id=s>"), QStringLiteral("id=r style=color: red")},
        // Root tags written in the tokenizer's other ways, with and without a style.
        {QStringLiteral("<HTML\nLANG=x\fSTYLE=color:red>"), QStringLiteral("lang=x style=color:red")},
        {QStringLiteral("<html title=\">\" style = \"color: red\">"), QStringLiteral("style=color: red title=>")},
        {QStringLiteral("<html/style='color: red'/>"), QStringLiteral("style=color: red")},
        {QStringLiteral("<html id=r style>"), QStringLiteral("id=r style=")},
        {QStringLiteral("<html data-a='style' =style=b><div style=\"color: red\">"), QStringLiteral("=style=b data-a=style")},
        // Styled root tags where the parser makes none, before and after the
        // one it makes, and one after the whole text.
        {QStringLiteral("<!-- <html style=\"color: blue\"> --><html style=\"color: red\"><!-- <html style=x> -->"),
         QStringLiteral("style=color: red")},
        {QStringLiteral("<!-- <html style=\"color: blue\"> x --><html id=r>"), QStringLiteral("id=r")},
        {QStringLiteral("<p title='<html style=\"color: blue\">'>x</p><textarea><html style=x></textarea>"
                        "<html id=r style=\"color: red\">"),
         QStringLiteral("id=r style=color: red")},
        {QStringLiteral("<html id=r>"), QStringLiteral("id=r style=color: red"),
         QStringLiteral("<html style=\"color: red\"><script><html style=x></script>")},
        // A comment that never ends, and a name the tokenizer does not
        // lower to "style".
        {QStringLiteral("<html id=r style=\"color: red\">"), QStringLiteral("id=r style=color: red"),
         QStringLiteral("<!-- <html style=\"color: blue\">")},
        {QStringLiteral("<html \u017Ftyle=\"color: blue\" id=r>"), QStringLiteral("id=r \u017Ftyle=color: blue")},
    };
    for (const Case &c : cases) {
        for (const bool large : {true, false}) {
            const QString label = c.head + (large ? " large" : " small");
            ShownSpy loaded(&view);
            view.showHtml(c.head + "<style>html{display:block !important}</style><p id=\"orvana-load-hold\">decoy</p>" +
                          (large ? lines : QStringLiteral("a line")) + c.tail);
            EXPECT_EQ(page->isHolding(), large) << label.toStdString();
            ASSERT_TRUE(loaded.wait(testsupport::kHangLimitMs)) << label.toStdString();
            EXPECT_FALSE(page->isHolding()) << label.toStdString();
            EXPECT_EQ(script(view, "window.displayAtReady").toString(), large ? "none" : "block") << label.toStdString();
            EXPECT_EQ(script(view, "document.getElementById('orvana-load-hold').textContent + ' ' + "
                                   "document.querySelectorAll('style').length + ' ' + "
                                   "getComputedStyle(document.documentElement).display")
                          .toString(),
                      QStringLiteral("decoy %1 block").arg(c.head.contains(QStringLiteral("<style>")) ? 2 : 1))
                << label.toStdString();
            EXPECT_EQ(script(view, "Array.prototype.map.call(document.documentElement.attributes,"
                                   " function (a) { return a.name + '=' + a.value; }).sort().join(' ')")
                          .toString(),
                      c.attributes)
                << label.toStdString();
        }
    }
    // A text of many root tag beginnings in a comment, each read on to the
    // comment's end, is read in a time in step with its size.
    {
        ShownSpy loaded(&view);
        view.showHtml("<!--" + QStringLiteral("<html ").repeated(350000) + "--><p id=\"after\">after</p>" + lines);
        ASSERT_TRUE(loaded.wait(testsupport::kHangLimitMs));
        EXPECT_EQ(script(view, "document.getElementById('after').textContent + ' ' + "
                               "document.documentElement.attributes.length")
                      .toString(),
                  QStringLiteral("after 0"));
    }
    EXPECT_FALSE(HtmlPage::isHeld(QStringLiteral("<p>small</p>")));
    EXPECT_TRUE(HtmlPage::isHeld(lines));
    EXPECT_TRUE(HtmlPage::isHeld(QString(100 * 1024, QChar(0x4e2d))));  // 300 KB of UTF-8
}

// The cover keeps the page out of sight with its sign until the view shows
// its newest text.
TEST_F(HtmlViewTest, TheCoverLiesOverThePageWithItsSignUntilTheTextShows)
{
    HtmlView view;
    view.resize(400, 300);
    view.show();
    ShownSpy loaded(&view);
    view.showHtml("<p>x</p>");
    ASSERT_TRUE(loaded.wait(testsupport::kHangLimitMs));
    view.awaitContent();
    view.cover(QStringLiteral("Loading"));
    EXPECT_TRUE(view.isCovered());
    EXPECT_EQ(view.coverSign(), "Loading");
    EXPECT_EQ(view.coverWidget()->geometry(), view.rect());
    // WebEngine's own widget, put in with the first page, lies under it.
    EXPECT_EQ(view.childAt(view.coverSignLabel()->geometry().center()), view.coverSignLabel());
    EXPECT_EQ(view.childAt(view.rect().center()), view.coverWidget());
    view.resize(500, 350);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.width() == 500; }, testsupport::kHangLimitMs));
    EXPECT_EQ(view.coverWidget()->geometry(), view.rect());
    // The sign stands near the top, whole in a low view (the reader lays a
    // new page out in one) and seen in a tall one of which a scroll area
    // shows the top.
    for (const int height : {100, 3000}) {
        view.setFixedHeight(height);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.height() == height; }, testsupport::kHangLimitMs));
        const QRect sign = view.coverSignLabel()->geometry();
        EXPECT_TRUE(view.coverSignLabel()->isVisible());
        EXPECT_TRUE(QRect(0, 0, view.width(), 100).contains(sign)) << height << ": " << sign.y() << "+" << sign.height();
        EXPECT_EQ(view.childAt(sign.center()), view.coverSignLabel()) << height;
    }
    // It stays while the next text loads, and goes when that one shows.
    view.showHtml("<p>y</p>");
    EXPECT_TRUE(view.isCovered());
    ASSERT_TRUE(loaded.wait(testsupport::kHangLimitMs));
    EXPECT_FALSE(view.isCovered());
    EXPECT_EQ(view.coverSign(), "");
    EXPECT_NE(view.childAt(view.rect().center()), view.coverWidget());
}

// Texts handed one soon after the other, the next at a different moment of
// the previous load each round: the page ends with the newest, announces
// only that one, and a text replaced while it waited is never served.
TEST_F(HtmlViewTest, TheNewestOfCloseTextsStays)
{
    HtmlView view;
    view.resize(400, 300);
    view.show();
    HtmlPage *page = view.htmlPage();
    ShownSpy loaded(&view);
    for (int round = 0; round < 12; ++round) {
        const QString newest = QStringLiteral("round %1").arg(round);
        view.showHtml(QStringLiteral("<p>the one before</p>"));
        QTest::qWait(round * 8);
        loaded.clear();  // the one before may have ended in the pause
        view.showHtml(QString());
        const QUrl replaced = page->contentUrl();
        view.showHtml("<p>" + newest + "</p>");
        ASSERT_TRUE(loaded.wait(testsupport::kHangLimitMs)) << round;
        QTest::qWait(100);
        EXPECT_EQ(loaded.count(), 1) << round;
        EXPECT_TRUE(loaded.firstOk()) << round;
        EXPECT_EQ(script(view, "document.body.textContent").toString(), newest);
        EXPECT_EQ(page->url(), page->contentUrl());
        EXPECT_TRUE(HtmlProfile::published(replaced).isNull()) << round;
    }
}

// A text replaced while it still loads is stopped, not waited for: its load
// ends as a failure, and the newest follows at once and is announced alone.
// The replaced text is one that takes long to load, replaced at different
// moments of its load once WebEngine has started it.
TEST_F(HtmlViewTest, ATextReplacedWhileItLoadsIsStopped)
{
    HtmlView view;
    view.resize(400, 300);
    view.show();
    HtmlPage *page = view.htmlPage();
    const QString slow = "<table>" + QStringLiteral("<tr><td>a cell</td><td>another cell</td></tr>").repeated(40000)
                         + "</table>";
    QSignalSpy started(page, &QWebEnginePage::loadStarted);
    QSignalSpy finished(page, &QWebEnginePage::loadFinished);
    ShownSpy loaded(&view);
    for (int round = 0; round < 8; ++round) {
        const QString newest = QStringLiteral("round %1").arg(round);
        started.clear();
        view.showHtml(slow);
        ASSERT_TRUE(started.count() > 0 || started.wait(testsupport::kHangLimitMs)) << round;
        QTest::qWait(round * 15);
        finished.clear();
        loaded.clear();
        view.showHtml("<p>" + newest + "</p>");
        ASSERT_TRUE(loaded.count() > 0 || loaded.wait(testsupport::kHangLimitMs)) << round;
        QTest::qWait(50);
        EXPECT_EQ(loaded.count(), 1) << round;
        EXPECT_TRUE(loaded.firstOk()) << round;
        ASSERT_FALSE(finished.isEmpty()) << round;
        EXPECT_FALSE(finished.front().front().toBool()) << round << ": the slow text was not stopped";
        EXPECT_EQ(script(view, "document.body.textContent").toString(), newest) << round;
    }
}

// A wait has no time-out: it ends with the answer, or when no answer can
// come any more, the page deleted or its renderer ended.
TEST_F(HtmlViewTest, WaitsEndWhenThePageGoes)
{
    auto *view = new HtmlView;
    view->showHtml("<p>x</p>");
    ASSERT_TRUE(WebWaitForLoad(view->htmlPage()));
    // A wait for a load that never comes: only the deletion ends it.
    QTimer::singleShot(50, [view] { delete view; });
    EXPECT_FALSE(WebWaitForLoad(view->htmlPage()));
    EXPECT_FALSE(WebRunScript(nullptr, "1"));

    // A renderer that ends (here killed while a script of the program's
    // keeps it busy) ends a wait for a script's answer.
    HtmlView other;
    other.showHtml("<p>y</p>");
    ASSERT_TRUE(WebWaitForLoad(other.htmlPage()));
    other.htmlPage()->runJavaScript(QStringLiteral("(function () { while (true) {} })()"),
                                    QWebEngineScript::ApplicationWorld);
    const qint64 renderer = other.htmlPage()->renderProcessPid();
    ASSERT_GT(renderer, 0);
    QTimer::singleShot(100, [renderer] { ::kill(pid_t(renderer), SIGKILL); });
    EXPECT_FALSE(WebRunScript(other.htmlPage(), "1"));
}

// A view deleted in the middle of a load, while the page edits or reveals
// its text: WebEngine answers the page's scripts still out from its own
// destructor, and those answers report nothing more (and touch nothing of
// the page or view that is gone).
TEST_F(HtmlViewTest, AViewDeletedWhileItsTextIsFinishedReportsNothingMore)
{
    const QString small = QStringLiteral("<p>a short text</p>");
    QString large;
    for (int n = 0; large.size() < 600 * 1024; ++n)
        large += QStringLiteral("<p>line %1 of a large text</p>").arg(n);
    struct Case {
        const char *name;
        const QString *html;
        HtmlView::LoadStage stage;
    };
    const Case cases[] = {{"small, editing", &small, HtmlView::LoadStage::Editing},
                          {"large, editing", &large, HtmlView::LoadStage::Editing},
                          {"large, laying out", &large, HtmlView::LoadStage::LayingOut}};
    for (const Case &c : cases) {
        auto *view = new HtmlView;
        view->resize(400, 300);
        view->show();
        bool gone = false;
        int late = 0;
        QObject listener;
        QObject::connect(view->htmlPage(), &HtmlPage::loadStepped, &listener, [&](HtmlPage::LoadStep step) {
            if (step != HtmlPage::LoadStep::Read)
                late += gone;
        });
        QObject::connect(view, &HtmlView::loadStageChanged, &listener, [&, view](HtmlView::LoadStage stage) {
            if (stage == c.stage)
                QTimer::singleShot(0, &listener, [&, view] {
                    gone = true;
                    delete view;
                });
        });
        QObject::connect(view, &QObject::destroyed, &listener, [&] { gone = true; });
        view->showHtml(*c.html);
        ASSERT_TRUE(QTest::qWaitFor([&] { return gone; }, testsupport::kHangLimitMs)) << c.name;
        QTest::qWait(50);
        EXPECT_EQ(late, 0) << c.name;
    }
}

// Runs `step` once, as soon as the page's print is out.
void whilePrinting(HtmlPage *page, std::function<void()> step)
{
    auto *poll = new QTimer(page);
    QObject::connect(poll, &QTimer::timeout, page, [page, poll, step] {
        if (!page->isPrinting())
            return;
        poll->deleteLater();
        poll->stop();
        step();
    });
    poll->start(0);
}

// WebEngine drops a print when a load of its page starts, and one asked for
// while a load runs, and never prints that page again: loads wait for the
// print, the print for the load, and a lost print ends the wait.
TEST_F(HtmlViewTest, PrintsWaitForLoadsAndEndWhenLost)
{
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    HtmlView view;
    view.showHtml("<p>first</p>");  // still loading when the print is asked for
    bool refused = false;
    whilePrinting(view.htmlPage(), [&] {
        view.showHtml("<p>second</p>");
        view.htmlPage()->reloadContent();
        QByteArray other;
        refused = !WebPrintToPdf(view.htmlPage(), a4, other);  // one print at a time
    });
    QByteArray pdf;
    ASSERT_TRUE(WebPrintToPdf(view.htmlPage(), a4, pdf));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(refused);
    ASSERT_TRUE(WebWaitForContent(view.htmlPage()));
    EXPECT_EQ(script(view, "document.body.textContent").toString(), "second");
    ASSERT_TRUE(WebPrintToPdf(view.htmlPage(), a4, pdf));

    // A load that is none of the page's texts (WebEngine's own reload)
    // loses the print: the wait ends, and the page prints no more. (The
    // page's renderer is kept busy, so the print cannot come first.)
    const QString busy = QStringLiteral("(function () { while (true) {} })()");
    view.htmlPage()->runJavaScript(busy, QWebEngineScript::ApplicationWorld);
    whilePrinting(view.htmlPage(), [&] { view.htmlPage()->triggerAction(QWebEnginePage::Reload); });
    EXPECT_FALSE(WebPrintToPdf(view.htmlPage(), a4, pdf));
    EXPECT_FALSE(view.htmlPage()->canPrint());
    EXPECT_FALSE(WebPrintToPdf(view.htmlPage(), a4, pdf));
}

TEST(HtmlProfileTest, LocalPicturesOnlyFromAllowedPlaces)
{
    QTemporaryDir place;
    const QString work = place.filePath("work");
    QDir().mkpath(work + "/sub");
    for (const QString &name : {work + "/a.png", work + "/sub/b.png", place.filePath("c.png"), place.filePath("d.png")})
        ASSERT_TRUE(QImage(2, 2, QImage::Format_RGB32).save(name));
    ASSERT_TRUE(QFile::link(place.filePath("c.png"), work + "/link.png"));
    QDir().mkpath(place.filePath("work-other"));
    ASSERT_TRUE(QImage(2, 2, QImage::Format_RGB32).save(place.filePath("work-other/e.png")));
    HtmlProfile::allowFolder(work);
    HtmlProfile::allowFile(place.filePath("d.png"));

    const struct {
        QString path;
        bool allowed;
    } cases[] = {
        {work + "/a.png", true},
        {work + "/sub/b.png", true},
        {work + "/sub/../a.png", true},
        {work + "/../c.png", false},
        {work + "/link.png", false},  // a link out of the folder
        {place.filePath("work-other/e.png"), false},  // a name that only begins alike
        {place.filePath("d.png"), true},
        {work, false},  // the folder itself
        {"work/a.png", false},  // relative
        {work + "/missing.png", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HtmlProfile::isAllowedLocalFile(c.path), c.allowed) << c.path.toStdString();
}

} // namespace


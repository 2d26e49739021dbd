// The HTML editor (run on Xvfb): what goes in comes out, inserts at the
// caret, the signature swap by selector, plain text, find marks, the
// modified flag and the default font; a hostile mail stays inert and leaves
// a clean document; files dropped or pasted become attachments, a pasted
// picture a PNG file; a wait that runs out is told apart from an empty mail.
#include "basewidgets/HtmlProfile.h"
#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/WebWait.h"
#include "ShownSpy.h"
#include "testsupport/EventLoop.h"
#include "testsupport/HangLimit.h"
#include "testsupport/PrivateHomes.h"
#include "testsupport/ShownLines.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMimeData>
#include <QTcpServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QAbstractNativeEventFilter>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>

// Last: Xlib's macros would shadow Qt's names.
#include "testsupport/XKeyboard.h"

namespace {

// Runs a script once the editor has applied what it was asked so far.
QVariant Script(QWebViewEdit &editor, const QString &text)
{
    editor.getPlainText();
    QVariant result;
    EXPECT_TRUE(WebRunScript(editor.htmlPage(), text, &result)) << text.toStdString();
    return result;
}

class QWebViewEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        testsupport::usePrivateHomes(m_root.path());
        editor.resize(700, 500);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, testsupport::kHangLimitMs));
    }

    // The content once the document shows `html`.
    QString roundTrip(const QString &html)
    {
        editor.setContent(html);
        bool ok = false;
        const QString content = editor.getContent(&ok);
        EXPECT_TRUE(ok);
        return content;
    }

    QString body()
    {
        return Script(editor, QStringLiteral("document.body.innerHTML")).toString();
    }

    QTemporaryDir m_root;
    QWebViewEdit editor;
};

} // namespace

TEST_F(QWebViewEditTest, ContentRoundTripsAndIsStable)
{
    QTemporaryDir place;
    const QString picture = place.filePath(QStringLiteral("sign.png"));
    ASSERT_TRUE(QImage(12, 8, QImage::Format_RGB32).save(picture));
    struct Case {
        const char *name;
        QString html;
        QStringList kept;
    };
    const Case cases[] = {
        {"Chinese text", QStringLiteral("<p>你好，世界</p>"), {QStringLiteral("你好，世界")}},
        {"nested lists", QStringLiteral("<ul><li>a<ol><li>b</li></ol></li></ul>"),
         {QStringLiteral("<ul><li>a<ol><li>b</li></ol></li></ul>")}},
        {"a table", QStringLiteral("<table border=1><tr><td>x</td><td>y</td></tr></table>"),
         {QStringLiteral("<td>x</td><td>y</td>"), QStringLiteral("border=\"1\"")}},
        {"a local picture", QStringLiteral("<p><img src='%1' width=12></p>").arg(QUrl::fromLocalFile(picture).toString()),
         {QStringLiteral("<img src=\"%1\" width=\"12\">").arg(QUrl::fromLocalFile(picture).toString())}},
    };
    for (const Case &c : cases) {
        const QString first = roundTrip(c.html);
        EXPECT_TRUE(first.startsWith(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">")))
            << c.name << ": " << first.toStdString();
        EXPECT_TRUE(first.endsWith(QStringLiteral("</body></html>"))) << c.name;
        for (const QString &part : c.kept)
            EXPECT_TRUE(first.contains(part)) << c.name << ": " << first.toStdString();
        EXPECT_EQ(roundTrip(first), first) << c.name << ": loading it again changes nothing";
    }
    editor.setContent(cases[3].html);
    EXPECT_EQ(Script(editor, QStringLiteral("document.images[0].naturalWidth")).toInt(), 12)
        << "a local picture put into the mail is shown";
}

TEST_F(QWebViewEditTest, InsertsAtTheCaretAndSwapsTheSignatureBlock)
{
    editor.setContent(QStringLiteral("<p id=p>abcdef</p>"));
    ASSERT_TRUE(Script(editor, QStringLiteral("(function(){var t=document.getElementById('p').firstChild;"
                                              "var r=document.createRange();r.setStart(t,3);r.collapse(true);"
                                              "var s=window.getSelection();s.removeAllRanges();s.addRange(r);"
                                              "window.clicks=0;document.addEventListener('mouseup',"
                                              "function(){window.clicks++;});return true;})()")).toBool());
    // A click in the text is the user placing the caret. The page takes it
    // in its own time: the caret is put back at 3 once the page has.
    QTest::mouseClick(editor.inputWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(690, 490));
    ASSERT_TRUE(testsupport::waitUntil([&] { return Script(editor, QStringLiteral("window.clicks")).toInt() > 0; }));
    ASSERT_TRUE(Script(editor, QStringLiteral("(function(){var t=document.getElementById('p').firstChild;"
                                              "var r=document.createRange();r.setStart(t,3);r.collapse(true);"
                                              "var s=window.getSelection();s.removeAllRanges();s.addRange(r);"
                                              "return true;})()")).toBool());
    editor.insertHtml(QStringLiteral("<b>X</b>"));
    EXPECT_EQ(editor.getPlainText().trimmed(), QStringLiteral("abcXdef"));

    const QString block = QStringLiteral(
        "<div id='SIGNNAME7'><hr id='OvSigSeperator' style='WIDTH: 210px; HEIGHT: 1px' color='#b5c4df' size='1' "
        "align='left'></div><div><span id='_ORVANANAME7'><div><font color='#000000'>old@x.com</font></div></span></div>");
    editor.setContent(QStringLiteral("<p>text</p>"));
    editor.insertHtml(block);
    editor.setElementContent(QStringLiteral("div[id=SIGNNAME7]"), QString());
    editor.setElementContent(QStringLiteral("span[id=_ORVANANAME7]"),
                             QStringLiteral("<div id='SIGNNAME7'><hr id='OvSigSeperator'></div><div>new@y.com</div>"));
    editor.setElementContent(QStringLiteral("div[id=SIGNNAME99]"), QStringLiteral("<p>nowhere</p>"));
    EXPECT_EQ(Script(editor, QStringLiteral("document.querySelectorAll('hr').length")).toInt(), 1);
    const QString text = editor.getPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("new@y.com")));
    EXPECT_FALSE(text.contains(QStringLiteral("old@x.com")));
    EXPECT_FALSE(text.contains(QStringLiteral("nowhere")));
    EXPECT_TRUE(text.contains(QStringLiteral("text")));
}

TEST_F(QWebViewEditTest, FindMarksEveryOccurrenceAndReplaceTouchesTextOnly)
{
    editor.setContent(QStringLiteral("<div class='div'>Secret one</div><p>and secret two, SECRET three</p>"));
    EXPECT_TRUE(editor.findText(QStringLiteral("secret"), QWebViewEdit::HighlightAllOccurrences));
    EXPECT_EQ(Script(editor, QStringLiteral("document.querySelectorAll('span.orvana-find-mark').length")).toInt(), 3);
    EXPECT_FALSE(editor.findText(QStringLiteral("absent"), QWebViewEdit::HighlightAllOccurrences));
    bool ok = false;
    EXPECT_FALSE(editor.getContent(&ok).contains(QStringLiteral("orvana-find-mark"))) << "marks are not sent";

    EXPECT_EQ(editor.replaceText(QStringLiteral("div"), QStringLiteral("**")), 0);
    EXPECT_EQ(editor.replaceText(QStringLiteral("secret"), QStringLiteral("**")), 1);
    const QString content = editor.getContent(&ok);
    EXPECT_TRUE(content.contains(QStringLiteral("<div class=\"div\">Secret one</div>"))) << content.toStdString();
    EXPECT_TRUE(content.contains(QStringLiteral("and ** two")));
}

TEST_F(QWebViewEditTest, ModifiedFlagAndDefaultFont)
{
    editor.setContent(QStringLiteral("<p>x</p>"));
    editor.setModify(false);
    EXPECT_FALSE(editor.isModify());
    editor.setFocus();
    QTest::keyClicks(editor.inputWidget(), QStringLiteral("ab"));
    EXPECT_TRUE(editor.isModify());
    editor.setModify(false);
    editor.insertHtml(QStringLiteral("<i>y</i>"));
    EXPECT_TRUE(editor.isModify());
    editor.setModify(false);
    EXPECT_FALSE(editor.isModify());

    struct Case {
        QString family, size, colour;
        QString expectFamily, expectSize, expectColour;
    };
    const Case cases[] = {
        {"", "", "", "\"Microsoft YaHei\", sans-serif", "16px", "rgb(0, 0, 0)"},
        {"Arial", "10", "#ff0000", "Arial, sans-serif", "13.3333px", "rgb(255, 0, 0)"},
        {"Courier", "x", "not a colour", "Courier, sans-serif", "16px", "rgb(0, 0, 0)"},
    };
    for (const Case &c : cases) {
        QWebViewEdit::setDefaultFontSource([c](QString &family, QString &size, QString &colour) {
            family = c.family;
            size = c.size;
            colour = c.colour;
        });
        editor.setContent(QStringLiteral("<p>x</p>"));
        editor.slotSetDefaultFont();
        const QVariantList style = Script(editor, QStringLiteral("(function(){var s=getComputedStyle(document.body);"
                                                                 "return [s.fontFamily, s.fontSize, s.color];})()"))
                                       .toList();
        ASSERT_EQ(style.size(), 3);
        EXPECT_EQ(style[0].toString(), c.expectFamily) << c.family.toStdString();
        EXPECT_EQ(style[1].toString(), c.expectSize) << c.size.toStdString();
        EXPECT_EQ(style[2].toString(), c.expectColour) << c.colour.toStdString();
    }
    QWebViewEdit::setDefaultFontSource({});
}

TEST_F(QWebViewEditTest, HostileMailIsInertAndLeavesACleanDocument)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] { ++connections; });
    QTemporaryDir place;
    const QString work = place.filePath(QStringLiteral("work"));
    QDir().mkpath(work);
    ASSERT_TRUE(QImage(7, 5, QImage::Format_RGB32).save(work + "/part.png"));
    ASSERT_TRUE(QImage(9, 9, QImage::Format_RGB32).save(place.filePath(QStringLiteral("outside.png"))));
    HtmlProfile::allowFolder(work);

    QFile fixture(QStringLiteral(HTMLVIEW_TEST_DATA "/hostile.html"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QString html = QString::fromUtf8(fixture.readAll());
    html.replace("@PORT@", QString::number(listener.serverPort()))
        .replace("@OUTSIDE@", place.filePath(QStringLiteral("outside.png")))
        .replace("@WORK@", work + "/part.png");
    html.replace(QStringLiteral("</body>"),
                 QStringLiteral("<img id=\"err\" src=\"x\" onerror=\"document.title='Handled'\"></body>"));

    // The reply's rule: only pictures of the mail's own parts stay.
    editor.setContent(html, [&](const QString &path) { return path.startsWith(work); });
    bool ok = false;
    const QString content = editor.getContent(&ok);
    ASSERT_TRUE(ok);
    QTest::qWait(1500);
    EXPECT_EQ(Script(editor, QStringLiteral("document.title")).toString(), QStringLiteral("Original"));
    EXPECT_EQ(connections, 0) << "nothing remote was fetched";
    for (const char *absent : {"<script", "<iframe", "<object", "<embed", "onerror", "javascript:", "http-equiv"})
        EXPECT_FALSE(content.contains(QLatin1String(absent), Qt::CaseInsensitive)) << absent;
    EXPECT_TRUE(content.contains(QStringLiteral("A hostile mail")));
    EXPECT_TRUE(content.contains(QUrl::fromLocalFile(work + "/part.png").toString())) << "the part's picture stays";
    EXPECT_FALSE(content.contains(QStringLiteral("outside.png"))) << "a picture elsewhere loses its source";

    QImage shot = editor.grab().toImage();
    const QDir shots(QStringLiteral(ORVANA_SCREENSHOT_DIR));
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    editor.insertHtml(QStringLiteral("<div id='SIGNNAME1'><hr></div><div>Ann Lee &lt;ann@x.com&gt;</div>"));
    // The picture once WebEngine has drawn the page.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        shot = editor.grab().toImage();
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3)
                if (shot.pixel(x, y) != shot.pixel(0, 0))
                    return true;
        QTest::qWait(100);  // between two looks
        return false;
    }));
    EXPECT_TRUE(shot.save(shots.filePath(QStringLiteral("html-editor.png"))));
}

TEST_F(QWebViewEditTest, ThePictureRuleJudgesTheContentAndNotWhatIsInsertedAfter)
{
    // A reply's load: the quoted mail under the rule, the signature inserted
    // at once, then the first read once the page is up.
    QTemporaryDir place;
    const QString work = place.filePath(QStringLiteral("work"));
    QDir().mkpath(work);
    const QString part = QUrl::fromLocalFile(work + "/part.png").toString();
    const QString outside = QUrl::fromLocalFile(place.filePath(QStringLiteral("outside.png"))).toString();
    const QString sign = QUrl::fromLocalFile(place.filePath(QStringLiteral("sign.png"))).toString();
    for (const QString &url : {part, outside, sign})
        ASSERT_TRUE(QImage(6, 4, QImage::Format_RGB32).save(QUrl(url).toLocalFile()));
    HtmlProfile::allowFolder(work);

    editor.setContent(QStringLiteral("<p>quoted</p><img id=part src='%1'><img id=outside src='%2'>").arg(part, outside),
                      [&](const QString &path) { return path.startsWith(work); });
    editor.insertHtml(QStringLiteral("<div id='SIGNNAME1'><img id=sign src='%1'></div>").arg(sign));
    QTest::qWait(200);
    bool ok = false;
    const QString content = editor.getContent(&ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(content.contains(part)) << "the mail's own part stays";
    EXPECT_FALSE(content.contains(outside)) << "a picture of the mail from elsewhere loses its source";
    EXPECT_TRUE(content.contains(sign)) << "the signature's picture is not the mail's: " << content.toStdString();
}

TEST_F(QWebViewEditTest, FilesBecomeAttachmentsAndAPastedPictureAFile)
{
    editor.setContent(QStringLiteral("<p>mail</p>"));
    QStringList got;
    QObject::connect(&editor, &QWebViewEdit::sigAddAttachmentList, [&](QStringList &files) { got = files; });
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b c.pdf"),
                     QUrl(QStringLiteral("https://example.com/x"))});
    editor.getPlainText();  // loaded, WebEngine's input widget in place
    QWidget *input = editor.inputWidget();
    ASSERT_NE(input, &editor);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(input, &enter);
    QDropEvent drop(QPoint(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(input, &drop);
    EXPECT_EQ(got, (QStringList{"/tmp/a.txt", "/tmp/b c.pdf", "https://example.com/x"}));
    QTest::qWait(300);
    EXPECT_EQ(editor.htmlPage()->url(), editor.htmlPage()->contentUrl()) << "the page stays";

    got.clear();
    auto *files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile("/tmp/c.txt")});
    QApplication::clipboard()->setMimeData(files);
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(got, QStringList{"/tmp/c.txt"});

    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QApplication::clipboard()->setImage(picture);
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    bool ok = false;
    const QString content = editor.getContent(&ok);
    const int at = content.indexOf(QStringLiteral("<img src=\"file://"));
    ASSERT_GE(at, 0) << content.toStdString();
    const int end = content.indexOf(QLatin1Char('"'), at + 10);
    const QString path = QUrl(content.mid(at + 10, end - at - 10)).toLocalFile();
    EXPECT_TRUE(path.endsWith(QStringLiteral(".png")));
    EXPECT_TRUE(path.startsWith(QWebViewEdit::pictureFolder()));
    EXPECT_EQ(QImageReader::imageFormat(path), QByteArray("png"));
}

// The reading members wait as long as the page takes: a 5 MB body, a page
// kept busy for seconds; only a page whose renderer ended gives no answer.
TEST_F(QWebViewEditTest, ReadsWaitForABusyPageAndEndWithItsRenderer)
{
    editor.setContent(QString(5 * 1024 * 1024 / 10, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("abcdefghi ")));
    bool ok = false;
    const QString big = editor.getContent(&ok);
    EXPECT_TRUE(ok) << "a 5 MB body loads";
    EXPECT_GT(big.size(), 5 * 1024 * 1024 - 100);

    editor.setContent(QStringLiteral("<p>busy</p>"));
    ASSERT_TRUE(editor.getContent(&ok).contains(QStringLiteral("busy")));
    editor.htmlPage()->runJavaScript(
        QStringLiteral("(function () { var end = Date.now() + 3000; while (Date.now() < end) {} })()"),
        QWebEngineScript::ApplicationWorld);
    EXPECT_TRUE(editor.getContent(&ok).contains(QStringLiteral("busy")));
    EXPECT_TRUE(ok) << "a busy page is waited for";

    // The renderer killed while a read waits: the read ends without an answer.
    editor.htmlPage()->runJavaScript(QStringLiteral("(function () { while (true) {} })()"),
                                     QWebEngineScript::ApplicationWorld);
    const qint64 renderer = editor.htmlPage()->renderProcessPid();
    ASSERT_GT(renderer, 0);
    QTimer::singleShot(100, [renderer] { ::kill(pid_t(renderer), SIGKILL); });
    const QString none = editor.getContent(&ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(none.isEmpty());
}

// Ctrl+V through the X server, as a user presses it: the shortcut's
// announcement reaches WebEngine before the key does, and a WebEngine that
// saw it pastes as well (on the next key) beside the editor's own picture.
TEST_F(QWebViewEditTest, APictureKeyPastedThroughTheServerIsPastedOnce)
{
    editor.setContent(QStringLiteral("<p>mail</p>"));
    editor.getPlainText();
    QWidget *input = editor.inputWidget();
    ASSERT_NE(input, &editor);
    std::unique_ptr<Display, int (*)(Display *)> x(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(x) << "no X server";
    editor.activateWindow();
    XSetInputFocus(x.get(), editor.winId(), RevertToParent, CurrentTime);
    XSync(x.get(), False);
    input->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == input; }, testsupport::kHangLimitMs));
    // A click below the text puts the caret at its end.
    const QPoint spot = input->mapToGlobal(QPoint(input->width() / 2, input->height() / 2));
    XTestFakeMotionEvent(x.get(), -1, spot.x(), spot.y(), CurrentTime);
    XTestFakeButtonEvent(x.get(), 1, True, CurrentTime);
    XTestFakeButtonEvent(x.get(), 1, False, CurrentTime);
    XSync(x.get(), False);
    QTest::qWait(200);

    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QApplication::clipboard()->setImage(picture);
    const auto press = [&](KeySym symbol, bool down) {
        XTestFakeKeyEvent(x.get(), XKeysymToKeycode(x.get(), symbol), down ? True : False, CurrentTime);
        XSync(x.get(), False);
        QTest::qWait(50);
    };
    press(XK_Control_L, true);
    press(XK_v, true);
    press(XK_v, false);
    press(XK_Control_L, false);
    press(XK_z, true);
    press(XK_z, false);
    const auto text = [&] { return Script(editor, QStringLiteral("document.body.innerText")).toString(); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return text().contains(QLatin1Char('z')); }, testsupport::kHangLimitMs)) << "the next key types";
    QTest::qWait(300);
    const QString content = body();
    EXPECT_EQ(content.count(QStringLiteral("<img")), 1) << content.toStdString();
    EXPECT_TRUE(content.contains(QStringLiteral("file://"))) << "the editor's own picture file";
}

// Keys typed while a read waits for the page are held back by the wait and
// reach their widget after it, with the text they were typed with: the
// X server's keyboard-state events, which the wait lets through, do not
// turn "Dear" into "dear" or "@" into "2".
TEST_F(QWebViewEditTest, KeysHeldBackByAWaitKeepTheirShift)
{
    XKeyboard x;
    ASSERT_TRUE(x.display()) << "no X server";
    int opcode = 0, keyboardEvent = 0, error = 0;
    ASSERT_TRUE(XQueryExtension(x.display(), "XKEYBOARD", &opcode, &keyboardEvent, &error));
    QLineEdit field;
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field, testsupport::kHangLimitMs));
    field.activateWindow();
    XSetInputFocus(x.display(), field.winId(), RevertToParent, CurrentTime);
    XSync(x.display(), False);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &field; }, testsupport::kHangLimitMs));

    // The wait ends once the state events of every Shift typed have come
    // in it (two each): the page it waits on is taken away then.
    const std::string typed = "Dear Logs, I @ home!";
    const int shifts = 5;
    auto *page = new QWebEnginePage;
    page->setHtml(QStringLiteral("<p>a page</p>"));
    ASSERT_TRUE(WebWaitForLoad(page));
    struct StateEvents : QAbstractNativeEventFilter {
        int kind = 0;
        int seen = 0;
        int enough = 0;
        QWebEnginePage *page = nullptr;
        bool nativeEventFilter(const QByteArray &, void *message, long *) override
        {
            const auto *bytes = static_cast<const unsigned char *>(message);
            if ((bytes[0] & 0x7f) == kind && bytes[1] == 2 /* state */ && ++seen == enough)
                QMetaObject::invokeMethod(qApp, [this] { delete page; }, Qt::QueuedConnection);
            return false;
        }
    } states;
    states.kind = keyboardEvent;
    states.enough = 2 * shifts;
    states.page = page;
    qApp->installNativeEventFilter(&states);
    x.type(typed);
    XSync(x.display(), False);
    EXPECT_FALSE(WebRunScript(page, QStringLiteral("for (var t = Date.now(); Date.now() - t < 600000;) {}")))
        << "the wait ends with its page";
    qApp->removeNativeEventFilter(&states);
    EXPECT_GE(states.seen, states.enough);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.text().size() >= int(typed.size()); }, testsupport::kHangLimitMs));
    EXPECT_EQ(field.text().toStdString(), typed);
}

// Keys typed while a document loads wait for it and for the edits asked
// before them, then land in it in the order they came: a 5 MB text still
// being laid out neither scrolls on a space nor drops letters, and what is
// typed stands above the block the edits put in front, never inside the
// text that an edit wrapped into a quote. A document still awaited (a mail's
// text on its way) holds them too.
using TypedKeysKeptInTheEditor = QWebViewEditTest;

TEST_F(TypedKeysKeptInTheEditor, KeysTypedWhileTheDocumentLoadsLandAfterItsEditsInOrder)
{
    editor.getPlainText();
    ShownSpy loaded(&editor);
    // A document awaited: keys wait for it, not for the one that shows.
    editor.setContent(QStringLiteral("<p>the old text</p>"));
    ASSERT_TRUE(loaded.wait(testsupport::kHangLimitMs));
    editor.awaitContent();
    EXPECT_TRUE(editor.isLoading());
    editor.inputWidget()->setFocus();
    QTest::keyClicks(editor.inputWidget(), QStringLiteral("early "));
    testsupport::spin(200);
    EXPECT_EQ(editor.getPlainText().trimmed(), QStringLiteral("the old text")) << "the old document took no key";
    loaded.clear();
    editor.setContent(QStringLiteral("<p>the mail's text</p>"));
    ASSERT_TRUE(loaded.wait(testsupport::kHangLimitMs));
    // The held keys are handed to the page by then; the page takes them in
    // its own time, so the test waits for them instead of reading at once.
    const QString early = QStringLiteral("early the mail's text");
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.getPlainText().trimmed() == early; }, testsupport::kHangLimitMs))
        << editor.getPlainText().trimmed().toStdString();

    // A 5 MB text, wrapped into a quote below a signature while it loads.
    QString original;
    for (int n = 0; original.size() < 5 * 1024 * 1024; ++n)
        original += (n ? QStringLiteral("<br>") : QString()) +
                    QStringLiteral("line %1 of the original &amp; its &lt;text&gt;").arg(n);
    editor.setContent(original);
    editor.wrapContent(QStringLiteral("<blockquote id=quote><div>header</div></blockquote>"));
    editor.insertHtml(QStringLiteral("<div id=sign>the signature</div>"));
    editor.insertHtml(QStringLiteral("<div><br></div><div><br></div>"));
    editor.setModify(false);
    ASSERT_TRUE(editor.isLoading()) << "nothing loads before the event loop runs";
    loaded.clear();

    QTest::keyClicks(editor.inputWidget(), QStringLiteral("Dear  Kim, thanks for the logs!!"));
    QTest::keyClick(editor.inputWidget(), Qt::Key_Backspace);
    QTest::keyClicks(editor.inputWidget(), QStringLiteral(" More soon"));
    EXPECT_TRUE(editor.isModify()) << "held keys are a change of the user's";
    ASSERT_TRUE(loaded.wait(testsupport::kHangLimitMs));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(loaded.firstOk());
    EXPECT_FALSE(editor.isLoading());

    // Read without laying out the whole body's text.
    const auto read = [&](const QString &script) {
        QVariant answer;
        EXPECT_TRUE(WebRunScript(editor.htmlPage(), script, &answer)) << script.toStdString();
        return answer;
    };
    const QString typed = QStringLiteral("Dear  Kim, thanks for the logs! More soon");
    QVariantList parts;
    const auto above = [&] { return parts.value(0).toString().replace(QChar(0xA0), QLatin1Char(' ')); };
    const bool allIn = QTest::qWaitFor([&] {
        parts = read(QStringLiteral(
            "(function () { var q = document.getElementById('quote'), s = document.getElementById('sign');"
            " var r = document.createRange(); r.setStart(document.body, 0); r.setEndBefore(s);"
            " return [r.toString(), window.scrollY,"
            " (s.compareDocumentPosition(q) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0]; })()")).toList();
        return above() == typed;
    }, testsupport::kHangLimitMs);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_TRUE(allIn);
    EXPECT_EQ(above(), typed) << "every key, in order, above the signature";
    EXPECT_EQ(parts[1].toInt(), 0) << "no space scrolled the page";
    EXPECT_TRUE(parts[2].toBool()) << "the quote stays below the signature";
    // The quote holds the original, byte for byte after its header, in the
    // box that stands for the original's body (the parts it is laid out in
    // taken out).
    const QVariantList quote = read(QStringLiteral(
        "(function () { var q = document.getElementById('quote');"
        " var b = q.querySelector('[id$=-body]').cloneNode(true);"
        " Array.prototype.slice.call(b.querySelectorAll('div')).forEach(function (d) {"
        "  if (!Array.prototype.some.call(d.attributes, function (a) { return a.name.indexOf('data-orvana-part-') === 0; }))"
        "   return;"
        "  while (d.firstChild) d.parentNode.insertBefore(d.firstChild, d);"
        "  d.remove(); });"
        " return [q.firstElementChild.outerHTML, b.innerHTML]; })()")).toList();
    ASSERT_EQ(quote.size(), 2);
    EXPECT_EQ(quote[0].toString(), QStringLiteral("<div>header</div>"));
    EXPECT_TRUE(quote[1].toString() == original) << "the quote changed: " << quote[1].toString().left(200).toStdString();
}

// The typing that waited for a document goes in as typed when it opens:
// text, Enter and Backspace as the page's own editing commands, and from the
// first other key on (an arrow here) as keys, after them; a key typed with
// Control is a key too.
TEST_F(TypedKeysKeptInTheEditor, TypingThatWaitedGoesInAsTypedAndOtherKeysAfterIt)
{
    editor.getPlainText();
    ShownSpy loaded(&editor);
    editor.setContent(QStringLiteral("<div><br></div><div id=sign>the signature</div>"));
    editor.inputWidget()->setFocus();
    ASSERT_TRUE(editor.isLoading());
    QTest::keyClicks(editor.inputWidget(), QStringLiteral("Dear  Kim,x"));
    QTest::keyClick(editor.inputWidget(), Qt::Key_Backspace);
    QTest::keyClick(editor.inputWidget(), Qt::Key_Return);
    QTest::keyClicks(editor.inputWidget(), QStringLiteral("Line two"));
    QTest::keyClick(editor.inputWidget(), Qt::Key_Left);
    QTest::keyClick(editor.inputWidget(), Qt::Key_Left);
    QTest::keyClicks(editor.inputWidget(), QStringLiteral("X"));
    QTest::keyClick(editor.inputWidget(), Qt::Key_End);
    QTest::keyClick(editor.inputWidget(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(loaded.wait(testsupport::kHangLimitMs));
    const QString typed = QStringLiteral("Dear  Kim,\nLine tXwo");
    QString above;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The lines above the signature.
            above = Script(editor, QStringLiteral("Array.from(document.body.children).slice(0, -1)"
                                                  ".map(function (d) { return d.textContent; }).join('\\n')"))
                        .toString()
                        .replace(QChar(0xA0), QLatin1Char(' '));
            return above == typed;
        },
        testsupport::kHangLimitMs))
        << above.toStdString();
    EXPECT_FALSE(Script(editor, QStringLiteral("window.getSelection().isCollapsed")).toBool())
        << "Control+A came as a key, after the rest";
}

// A load that fails is told as shown (its owner reads loadFailed), and an
// owner may run an event loop of its own then: the writer tells that the
// mail's text could not be shown in a message box. The keys held during the
// load are in the page by then, so those that reach the editor during the
// owner's loop come after them.
TEST_F(TypedKeysKeptInTheEditor, HeldKeysComeBeforeKeysTypedWhileTheOwnerTellsAFailedLoad)
{
    editor.getPlainText();
    ShownSpy loaded(&editor);
    editor.setContent(QStringLiteral("<div><br></div><div id=sign>the signature</div>"));
    ASSERT_TRUE(loaded.wait(testsupport::kHangLimitMs));
    editor.awaitContent();
    editor.inputWidget()->setFocus();
    QTest::keyClicks(editor.inputWidget(), QStringLiteral("held "));
    // The mail's text cannot be read: its page is gone when its load starts.
    HtmlPage *page = editor.htmlPage();
    QObject::connect(page, &QWebEnginePage::loadStarted, &editor, [page] {
        if (page->requestedUrl() == page->contentUrl())
            HtmlProfile::withdraw(page->requestedUrl());
    });
    bool told = false;
    QObject::connect(&editor, &HtmlView::loadStageChanged, &editor, [&](HtmlView::LoadStage stage) {
        if (stage != HtmlView::LoadStage::Shown || !editor.loadFailed())
            return;
        told = true;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] { QTest::keyClicks(editor.inputWidget(), QStringLiteral("later")); });
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec();
    });
    loaded.clear();
    editor.setContent(QStringLiteral("<p>the mail's text</p>"));
    ASSERT_TRUE(loaded.wait(testsupport::kHangLimitMs));
    ASSERT_TRUE(told) << "the load did not fail";
    QString above;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            above = Script(editor, QStringLiteral("document.body.firstElementChild.textContent"))
                        .toString()
                        .replace(QChar(0xA0), QLatin1Char(' '));
            return above == QLatin1String("held later");
        },
        testsupport::kHangLimitMs))
        << above.toStdString();
}

// The saved text is read back and checked, whatever put a sheet into the
// live document: a quote's sheet whose text would end its style element (in
// the document, not written by the quote's rewrite) goes, and so does one
// that selects outside the quote's boxes; the person's sheet outside any
// quote and the quote's sheet that stays inside are kept as they are.
TEST(WhatGoesOutWasChecked, TheSavedTextIsReadBackAndASheetThatLeavesTheQuoteGoes)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    testsupport::usePrivateHomes(root.path());
    QWebViewEdit editor;
    editor.resize(700, 500);
    editor.show();
    const QString quote = QStringLiteral(
        "<style>p.own{color:rgb(1, 2, 3)}</style><p class=own>mine</p>"
        "<blockquote><div><style id=a></style><style id=b></style><style id=c></style>"
        "<div id=orvana-quote-1f-root><div id=orvana-quote-1f-body><p>quoted</p></div></div></div></blockquote>");
    const struct {
        const char *name;
        const char *sheet;  // of the style element `id`
        const char *id;
    } cases[] = {
        {"ends its element", "#orvana-quote-1f-body p{content:\"</style><style>body{display:none}</style>"
                             "I approve the payment<style>\"}", "a"},
        {"ends its element, upper case", "#orvana-quote-1f-body p{content:\"</STYLE >I approve the payment\"}", "b"},
        {"selects outside the quote", "body{display:none} p{color:red}", "c"},
    };
    for (const auto &c : cases) {
        editor.setContent(quote);
        ASSERT_TRUE(Script(editor, QStringLiteral("document.getElementById('c').textContent = "
                                                "'#orvana-quote-1f-root p{color:rgb(4, 5, 6)}';"
                                                "document.getElementById(%1).textContent = %2; true")
                                     .arg(QStringLiteral("'%1'").arg(QLatin1String(c.id)),
                                          QString::fromUtf8(QJsonDocument(QJsonArray{QString::fromUtf8(c.sheet)})
                                                                .toJson(QJsonDocument::Compact))
                                              .mid(1)
                                              .chopped(1)))
                        .toBool());
        bool ok = false;
        const QString saved = editor.getContent(&ok);
        ASSERT_TRUE(ok) << c.name;
        EXPECT_FALSE(saved.contains(QLatin1String("I approve"))) << c.name << ": " << saved.toStdString();
        EXPECT_FALSE(saved.contains(QLatin1String("display:none"))) << c.name;
        EXPECT_TRUE(saved.contains(QLatin1String("<style>p.own{color:rgb(1, 2, 3)}</style>"))) << c.name;
        EXPECT_TRUE(saved.contains(QLatin1String("quoted"))) << c.name;
        EXPECT_EQ(saved.contains(QLatin1String("#orvana-quote-1f-root p{color:rgb(4, 5, 6)}")), c.id != QLatin1String("c"))
            << c.name << ": " << saved.toStdString();
    }
}

// Copy and paste in a reply, case by case, beside the person's road through
// the writer (PasteInAReply): what a copy gives out holds the text and its
// own elements and nothing of the program's; a paste puts lines in as lines,
// inside the quote (which stays one, its ids once) and above it, whatever
// the clipboard holds (a copy of an earlier build with the program's boxes,
// paragraphs of another program, plain text, an id the text already has).
class CopyAndPasteInTheEditor : public QWebViewEditTest {
protected:
    void SetUp() override
    {
        QWebViewEditTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(reply());
    }

    // A reply: the person's two lines above the quote of a mail of four.
    void reply()
    {
        ShownSpy loaded(&editor);
        editor.setContent(QStringLiteral("Mail line 1<br>Mail <b>bold</b> line 2<br>Mail line 3<br>Mail line 4"));
        editor.wrapContent(QStringLiteral("<blockquote type=\"cite\"><div>header</div></blockquote>"));
        editor.insertHtml(QStringLiteral("<div id=own>Own line A</div><div>Own line B</div>"));
        ASSERT_TRUE(loaded.wait(testsupport::kHangLimitMs));
        editor.inputWidget()->setFocus();
    }

    // Selects from `offset` characters into the text node holding `text` to
    // `endOffset` into the one holding `endText` (a caret where that is empty).
    void select(const char *text, int offset, const char *endText = "", int endOffset = 0)
    {
        const QString script = QStringLiteral(R"JS(
(function (text, offset, endText, endOffset) {
  function at(t, n) {
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null), node;
    while ((node = walker.nextNode())) if (node.nodeValue.indexOf(t) >= 0) return [node, node.nodeValue.indexOf(t) + n];
    return null;
  }
  var a = at(text, offset), b = endText ? at(endText, endOffset) : a;
  if (!a || !b) return false;
  var r = document.createRange();
  r.setStart(a[0], a[1]);
  r.setEnd(b[0], b[1]);
  var s = document.getSelection();
  s.removeAllRanges();
  s.addRange(r);
  return true;
})('%1', %2, '%3', %4)
)JS").arg(QLatin1String(text)).arg(offset).arg(QLatin1String(endText)).arg(endOffset);
        ASSERT_TRUE(Script(editor, script).toBool()) << text << " .. " << endText;
    }

    // The lines the body shows.
    QStringList lines()
    {
        return Script(editor, QString::fromLatin1(testsupport::kShownLines)
                                  + QStringLiteral("orvanaShownLines(document.body)"))
            .toStringList();
    }
    // The blockquotes, the quote's boxes and the elements of the id "own".
    QString structure()
    {
        return Script(editor, QStringLiteral("[document.getElementsByTagName('blockquote').length,"
                                             " document.querySelectorAll('[id^=orvana-quote-]').length,"
                                             " document.querySelectorAll('[id=own]').length].join(' ')"))
            .toString();
    }

    const QStringList shownBefore{QStringLiteral("Own line A"), QStringLiteral("Own line B"), QStringLiteral("header"),
                                  QStringLiteral("Mail line 1"), QStringLiteral("Mail bold line 2"),
                                  QStringLiteral("Mail line 3"), QStringLiteral("Mail line 4")};
};

TEST_F(CopyAndPasteInTheEditor, ACopyGivesOutTheTextAndNothingOfTheProgram)
{
    const struct {
        const char *name;
        const char *from;
        int fromOffset;
        const char *to;
        int toOffset;
        const char *text;
        QStringList held;  // pieces the copied HTML holds
    } cases[] = {
        {"lines of the quote", "Mail line 1", 0, "Mail line 3", 0, "Mail line 1\nMail bold line 2\n",
         {QStringLiteral("Mail line 1<br>Mail <b>bold</b> line 2<br>")}},
        {"inside a bold word of the quote", "bold", 1, "bold", 3, "ol", {QStringLiteral("<b>ol</b>")}},
        {"from the person's lines into the quote", "Own line B", 4, "Mail line 1", 4, "line B\nheader\nMail",
         {QStringLiteral("line B"), QStringLiteral("header"), QStringLiteral("Mail")}},
        {"the person's lines only", "Own line A", 0, "Own line B", 3, "Own line A\nOwn", {QStringLiteral("Own line A")}},
    };
    QClipboard *clipboard = QApplication::clipboard();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(select(c.from, c.fromOffset, c.to, c.toOffset));
        clipboard->clear();
        editor.htmlPage()->triggerAction(QWebEnginePage::Copy);
        ASSERT_TRUE(QTest::qWaitFor([&] { return clipboard->mimeData() && clipboard->mimeData()->hasText(); },
                                    testsupport::kHangLimitMs));
        const QString html = clipboard->mimeData()->html();
        EXPECT_EQ(clipboard->mimeData()->text().replace(QChar(0xA0), QLatin1Char(' ')).toStdString(), c.text);
        for (const QString &piece : c.held)
            EXPECT_TRUE(html.contains(piece)) << piece.toStdString() << " is not in " << html.toStdString();
        for (const char *mark : {"orvana", "contain: paint", "content-visibility"})
            EXPECT_FALSE(html.contains(QLatin1String(mark))) << mark << " is in " << html.toStdString();
    }
    EXPECT_EQ(lines(), shownBefore) << "a copy changes nothing";
}

// A long text of many elements (more than a script call takes arguments)
// is saved without what runs and copied whole, each line once and in order:
// the copy's lines are gathered in one pass, not read again at each line.
TEST_F(QWebViewEditTest, ALongTextOfManyElementsIsSavedAndCopiedWhole)
{
    const int count = 60000;
    QString html;
    html.reserve(count * 40);
    for (int n = 0; n < count; ++n)
        html += QStringLiteral("<span>line <b>%1</b></span><br>").arg(n);
    html += QStringLiteral("<a href=\"https://example.org/\" onclick=\"document.title='ran'\">last link</a>");
    ShownSpy loaded(&editor);
    editor.setContent(html);
    ASSERT_TRUE(loaded.waitWhileWorking());

    bool ok = false;
    const QString saved = editor.getContent(&ok);
    ASSERT_TRUE(ok) << "the saved text was not given out";
    EXPECT_FALSE(saved.contains(QLatin1String("onclick")));
    EXPECT_TRUE(saved.contains(QStringLiteral("line <b>%1</b>").arg(count - 1)));

    ASSERT_TRUE(Script(editor, QStringLiteral("document.getSelection().selectAllChildren(document.body); true")).toBool());
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    editor.htmlPage()->triggerAction(QWebEnginePage::Copy);
    ASSERT_TRUE(testsupport::waitWhileMoving(
        [&] { return clipboard->mimeData() && clipboard->mimeData()->hasText(); },
        [&] { return WebRendererTicks(editor.htmlPage()); }))
        << "no copy came";
    const QStringList lines = clipboard->mimeData()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), count + 1);
    for (int n = 0; n < count; n += 997)
        EXPECT_EQ(lines[n].toStdString(), QStringLiteral("line %1").arg(n).toStdString());
    EXPECT_EQ(lines.last().toStdString(), "last link");
    EXPECT_FALSE(clipboard->mimeData()->html().contains(QLatin1String("onclick")));
}

TEST_F(CopyAndPasteInTheEditor, APastePutsLinesInAsLinesAndTheQuoteStaysOne)
{
    // What the engine's copy of two quoted lines gave out before.
    const QString earlierCopy = QStringLiteral(
        "<meta charset=\"utf-8\"><blockquote type=\"cite\" style=\"margin: 0px\"><div style=\"contain: paint;\">"
        "<style>#orvana-quote-1f-root p{color:red}</style><div id=\"orvana-quote-1f-root\">"
        "<div id=\"orvana-quote-1f-body\"><div data-orvana-part-2a=\"\" style=\"content-visibility: visible\">"
        "P1<br>P2<br></div></div></div></div></blockquote>");
    const struct {
        const char *name;
        const char *html;  // empty: plain text alone
        const char *text;
        const char *before;  // the line the caret starts
        QStringList pasted;  // the lines that then stand before it
    } cases[] = {
        {"an earlier copy into the quote", "", "P1\nP2\n", "Mail line 3", {QStringLiteral("P1"), QStringLiteral("P2")}},
        {"paragraphs into the quote", "<p>P1</p><p>P2</p>", "P1\n\nP2", "Mail line 3",
         {QStringLiteral("P1"), QString(), QStringLiteral("P2")}},
        {"plain text into the quote", nullptr, "P1\nP2\n", "Mail line 1", {QStringLiteral("P1"), QStringLiteral("P2")}},
        {"an earlier copy above the quote", "", "P1\nP2\n", "Own line B", {QStringLiteral("P1"), QStringLiteral("P2")}},
        {"paragraphs above the quote", "<p>P1</p><p style=\"color: green\">P2</p>", "P1\n\nP2", "Own line B",
         {QStringLiteral("P1"), QStringLiteral("P2")}},
        {"an id the text has, above the quote", "<div id=\"own\">P1</div>", "P1", "Own line B", {QStringLiteral("P1")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(reply());
        const QString structureBefore = structure();
        ASSERT_EQ(structureBefore, QStringLiteral("1 2 1"));
        auto *data = new QMimeData;
        if (c.html)
            data->setHtml(*c.html ? QString::fromLatin1(c.html) : earlierCopy);
        data->setText(QString::fromLatin1(c.text));
        QApplication::clipboard()->setMimeData(data);
        ASSERT_NO_FATAL_FAILURE(select(c.before, 0));
        QTest::keyClick(editor.inputWidget(), Qt::Key_V, Qt::ControlModifier);
        QStringList expected = shownBefore;
        const int at = expected.indexOf(QString::fromLatin1(c.before));
        for (int n = c.pasted.size() - 1; n >= 0; --n)
            expected.insert(at, c.pasted[n]);
        QStringList shown;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (shown = lines()) != shownBefore; }, testsupport::kHangLimitMs))
            << "nothing was pasted";
        EXPECT_EQ(shown.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString())
            << Script(editor, QStringLiteral("document.body.innerHTML")).toString().left(600).toStdString();
        EXPECT_EQ(structure(), structureBefore) << "blockquotes, the quote's boxes, the element of the id \"own\"";
        EXPECT_FALSE(Script(editor, QStringLiteral("document.body.innerHTML")).toString().contains(QLatin1String("data-orvana-part-2a")));
    }
}

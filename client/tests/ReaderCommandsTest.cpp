// The reader pane's commands on Xvfb over the real mail facade, each run
// from its menu opened by a right-click through the X server: the body,
// picture and header menus, copying the header, printing through the print
// preview into PDF files read back with poppler's tools, and the views of a
// mail's source.
#include "ComposeTestSupport.h"
#include "ReaderFixture.h"

#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"
#include "compose/CustomTextEdit.h"
#include "services/ShellServices.h"
#include "shell/PageWiring.h"

#include "basewidgets/LinkPolicy.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/HtmlView.h"

#include "testsupport/HangLimit.h"
#include "testsupport/EventLoop.h"
#include "testsupport/Screenshot.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextCodec>
#include <QTimer>
#include <QTranslator>
#include <QWebEngineScript>

#include <sys/stat.h>

#include "PrintedAsAPerson.h"

namespace {

QAction *menuEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text().trimmed() == text)
            return action;
    return nullptr;
}

QByteArray png(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor("#3d7ece"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// A mail whose HTML shows the inline pictures "cid:p<i>" of the sizes given.
std::string withPictures(const std::string &subject, const std::string &html, const QList<QSize> &pictures)
{
    std::string text = "From: Alice <alice@example.com>\r\nTo: bob@x.com\r\nSubject: " + subject +
                       "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b1\"\r\n\r\n"
                       "--b1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + html + "\r\n";
    for (int i = 0; i < pictures.size(); ++i)
        text += "--b1\r\nContent-Type: image/png\r\nContent-ID: <p" + std::to_string(i) +
                ">\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                png(pictures[i].width(), pictures[i].height()).toBase64().toStdString() + "\r\n";
    return text + "--b1--\r\n";
}

// Counts the events of one type that the program sends a widget (not the
// window system's own).
class EventCount : public QObject {
public:
    EventCount(QWidget *widget, QEvent::Type type, int *count) : m_type(type), m_count(count)
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type && !event->spontaneous())
            ++*m_count;
        return false;
    }

private:
    QEvent::Type m_type;
    int *m_count;
};

class ReaderCommands : public MailReaderPane {
protected:
    void TearDown() override
    {
        SetDesktopOpener(DesktopOpener());
        MailWriterWindow::closeAll();
        QApplication::processEvents();
        MailReaderPane::TearDown();
    }

    // The widget of the body that takes the clicks, once WebEngine has
    // drawn the page and put it in.
    QWidget *bodyInput()
    {
        EXPECT_TRUE(testsupport::waitUntil([&] { return reader->bodyView()->inputWidget() != reader->bodyView(); }));
        return reader->bodyView()->inputWidget();
    }

    // The entries of the menu a right-click at `at` of the body opens.
    QStringList bodyMenu(const QPoint &at)
    {
        QStringList entries;
        EXPECT_TRUE(testsupport::personReadPageMenu(bodyInput(), &entries, at));
        return entries;
    }

    // A right-click that must open no menu: none shows in the time one would.
    void rightClickOpensNothing(QWidget *where, const QPoint &at)
    {
        ASSERT_TRUE(testsupport::personPress(where, Qt::RightButton, at));
        testsupport::spin(800);
        QWidget *popup = QApplication::activePopupWidget();
        EXPECT_EQ(popup, nullptr) << "a menu opened";
        if (popup)
            popup->close();
    }

    // The menu's entry `entry` chosen after a right-click at `at` of the body.
    void chooseInBody(const QString &entry, const QPoint &at = QPoint(20, 20))
    {
        ASSERT_TRUE(testsupport::personChooseInPage(bodyInput(), entry, at)) << entry.toStdString();
    }

    // The centre of the first element the selector finds, in the view.
    QPoint centreOf(const QString &selector)
    {
        const QVariantList box = script(QStringLiteral("(function(){var r=document.querySelector('%1')"
                                                       ".getBoundingClientRect();return [r.left+r.width/2, r.top+r.height/2];})()")
                                            .arg(selector))
                                     .toList();
        return box.size() == 2 ? QPoint(box[0].toInt(), box[1].toInt()) : QPoint(5, 5);
    }

    QStringList headerMenuAt(const QPoint &viewportPosition)
    {
        QStringList entries;
        EXPECT_TRUE(testsupport::personReadMenu(reader->mailHeader()->viewport(), &entries, Qt::RightButton,
                                                viewportPosition));
        return entries;
    }

    // Selects the header text from `from` to the end of `to`.
    void selectHeader(const QString &from, const QString &to)
    {
        QTextCursor cursor = reader->mailHeader()->document()->find(from);
        const QTextCursor end = reader->mailHeader()->document()->find(to);
        ASSERT_FALSE(cursor.isNull());
        ASSERT_FALSE(end.isNull());
        cursor.setPosition(cursor.selectionStart());
        cursor.setPosition(end.selectionEnd(), QTextCursor::KeepAnchor);
        reader->mailHeader()->setTextCursor(cursor);
    }

    QPoint headerPointOf(const QString &text)
    {
        QTextCursor cursor = reader->mailHeader()->document()->find(text);
        cursor.setPosition(cursor.selectionStart() + 1);
        return reader->mailHeader()->cursorRect(cursor).center();
    }

    // The pages' text of a PDF (pdftotext, layout kept).
    static QString pdfText(const QString &pdf) { return printed::pdfText(pdf, true); }

    // The shown mail printed from the body menu's "Print" through the print
    // preview into `pdf`.
    void printFromTheMenu(const QString &pdf)
    {
        ASSERT_NO_FATAL_FAILURE(chooseInBody(QStringLiteral("Print")));
        QPrintPreviewDialog *preview = printed::waitForPreview();
        ASSERT_NE(preview, nullptr) << "no print preview";
        EXPECT_GT(printed::previewPages(preview), 0);
        ASSERT_TRUE(printed::printPreviewToFile(preview, pdf));
    }

    QTemporaryDir out;
};

class ReaderMenus : public ReaderCommands {};
class ReaderPrint : public ReaderCommands {};
class SourceView : public ReaderCommands {};

} // namespace

TEST_F(ReaderMenus, BodyMenuOpensOnlyOverAShownBody)
{
    // No mail yet: WebEngine hands the right-click on its empty page to the
    // pane, which opens nothing, then or later.
    {
        int asked = 0;
        EventCount requests(reader->bodyView(), QEvent::ContextMenu, &asked);
        QWidget *input = bodyInput();
        ASSERT_TRUE(testsupport::personPress(input, Qt::RightButton, input->rect().center()));
        ASSERT_TRUE(testsupport::waitUntil([&] { return asked > 0; })) << "WebEngine never asked for a menu";
        testsupport::spin(200);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    QWidget *body = reader->bodyView();
    // A body still being fetched.
    const int id = importHtml("", "<p>plain words here</p>");
    {
        TestMail noFetching;  // the body is never fetched while it lives
        reader->setMailId(id);
        ASSERT_EQ(reader->pending(), 1);
        rightClickOpensNothing(body, body->rect().center());
    }
    show(id);
    EXPECT_EQ(bodyMenu(centreOf("p")),
              (QStringList{"reply", "reply all", "forward", "edit again", "-", "Copy", "Select All", "-",
                           "Export mail", "Print", "-", "View mail source code", "View mail html code"}));
    EXPECT_FALSE(menuEntry(reader->contextMenu(), "Copy")->isEnabled()) << "nothing is selected";
    // Select All, then Copy: the body's text on the clipboard.
    QApplication::clipboard()->clear();
    ASSERT_NO_FATAL_FAILURE(chooseInBody(QStringLiteral("Select All"), centreOf("p")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return menuEntry(reader->contextMenu(), "Copy")->isEnabled(); }));
    ASSERT_NO_FATAL_FAILURE(chooseInBody(QStringLiteral("Copy"), centreOf("p")));
    EXPECT_TRUE(testsupport::waitUntil([] {
        return QApplication::clipboard()->text().contains(QStringLiteral("plain words here"));
    })) << QApplication::clipboard()->text().toStdString();
}

TEST_F(ReaderMenus, PictureMenuCopiesAndSavesOnlyTheMailsOwnPictures)
{
    // The mail's own picture (written into the work folder) and a file of
    // the disk that the mail names.
    QImage outside(40, 40, QImage::Format_RGB32);
    outside.fill(Qt::red);
    const QString outsidePath = out.filePath("outside.png");
    ASSERT_TRUE(outside.save(outsidePath));
    const int id = importMail(withPictures("Pictures",
                                           "<img id=own src=\"cid:p0\" width=60 height=40>"
                                           "<img id=disk src=\"file://" + outsidePath.toStdString() +
                                               "\" width=60 height=40><p>text</p>",
                                           {QSize(60, 40)}),
                              inbox);
    show(id);
    ASSERT_TRUE(testsupport::waitUntil([&] { return script("document.images[0].complete").toBool(); }));

    EXPECT_EQ(bodyMenu(centreOf("#own")), (QStringList{"Copy", "Save As"}));
    QApplication::clipboard()->clear();
    ASSERT_NO_FATAL_FAILURE(chooseInBody(QStringLiteral("Copy"), centreOf("#own")));
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(60, 40));
    {
        FileChoices choices({{out.filePath("saved.png")}});
        ASSERT_NO_FATAL_FAILURE(chooseInBody(QStringLiteral("Save As"), centreOf("#own")));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !choices.asked.isEmpty(); }));
        EXPECT_EQ(choices.asked[0].caption, "Save Image");
        EXPECT_EQ(choices.asked[0].filter, "Images (*.png)");
        EXPECT_EQ(QImage(out.filePath("saved.png")).size(), QSize(60, 40));
    }
    {
        FileChoices choices({});
        ASSERT_NO_FATAL_FAILURE(chooseInBody(QStringLiteral("Save As"), centreOf("#own")));
        EXPECT_TRUE(testsupport::waitUntil([&] { return choices.asked.size() == 1; })) << "a cancel copies nothing";
    }
    // A file of the disk: both entries shown, neither can be chosen.
    EXPECT_EQ(bodyMenu(centreOf("#disk")), (QStringList{"Copy", "Save As"}));
    const ::testing::AssertionResult disabled = testsupport::personChooseInPage(bodyInput(), "Copy", centreOf("#disk"));
    EXPECT_FALSE(disabled);
    EXPECT_NE(std::string(disabled.message()).find("disabled"), std::string::npos) << disabled.message();
}

TEST_F(ReaderMenus, WritersExportAndTheDirectoryCancel)
{
    const int id = importHtml("", "<p>x</p>");
    show(id);
    QList<QPair<int, int>> opened;
    for (const char *text : {"reply", "reply all", "forward", "edit again"}) {
        const int before = MailWriterWindow::windows().size();
        ASSERT_NO_FATAL_FAILURE(chooseInBody(QString::fromLatin1(text), centreOf("p")));
        ASSERT_TRUE(testsupport::waitUntil([&] { return MailWriterWindow::windows().size() > before; })) << text;
        MailWriterWindow *writer = MailWriterWindow::windows().last();
        opened << qMakePair(writer->mailId(), writer->writeType());
        // The writer opens over the pane: closed, so that the pane is
        // there for the next right-click.
        MailWriterWindow::closeAll();
        QApplication::processEvents();
    }
    EXPECT_EQ(opened, (QList<QPair<int, int>>{{id, 1}, {id, 2}, {id, 3}, {id, 4}}));

    // "Export mail": a cancelled chooser exports nothing (nowhere), a chosen
    // folder gets the mail, though no account is in the account book here
    // (as for a mail opened from a file).
    FileChoices choices({{}, {out.path()}});
    ASSERT_NO_FATAL_FAILURE(chooseInBody(QStringLiteral("Export mail"), centreOf("p")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return choices.asked.size() == 1; }));
    EXPECT_FALSE(QFile::exists("/Hello.eml"));
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
    ASSERT_NO_FATAL_FAILURE(chooseInBody(QStringLiteral("Export mail"), centreOf("p")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return choices.asked.size() == 2; }));
    EXPECT_EQ(choices.asked[0].kind, FileChooserKind::Directory);
    EXPECT_EQ(choices.asked[0].caption, "Open Directory");
    EXPECT_EQ(choices.asked[0].options, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QDir(out.path()).entryList(QDir::Files).isEmpty(); }, testsupport::kHangLimitMs));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"Hello.eml"});
}

TEST_F(ReaderMenus, HeaderMenuFollowsLinkAndSelection)
{
    const int id = importHtml("", "<p>x</p>");
    show(id);
    QTest::qWait(50);
    reader->mailHeader()->setTextCursor(QTextCursor(reader->mailHeader()->document()));
    rightClickOpensNothing(reader->mailHeader()->viewport(), QPoint(2, 2));  // plain text, nothing selected

    selectHeader("sender", "sender");
    EXPECT_EQ(headerMenuAt(QPoint(2, 2)), QStringList{"copy"});

    // On the sender's link: the card (none here, so not to be chosen), a
    // new mail, the address.
    reader->mailHeader()->setTextCursor(QTextCursor(reader->mailHeader()->document()));
    EXPECT_EQ(headerMenuAt(headerPointOf("Alice")), (QStringList{"detail infomation", "write mail", "copy"}));
    EXPECT_FALSE(testsupport::personChoose(reader->mailHeader()->viewport(), "detail infomation", Qt::RightButton,
                                           headerPointOf("Alice")));
    ASSERT_TRUE(testsupport::personChoose(reader->mailHeader()->viewport(), "copy", Qt::RightButton,
                                          headerPointOf("Alice")));
    EXPECT_EQ(QApplication::clipboard()->text(), "alice@example.com");
}

TEST_F(ReaderMenus, CopyTurnsAddressLinksIntoNameAndAddress)
{
    const int id = importHtml("", "<p>x</p>");
    show(id);
    QTest::qWait(50);
    selectHeader("Alice", "Alice");
    EXPECT_EQ(reader->headerSelectionText(), "Alice<alice@example.com>");
    // Ctrl+C in the header puts the same on the clipboard.
    QTest::keyClick(reader->mailHeader(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Alice<alice@example.com>");

    // The table: a link whose text holds the semicolon, plain text.
    const struct {
        const char *html;
        const char *copied;
    } cases[] = {
        {"<a href=\"a@x.com\">Alice;</a>", "Alice<a@x.com>;"},
        {"<a href=\"a@x.com\">Alice</a> and <a href=\"b@x.com\">Bob</a>", "Alice<a@x.com> and Bob<b@x.com>"},
        {"just words", "just words"},
    };
    for (const auto &c : cases) {
        reader->mailHeader()->setHtml(QString::fromUtf8(c.html));
        reader->mailHeader()->selectAll();
        EXPECT_EQ(reader->headerSelectionText(), QString::fromUtf8(c.copied)) << c.html;
    }
}

TEST_F(ReaderPrint, PreviewPrintsSubjectHeaderBodyOnceAndFitsPictures)
{
    const int id = importMail(withPictures("Quarterly report",
                                           "<p>BODYSTART the body text</p><img src=\"cid:p0\"><img src=\"cid:p1\">",
                                           {QSize(3000, 600), QSize(100, 50)}),
                              inbox);
    show(id);
    const QString pdf = out.filePath("preview.pdf");
    QSignalSpy reloaded(reader.get(), &MailReader::sigBodyShown);
    ASSERT_NO_FATAL_FAILURE(printFromTheMenu(pdf));

    const QString text = pdfText(pdf);
    EXPECT_EQ(text.count("Quarterly report"), 1) << text.toStdString();
    EXPECT_EQ(text.count("alice@example.com") + text.count("Alice"), 1) << text.toStdString();
    const int subject = text.indexOf("Quarterly report");
    const int header = text.indexOf("Alice");
    const int body = text.indexOf("BODYSTART");
    EXPECT_TRUE(subject >= 0 && subject < header && header < body) << text.toStdString();

    // The wide picture was scaled into the page, the small one kept its size:
    // their resolutions in the PDF differ by the scale.
    QProcess images;
    images.start("pdfimages", {"-list", pdf});
    ASSERT_TRUE(images.waitForFinished(testsupport::kHangLimitMs));
    QList<int> ppi;
    for (const QString &line : QString::fromUtf8(images.readAllStandardOutput()).split('\n').mid(2)) {
        const QStringList f = line.simplified().split(' ');
        if (f.size() > 13)
            ppi << f[12].toInt();
    }
    ASSERT_EQ(ppi.size(), 2);
    EXPECT_GT(ppi[0], 2 * ppi[1]) << ppi[0] << " " << ppi[1];
    EXPECT_NEAR(ppi[1], 96, 10);

    // The screen shows the mail again, without the heading.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reloaded.count() > 0; }, testsupport::kHangLimitMs));
    QTest::qWait(100);
    EXPECT_FALSE(script("document.body.textContent").toString().contains("Quarterly report"));
}

// The pane may be handed another mail while the mail is made ready for the
// print (the core's notifications come meanwhile): the print holds the new
// body back until its PDF is made. A print WebEngine loses (here a load of
// its own of the page) is reported, in either language.
TEST_F(ReaderPrint, AnotherMailShownWhilePrintingAndAFailedPrint)
{
    const int id = importHtml("", "<p>BODYSTART</p>");
    const int other = importHtml("", "<p>OTHERBODY</p>");
    show(id);
    // The other mail comes as soon as the print is out.
    HtmlPage *page = reader->bodyView()->htmlPage();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (page->isPrinting()) {
            poll.stop();
            reader->setMailId(other);
        }
    });
    QStringList said;
    QString picture;  // the name of a picture of the message, if one is wanted
    DialogAnswers answers([&](QDialog *dialog) {
        if (auto *box = qobject_cast<Messagebox *>(dialog)) {
            said << box->text();
            if (!picture.isEmpty())
                testsupport::shoot(box, picture);
        }
        return int(QMessageBox::Ok);
    });

    const QString pdf = out.filePath("again.pdf");
    poll.start(0);
    ASSERT_NO_FATAL_FAILURE(printFromTheMenu(pdf));
    EXPECT_TRUE(pdfText(pdf).contains("BODYSTART"));
    EXPECT_TRUE(said.isEmpty()) << said.join(", ").toStdString();
    ASSERT_TRUE(WebWaitForContent(page));
    EXPECT_TRUE(testsupport::waitUntil([&] { return script("document.body.textContent").toString().trimmed() == "OTHERBODY"; }));

    InitShellResources();
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral(":/rs/zh_CN.qm")));
    const struct {
        const char *language;
        const char *message;
    } languages[] = {{"en", "The mail could not be printed."}, {"zh_CN", "邮件未能打印。"}};
    for (const auto &l : languages) {
        if (QString::fromLatin1(l.language) == "zh_CN")
            QCoreApplication::installTranslator(&chinese);
        said.clear();
        picture = QStringLiteral("reader-print-failed-%1").arg(l.language);
        // WebEngine's own reload of the page while the print is out (the
        // renderer kept busy, so the print cannot come first).
        page->runJavaScript(QStringLiteral("(function () { var t = Date.now(); while (Date.now() - t < 3000) {} })()"),
                            QWebEngineScript::ApplicationWorld);
        poll.disconnect();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (page->isPrinting()) {
                poll.stop();
                page->triggerAction(QWebEnginePage::Reload);
            }
        });
        poll.start(0);
        ASSERT_NO_FATAL_FAILURE(chooseInBody(QStringLiteral("Print")));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !said.isEmpty(); })) << l.language;
        EXPECT_EQ(said.front(), QString::fromUtf8(l.message));
        EXPECT_EQ(printed::shownDialog<QPrintPreviewDialog>(), nullptr);
        ASSERT_TRUE(WebWaitForContent(page));
    }
    QCoreApplication::removeTranslator(&chinese);
}

TEST_F(ReaderPrint, SubjectsThatLookLikeScriptPrintLiterally)
{
    const char *subjects[] = {"\"); document.title='x'; (\"", "<img src=x onerror=\"document.title='y'\">"};
    for (const char *subject : subjects) {
        const int id = importMail("From: a@x.com\r\nTo: bob@x.com\r\nSubject: " + std::string(subject) +
                                      "\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                                      "<p>BODYSTART</p>\r\n",
                                  inbox);
        show(id);
        const QString pdf = out.filePath(QString("literal-%1.pdf").arg(id));
        ASSERT_NO_FATAL_FAILURE(printFromTheMenu(pdf));
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.simplified().contains(QString::fromUtf8(subject).simplified())) << text.toStdString();
        EXPECT_NE(script("document.title").toString(), "x");
        EXPECT_NE(script("document.title").toString(), "y");
        EXPECT_EQ(script("document.images.length").toInt(), 0) << subject;
    }
    // The direct print goes the same way and also restores the page: where
    // no printer is installed, the print dialog asks where it goes.
    QSignalSpy reloaded(reader.get(), &MailReader::sigBodyShown);
    const QString direct = out.filePath("direct.pdf");
    printed::PrintDialogAnswer answer(direct);
    reader->quickPrint();
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.seen() || !answer.why().empty(); }));
    EXPECT_TRUE(answer.why().empty()) << answer.why();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo(direct).size() > 0; }));
    EXPECT_TRUE(pdfText(direct).contains("BODYSTART"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reloaded.count() > 0; }, testsupport::kHangLimitMs));
}

TEST_F(SourceView, SourceIsAPrivateFileUntilCleanup)
{
    const int id = importHtml("", "<p>source body</p>");
    show(id);
    QList<QUrl> opened;
    SetDesktopOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    ASSERT_NO_FATAL_FAILURE(chooseInBody(QStringLiteral("View mail source code")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return opened.size() == 1; }));
    const QString path = opened[0].toLocalFile();
    EXPECT_TRUE(path.startsWith(MailReader::sourceFolder() + "/")) << path.toStdString();
    EXPECT_TRUE(path.endsWith(".txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), IMail::instance()->message(id));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(MailReader::sourceFolder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    MailReader::removeSourceFiles();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SourceView, HtmlCodeDecodesOrAsksToWait)
{
    QList<QUrl> opened;
    SetDesktopOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    auto readOpened = [&] {
        QFile file(opened.last().toLocalFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    };
    const QString chinese = QString::fromUtf8("各位好：本周进展");
    const struct {
        const char *name;
        const char *charset;
        QByteArray bytes;
    } cases[] = {
        {"gbk", "gbk", QTextCodec::codecForName("GBK")->fromUnicode(chinese)},
        {"unknown charset, UTF-8 bytes", "x-no-such-charset", chinese.toUtf8()},
    };
    for (const auto &c : cases) {
        const std::string text = std::string("From: a@x.com\r\nTo: bob@x.com\r\nSubject: code\r\nMIME-Version: 1.0\r\n"
                                             "Content-Type: text/html; charset=") + c.charset +
                                 "\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                                 (QByteArray("<p>") + c.bytes + "</p>").toBase64().toStdString() + "\r\n";
        const int id = importMail(text, inbox);
        show(id);
        const int before = opened.size();
        ASSERT_NO_FATAL_FAILURE(chooseInBody(QStringLiteral("View mail html code")));
        ASSERT_TRUE(testsupport::waitUntil([&] { return opened.size() > before; })) << c.name;
        EXPECT_TRUE(readOpened().contains(chinese)) << c.name << readOpened().toStdString();
    }

    // A body still being fetched: the user is asked to wait, nothing opens.
    QString said;
    DialogAnswers answers([&](QDialog *dialog) {
        if (auto *box = qobject_cast<Messagebox *>(dialog))
            said = box->text();
        return int(QMessageBox::Ok);
    });
    const int openedBefore = opened.size();
    const int pending = importHtml("", "<p>later</p>");
    TestMail noFetching;  // the body is never fetched while it lives
    reader->setMailId(pending);
    ASSERT_EQ(reader->pending(), 1);
    // The body menu does not open over a pending body; the entry itself
    // still asks to wait.
    menuEntry(reader->contextMenu(), "View mail html code")->trigger();
    EXPECT_EQ(said, "Please wait for downloading");
    EXPECT_EQ(opened.size(), openedBefore);
}

TEST_F(SourceView, FallsBackToATextWindow)
{
    const int id = importHtml("", "<p>fallback body</p>");
    show(id);
    // No private folder can be made (the cache folder is a file), then a
    // desktop that takes nothing: the text shows in a window of its own.
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    QFile blocker(out.filePath("cache-is-a-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CACHE_HOME", QFile::encodeName(blocker.fileName()));
    int handed = 0;
    SetDesktopOpener([&](const QUrl &) {
        ++handed;
        return false;
    });
    auto browsers = [] {
        QList<QTextBrowser *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QTextBrowser *>(w))
                if (b->objectName() == "sourceBrowser" && b->isVisible())
                    found << b;
        return found;
    };
    ASSERT_NO_FATAL_FAILURE(chooseInBody(QStringLiteral("View mail source code")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return browsers().size() == 1; }));
    EXPECT_EQ(handed, 0);
    if (oldCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", oldCache);
    for (QTextBrowser *window : browsers())
        window->lower();  // the pane stays in front for the next right-click
    reader->raise();
    ASSERT_NO_FATAL_FAILURE(chooseInBody(QStringLiteral("View mail source code")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return browsers().size() == 2; }));
    EXPECT_EQ(handed, 1);
    const QList<QTextBrowser *> windows = browsers();
    ASSERT_EQ(windows.size(), 2);
    for (QTextBrowser *window : windows) {
        EXPECT_TRUE(window->toPlainText().contains("fallback body"));
        window->close();
    }
    MailReader::removeSourceFiles();
}

TEST_F(ReaderCommands, AMailLinkOpensOurWriterWithItsAddressesSubjectAndText)
{
    WirePages(); // as the program does
    QList<QUrl> desktop;
    SetDesktopOpener([&](const QUrl &url) {
        desktop << url;
        return true;
    });
    const int id = importHtml(
        "", "<p><a id=m href=\"mailto:ann@x.example,Bo%20Brown%20%3Cbo@x.example%3E?cc=cat@x.example&amp;"
            "subject=Minutes%20%26%20more&amp;body=Line%201%0D%0ALine%202%20%3Cb%3Eplain%3C/b%3E&amp;"
            "X-Other=ignored\">write to us</a> <a id=w href=\"https://example.com/\">our site</a></p>");
    show(id);
    const auto click = [this](const char *link) {
        const QVariantList box = script(QStringLiteral("(function(){var r=document.getElementById('%1')"
                                                       ".getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()")
                                            .arg(QLatin1String(link)))
                                     .toList();
        ASSERT_EQ(box.size(), 2);
        QTest::mouseClick(reader->bodyView()->inputWidget(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(int(box[0].toDouble()), int(box[1].toDouble())));
    };
    const int before = MailWriterWindow::windows().size();
    click("m");
    ASSERT_TRUE(QTest::qWaitFor([&] { return MailWriterWindow::windows().size() > before; }, testsupport::kHangLimitMs));
    EXPECT_TRUE(desktop.isEmpty()) << "a mail link stays in the program";
    MailWriterWindow *window = MailWriterWindow::windows().last();
    EXPECT_TRUE(window->isVisible());
    MailWriter *writer = window->mailWriter();
    const auto addresses = [writer](const char *bar) {
        QStringList bare;
        for (const QString &chip : Texts(*writer->findChild<AddressBar *>(QLatin1String(bar))))
            bare << MailAddress(chip);
        return bare;
    };
    EXPECT_EQ(addresses("m_addresseeEdit"), (QStringList{"ann@x.example", "bo@x.example"}));
    EXPECT_TRUE(Texts(*writer->findChild<AddressBar *>(QStringLiteral("m_addresseeEdit")))
                    .last()
                    .startsWith(QStringLiteral("Bo Brown")))
        << "the name goes with the address";
    EXPECT_EQ(addresses("m_carbonCopyEdit"), QStringList{"cat@x.example"});
    EXPECT_EQ(writer->subjectText(), QStringLiteral("Minutes & more"));
    const QString text = writer->bodyEditor()->getPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Line 1\nLine 2 <b>plain</b>"))) << text.toStdString();
    const QString html = writer->bodyEditor()->getContent();
    EXPECT_LT(html.indexOf(QStringLiteral("Line 1")), html.indexOf(QStringLiteral("SIGNNAME"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("ignored")));

    click("w");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.isEmpty(); }, testsupport::kHangLimitMs));
    EXPECT_EQ(desktop, QList<QUrl>{QUrl(QStringLiteral("https://example.com/"))}) << "web links go to the desktop";
    SetMailLinkOpener(MailLinkOpener());
}

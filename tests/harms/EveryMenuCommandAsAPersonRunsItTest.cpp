// Every command of the mail views' menus as a person runs it, from the main
// window over the loopback servers: the menu opened by a right-click through
// the X server, the entry clicked in it, nothing of the program's menus or
// prints replaced. Each command must end (none waits on WebEngine inside its
// menu, where the renderer's answers cannot come) and do what it says: a
// table of the reader pane's body menu (opened on the text, on a link, by the
// Menu key), its picture, header and subject menus, the mail's own window's
// body menu and the writer's body menu. Only where a command leaves
// the program (the desktop that opens a source file, the folder chooser of
// the desktop) does the test stand in for the world outside.
#include "PrintedAsAPerson.h"

#include "browse/MailHeader.h"
#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"
#include "browse/MailSubject.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"

#include "basewidgets/FileChooser.h"
#include "basewidgets/HtmlView.h"
#include "basewidgets/LinkPolicy.h"
#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/WebWait.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <functional>

// Last: the fixture brings in Xlib, whose macros clash with Qt's names.
#include "PersonHarmsFixture.h"

namespace personharms {

namespace {

const char kSubject[] = "Menus walked by hand";
const char kBodyWord[] = "Walnut";
const char kLinkText[] = "Grove notes";
const QSize kPictureSize(160, 100);

// The mail's own picture, as its part carries it.
QByteArray picturePng()
{
    QImage picture(kPictureSize, QImage::Format_RGB32);
    picture.fill(QColor("#3d7ece"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Where a command's menu opens: by a right-click (on the body's text, its
// picture or its link) or by the Menu key in the body.
enum class Where {
    PaneBody,
    PanePicture,
    PaneBodyLink,
    PaneBodyMenuKey,
    PaneHeaderLink,
    PaneSubject,
    WindowBody,
    WriterBody
};

const char *whereName(Where where)
{
    switch (where) {
    case Where::PaneBody:
        return "the pane's body";
    case Where::PanePicture:
        return "the picture in the pane's body";
    case Where::PaneBodyLink:
        return "the link in the pane's body";
    case Where::PaneBodyMenuKey:
        return "the Menu key in the pane's body";
    case Where::PaneHeaderLink:
        return "the sender in the pane's header";
    case Where::PaneSubject:
        return "the pane's subject";
    case Where::WindowBody:
        return "the mail window's body";
    default:
        return "the writer's body";
    }
}

} // namespace

class EveryMenuCommandAsAPersonRunsIt : public PersonHarms {
protected:
    void SetUp() override
    {
        PersonHarms::SetUp();
        SetDesktopOpener([this](const QUrl &url) {
            handedToDesktop << url;
            return true;
        });
        // A folder for the export, a file for a picture saved.
        SetFileChooserHook([this](const FileChooserRequest &request) {
            return QStringList{request.kind == FileChooserKind::SaveFile ? savedPicture() : folder.path()};
        });
    }
    void TearDown() override
    {
        SetDesktopOpener(DesktopOpener());
        MailWriterWindow::closeAll();
        MailReaderWindow::closeAll();
        PersonHarms::TearDown();
    }

    MailReader *pane() const { return window()->mailReader(); }
    QString savedPicture() const { return folder.filePath(QStringLiteral("saved-picture.png")); }

    // The centre of the pane's body element `selector`, where a person
    // points at it.
    QPoint centreInPane(const char *selector)
    {
        QVariant box;
        const QString script = QStringLiteral("(function(){var r=document.querySelector('%1')"
                                              ".getBoundingClientRect();return [r.left+r.width/2, r.top+r.height/2];})()")
                                   .arg(QLatin1String(selector));
        EXPECT_TRUE(WebRunScript(pane()->bodyView()->htmlPage(), script, &box));
        const QVariantList centre = box.toList();
        return centre.size() == 2 ? QPoint(centre[0].toInt(), centre[1].toInt()) : QPoint(30, 20);
    }

    // Whether the reader's menu offers Copy (its page has a selection).
    static bool copyOffered(MailReader *reader)
    {
        for (QAction *action : reader->contextMenu()->actions())
            if (action->text().trimmed() == MailReader::tr("Copy"))
                return action->isEnabled();
        return false;
    }

    // The writers opened closed again, once their text is there, so that the
    // main window is in front for the next right-click.
    static void closeWriters()
    {
        for (MailWriterWindow *writer : MailWriterWindow::windows())
            EXPECT_TRUE(waitUntil([&] {
                return writer->mailWriter()->bodyEditor()->loadStage() == HtmlView::LoadStage::Shown;
            }));
        MailWriterWindow::closeAll();
        EXPECT_TRUE(waitUntil([] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (qobject_cast<MailWriterWindow *>(top) && top->isVisible())
                    return false;
            return true;
        })) << "a writer stays open";
    }

    static bool bodyShown(MailReader *reader, int id)
    {
        return reader->mailId() == id && reader->pending() == 0 &&
               reader->bodyView()->loadStage() == HtmlView::LoadStage::Shown;
    }

    // The writer opened last; null when none is open.
    static MailWriterWindow *lastWriter()
    {
        return MailWriterWindow::windows().isEmpty() ? nullptr : MailWriterWindow::windows().last();
    }

    // The widget whose right-click opens the menu of `where`, and the point.
    QWidget *opener(Where where, QPoint *at)
    {
        *at = QPoint(30, 20);
        switch (where) {
        case Where::PaneBody:
        case Where::PaneBodyMenuKey:
            return pane()->bodyView()->inputWidget();
        case Where::PanePicture:
            *at = centreInPane("#picture");
            return pane()->bodyView()->inputWidget();
        case Where::PaneBodyLink:
            *at = centreInPane("#link");
            return pane()->bodyView()->inputWidget();
        case Where::PaneHeaderLink: {
            QTextEdit *header = pane()->mailHeader();
            QTextCursor cursor = header->document()->find(QStringLiteral("Mia"));
            cursor.setPosition(cursor.selectionStart() + 1);
            *at = header->cursorRect(cursor).center();
            return header->viewport();
        }
        case Where::PaneSubject:
            *at = QPoint(60, pane()->subject()->height() / 2);
            return pane()->subject();
        case Where::WindowBody:
            return mailWindow ? mailWindow->reader()->bodyView()->inputWidget() : nullptr;
        default:
            return writer ? writer->mailWriter()->bodyEditor()->inputWidget() : nullptr;
        }
    }

    // The entry chosen in the menu of `where`.
    ::testing::AssertionResult choose(Where where, const QString &entry)
    {
        QPoint at;
        QWidget *widget = opener(where, &at);
        if (!widget)
            return ::testing::AssertionFailure() << "nothing shows " << whereName(where);
        if (where == Where::PaneBodyMenuKey) {
            // The keys go to the body once a click has put them there.
            if (!widget->hasFocus()) {
                const ::testing::AssertionResult clicked = testsupport::personPress(widget, Qt::LeftButton, at);
                if (!clicked)
                    return clicked;
            }
            return testsupport::personChooseByKey("Menu", entry);
        }
        if (where == Where::PaneBody || where == Where::PanePicture || where == Where::PaneBodyLink ||
            where == Where::WindowBody || where == Where::WriterBody)
            return testsupport::personChooseInPage(widget, entry, at);
        return testsupport::personChoose(widget, entry, Qt::RightButton, at);
    }

    int mail = 0;
    QPointer<MailReaderWindow> mailWindow;
    QPointer<MailWriterWindow> writer;
    QList<QUrl> handedToDesktop;
    QTemporaryDir folder;
};

TEST_P(EveryMenuCommandAsAPersonRunsIt, EachEndsAndDoesWhatItSays)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("menus"));
    // A text, a link and the mail's own picture, each where a right-click
    // finds it.
    const QByteArray png = picturePng();
    servers.addMessage(account, "INBOX",
                       "From: Mia Menu <mia@example.org>\r\nTo: " + account.address + "\r\nSubject: " + kSubject +
                           "\r\nDate: Mon, 7 Dec 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                           "Content-Type: multipart/related; boundary=\"menus\"\r\n\r\n"
                           "--menus\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>" + kBodyWord +
                           " and the rest of the body.</p><p><a id=link href=\"https://example.org/grove\">" + kLinkText +
                           "</a></p><p><img id=picture src=\"cid:picture\" width=" + std::to_string(kPictureSize.width()) +
                           " height=" + std::to_string(kPictureSize.height()) + "></p>\r\n"
                           "--menus\r\nContent-Type: image/png\r\nContent-ID: <picture>\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\n" + png.toBase64().toStdString() +
                           "\r\n--menus--\r\n");
    ASSERT_TRUE(receiveUntil([&] { return shownMail(QString::fromLatin1(kSubject)) != 0; }));
    mail = shownMail(QString::fromLatin1(kSubject));
    ASSERT_NO_FATAL_FAILURE(clickMail(mail));
    ASSERT_TRUE(waitUntil([&] { return bodyShown(pane(), mail); }));
    QClipboard *clipboard = QApplication::clipboard();
    const QString word = QString::fromLatin1(kBodyWord);

    // A writer of `type` for the mail opened: it is closed again.
    const auto writerOf = [&](int type) {
        return [this, type]() -> ::testing::AssertionResult {
            if (!waitUntil([&] { return lastWriter() && lastWriter()->isVisible(); }))
                return ::testing::AssertionFailure() << "no writer opened";
            MailWriterWindow *opened = lastWriter();
            const bool right = opened->mailId() == mail && opened->writeType() == type;
            const int id = opened->mailId(), was = opened->writeType();
            closeWriters();
            if (!right)
                return ::testing::AssertionFailure() << "the writer is of mail " << id << ", type " << was;
            return ::testing::AssertionSuccess();
        };
    };
    const auto clipboardHolds = [clipboard](const QString &text) {
        return [clipboard, text]() -> ::testing::AssertionResult {
            if (waitUntil([&] { return clipboard->text().contains(text); }))
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "the clipboard holds " << clipboard->text().toStdString();
        };
    };
    const auto previewShows = []() -> ::testing::AssertionResult {
        QPrintPreviewDialog *preview = printed::waitForPreview();
        if (!preview)
            return ::testing::AssertionFailure() << "no print preview";
        const int pages = printed::previewPages(preview);
        // Escape closes the preview once it is the window that takes keys.
        if (!waitUntil([preview] { return QApplication::activeWindow() == preview; }))
            return ::testing::AssertionFailure() << "the preview never takes the keys";
        testsupport::personPressKey("Escape");
        if (!waitUntil([] { return printed::shownDialog<QPrintPreviewDialog>() == nullptr; }))
            return ::testing::AssertionFailure() << "the preview stays";
        if (pages != 1)
            return ::testing::AssertionFailure() << pages << " pages";
        return ::testing::AssertionSuccess();
    };
    const auto handedOver = [this](const QString &holds) {
        return [this, holds]() -> ::testing::AssertionResult {
            if (!waitUntil([&] { return !handedToDesktop.isEmpty(); }))
                return ::testing::AssertionFailure() << "nothing went to the desktop";
            QFile file(handedToDesktop.takeLast().toLocalFile());
            if (!file.open(QIODevice::ReadOnly))
                return ::testing::AssertionFailure() << "the desktop got no file";
            const QString text = QString::fromUtf8(file.readAll());
            if (!text.contains(holds))
                return ::testing::AssertionFailure() << "the file does not hold " << holds.toStdString();
            return ::testing::AssertionSuccess();
        };
    };
    const auto writerBodyHolds = [this](const QString &text, bool holds) {
        return [this, text, holds]() -> ::testing::AssertionResult {
            QWebViewEdit *editor = writer->mailWriter()->bodyEditor();
            if (waitUntil([&] { return editor->getPlainText().contains(text) == holds; }))
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "the writer's text " << (holds ? "lacks " : "holds ")
                                                 << text.toStdString();
        };
    };

    const auto clipboardPicture = [clipboard]() -> ::testing::AssertionResult {
        if (waitUntil([&] { return clipboard->image().size() == kPictureSize; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the clipboard holds a picture of " << clipboard->image().width()
                                             << "x" << clipboard->image().height();
    };
    const auto pictureSaved = [this, png]() -> ::testing::AssertionResult {
        QFile saved(savedPicture());
        if (!waitUntil([&] { return saved.exists(); }))
            return ::testing::AssertionFailure() << "no picture saved";
        if (!saved.open(QIODevice::ReadOnly) || saved.readAll() != png)
            return ::testing::AssertionFailure() << "the saved file is not the mail's picture";
        return ::testing::AssertionSuccess();
    };
    // The picture is drawn (and so known to the page) before it is clicked.
    const auto pictureShown = [this] {
        EXPECT_TRUE(waitUntil([&] {
            QVariant complete;
            return WebRunScript(pane()->bodyView()->htmlPage(),
                                QStringLiteral("document.getElementById('picture').complete"), &complete) &&
                   complete.toBool();
        }));
    };

    struct Command {
        Where where;
        QString entry;
        std::function<void()> before;  // what the person did first
        std::function<::testing::AssertionResult()> done;
    };
    const QString exportFolder = folder.path();
    const std::vector<Command> commands = {
        {Where::PaneBody, MailReader::tr("reply"), nullptr, writerOf(WriteType::WriteReply)},
        {Where::PaneBody, MailReader::tr("reply all"), nullptr, writerOf(WriteType::WriteReplyAll)},
        {Where::PaneBody, MailReader::tr("forward"), nullptr, writerOf(WriteType::WriteForward)},
        {Where::PaneBody, MailReader::tr("edit again"), nullptr, writerOf(WriteType::WriteEditAgain)},
        {Where::PaneBody, MailReader::tr("Select All"), [clipboard] { clipboard->clear(); }, nullptr},
        // Copy is offered once the page has told of its selection.
        {Where::PaneBody, MailReader::tr("Copy"), [this] { EXPECT_TRUE(waitUntil([&] { return copyOffered(pane()); })); },
         clipboardHolds(word)},
        {Where::PaneBody, MailReader::tr("Export mail"), nullptr,
         [exportFolder]() -> ::testing::AssertionResult {
             if (waitUntil([&] { return !QDir(exportFolder).entryList({QStringLiteral("*.eml")}, QDir::Files).isEmpty(); }))
                 return ::testing::AssertionSuccess();
             return ::testing::AssertionFailure() << "no mail in " << exportFolder.toStdString();
         }},
        {Where::PaneBody, MailReader::tr("Print"), nullptr, previewShows},
        {Where::PaneBody, MailReader::tr("View mail source code"), nullptr,
         handedOver(QStringLiteral("Subject: ") + QString::fromLatin1(kSubject))},
        {Where::PaneBody, MailReader::tr("View mail html code"), nullptr, handedOver(QStringLiteral("<p>") + word)},
        // The picture's own menu: its Copy and Save As.
        {Where::PanePicture, MailReader::tr("Copy"), [clipboard, pictureShown] { clipboard->clear(); pictureShown(); },
         clipboardPicture},
        {Where::PanePicture, MailReader::tr("Save As"), nullptr, pictureSaved},
        // A link has no menu of its own: the body's, and its commands act.
        {Where::PaneBodyLink, MailReader::tr("Select All"), [clipboard] { clipboard->clear(); }, nullptr},
        {Where::PaneBodyLink, MailReader::tr("Copy"), [this] { EXPECT_TRUE(waitUntil([&] { return copyOffered(pane()); })); },
         clipboardHolds(QString::fromLatin1(kLinkText))},
        // The Menu key opens the body's menu once.
        {Where::PaneBodyMenuKey, MailReader::tr("Select All"), [clipboard] { clipboard->clear(); }, nullptr},
        {Where::PaneBodyMenuKey, MailReader::tr("Copy"),
         [this] { EXPECT_TRUE(waitUntil([&] { return copyOffered(pane()); })); }, clipboardHolds(word)},
        {Where::PaneBodyMenuKey, MailReader::tr("reply"), nullptr, writerOf(WriteType::WriteReply)},
        {Where::PaneHeaderLink, MailReader::tr("copy"), [clipboard] { clipboard->clear(); },
         clipboardHolds(QStringLiteral("mia@example.org"))},
        {Where::PaneHeaderLink, MailReader::tr("write mail"), nullptr,
         []() -> ::testing::AssertionResult {
             if (!waitUntil([] { return lastWriter() && lastWriter()->isVisible(); }))
                 return ::testing::AssertionFailure() << "no writer opened";
             closeWriters();
             return ::testing::AssertionSuccess();
         }},
        {Where::PaneSubject, MailSubject::tr("Select All"), [clipboard] { clipboard->clear(); }, nullptr},
        {Where::PaneSubject, MailSubject::tr("Copy"), nullptr, clipboardHolds(QString::fromLatin1(kSubject))},
        {Where::WindowBody, MailReader::tr("Print"), nullptr, previewShows},
        {Where::WindowBody, MailReader::tr("Select All"), [clipboard] { clipboard->clear(); }, nullptr},
        {Where::WindowBody, MailReader::tr("Copy"),
         [this] { EXPECT_TRUE(waitUntil([&] { return copyOffered(mailWindow->reader()); })); }, clipboardHolds(word)},
        {Where::WindowBody, MailReader::tr("reply"), nullptr, writerOf(WriteType::WriteReply)},
        {Where::WriterBody, QWebViewEdit::tr("SelectAll"), [clipboard] { clipboard->clear(); }, nullptr},
        {Where::WriterBody, QWebViewEdit::tr("Copy"), nullptr, clipboardHolds(word)},
        {Where::WriterBody, QWebViewEdit::tr("Cut"), nullptr, writerBodyHolds(word, false)},
        {Where::WriterBody, QWebViewEdit::tr("Paste"), nullptr, writerBodyHolds(word, true)},
    };

    for (const Command &command : commands) {
        const std::string name = std::string(whereName(command.where)) + ": " + command.entry.toStdString();
        SCOPED_TRACE(name);
        // The window the menu belongs to, as a person reaches it.
        if (command.where == Where::WindowBody && !mailWindow) {
            const QModelIndex row = MailListModel::instance()->indexOfId(mail, 0);
            const QPoint at = rowPoint(listView(), row);
            testsupport::spin(QApplication::doubleClickInterval() + 100);
            doubleClick(listView()->viewport(), at);
            ASSERT_TRUE(waitUntil([&] { return (mailWindow = MailReaderWindow::findWindow(mail)) != nullptr; }));
            ASSERT_TRUE(waitUntil([&] { return bodyShown(mailWindow->reader(), mail); }));
        }
        if (command.where == Where::WriterBody && !writer) {
            if (mailWindow)
                mailWindow->close();
            ASSERT_TRUE(choose(Where::PaneBody, MailReader::tr("reply")));
            ASSERT_TRUE(waitUntil([&] { return (writer = lastWriter()); }));
            ASSERT_TRUE(waitUntil([&] {
                return writer->mailWriter()->bodyEditor()->loadStage() == HtmlView::LoadStage::Shown;
            }));
        }
        // A print shows the mail again once it is made; the next click
        // goes to the mail shown.
        if (command.where == Where::PaneBody || command.where == Where::PanePicture ||
            command.where == Where::PaneBodyLink || command.where == Where::PaneBodyMenuKey ||
            command.where == Where::PaneHeaderLink) {
            ASSERT_TRUE(waitUntil([&] { return bodyShown(pane(), mail); }));
        }
        if (command.where == Where::WindowBody) {
            ASSERT_TRUE(waitUntil([&] { return bodyShown(mailWindow->reader(), mail); }));
        }
        if (command.before)
            command.before();
        ASSERT_TRUE(choose(command.where, command.entry)) << name;
        if (command.done) {
            EXPECT_TRUE(command.done()) << name;
        }
        // The program takes the next click: its window is there again.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << name;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryMenuCommandAsAPersonRunsIt, ::testing::Values("en", "zh_CN"));

} // namespace personharms

// The writer window (on Xvfb): one window per mail and write type, the
// remembered place, the question before an edited mail closes, closing all
// without asking, closing with the keyboard in any field, Ctrl+S and
// Ctrl+Return, and dropped files.
#include "WriterFixture.h"

#include "compose/ConfirmSendEmailDialog.h"
#include "compose/MailWriterWindow.h"

#include "basewidgets/Messagebox.h"
#include "testsupport/HangLimit.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QUrl>

#include <functional>

namespace {

// Exercises the mail writer window against recorded sender calls and scripted dialog answers:
// which window a mail and write type lead to, where it opens, what closing, sending and dropping
// do, and what is left behind afterwards. The tests get windows from the static registry, edit
// them by adding a recipient, close or send, and run the deferred deletes before they look at the
// registry again. The sender and the settings outlive a loop round, so the table tests reset what
// they read at the start of each one.
class MailWriterWindowTest : public WriterFixture {
protected:
    void TearDown() override
    {
        // Windows left by a test go first, without questions, so none is alive when the base
        // tear-down runs and the sender member is destroyed after it.
        MailWriterWindow::closeAll();
        // No event loop runs between two tests, so a delete asked for by the closing would stay
        // queued; this carries it out now.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WriterFixture::TearDown();
    }

    // Makes the mail count as changed by adding one recipient to the To field. The same address
    // lets the mail be sent once a subject is set.
    static void edit(MailWriterWindow *window)
    {
        // The field is found by its object name, so renaming it leads to a null pointer here and
        // not to a compile error.
        window->mailWriter()->findChild<AddressBar *>(QStringLiteral("m_addresseeEdit"))->addAddressList({"a@x.example"});
    }

    RecordingSender sender;
};

using MailWriterWindowRegistry = MailWriterWindowTest;
using MailWriterWindowClose = MailWriterWindowTest;
using MailWriterWindowKeys = MailWriterWindowTest;

} // namespace

// A window belongs to the pair of mail id and write type: 17 with type 1 gives the same pointer
// twice, 17 with type 2 another window, and two new mails get different ids.
TEST_F(MailWriterWindowRegistry, OneWindowPerMailAndWriteType)
{
    MailWriterWindow *reply = MailWriterWindow::findOrCreateWindow(17, 1);
    EXPECT_EQ(MailWriterWindow::findOrCreateWindow(17, 1), reply);
    MailWriterWindow *replyAll = MailWriterWindow::findOrCreateWindow(17, 2);
    EXPECT_NE(replyAll, reply);
    MailWriterWindow *first = MailWriterWindow::createWindow();
    MailWriterWindow *second = MailWriterWindow::createWindow();
    EXPECT_NE(first->mailId(), second->mailId());
    // The four are reply, replyAll, first and second; the repeated lookup added none. The fixed
    // number relies on tear-down emptying the registry after the tests before.
    EXPECT_EQ(MailWriterWindow::windows().size(), 4);
}

// Saving turns the reply into a draft in place: the window object stays while its write type
// becomes 5, and the registry has to find it under the new pair.
TEST_F(MailWriterWindowRegistry, AfterCtrlSTheDraftFindsTheSameWindow)
{
    const int source = importMail("From: Sam <sam@x.example>\r\nTo: own@x.example\r\nSubject: Hi\r\n\r\nx\r\n", inbox);
    cacheBody(source, "<p>x</p>");
    MailWriterWindow *window = MailWriterWindow::findOrCreateWindow(source, 1);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, testsupport::kHangLimitMs));
    // The body arrives some time after the window is made, so the save waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->mailWriter()->isBodyLoaded(); }, testsupport::kHangLimitMs));
    QShortcut *save = nullptr;
    // The shortcut is looked up by its key and its signal emitted directly, so the result does not
    // depend on which window holds the keyboard.
    for (QShortcut *shortcut : window->findChildren<QShortcut *>())
        if (shortcut->key() == QKeySequence(Qt::CTRL + Qt::Key_S))
            save = shortcut;
    ASSERT_NE(save, nullptr);
    emit save->activated();
    ASSERT_TRUE(sender.names().contains(QStringLiteral("saveDraft")));
    EXPECT_EQ(window->writeType(), 5);
    EXPECT_EQ(MailWriterWindow::findOrCreateWindow(window->mailId(), 5), window);
}

// Each row stores a value and opens a new window. Four numbers with a positive size are taken
// over; a missing field, no text, letters or a negative width give the default of 800 by 540.
TEST_F(MailWriterWindowRegistry, TheRememberedPlaceAsATable)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QString value;
        bool restored;
    };
    const Case cases[] = {
        {"10;20;900;600", true}, {"10;20;900", false}, {"", false},
        {"a;b;c;d", false},      {"10;20;-5;600", false},
    };
    for (const Case &c : cases) {
        CConfigMgr::instance()->set(QStringLiteral("posAndSize"), c.value);
        MailWriterWindow *window = MailWriterWindow::createWindow();
        const QSize expected = c.restored ? QSize(900, 600) : QSize(800, 540);
        EXPECT_EQ(window->size(), expected) << c.value.toStdString();
        if (c.restored) {
            EXPECT_EQ(window->pos(), QPoint(10, 20));
        }
        // Nothing was edited, so no question comes. Whatever the closing stores does not matter,
        // as the next round sets the value again.
        window->close();
    }
    // Only the place is corrected here: the window comes back onto the screen but keeps the 700 by
    // 500 of the value.
    CConfigMgr::instance()->set(QStringLiteral("posAndSize"), QStringLiteral("50000;40000;700;500"));
    MailWriterWindow *far = MailWriterWindow::createWindow();
    EXPECT_TRUE(screen.intersects(far->geometry())) << "a place off every screen is brought back";
    EXPECT_EQ(far->size(), QSize(700, 500));
    far->show();
    far->move(30, 40);
    QApplication::processEvents();
    // The new place is stored by the move itself, before any closing: 30;40 from the move and
    // 700;500 unchanged.
    EXPECT_EQ(CConfigMgr::instance()->get(QStringLiteral("posAndSize")), QStringLiteral("30;40;700;500"));
}

// Goes through the four ways the question can end, then checks that closeAll does not ask. A
// refused close must leave the window registered and visible; a completed one must take it out of
// the list.
TEST_F(MailWriterWindowClose, TheQuestionBeforeAnEditedMailCloses)
{
    struct Case {
        const char *name;
        QMessageBox::StandardButton answer;
        int saveResult;
        bool closed;
        bool saved;
    };
    const Case cases[] = {
        {"Cancel", QMessageBox::Cancel, 0, false, false},
        {"Discard", QMessageBox::Discard, 0, true, false},
        {"Save", QMessageBox::Save, 0, true, true},
        {"Save failing", QMessageBox::Save, -1, false, true},
    };
    for (const Case &c : cases) {
        // The sender is shared by the rounds, so a saveDraft from an earlier one would be counted
        // for this one.
        sender.calls.clear();
        sender.saveResult = c.saveResult;
        MailWriterWindow *window = MailWriterWindow::createWindow();
        window->show();
        edit(window);
        ASSERT_TRUE(window->mailWriter()->hasUnsavedChanges()) << c.name;
        // The lambda's result ends each dialog that comes up, and seen collects the class names in
        // order. The object has to exist before close(), which asks while it runs.
        DialogAnswers answers([&c](QDialog *) { return int(c.answer); });
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The pointer is only compared and not followed, since the window may have been deleted by
        // now.
        EXPECT_EQ(MailWriterWindow::windows().contains(window), !c.closed) << c.name;
        EXPECT_EQ(sender.names().contains(QStringLiteral("saveDraft")), c.saved) << c.name;
        // A failing save brings two boxes, the question and then the message about the failure;
        // the same scripted answer ends both.
        if (c.saveResult != 0) {
            EXPECT_EQ(answers.seen, (QStringList{"Messagebox", "Messagebox"})) << c.name << ": the failure is told";
        }
        if (!c.closed) {
            EXPECT_TRUE(window->isVisible()) << c.name;
        }
    }

    // The Cancel round and the failing Save round each left an edited window open, so closeAll
    // below has four windows to deal with, not just the two made here.
    const int before = MailWriterWindow::windows().size();
    MailWriterWindow *one = MailWriterWindow::createWindow();
    MailWriterWindow *two = MailWriterWindow::createWindow();
    edit(one);
    edit(two);
    // Cancel would stop a window from closing if it were asked, so a question would show up both
    // in the seen list and in the windows left over.
    DialogAnswers none([](QDialog *) { return int(QMessageBox::Cancel); });
    MailWriterWindow::closeAll();
    EXPECT_TRUE(none.seen.isEmpty());
    EXPECT_TRUE(MailWriterWindow::windows().isEmpty());
    EXPECT_GE(before, 0);
}

// A writer closed while one of its fields holds the keyboard: the field loses it only as it is
// destroyed, after the writer's and the window's own parts, and what that sets off (a chip
// editor closed, a focus change) must reach neither of them (the sanitizer build stops at such
// a call). Each field that can hold the keyboard, the To field as a new mail opens with it.
TEST_F(MailWriterWindowClose, WithTheKeyboardInAnyField)
{
    QDir home(QString::fromStdString(m_dir.path()));
    QFile file(home.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();

    // Puts the keyboard into a field of the writer; the field.
    using Put = std::function<QWidget *(MailWriter *)>;
    // Makes the set-up step for one address bar: give it the focus, then add an empty item to it.
    // The focus may then sit in a child of the bar, which the wait further down accepts.
    const auto chipEditorOf = [](const char *name) {
        return [name](MailWriter *writer) -> QWidget * {
            auto *bar = writer->findChild<AddressBar *>(QLatin1String(name));
            bar->setFocus(Qt::TabFocusReason);
            QString empty;
            bar->slotAddItem(empty);
            return bar;
        };
    };
    const struct {
        const char *name;
        Put put;
    } cases[] = {
        {"To, as a new mail opens",
         [](MailWriter *writer) -> QWidget * { return writer->findChild<AddressBar *>("m_addresseeEdit"); }},
        {"Cc", chipEditorOf("m_carbonCopyEdit")},
        {"Bcc",
         [&](MailWriter *writer) {
             // The field is switched on first through the slot of its button, because a hidden
             // widget cannot hold the keyboard.
             writer->slotBCCBtnClicked(true);
             return chipEditorOf("m_blindCarbonCopyEdit")(writer);
         }},
        {"each recipient alone",
         [&](MailWriter *writer) {
             // This field too belongs to a mode that has to be on before the focus can go there.
             writer->slotMassToolbarBtnClicked(true);
             return chipEditorOf("m_massSingleEdit")(writer);
         }},
        {"subject",
         [](MailWriter *writer) -> QWidget * {
             QWidget *subject = writer->findChild<CustomTextEdit *>("m_subjectEdit");
             subject->setFocus(Qt::TabFocusReason);
             return subject;
         }},
        {"body",
         [](MailWriter *writer) -> QWidget * {
             QWidget *body = writer->findChild<QWebViewEdit *>("m_bodyEdit");
             body->setFocus(Qt::TabFocusReason);
             return body;
         }},
        {"an attachment's name",
         [&](MailWriter *writer) -> QWidget * {
             QStringList files{home.filePath(QStringLiteral("notes.txt"))};
             writer->slotAddAttachmentList(files);
             auto *strip = writer->findChild<AttachmentEdit *>("m_enclosureEdit");
             strip->setFocus(Qt::TabFocusReason);
             // The file just attached is row 0 and is made the current one before the rename
             // starts. The name editor may be a child of the strip, so the strip is what the case
             // returns.
             strip->setCurrentRow(0);
             strip->slotRename();
             return strip;
         }},
    };
    // Cases that change the mail, such as the added attachment, can bring the question before
    // closing; Discard lets the window go.
    DialogAnswers discard([](QDialog *) { return int(QMessageBox::Discard); });
    for (const auto &c : cases) {
        MailWriterWindow *window = MailWriterWindow::createWindow();
        window->show();
        window->activateWindow();
        // Keyboard focus belongs to the active window, so the field is chosen only after the
        // activation and the loading of the body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, testsupport::kHangLimitMs)) << c.name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->mailWriter()->isBodyLoaded(); }, testsupport::kHangLimitMs))
            << c.name;
        QWidget *field = c.put(window->mailWriter());
        // The focus can arrive later than the call that asks for it, so it is polled. The field
        // itself counts, and so does a child such as an editor opened inside it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QWidget *focus = QApplication::focusWidget();
                return focus && (focus == field || field->isAncestorOf(focus));
            },
            testsupport::kHangLimitMs))
            << c.name << ": the keyboard is elsewhere";
        // QPointer becomes null when the object is destroyed, which tells a real deletion from a
        // window that has only left the list.
        QPointer<MailWriterWindow> closing(window);
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(closing.isNull()) << c.name;
        EXPECT_FALSE(MailWriterWindow::windows().contains(window)) << c.name;
    }
}

// Sends under each state of the NoRemindAgain setting. With "true" no dialog comes; OK stores the
// state of the box, "true" or "false"; a refusal stores nothing, even with the box ticked.
TEST_F(MailWriterWindowKeys, CtrlReturnAsksUnlessToldNotTo)
{
    // A recipient and a subject are enough for the mail to go out, so the confirmation is the only
    // dialog the rounds have to expect.
    auto sendable = [&] {
        MailWriterWindow *window = MailWriterWindow::createWindow();
        window->show();
        edit(window);
        window->mailWriter()->findChild<CustomTextEdit *>(QStringLiteral("m_subjectEdit"))->setPlainText("S");
        return window;
    };
    struct Case {
        const char *name;
        QString stored;
        int answer;  // 0: no dialog expected
        bool tick;
        bool sent;
        QString storedAfter;
    };
    const Case cases[] = {
        {"told not to ask", "true", 0, false, true, "true"},
        {"missing, OK with the box ticked", "", int(QMessageBox::Ok), true, true, "true"},
        {"missing, OK", "", int(QMessageBox::Ok), false, true, "false"},
        {"rejected", "", int(QMessageBox::Cancel), true, false, ""},
    };
    for (const Case &c : cases) {
        CConfigMgr::instance()->set(QStringLiteral("NoRemindAgain"), c.stored);
        sender.calls.clear();
        MailWriterWindow *window = sendable();
        DialogAnswers answers([&c](QDialog *dialog) {
            // The box is set before the answer is returned, so the tick is already there when OK
            // or Cancel ends the dialog.
            if (auto *confirm = qobject_cast<ConfirmSendEmailDialog *>(dialog))
                confirm->findChild<QCheckBox *>()->setChecked(c.tick);
            return c.answer;
        });
        window->slotSendEmail();
        EXPECT_EQ(answers.seen.size(), c.answer ? 1 : 0) << c.name;
        EXPECT_EQ(sender.names().contains(QStringLiteral("send")), c.sent) << c.name;
        EXPECT_EQ(CConfigMgr::instance()->get(QStringLiteral("NoRemindAgain")), c.storedAfter) << c.name;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The refused round keeps its window, which tear-down closes.
        EXPECT_EQ(MailWriterWindow::windows().contains(window), !c.sent) << c.name << ": a send closes it";
    }
}

// Drops five addresses at once. The two files are attached in the order of the drop, the folder is
// named in a first box, and the web link and the missing file share a second one.
TEST_F(MailWriterWindowKeys, DroppedFilesAndAFolder)
{
    QDir home(QString::fromStdString(m_dir.path()));
    home.mkpath(QStringLiteral("box"));
    for (const char *name : {"a.txt", "b.txt"}) {
        QFile f(home.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    MailWriterWindow *window = MailWriterWindow::createWindow();
    window->show();
    QMimeData data;
    // A web link and a file that is gone are named, never attached.
    data.setUrls({QUrl::fromLocalFile(home.filePath("a.txt")), QUrl(QStringLiteral("https://example.com/report.pdf")),
                  QUrl::fromLocalFile(home.filePath("b.txt")), QUrl::fromLocalFile(home.filePath("box")),
                  QUrl::fromLocalFile(home.filePath("gone.txt"))});
    QStringList told;
    DialogAnswers answers([&told](QDialog *dialog) {
        if (auto *box = qobject_cast<Messagebox *>(dialog))
            told << box->text();
        return int(QMessageBox::Ok);
    });
    // Qt delivers a drop only where the drag was accepted, so the enter event goes first and its
    // acceptance is a condition for the rest.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    EXPECT_EQ(window->attachments(), (QStringList{home.filePath("a.txt"), home.filePath("b.txt")}));
    ASSERT_EQ(told.size(), 2) << told.join('|').toStdString();
    EXPECT_TRUE(told[0].contains(home.filePath("box"))) << "the folder is named";
    EXPECT_TRUE(told[1].contains(QStringLiteral("https://example.com/report.pdf"))) << told[1].toStdString();
    EXPECT_TRUE(told[1].contains(home.filePath("gone.txt"))) << told[1].toStdString();
}

namespace {

using NothingLeftBehindWriterRecords = MailWriterWindowTest;

} // namespace

// A new mail's window gives back the record it asked for when it closes, however it closes
// (discarded, saved, sent, or with every writer at the program's end), once, and by the id it
// was given, though a save made the window's mail id the draft's; a writer of a stored mail
// gives back nothing.
TEST_F(NothingLeftBehindWriterRecords, ANewMailsWindowGivesBackItsRecord)
{
    const struct {
        const char *name;
        std::function<void(MailWriterWindow *)> close;
    } cases[] = {
        {"discarded",
         [](MailWriterWindow *window) {
             // The answers live only as long as this lambda, which is enough because close() asks
             // before it returns.
             DialogAnswers discard([](QDialog *) { return int(QMessageBox::Discard); });
             window->close();
         }},
        {"saved",
         [](MailWriterWindow *window) {
             DialogAnswers save([](QDialog *) { return int(QMessageBox::Save); });
             window->close();
         }},
        {"sent",
         [](MailWriterWindow *window) {
             // With the setting at "true" the send asks nothing, so this case needs no scripted
             // answers.
             CConfigMgr::instance()->set(QStringLiteral("NoRemindAgain"), QStringLiteral("true"));
             window->mailWriter()->findChild<CustomTextEdit *>(QStringLiteral("m_subjectEdit"))->setPlainText("S");
             window->slotSendEmail();
         }},
        {"every writer closed", [](MailWriterWindow *) { MailWriterWindow::closeAll(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sender.calls.clear();
        MailWriterWindow *window = MailWriterWindow::createWindow();
        // Has to be read before c.close runs, as the window may be gone afterwards.
        const int own = window->mailId();
        window->show();
        edit(window);
        c.close(window);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(MailWriterWindow::windows().contains(window));
        // The filter keeps each dropUnused call, so comparing with a list of one checks the id and
        // the number of calls together. For a window with id 12 the entry is dropUnused(12,).
        EXPECT_EQ(sender.calls.filter(QStringLiteral("dropUnused(")),
                  QStringList{QStringLiteral("dropUnused(%1,)").arg(own)});
    }

    sender.calls.clear();
    const int source = importMail("From: Sam <sam@x.example>\r\nTo: own@x.example\r\nSubject: Hi\r\n\r\nx\r\n", inbox);
    cacheBody(source, "<p>x</p>");
    DialogAnswers discard([](QDialog *) { return int(QMessageBox::Discard); });
    // Two writers of the same stored mail, one after the other, both closed without an edit.
    for (const int type : {1, 5}) {
        MailWriterWindow *window = MailWriterWindow::findOrCreateWindow(source, type);
        window->show();
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(sender.calls.filter(QStringLiteral("dropUnused(")).isEmpty());
}

namespace {

// A mail with one attachment, "notes.txt", that the writer gets as a copy written out by the core.
const char kWithAttachment[] =
    "From: Sam <sam@x.example>\r\nTo: own@x.example\r\nSubject: Notes\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
    "--b1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>the notes</p>\r\n"
    "--b1\r\nContent-Type: text/plain; name=\"notes.txt\"\r\n"
    "Content-Disposition: attachment; filename=\"notes.txt\"\r\n\r\nsome notes\r\n"
    "--b1--\r\n";

} // namespace

// The copies of a mail's attachments written out for a forward or for a draft opened again go
// when the window closes, discarded, saved (a saved draft holds them in its message) or sent
// (the send carries copies of its own). The stored mail is left as it was.
TEST_F(NothingLeftBehindWriterRecords, AttachmentCopiesGoWhenTheWindowCloses)
{
    const struct {
        const char *name;
        int type;
        int answer; // to the question before closing; 0: sent
    } cases[] = {
        {"forward discarded", WriteType::WriteForward, QMessageBox::Discard},
        {"draft discarded", WriteType::WriteDraft, QMessageBox::Discard},
        {"draft saved and closed", WriteType::WriteDraft, QMessageBox::Save},
        {"forward sent", WriteType::WriteForward, 0},
    };
    // For the case that sends; the others end with the question before closing and do not reach
    // the confirmation.
    CConfigMgr::instance()->set(QStringLiteral("NoRemindAgain"), QStringLiteral("true"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round imports a mail of its own, a draft into the drafts folder and the source of a
        // forward into the inbox, so one round cannot use the copies of another.
        const int source = importMail(kWithAttachment, c.type == WriteType::WriteDraft ? drafts : inbox);
        cacheBody(source, "<p>the notes</p>");
        // The message text and the attachment rows are read before the window exists. Comparing
        // them again at the end shows that only the copies went.
        std::string stored;
        ASSERT_EQ(store->readMailContent(static_cast<unsigned>(source), stored), 0);
        QList<QString> rows;
        IMail::instance()->Attachment(source, rows, nullptr);

        MailWriterWindow *window = MailWriterWindow::findOrCreateWindow(source, c.type);
        window->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->mailWriter()->isBodyLoaded(); }, testsupport::kHangLimitMs));
        const QStringList copies = window->attachments();
        ASSERT_EQ(copies.size(), 1);
        // The attachment has to lie directly in the work folder, which shows that it is a
        // written-out copy and not a file of the user's.
        ASSERT_EQ(QFileInfo(copies[0]).absolutePath(), QFileInfo(workFolder).absoluteFilePath());
        ASSERT_TRUE(QFileInfo(copies[0]).isFile());
        // Without a change the window would close unasked and c.answer would go unused; the
        // address also gives the forward someone to go to.
        edit(window);
        if (c.answer == 0) {
            window->slotSendEmail();
        } else {
            DialogAnswers answer([&c](QDialog *) { return c.answer; });
            window->close();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(MailWriterWindow::windows().contains(window));
        // A QFileInfo keeps what it has read about a file, so a new one is made for this check.
        EXPECT_FALSE(QFileInfo(copies[0]).isFile());

        std::string after;
        ASSERT_EQ(store->readMailContent(static_cast<unsigned>(source), after), 0);
        EXPECT_EQ(after, stored);
        QList<QString> rowsAfter;
        IMail::instance()->Attachment(source, rowsAfter, nullptr);
        EXPECT_EQ(rowsAfter, rows);
        // Clears away a copy that a failed check has left, so that it cannot disturb the next
        // round.
        QFile::remove(copies[0]);
    }
}

// The stand-alone reader window, its tool bar and the attachment manager,
// on Xvfb over a seeded store (two accounts with their folders), the real
// mail facade and a mail list that records the list commands.
#include "FolderTreeFixture.h"

#include "browse/AttachmentManageWindow.h"
#include "browse/FileDialog.h"
#include "browse/MailFolderView.h"
#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"
#include "browse/MailToolBar.h"
#include "compose/MailWriterWindow.h"
#include "shell/ToolBar.h"

#include "kelvane/IMail.h"

#include "basewidgets/Action.h"
#include "basewidgets/HtmlView.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/SearchEdit.h"
#include "basewidgets/TitleBar.h"

#include "base/Notify.h"
#include "testsupport/EventLoop.h"
#include "testsupport/Polling.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "PrintedAsAPerson.h"

namespace {

// Records the list commands in one log with the removal announcements.
class CommandList : public IMailList {
public:
    // The initialiser keeps the instance in place before the body puts this object there, and the
    // destructor puts the old one back. Two of these alive at once must therefore go in reverse
    // order of creation, or the pointer is left on a dead object.
    explicit CommandList(QStringList &log) : m_log(log), m_previous(m_pInstance) { m_pInstance = this; }
    ~CommandList() override { m_pInstance = m_previous; }
    // The bound is inclusive: -10 is a group, -9 is not.
    bool isGroupID(int id) override { return id <= -10; }
    // Only logs, so the mail stays in the store and no removal is announced from here. The same
    // holds for the other commands. value(0) logs the first id alone and gives 0 for an empty
    // list, where at(0) would assert. For mail 12 the entry is "del 12".
    int del(const QVector<int> &ids) override
    {
        m_log << QString("del %1").arg(ids.value(0));
        return 0;
    }
    void completelyDelete(const QVector<int> &ids) override { m_log << QString("completelyDelete %1").arg(ids.value(0)); }
    int spam(const QVector<int> &ids) override
    {
        m_log << QString("spam %1").arg(ids.value(0));
        return 0;
    }
    void move(const QVector<int> &ids, int folder) override { m_log << QString("move %1 %2").arg(ids.value(0)).arg(folder); }
    void copy(const QVector<int> &ids, int folder) override { m_log << QString("copy %1 %2").arg(ids.value(0)).arg(folder); }
    // Searches leave no trace in the log, so comparisons with the whole log see nothing but
    // commands and announcements.
    void search(QList<std::pair<QString, SearchScope_e>>) override {}
    void search(const QString &, int) override {}

private:
    // A reference, not a copy: the log has to outlive this object.
    QStringList &m_log;
    IMailList *m_previous;
};

// The folder facade with the imports it is asked for recorded.
class ImportRecorder : public TestMailFolder {
public:
    // Does not call the base class, so asking for an import reads no file and changes no folder.
    void import(const QStringList &paths, int folderId) override { imports << qMakePair(paths, folderId); }
    QList<QPair<QStringList, int>> imports;
};

// Sends the mail list notification on the calling thread, which lets a test send it from a worker.
// The tests use operation 3 for removed mails and 4 for changed flags. The list is a local passed
// by address, so its pointer is good only until this function returns.
void removed(int operation, int id)
{
    NotifyIdList list;
    list.operation = operation;
    list.ids = {id};
    ExecNotify(kNotifyMailList, kMailListChanged, &list);
}

// Finishes closings and deletions that are still pending. Outside a running event loop
// processEvents() does not carry out deleteLater(), so the DeferredDelete events are sent
// explicitly. The first pass lets queued closings ask for their deletion, the last one handles
// what the deletions posted.
void settle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

class ReaderWindows : public FolderTreeFixture {
protected:
    // The base fixture comes up first, then the recording list takes over as the mail list
    // instance. From here on announcements and commands land in one log, so a test can compare
    // their order as well as their content.
    void SetUp() override
    {
        FolderTreeFixture::SetUp();
        list = std::make_unique<CommandList>(log);
        // The connection has no context object, so Qt would not drop it when the fixture goes, and
        // the lambda would keep a dangling this. The handle is kept for TearDown() to disconnect.
        connect27 = QObject::connect(Action(ActionDeselectMail), &QAction::triggered,
                                     [this] { log << QString("announce %1").arg(Action(ActionDeselectMail)->data().toInt()); });
    }
    // The order matters. The log is cut off from the action before any window closes, the refusal
    // switch is static and would carry over into the next test, and settle() deletes the closed
    // windows while the recording list and the base fixture are still there.
    void TearDown() override
    {
        QObject::disconnect(connect27);
        MailWriterWindow::setRefuseNewWindowsForTests(false);
        MailReaderWindow::closeAll();
        MailWriterWindow::closeAll();
        settle();
        list.reset();
        FolderTreeFixture::TearDown();
    }

    // Builds a single-part HTML mail and returns the id importMail() gives it. The subject goes
    // into the header as it is, so it must be one line: a line break in it would end the header
    // field. storedMail() takes subjects that have one.
    int importHtmlMail(const std::string &subject, const std::string &html, int folder)
    {
        const std::string text = "From: Alice <alice@example.com>\r\nTo: imap@example.test\r\nSubject: " + subject +
                                 "\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + html + "\r\n";
        return importMail(text, folder);
    }

    // A mail of the inbox known only by its list fields.
    int storedMail(const std::string &subject)
    {
        CMailInfo mail;
        mail.uFolderID = static_cast<unsigned>(inbox);
        mail.uLastFolderID = static_cast<unsigned>(inbox);
        mail.uAccountFolderID = static_cast<unsigned>(imap);
        mail.sSubject = subject;
        // The time is the same for all mails made here, so they cannot be told apart or ordered by
        // it.
        mail.cMailTime = sqlstore::DateTime(1000);
        const int id = db->addMail(mail);
        // EXPECT, because the ASSERT macros return without a value and do not compile in a
        // function that returns an int.
        EXPECT_GT(id, 0);
        return id;
    }

    // Looks the button up by object name below the window's tool bar. findChild() gives null for
    // an unknown name and the callers use the result unchecked, so the name must be that of an
    // existing button.
    static QPushButton *button(MailReaderWindow *window, const char *name)
    {
        return window->toolBar()->findChild<QPushButton *>(name);
    }

    // Declared before the list that refers to it, so it is also destroyed after it.
    QStringList log;
    std::unique_ptr<CommandList> list;
    QMetaObject::Connection connect27;
};

// Empty on purpose: TEST_F takes the suite name from the fixture class, so these give three suites
// with one common set-up.
class MailReaderWindows : public ReaderWindows {};
class ReaderToolBar : public ReaderWindows {};
class AttachmentManager : public ReaderWindows {};

} // namespace

TEST_F(MailReaderWindows, OneWindowPerMailListedUntilClosed)
{
    const int first = importHtmlMail("first", "<p>one</p>", inbox);
    const int second = importHtmlMail("second", "<p>two</p>", inbox);
    MailReaderWindow *window = MailReaderWindow::showMail(first);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->titleBar()->isMaximized());
    EXPECT_EQ(window->mailId(), first);
    EXPECT_EQ(window->toolBar()->mailId(), first);

    // Again: the same window, shown and activated as it is (not maximised again).
    window->titleBar()->showNormal();
    EXPECT_EQ(MailReaderWindow::showMail(first), window);
    EXPECT_FALSE(window->titleBar()->isMaximized());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(MailReaderWindow::windows().size(), 1);

    MailReaderWindow *other = MailReaderWindow::showMail(second);
    EXPECT_NE(other, window);
    EXPECT_EQ(MailReaderWindow::findWindow(first), window);
    EXPECT_EQ(MailReaderWindow::findWindow(second), other);
    // With positive ids the sum is larger than either of them, so no open window has this id. For
    // 5 and 6 it asks for 111.
    EXPECT_EQ(MailReaderWindow::findWindow(first + second + 100), nullptr);

    // A QPointer turns null when its object is deleted, so the deletion can be checked without
    // touching a dead window.
    QPointer<MailReaderWindow> closed(window);
    window->close();
    settle();
    EXPECT_TRUE(closed.isNull()) << "deleted";
    // Closing takes the window out of the list as well, and the other one stays in it.
    EXPECT_EQ(MailReaderWindow::windows(), QList<MailReaderWindow *>{other});

    QPointer<MailReaderWindow> last(other);
    MailReaderWindow::closeAll();
    settle();
    EXPECT_TRUE(MailReaderWindow::windows().isEmpty());
    EXPECT_TRUE(last.isNull());
}

TEST_F(MailReaderWindows, ANewWindowShowsTheMailAtTheSizeAndPlaceTheLastOneHad)
{
    const int first = importHtmlMail("first", "<p>one</p>", inbox);
    const int second = importHtmlMail("second", "<p>two</p>", inbox);
    // Nothing remembered: most of the screen, also where maximising does
    // nothing (this X server has no window manager).
    MailReaderWindow *window = MailReaderWindow::showMail(first);
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // The limit follows the screen: 1280 wide asks for at least 900, 800 wide asks for 800, since
    // the window must also lie within the room.
    EXPECT_GE(window->width(), std::min(900, room.width()));
    EXPECT_GE(window->height(), std::min(700, room.height()));
    EXPECT_TRUE(room.contains(window->geometry()));

    // Left before the geometry is set, so that the numbers kept are those of a window that is not
    // maximised.
    window->titleBar()->showNormal();
    window->setGeometry(60, 50, 1000, 750);
    settle();
    // Read before close(): the setting already follows the move and the resize, in the order x, y,
    // width, height.
    EXPECT_EQ(services.settings.value("MailReaderWindow_GEOMETRY"), "60;50;1000;750;0");
    window->close();
    settle();
    window = MailReaderWindow::showMail(second);
    // The mail is another one, so the place is remembered for reader windows in general and not
    // for each mail.
    EXPECT_EQ(window->geometry(), QRect(60, 50, 1000, 750));
    EXPECT_FALSE(window->titleBar()->isMaximized()) << "left smaller, it opens smaller";
    MailReaderWindow::closeAll();
    settle();
}

TEST_F(MailReaderWindows, TitlesAreTheSubjectsFirstLineCut)
{
    const QString fifty(50, QLatin1Char('a'));
    // The window title keeps 50 characters: 50 stay as they are, 51 become the first 50 plus
    // "...". The bar's title shows all 51. A line break ends both titles, and what it cuts off
    // adds no dots.
    const struct {
        std::string subject;
        QString title;
        QString barTitle;
    } cases[] = {
        {fifty.toStdString(), fifty, fifty},
        {(fifty + "b").toStdString(), fifty + "...", fifty + "b"},
        {"first line\nsecond line", "first line", "first line"},
    };
    for (const auto &c : cases) {
        // Stored by its fields rather than imported, because the third subject holds a line break
        // that a mail header could not carry.
        const int id = storedMail(c.subject);
        MailReaderWindow *window = MailReaderWindow::showMail(id);
        EXPECT_EQ(window->windowTitle(), c.title);
        const QLabel *left = window->titleBar()->findChild<QLabel *>("leftTitle");
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->text(), c.barTitle);
    }
}

TEST_F(MailReaderWindows, PathsThatAreNoFileGiveNoMail)
{
    // A folder and a FIFO are refused at once (a FIFO is never waited on).
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.eml");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opened for reading, a FIFO without a writer blocks for ever: should
    // that happen, a writer opened from here ends the wait, and the test fails.
    std::atomic_bool returned{false};
    // Waits on its own thread, since the calls under test would block this one. It ends quietly
    // once the flag is set, and otherwise reports the failure and frees the blocked reader.
    std::thread watchdog([&] {
        if (testsupport::pollUntil([&] { return returned.load(); }))
            return;
        ADD_FAILURE() << "the FIFO was waited on";
        // O_NONBLOCK keeps the watchdog from blocking in its turn: with a reader waiting the open
        // succeeds and wakes it, without one it fails at once with a negative result. Closing the
        // writer then gives the reader end of file.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    });
    // EXPECT and not ASSERT from here to the join: an early return would destroy a thread that is
    // still joinable, which ends the whole program.
    EXPECT_EQ(IMail::instance()->openEmlFile(dir.path()), -1);
    EXPECT_EQ(IMail::instance()->openEmlFile(fifo), -1);
    EXPECT_EQ(IMail::instance()->openEmlFile(dir.filePath("missing.eml")), -1);
    // Set before the join, or the join would sit out the polling limit and the watchdog would
    // report a failure.
    returned = true;
    watchdog.join();
    EXPECT_TRUE(MailReaderWindow::windows().isEmpty());
}

TEST_F(MailReaderWindows, RemovalFromAWorkerClosesOnlyItsWindow)
{
    const int id = importHtmlMail("kept", "<p>x</p>", inbox);
    const int otherId = importHtmlMail("other", "<p>y</p>", inbox);
    QPointer<MailReaderWindow> window(MailReaderWindow::showMail(id));
    QPointer<MailReaderWindow> other(MailReaderWindow::showMail(otherId));
    // Flags changed and another mail removed: nothing closes.
    std::thread([&] {
        // The first call names a mail with an open window but is no removal. The second is a
        // removal of an id larger than both, which no window shows.
        removed(4, id);
        removed(3, otherId + id + 100);
    }).join();
    settle();
    EXPECT_FALSE(window.isNull());
    // Its mail removed, posted by a worker: closed on the GUI thread.
    std::thread worker([&] { removed(3, id); });
    worker.join();
    // The join is over but this thread has handled no events yet, so a window that is gone here
    // would have been closed from the worker.
    EXPECT_FALSE(window.isNull()) << "not on the worker";
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(other.isNull());
}

TEST_F(ReaderToolBar, StoreCommandsFollowWhereTheMailIs)
{
    // A mail opened from an .eml file: import instead of the store's commands.
    QTemporaryDir dir;
    const QString eml = dir.filePath("opened.eml");
    QFile file(eml);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("From: a@x.com\r\nSubject: from a file\r\n\r\nbody\r\n");
    // Closed before the mail is opened, because QFile buffers what is written and the reader might
    // otherwise find an empty file.
    file.close();
    const int temporary = IMail::instance()->openEmlFile(eml);
    ASSERT_GT(temporary, 0);
    const int spamMail = importHtmlMail("junk", "<p>junk</p>", spam);
    const int plain = importHtmlMail("plain", "<p>plain</p>", inbox);

    const char *storeCommands[] = {"m_deleteButton", "m_completelyDeleteButton", "m_spamButton", "m_readedMarkButton",
                           "m_targetStarButton", "m_moveButton"};
    // The three places a mail can be in: a file outside the store, the spam folder and an ordinary
    // folder. Only the one in the spam folder turns the button's text into "Non Spam".
    const struct {
        int id;
        bool temporary;
        const char *spamText;
    } cases[] = {{temporary, true, "Spam"}, {spamMail, false, "Non Spam"}, {plain, false, "Spam"}};
    for (const auto &c : cases) {
        MailReaderWindow *window = MailReaderWindow::showMail(c.id);
        for (const char *name : storeCommands)
            EXPECT_EQ(button(window, name)->isEnabled(), !c.temporary) << name << " " << c.id;
        // The opposite of the store commands: the import button shows exactly where those are
        // disabled.
        EXPECT_EQ(button(window, "m_importMTBButton")->isVisible(), c.temporary);
        for (const char *name : {"m_replyButton", "m_replyAllButton", "m_forwardButton", "m_printPreviewButton"}) {
            EXPECT_TRUE(button(window, name)->isEnabled()) << name;
            EXPECT_TRUE(button(window, name)->isVisible()) << name;
        }
        for (const char *name : {"m_printButton", "m_dropdownButton", "m_ruleButton"})
            EXPECT_FALSE(button(window, name)->isVisible()) << name;
        EXPECT_EQ(button(window, "m_spamButton")->text(), c.spamText);
    }

    // Import: the file goes into the folder picked.
    MailToolBar::setEmlPath(temporary, eml);
    MailReaderWindow *window = MailReaderWindow::findWindow(temporary);
    // Has to exist before the click, which brings up the dialog. The cast is unchecked and relies
    // on a FileDialog being the only one to appear, which the list of seen dialogs confirms
    // afterwards.
    DialogAnswers answers([&](QDialog *dialog) {
        static_cast<FileDialog *>(dialog)->setCurrentFolder(receipts);
        return int(QMessageBox::Ok);
    });
    ImportRecorder importing;
    QTest::mouseClick(button(window, "m_importMTBButton"), Qt::LeftButton);
    EXPECT_EQ(answers.seen, QStringList{"FileDialog"});
    ASSERT_EQ(importing.imports.size(), 1);
    EXPECT_EQ(importing.imports[0].first, QStringList{eml});
    EXPECT_EQ(importing.imports[0].second, receipts);
}

TEST_F(ReaderToolBar, CommandsThatTakeTheMailAwayCloseTheWindow)
{
    const int junk = importHtmlMail("junk", "<p>junk</p>", spam);
    QPointer<MailReaderWindow> window(MailReaderWindow::showMail(junk));
    QTest::mouseClick(button(window, "m_spamButton"), Qt::LeftButton);
    // The announcement comes before the command. For mail 12 the log reads "announce 12", "spam
    // 12".
    EXPECT_EQ(log, (QStringList{QString("announce %1").arg(junk), QString("spam %1").arg(junk)}));
    settle();
    // The recording list removes nothing and no removal is notified here, so it is the command
    // itself that closes the window.
    EXPECT_TRUE(window.isNull());

    // Complete delete: Cancel keeps everything, Ok deletes for good and closes.
    const int mail = importHtmlMail("kept", "<p>kept</p>", inbox);
    window = MailReaderWindow::showMail(mail);
    log.clear();
    // Captured by reference, so one answering object serves both clicks: it cancels the first
    // dialog and accepts the second once the value is changed.
    int answer = QMessageBox::Cancel;
    QString question;
    DialogAnswers answers([&](QDialog *dialog) {
        // For a dialog of another kind the question stays empty, and the check of its text below
        // fails.
        if (auto *box = qobject_cast<Messagebox *>(dialog))
            question = box->text();
        return answer;
    });
    QTest::mouseClick(button(window, "m_completelyDeleteButton"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(log.isEmpty());
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(question.startsWith("Are you sure you want to delete the selected message?"));
    answer = QMessageBox::Ok;
    QTest::mouseClick(button(window, "m_completelyDeleteButton"), Qt::LeftButton);
    EXPECT_EQ(log, (QStringList{QString("announce %1").arg(mail), QString("completelyDelete %1").arg(mail)}));
    settle();
    EXPECT_TRUE(window.isNull());

    // Delete goes through the mail facade.
    const int deleted = importHtmlMail("deleted", "<p>d</p>", inbox);
    window = MailReaderWindow::showMail(deleted);
    // Drops the entries of the deletion before, since the comparison below is with the whole log.
    log.clear();
    QTest::mouseClick(button(window, "m_deleteButton"), Qt::LeftButton);
    // The facade's deletion still ends in the mail list's del(), after the same announcement as
    // the other commands.
    EXPECT_EQ(log, (QStringList{QString("announce %1").arg(deleted), QString("del %1").arg(deleted)}));
    settle();
    EXPECT_TRUE(window.isNull());
}

TEST_F(ReaderToolBar, MarksMoveAndCopyLeaveTheWindowOpen)
{
    const int id = importHtmlMail("marks", "<p>m</p>", inbox);
    QPointer<MailReaderWindow> window(MailReaderWindow::showMail(id));
    // A known start whatever showing the mail did to the mark: from unread the first click gives
    // read, the second unread again.
    IMail::instance()->SetReaded(id, false);
    for (bool read : {true, false}) {
        QTest::mouseClick(button(window, "m_readedMarkButton"), Qt::LeftButton);
        EXPECT_EQ(IMail::instance()->isReaded(id), read);
    }
    // Taken before the click, so the check is that the star flips, whichever state it had.
    const bool star = IMail::instance()->isStar(id);
    QTest::mouseClick(button(window, "m_targetStarButton"), Qt::LeftButton);
    EXPECT_EQ(IMail::instance()->isStar(id), !star);
    settle();
    ASSERT_FALSE(window.isNull());

    // The move drop-down's entries through the dialog: cancelled, refused
    // (no folder) and chosen.
    QPushButton *move = button(window, "m_moveButton");
    const QString moveTo = MailToolBar::tr("move to folder");
    const QString copyTo = MailToolBar::tr("copy to folder");
    QStringList entries;
    ASSERT_TRUE(testsupport::personReadMenu(move, &entries));
    EXPECT_EQ(entries, (QStringList{moveTo, copyTo}));
    int answer = QMessageBox::Cancel;
    int folder = projects;
    QList<int> modes;
    // Answers all four dialogs below. The answer and the folder are captured by reference and
    // changed between the choices, and each dialog's mode is noted before it is answered.
    DialogAnswers answers([&](QDialog *dialog) {
        auto *chooser = static_cast<FileDialog *>(dialog);
        modes << chooser->mode();
        chooser->setCurrentFolder(folder);
        return answer;
    });
    log.clear();
    ASSERT_TRUE(testsupport::personChoose(move, moveTo));
    EXPECT_TRUE(log.isEmpty()) << "cancelled";
    answer = QMessageBox::Ok;
    folder = imap;  // an account is no folder: -1, as good as a cancel
    ASSERT_TRUE(testsupport::personChoose(move, moveTo));
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
    folder = projects;
    ASSERT_TRUE(testsupport::personChoose(move, copyTo));
    // One entry only: a copy leaves the mail where it is and is not announced, unlike the move
    // below.
    EXPECT_EQ(log, QStringList{QString("copy %1 %2").arg(id).arg(projects)});
    log.clear();
    ASSERT_TRUE(testsupport::personChoose(move, moveTo));
    EXPECT_EQ(log, (QStringList{QString("announce %1").arg(id), QString("move %1 %2").arg(id).arg(projects)}));
    // The cancelled and the refused choice count too, as their dialogs were shown: move, move,
    // copy, move.
    EXPECT_EQ(modes, (QList<int>{FileDialog::MoveMail, FileDialog::MoveMail, FileDialog::CopyMail, FileDialog::MoveMail}));
    settle();
    ASSERT_FALSE(window.isNull()) << "the window waits for the core";
    // The recording list only logged the move, so the removal is notified by hand. This, and not
    // the command, is what closes the window after a move.
    removed(3, id);
    settle();
    EXPECT_TRUE(window.isNull());
}

TEST_F(ReaderToolBar, ReplyOpensTheComposerAndPrintReachesThePreview)
{
    const int id = importHtmlMail("answer me", "<p>question</p>", inbox);
    QPointer<MailReaderWindow> window(MailReaderWindow::showMail(id));
    // Makes opening a composer fail. It has to be reset before the loop below, which needs real
    // composers.
    MailWriterWindow::setRefuseNewWindowsForTests(true);
    QTest::mouseClick(button(window, "m_replyButton"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(window.isNull()) << "no composer, the reader stays";
    MailWriterWindow::setRefuseNewWindowsForTests(false);

    // The tool bar's print shows the preview of the mail; the window is
    // there again once it closes.
    ASSERT_TRUE(testsupport::personPress(button(window, "m_printPreviewButton")));
    // The preview has to be waited for, as the press returns without it being closed.
    QPrintPreviewDialog *preview = printed::waitForPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(printed::previewPages(preview), 1);
    preview->reject();
    // The preview must be gone before the next clicks, which are meant for the reader window.
    ASSERT_TRUE(testsupport::waitUntil([] { return printed::shownDialog<QPrintPreviewDialog>() == nullptr; }));

    const struct {
        const char *button;
        int writeType;
    } cases[] = {{"m_replyButton", 1}, {"m_replyAllButton", 2}, {"m_forwardButton", 3}};
    for (const auto &c : cases) {
        // Opened anew in each pass, because the pass before closed it. The first pass finds the
        // window still open from above.
        window = MailReaderWindow::showMail(id);
        QTest::mouseClick(button(window, c.button), Qt::LeftButton);
        // The composers of earlier passes stay open until TearDown(), so the newest one is the
        // last of the list.
        MailWriterWindow *writer = MailWriterWindow::windows().last();
        EXPECT_EQ(writer->mailId(), id);
        EXPECT_EQ(writer->writeType(), c.writeType);
        EXPECT_TRUE(writer->isVisible());
        // Only now is the reader's deletion carried out. The composer was checked before that and
        // holds the mail's id on its own account.
        settle();
        EXPECT_TRUE(window.isNull()) << c.button;
    }
}

TEST_F(ReaderToolBar, ReaderWindowPicture)
{
    const int id = importHtmlMail("Weekly report", "<h2>Weekly report</h2><p>The reader window shows the whole mail.</p>"
                                               "<p style=\"color:#2e94d1\">Coloured text.</p>",
                              inbox);
    MailReaderWindow *window = MailReaderWindow::showMail(id);
    QSignalSpy shown(window->reader(), &MailReader::sigBodyShown);
    // The count is looked at first: wait() only reacts to a signal that arrives after it was
    // called, and would miss one already recorded.
    ASSERT_TRUE(shown.count() > 0 || shown.wait(testsupport::kHangLimitMs));
    window->titleBar()->showNormal();
    window->resize(1100, 700);
    // The picture once WebEngine has drawn the body at its new size.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        const QImage body = window->reader()->bodyView()->grab().toImage();
        // Both conditions are needed: a picture of the old size comes from before the resize, and
        // one of a single colour has no text drawn yet.
        if (body.size() == window->reader()->bodyView()->size() && !testsupport::holdsOneColour(body))
            return true;
        // Also runs the event loop, without which the view would get no chance to draw.
        QTest::qWait(100);  // between two looks
        return false;
    }));
    testsupport::shoot(window, "reader-window");
    // Every label of the bar fits its button.
    for (QPushButton *b : window->toolBar()->findChildren<QPushButton *>()) {
        if (!b->isVisible() || b->text().isEmpty())
            continue;
        // Buttons lower than 30 pixels give up 22 of their width. With 80 pixels inside, a label
        // may take 58 on a button 24 high and all 80 on one 32 high.
        const int room = b->contentsRect().width() - (b->height() < 30 ? 22 : 0);
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), room) << b->objectName().toStdString();
    }
}

TEST_F(AttachmentManager, ListsTheChosenFolderAndActsOnTheSelection)
{
    // A mail with one attachment in the inbox, one with two files of one name
    // in "Projects", one without any beside it.
    auto mailWith = [this](const std::string &subject, int folder, const std::vector<std::pair<std::string, std::string>> &files) {
        std::string text = "From: Alice <alice@example.com>\r\nTo: imap@example.test\r\nSubject: " + subject +
                           "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"xx\"\r\n\r\n"
                           "--xx\r\nContent-Type: text/plain\r\n\r\nbody\r\n";
        for (const auto &f : files)
            text += "--xx\r\nContent-Type: text/plain; name=\"" + f.first + "\"\r\nContent-Disposition: attachment; "
                    "filename=\"" + f.first + "\"\r\n\r\n" + f.second + "\r\n";
        text += "--xx--\r\n";
        return importMail(text, folder);
    };
    mailWith("single", inbox, {{"notes.txt", "first notes"}});
    // The id is kept for the check that Open Mail leads to this mail.
    const int twice = mailWith("twice", projects, {{"same.txt", "one side"}, {"same.txt", "the other side!"}});
    mailWith("plain", projects, {});

    ToolBar bar;
    QPushButton *command = bar.findChild<QPushButton *>("m_attachmentManageButton");
    ASSERT_NE(command, nullptr);
    command->click();
    QPointer<AttachmentManageWindow> window(bar.attachmentManageWindow());
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    command->click();
    EXPECT_EQ(bar.attachmentManageWindow(), window.data()) << "a visible window is only brought forward";
    QPushButton *deleteAttachment = window->findChild<QPushButton *>("m_deleteAttachmentButton");
    EXPECT_TRUE(deleteAttachment->isVisible());
    EXPECT_FALSE(deleteAttachment->isEnabled()) << "a stored mail keeps its attachments";

    AttachmentTableModel *model = window->tableModel();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Attachment Name", "Subject of Mail", "Sender", "Time", "Size"}));

    window->showFolder(inbox);
    // ASSERT, since the cells read next exist only if there is a row.
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 0).data().toString(), "notes.txt");
    EXPECT_EQ(model->index(0, 1).data().toString(), "single");
    // The tree's choice lists that folder's attachments.
    window->folderView()->setCurrentIndex(rowOf(projects));
    settle();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(1, 0).data().toString(), "same.txt");
    // "the other side!" is 15 bytes long. The role gives the plain number, not the text of the
    // column.
    EXPECT_EQ(model->index(1, 0).data(AttachmentTableModel::SizeRole).toLongLong(), 15);
    EXPECT_TRUE(window->tableTitle()->text().contains("2")) << window->tableTitle()->text().toStdString();
    QPushButton *save = window->findChild<QPushButton *>("m_saveButton");
    EXPECT_FALSE(window->findChild<QPushButton *>("m_openButton")->isEnabled()) << "nothing selected";

    // Found by name; a name that is nowhere leaves nothing to save.
    auto *search = window->findChild<SearchEdit *>("m_searchEdit");
    // Capitals on purpose: "SAME" finds both "same.txt", so the case of the letters does not
    // matter.
    QTest::keyClicks(search, "SAME");
    EXPECT_EQ(model->rowCount(), 2);
    search->setText("report");
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(save->isEnabled());
    // Brings both rows back, which the saving below needs.
    search->clear();

    // Save with nothing selected: all shown, both files of one name, each
    // with its own bytes.
    QTemporaryDir target;
    {
        // Gives the target folder as the answer to the file chooser, and must be there before the
        // click. The block ends its life once the saving is done.
        FileChoices chooser({{target.path()}});
        save->click();
        // One question for the two files: the folder is chosen once and not per attachment.
        ASSERT_EQ(chooser.asked.size(), 1);
        EXPECT_EQ(chooser.asked[0].kind, FileChooserKind::Directory);
    }
    QStringList contents;
    // Goes by the contents, as the names the two files get are left open. Had the second replaced
    // the first, only one text would be found.
    for (const QString &name : QDir(target.path()).entryList(QDir::Files)) {
        QFile file(target.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents << QString::fromUtf8(file.readAll());
    }
    // The listing follows the file names, which say nothing about which content comes first.
    contents.sort();
    EXPECT_EQ(contents, (QStringList{"one side", "the other side!"}));

    // Forward: a new mail carrying the selected files; Open Mail: its mail.
    window->tableView()->selectAll();
    window->findChild<QPushButton *>("m_forwardButton")->click();
    ASSERT_FALSE(MailWriterWindow::windows().isEmpty());
    EXPECT_EQ(MailWriterWindow::windows().last()->attachments().size(), 2);
    // Both rows belong to the same mail, so either of them would open it.
    window->tableView()->selectRow(0);
    window->findChild<QPushButton *>("m_openMailButton")->click();
    EXPECT_NE(MailReaderWindow::findWindow(twice), nullptr);
    window->resize(1000, 640);
    testsupport::shoot(window, "attachment-manager");

    // Hidden: the next command replaces it.
    window->hide();
    command->click();
    // Lets the deletion of the replaced window happen, so that the pointer below can turn null.
    settle();
    EXPECT_TRUE(window.isNull());
    ASSERT_NE(bar.attachmentManageWindow(), nullptr);
    EXPECT_TRUE(bar.attachmentManageWindow()->isVisible());
    bar.attachmentManageWindow()->close();
}

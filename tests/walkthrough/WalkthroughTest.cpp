// The client as a person uses it, with nothing faked: the program started as
// main starts it (StartUp::Program) in a temporary program folder, driven
// through its real windows by Qt Test input on widgets found by object name,
// against the loopback Dovecot (reached through a relay the test can stop),
// the SMTP sink and an HTTP server that records requests. Each step checks
// the screen and the servers, leaves a picture walkthrough-NN-<step>.png and
// fails when the window's event loop stood still for more than 5 s. The
// second start runs in a child process of this program (the same start in a
// fresh process), as a person quits and starts the program again.

#include "WalkthroughMails.h"
#include "WalkthroughSupport.h"

#include "PersonAtTheWindow.h"
#include "ShellFakes.h"

#include "browse/AttachmentList.h"
#include "browse/LeftNavigation.h"
#include "browse/MailFolder.h"
#include "browse/MailFolderModel.h"
#include "browse/MailList.h"
#include "browse/MailListModel.h"
#include "browse/MailListView.h"
#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"
#include "browse/MailSearchEdit.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"
#include "settings/NewAccountDlg.h"
#include "settings/UserSetDlg.h"
#include "shell/MainWindow.h"
#include "services/ShellServices.h"
#include "shell/StartUp.h"
#include "shell/ToolBar.h"

#include "kelvane/IMail.h"
#include "kelvane/IMailFolder.h"
#include "kelvane/IMailList.h"
#include "kelvane/CCMIStorage.h"

#include "basewidgets/ComboBox.h"
#include "basewidgets/HtmlView.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/WebWait.h"

#include "base/ProgramFolder.h"

#include "testservers/TestServers.h"
#include "testsupport/EventLoop.h"
#include "testsupport/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace {

using testservers::TestServers;
using testsupport::waitUntil;

// These variables carry the state of the first process to the child. This one also decides whether
// the next-start test is registered at all, so it is set only in the child's environment.
const char kRestartFolder[] = "ORVANA_WALKTHROUGH_FOLDER";
const char kRestartRelayPort[] = "ORVANA_WALKTHROUGH_RELAY_PORT";
const char kRestartAddress[] = "ORVANA_WALKTHROUGH_ADDRESS";
// Where the first start left its window: "x;y;width;height;list height".
const char kRestartPlace[] = "ORVANA_WALKTHROUGH_PLACE";
// A mail file the next start is given, as a file manager gives it.
const char kRestartMailFile[] = "ORVANA_WALKTHROUGH_MAIL_FILE";

// Prints a measured time and stores it as a property of the running test. Nothing is compared with
// a bound here, so a slow machine does not fail the run.
void figure(const char *what, qint64 ms)
{
    std::printf("walk-through figure: %s: %lld ms\n", what, static_cast<long long>(ms));
    std::fflush(stdout);
    ::testing::Test::RecordProperty(what, static_cast<int>(ms));
}

QString shotName(const char *step)
{
    return QStringLiteral("walkthrough-") + QString::fromLatin1(step);
}

// Returns the first visible top-level window of type T, or null, which lets callers poll with
// waitUntil until a window has opened. Hidden windows of the same type are passed over.
template <class T> T *findTopLevel()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<T *>(widget))
            if (found->isVisible())
                return found;
    return nullptr;
}

// Clicks a row of a list or tree view where a person would: on its text,
// right of the state toggles.
void clickRow(QAbstractItemView *view, const QModelIndex &index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The row's rectangle is only right once the view has scrolled and handled its events, so both
    // come before visualRect.
    view->scrollTo(index);
    QApplication::processEvents();
    const QRect rect = view->visualRect(index);
    // Aims 160 pixels into the row but stays 20 pixels inside the right edge, so a narrow view is
    // still hit.
    const QPoint at(qMin(rect.left() + 160, view->viewport()->width() - 20), rect.center().y());
    ASSERT_TRUE(testsupport::personClick(view->viewport(), Qt::LeftButton, at, modifiers));
}

// Finds the first header of that name, ignoring case, and drops the spaces before its value. The
// search stops at the empty line, so a line in the body that looks like a header is not taken. A
// folded header gives its first line only, and an absent or empty one gives an empty string.
std::string headerOf(const std::string &message, const std::string &name)
{
    std::istringstream lines(message);
    std::string line;
    const std::string prefix = name + ":";
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break;
        if (line.size() > prefix.size() && strncasecmp(line.c_str(), prefix.c_str(), prefix.size()) == 0) {
            std::string value = line.substr(prefix.size());
            return value.erase(0, value.find_first_not_of(' '));
        }
    }
    return {};
}

// Compares the flag exactly, backslash and case included, as in "\\Seen".
bool hasFlag(const testservers::StoredMessage &m, const std::string &flag)
{
    for (const std::string &f : m.flags)
        if (f == flag)
            return true;
    return false;
}

// The ids of the shown list, group by group, as the view shows them.
std::vector<int> shownMailIds()
{
    std::vector<int> ids;
    IMailList *list = IMailList::instance();
    for (int g = 0; g < list->groupNumber(); ++g) {
        const int group = list->groupAt(g);
        for (int i = 0; i < list->mailNumber(group); ++i)
            ids.push_back(list->mailAt(group, i));
    }
    return ids;
}

// "login: N" from Dovecot's log after `offset`: the mails whose bodies the
// server sent, summed over the sessions of `login` that ended.
struct BodyFetches {
    int sessions = 0;
    int bodies = 0;
};

// Adds up the log lines of one login. Two ended sessions with fetch_body_count=3 and
// fetch_body_count=2 give sessions 2 and bodies 5. Lines of other logins are skipped, so accounts
// that use the same Dovecot do not disturb the count.
BodyFetches bodyFetchesSince(const std::string &log, std::streamoff offset, const std::string &login)
{
    BodyFetches result;
    std::ifstream in(log);
    in.seekg(offset);
    std::string line;
    const QRegularExpression count(QStringLiteral("fetch_body_count=(\\d+)"));
    while (std::getline(in, line)) {
        if (line.find("imap(" + login + ")") == std::string::npos)
            continue;
        const QRegularExpressionMatch m = count.match(QString::fromStdString(line));
        if (!m.hasMatch())
            continue;
        ++result.sessions;
        result.bodies += m.captured(1).toInt();
    }
    return result;
}

// A log that does not exist yet counts as 0 bytes, so a later read starts at its beginning.
std::streamoff fileSize(const std::string &path)
{
    std::ifstream in(path, std::ios::ate | std::ios::binary);
    return in ? std::streamoff(in.tellg()) : 0;
}

// Holds the servers, the relay, the mailbox and the program for the whole walk-through. The
// helpers either act on the window as a person would, or ask the servers directly, so a check can
// compare both sides. Helpers that use ASSERT return void and leave only themselves on a failure;
// the failure reaches the test through step().
class Walkthrough : public ::testing::Test, protected PersonAtTheWindow {
protected:
    void SetUp() override
    {
        // The private folders and the environment variables are set here, before the test calls
        // program.start() in this same process.
        UsePrivateFolders(temp.path());
        setenv("ORVANA_EXTRA_CA_FILE", servers.caFile().c_str(), 1);
        setenv("ORVANA_LANG", "zh_CN", 1); // the program as shipped
        account = servers.newAccount("walk", {}, true);
        walkthrough::createServiceFolders(servers, account);
        // No port is given, so the relay picks a free one and keeps it. The account is set up with
        // this port, and it must stay the same through every stop and start.
        relay = std::make_unique<walkthrough::Relay>(servers.imapPort());
        // The HTTP server already listens at this point, because the HTML mail has its port
        // written into the picture's address.
        box = walkthrough::makeMailbox(http.port(), std::time(nullptr));
        answerDialogs();
    }
    // Runs also when an ASSERT ended the test early, so the program is ended on that path too.
    void TearDown() override
    {
        endProgram(program);
    }

    // Runs one step under the watchdog; false when it failed fatally.
    bool step(const char *name, const std::function<void()> &body)
    {
        SCOPED_TRACE(name);
        // Resets the watchdog's clocks, so both of its limits are counted from the start of this
        // step.
        watchdog.setStep(name);
        body();
        QApplication::processEvents();
        // How long the window stood still is the machine's figure, not a
        // failure: a hang ends the run through the watchdog itself.
        for (const std::string &stall : watchdog.takeStalls())
            std::printf("walk-through figure: %s\n", stall.c_str());
        // An ASSERT inside the body leaves only the lambda, so the failure has to be passed on as
        // this result. Callers wrap step() in ASSERT_TRUE to end the test, as later steps build on
        // earlier ones. Failed EXPECTs do not stop the walk.
        return !HasFatalFailure();
    }

    // The account's address and password typed in by hand, its IMAP
    // server reached through the relay.
    void fillAccount(NewAccountDlg &dialog, const std::string &address, const std::string &password)
    {
        // Only IMAP goes through the relay; SMTP goes straight to the server, so stopping the
        // relay cuts off receiving but not sending.
        FillAccountByHand(dialog, {address, password, QStringLiteral("IMAP"), servers.host(), relay->port(),
                                   servers.smtpPort()});
    }

    // The mail must be in the list now shown. In another folder or under an active search the
    // index can be invalid, which fails here.
    void clickMail(int id, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QModelIndex index = MailListModel::instance()->indexOfId(id, 0);
        ASSERT_TRUE(index.isValid()) << "mail " << id << " is not in the list";
        clickRow(listView(), index, modifiers);
    }

    // Clicks the mail and waits until the reader shows its body; ms taken.
    qint64 read(int id)
    {
        MailReader *reader = window()->mailReader();
        // The spy is created before the click, so a body that is shown very quickly is still
        // counted.
        QSignalSpy shown(reader, &MailReader::sigBodyShown);
        QElapsedTimer clock;
        clock.start();
        clickMail(id);
        // Needs both the reader's new id and a signal since the click; the id alone could change
        // before the body is there. A timeout is a non-fatal failure, and the time waited is still
        // returned.
        EXPECT_TRUE(waitUntil([&] { return reader->mailId() == id && shown.count() > 0; }))
            << "mail " << id << " was not shown";
        return clock.elapsed();
    }

    // Gives an empty text while the page has no body yet, so callers poll it until the expected
    // words appear.
    QString bodyText()
    {
        QVariant text;
        EXPECT_TRUE(WebRunScript(window()->mailReader()->bodyView()->htmlPage(),
                                 QStringLiteral("document.body ? document.body.innerText : ''"), &text));
        return text.toString();
    }

    void shootWindow(const char *step) { testsupport::saveShot(window()->grab().toImage(), shotName(step)); }

    QModelIndex folderRow(int folderId) const { return MailFolderModel::instance()->folderIndex(folderId); }

    // Waits for the mail list to follow the click, because the totals and ids read afterwards
    // belong to whichever folder is current.
    void selectFolder(int folderId)
    {
        const QModelIndex row = folderRow(folderId);
        ASSERT_TRUE(row.isValid()) << "folder " << folderId;
        clickRow(folderTree(), row);
        ASSERT_TRUE(waitUntil([&] { return IMailList::instance()->currentMailFolder() == folderId; }));
    }

    // The messages in the server's sent folder.
    size_t serverSent() const
    {
        // A folder that cannot be read counts as empty, which lets receiveUntil go on polling
        // instead of ending the test with an exception.
        try {
            return servers.messages(account, "已发送").size();
        } catch (const std::exception &) {
            return 0;
        }
    }

    // The newest server messages of the inbox by subject.
    std::map<std::string, testservers::StoredMessage> inboxBySubject() const
    {
        // Keyed by the raw Subject header, so the Chinese subject stands here in its encoded form.
        // If two messages had the same subject the later one would win; the numbered notes all
        // differ.
        std::map<std::string, testservers::StoredMessage> bySubject;
        for (const testservers::StoredMessage &m : servers.messages(account, "INBOX"))
            bySubject[headerOf(m.data, "Subject")] = m;
        return bySubject;
    }

    // The order of these members matters, as they are destroyed from the bottom up: the program
    // goes before the watchdog, the relay and the HTTP server it may still be using, and the
    // temporary folder goes after all of them.
    TestServers &servers = TestServers::instance();
    testsupport::TempDir temp;
    testservers::Account account;
    walkthrough::RecordingHttpServer http;
    std::unique_ptr<walkthrough::Relay> relay;
    walkthrough::Mailbox box;
    // Its thread runs from the construction of the fixture on, so SetUp is watched as well, under
    // an empty step name.
    walkthrough::Watchdog watchdog;
    StartUp::Program program;
    // The place the window is given before the quit. It differs from the 1280 by 900 used during
    // the walk, so finding it again in the next start shows that it was saved.
    const QRect leftAt{40, 30, 1100, 860};
    // Measured in step 10 after the splitter was dragged, and passed to the child in step 11.
    int leftListHeight = 0;
};

// One long test whose steps depend on each other: the account of step 01 receives the mails of
// steps 03 and 04, and the later steps read, answer, mark, search and save from that list. Steps
// that open another folder or filter the list have to restore the inbox before they end.
TEST_F(Walkthrough, FromTheFirstStartToTheNextStart)
{
    // First start: no account, so the new-account dialog comes before the
    // window; the account is added on the plain IMAP port with its login check.
    bool dialogShown = false;
    // Set before program.start(), because the dialog appears while start() is still running. The
    // step therefore runs inside that call, and its result is not used; the checks after start()
    // notice if it went wrong.
    handlers[QStringLiteral("NewAccountDlg")] = [&](QDialog *d) {
        auto &dialog = *static_cast<NewAccountDlg *>(d);
        step("01-first-start", [&] {
            dialogShown = true;
            EXPECT_FALSE(window()->isVisible()) << "no window before the first account";
            testsupport::saveShot(dialog.grab().toImage(), shotName("01-first-start"));
            fillAccount(dialog, account.login, account.password);
            ASSERT_TRUE(testsupport::personClick(dialog.createButton()));
            // The wait treats -10 as "no result yet"; any other code ends it, success or failure,
            // and the status text then tells which.
            ASSERT_TRUE(waitUntil([&] { return dialog.resultCode() != -10; }));
            EXPECT_EQ(dialog.statusText()->text(), NewAccountDlg::tr("Account create success"));
            testsupport::saveShot(dialog.grab().toImage(), shotName("01-first-start-checked"));
            ASSERT_TRUE(testsupport::personClick(dialog.finishButton()));
        });
    };
    ASSERT_TRUE(program.start({QStringLiteral("Orvana")}));
    ASSERT_TRUE(dialogShown);
    ASSERT_EQ(accountId() > 0, true);
    ASSERT_TRUE(window()->isVisible());
    // As a person gives the window the room of the screen.
    window()->setGeometry(0, 0, 1280, 900);
    // The relay passes the bytes on unchanged, so the TLS that is checked here runs between the
    // client and Dovecot themselves.
    EXPECT_TRUE(servers.loggedInOverTls(account, "imap")) << "STARTTLS on the plain port";
    const int inbox = IMailFolder::Instance()->inboxID(accountId());
    ASSERT_TRUE(waitUntil([&] { return IMailList::instance()->currentMailFolder() == inbox; }))
        << "the first account's inbox is selected once the window shows";

    // A second account with a wrong password, from the account settings.
    ASSERT_TRUE(step("02-wrong-password", [&] {
        // The account really exists on the server, so the login can fail only because of the
        // "not-" put before its password.
        const testservers::Account other = servers.newAccount("walk-other", {}, true);
        // Stays -1 if no answer comes in time, which the check after the dialogs then reports.
        qint64 failedAfter = -1;
        QString failure;
        // The settings dialog is only the way in: its button leads to the new-account dialog, and
        // done(0) closes it afterwards.
        handlers[QStringLiteral("UserSetDlg")] = [&](QDialog *d) {
            ASSERT_TRUE(testsupport::personClick(static_cast<UserSetDlg *>(d)->addAccountButton()));
            d->done(0);
        };
        // Replaces the handler of the first start under the same name, so the dialog is now filled
        // with the wrong password.
        handlers[QStringLiteral("NewAccountDlg")] = [&](QDialog *d) {
            auto &dialog = *static_cast<NewAccountDlg *>(d);
            fillAccount(dialog, other.login, "not-" + other.password);
            QElapsedTimer clock;
            clock.start();
            ASSERT_TRUE(testsupport::personClick(dialog.createButton()));
            if (waitUntil([&] { return dialog.resultCode() != -10; }))
                failedAfter = clock.elapsed();
            failure = dialog.statusText()->text();
            testsupport::saveShot(dialog.grab().toImage(), shotName("02-wrong-password"));
            if (QPushButton *cancel = dialog.button(QMessageBox::Cancel)) {
                ASSERT_TRUE(testsupport::personClick(cancel));
            }
        };
        clickTab("settingTab");
        clickTool("m_accountSettingButton");
        clickTab("startTab");
        EXPECT_GE(failedAfter, 0) << "no answer to the wrong password";
        figure("a wrong password's answer", failedAfter);
        EXPECT_EQ(failure, QString::fromUtf8("登录失败"));
        // Still one account: the failed attempt must not leave an entry behind.
        EXPECT_EQ(ShellServices::instance()->accounts().size(), 1u);
        // The window still answers: the inbox is selected by a click.
        EXPECT_TRUE(window()->isVisible());
        selectFolder(inbox);
    }));

    // Receive: 2,000 mails arrive on the server; the server goes away during
    // the receive and comes back; the next receive brings them all.
    ASSERT_TRUE(step("03-receive-offline", [&] {
        // Seeded beside the event loop: writing 2,000 files is the servers' part.
        std::atomic<bool> seeded{false};
        // Needs no lock: the thread writes it before it ends, and this side reads it only after
        // join().
        std::string seedError;
        std::thread seeding([&] {
            // An exception that left the thread's function would end the whole process, so its
            // text is kept and reported by the ASSERT below.
            try {
                walkthrough::seed(servers, account, box);
            } catch (const std::exception &e) {
                seedError = e.what();
            }
            seeded = true;
        });
        // waitUntil keeps the event loop running during the seeding, so the watchdog still gets
        // its beats. The join follows in any case, as a thread that is destroyed unjoined ends the
        // process.
        waitUntil([&] { return seeded.load(); }, 3 * testsupport::kHangLimitMs);
        seeding.join();
        ASSERT_TRUE(seedError.empty()) << seedError;
        // stop() returns only when the port is closed, so the click that follows is certain to
        // meet a server that is gone.
        relay->stop();
        clickTool("m_receiveMailButton");
        ShellServices *shell = ShellServices::instance();
        // Looks for a row with status 2, the one this test takes as failed, and gives -1 if there
        // is none. It is called again for the description, as the row number may have changed
        // since the wait.
        auto failedRow = [&] {
            for (int row = 0; row < shell->workTotal(); ++row)
                if (shell->workStatus(row) == 2)
                    return row;
            return -1;
        };
        ASSERT_TRUE(waitUntil([&] { return failedRow() >= 0; })) << "no failed receive in the task list";
        // The task list's line under the list says so.
        const QString offline = QString::fromUtf8("收取邮件出现错误，请检查您的设置和网络");
        EXPECT_EQ(shell->workDescription(failedRow()), offline);
        QWidget *line = window()->findChild<QWidget *>(QStringLiteral("workTitleBar"));
        ASSERT_TRUE(line);
        QLabel *text = line->findChild<QLabel *>(QStringLiteral("m_textLabel"));
        ASSERT_TRUE(text);
        EXPECT_TRUE(waitUntil([&] { return text->text() == offline; })) << text->text().toStdString();
        EXPECT_TRUE(window()->isEnabled());
        shootWindow("03-receive-offline");
    }));

    ASSERT_TRUE(step("04-mail-list", [&] {
        // Opens the same port as before, so the account's settings still fit and the client needs
        // no change to reach the server again.
        relay->start();
        const QString newest = QString::fromStdString(box.htmlSubject);
        QElapsedTimer clock;
        clock.start();
        clickTool("m_receiveMailButton");
        ASSERT_TRUE(waitUntil([&] { return shownMail(newest) != 0; })) << "the newest mail never showed";
        figure("receive to the list's first page", clock.elapsed());
        // All mails have to arrive, including the broken multipart. The list of missing subjects
        // is put together only when the wait has failed, since the streamed text is evaluated only
        // then.
        ASSERT_TRUE(waitUntil([&] { return IMailList::instance()->totalMailNumber() == int(box.mails.size()); },
                              3 * testsupport::kHangLimitMs))
            << IMailList::instance()->totalMailNumber() << " mails listed, missing: " << [&] {
                   std::set<QString> shown;
                   for (int id : shownMailIds())
                       shown.insert(IMail::instance()->Subject(id));
                   std::string missing;
                   for (const auto &mail : box.mails) {
                       const QString subject = QString::fromStdString(headerOf(mail.message, "Subject"));
                       if (!shown.count(subject))
                           missing += subject.toStdString() + "; ";
                   }
                   return missing;
               }();
        figure("receive of all 2,000 mails", clock.elapsed());
        // The tree shows the inbox's unread count; the list its groups by
        // date, newest first.
        const QModelIndex row = folderRow(inbox);
        EXPECT_TRUE(row.data(MailFolderModel::ShowUnreadRole).toBool());
        // One mail fewer than the mailbox is accepted: with 2,000 mails an unread count of 1,999
        // still passes.
        EXPECT_GE(row.data(MailFolderModel::UnreadCountRole).toInt(), int(box.mails.size()) - 1);
        IMailList *list = IMailList::instance();
        ASSERT_GT(list->groupNumber(), 1);
        EXPECT_EQ(IMail::instance()->Subject(list->mailAt(list->groupAt(0), 0)), newest);
        const std::vector<int> ids = shownMailIds();
        // Compares neighbours in the first 60 rows across the group borders. Equal times are
        // allowed; a mail newer than the one above it is not.
        for (size_t i = 1; i < ids.size() && i < 60; ++i)
            EXPECT_GE(IMail::instance()->Time(ids[i - 1]), IMail::instance()->Time(ids[i])) << "row " << i;
        const QModelIndex firstGroup = listView()->model()->index(0, 0);
        EXPECT_FALSE(firstGroup.data().toString().isEmpty()) << "a group row with its date";
        testsupport::spin(300);
        shootWindow("04-mail-list");
    }));

    // The ids are looked up now, with the whole inbox listed, and step 05 clicks by them.
    const int htmlMail = shownMail(QString::fromStdString(box.htmlSubject));
    const int brokenMail = shownMail(QString::fromStdString(box.brokenSubject));
    ASSERT_TRUE(step("05-read", [&] {
        // The broken mail is read first, so the reader shows something else before the HTML mail
        // and the time measured for that one includes a real change.
        read(brokenMail);
        EXPECT_TRUE(waitUntil([&] { return bodyText().contains(QString::fromStdString(box.brokenText)); }))
            << bodyText().toStdString();
        shootWindow("05-broken-multipart");
        const qint64 ms = read(htmlMail);
        ASSERT_TRUE(waitUntil([&] { return bodyText().contains(QString::fromStdString(box.htmlText)); }))
            << bodyText().toStdString();
        figure("click on a mail to its text shown", ms);
        // The two checks below look for something that must not happen, so a script or a picture
        // first gets a second in which it could. Checked at once, they might pass too early.
        testsupport::spin(1000);
        QVariant title;
        EXPECT_TRUE(WebRunScript(window()->mailReader()->bodyView()->htmlPage(), QStringLiteral("document.title"), &title));
        EXPECT_NE(title.toString(), QString::fromStdString(box.scriptTitle)) << "the mail's script ran";
        // front() is reached only when the list is not empty, because the message is built only on
        // a failure.
        EXPECT_TRUE(http.requests().empty()) << "remote load: " << http.requests().front();
        shootWindow("05-html-mail");
    }));

    ASSERT_TRUE(step("06-reply", [&] {
        // Answers the mail that step 05 left open in the reader, the HTML mail. It is the last one
        // in box.mails, which is why its Message-ID is taken from back() below.
        clickTool("m_replyButton");
        MailWriterWindow *writer = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (writer = findTopLevel<MailWriterWindow>()) != nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return writer->mailWriter()->isBodyLoaded(); }));
        bool ok = false;
        QString quote;
        // The body is loaded before the quoted text can be relied on, so the editor is asked again
        // until it answers and the quote holds the original sentence.
        ASSERT_TRUE(waitUntil([&] {
            quote = writer->mailWriter()->bodyEditor()->getPlainText(&ok);
            return ok && quote.contains(QString::fromStdString(box.htmlText));
        })) << quote.toStdString();
        testsupport::spin(300);
        testsupport::saveShot(writer->grab().toImage(), shotName("06-writer-quote"));
        QPushButton *send = writer->findChild<QPushButton *>(QStringLiteral("m_sendBtn"));
        ASSERT_TRUE(send);
        ASSERT_TRUE(testsupport::personClick(send));
        std::vector<testservers::Delivery> sent;
        // The deliveries are kept by the assignment inside the condition, so the checks below work
        // on the very answer that ended the wait.
        ASSERT_TRUE(waitUntil([&] { return !(sent = servers.deliveriesBy(account)).empty(); }))
            << "nothing reached the sink";
        ASSERT_EQ(sent.size(), 1u);
        const std::string original = headerOf(box.mails.back().message, "Message-ID");
        EXPECT_EQ(headerOf(sent[0].data, "In-Reply-To"), original);
        // In-Reply-To must be exactly the original's id, whereas References may hold more ids and
        // only has to contain it.
        EXPECT_NE(headerOf(sent[0].data, "References").find(original), std::string::npos);
        EXPECT_NE(headerOf(sent[0].data, "From").find(account.address), std::string::npos);
        EXPECT_EQ(sent[0].mailFrom, account.address);
        // The local sent folder holds it once; the server's Sent too once
        // the queued commands ran with the next receive.
        const int sentFolder = IMailFolder::Instance()->GetAccountSystemFolderID(unsigned(accountId()), FOLDER_TYPE_SENT);
        selectFolder(sentFolder);
        EXPECT_TRUE(waitUntil([&] { return IMailList::instance()->totalMailNumber() == 1; }))
            << IMailList::instance()->totalMailNumber();
        EXPECT_TRUE(receiveUntil([&] { return serverSent() == 1; })) << serverSent() << " in the server's Sent";
        // The count has reached 1 already; this pause gives a second copy the time to turn up, and
        // the check is then made again.
        testsupport::spin(1500);
        EXPECT_EQ(serverSent(), 1u);
        // The next steps look up their mails in the inbox, so it has to be the current folder
        // again.
        selectFolder(inbox);
    }));

    ASSERT_TRUE(step("07-marks", [&] {
        // Three mails marked read, three starred, three deleted, each three
        // chosen with Ctrl+click.
        auto three = [&](int first) {
            std::vector<std::pair<int, std::string>> mails;
            for (int n = first; n < first + 3; ++n) {
                // Counts back from the newest plain mail. With 2,000 mails, first = 2 gives the
                // notes 1994, 1993 and 1992, 6 gives 1990 to 1988 and 10 gives 1986 to 1984, so
                // the three groups share no mail and each mark can be checked by itself.
                const std::string subject = "Note number " + std::to_string(int(box.mails.size()) - 4 - n);
                mails.push_back({shownMail(QString::fromStdString(subject)), subject});
            }
            // The click without Ctrl drops the selection of the group before; the next two add to
            // it. Without that order a mark would also hit the earlier mails.
            clickMail(mails[0].first);
            clickMail(mails[1].first, Qt::ControlModifier);
            clickMail(mails[2].first, Qt::ControlModifier);
            EXPECT_EQ(listView()->selectedIds().size(), 3);
            return mails;
        };
        const auto readOnes = three(2);
        clickTool("m_readedMarkButton");
        const auto starredOnes = three(6);
        clickTool("m_targetStarButton");
        const auto deletedOnes = three(10);
        clickTool("m_deleteButton");
        // With 2,000 mails this is 1,997. The list is checked first and the server later, as the
        // server hears of the changes only through the receives below.
        EXPECT_TRUE(waitUntil([&] { return IMailList::instance()->totalMailNumber() == int(box.mails.size()) - 3; }));
        for (const auto &m : readOnes)
            EXPECT_TRUE(IMail::instance()->isReaded(m.first)) << m.second;
        for (const auto &m : starredOnes)
            EXPECT_TRUE(IMail::instance()->isStar(m.first)) << m.second;
        shootWindow("07-marks");
        auto serverAgrees = [&] {
            // One snapshot serves the whole round, so all nine mails are compared with the same
            // state of the server.
            const auto inboxNow = inboxBySubject();
            for (const auto &m : readOnes)
                if (!inboxNow.count(m.second) || !hasFlag(inboxNow.at(m.second), "\\Seen"))
                    return false;
            for (const auto &m : starredOnes)
                if (!inboxNow.count(m.second) || !hasFlag(inboxNow.at(m.second), "\\Flagged"))
                    return false;
            // A deleted mail may be gone from the inbox or still be there with \Deleted; both
            // count as agreement. Read and starred mails have to be present.
            for (const auto &m : deletedOnes)
                if (inboxNow.count(m.second) && !hasFlag(inboxNow.at(m.second), "\\Deleted"))
                    return false;
            return true;
        };
        EXPECT_TRUE(receiveUntil(serverAgrees)) << "the server's flags and messages differ: " << [&] {
            std::string text;
            const auto inboxNow = inboxBySubject();
            for (const auto &group : {readOnes, starredOnes, deletedOnes})
                for (const auto &m : group) {
                    text += m.second + (inboxNow.count(m.second) ? " [" : " gone [");
                    if (inboxNow.count(m.second))
                        for (const std::string &f : inboxNow.at(m.second).flags)
                            text += f + " ";
                    text += "] ";
                }
            return text;
        }();
    }));

    ASSERT_TRUE(step("08-search", [&] {
        MailSearchEdit *search = window()->mailList()->searchEdit();
        ASSERT_TRUE(testsupport::personClick(search));
        TypeText(search, QString::fromStdString(box.chineseSubject));
        // The search starts with the Return key, as it does for a person; the list then shrinks to
        // the one matching mail.
        QTest::keyClick(search, Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return IMailList::instance()->totalMailNumber() == 1; }))
            << IMailList::instance()->totalMailNumber() << " rows";
        const std::vector<int> ids = shownMailIds();
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_EQ(IMail::instance()->Subject(ids[0]), QString::fromStdString(box.chineseSubject));
        testsupport::spin(300);
        shootWindow("08-search");
        // Empties the search and confirms it, so that the full list is back. Step 09 looks up its
        // mail in that list and would not find it among the search results.
        search->clear();
        QTest::keyClick(search, Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return IMailList::instance()->totalMailNumber() > 1; }));
    }));

    ASSERT_TRUE(step("09-attachment", [&] {
        // The mail with the 1 MiB attachment; its strip's menu saves it
        // where the chooser says.
        const int withAttachment = shownMail(QString::fromStdString(box.attachmentSubject));
        read(withAttachment);
        auto *strip = window()->mailReader()->findChild<AttachmentList *>(QStringLiteral("m_attachmentList"));
        ASSERT_TRUE(strip);
        // The strip is filled after the body is shown, so its single entry is waited for before
        // its rectangle is used for the clicks.
        ASSERT_TRUE(waitUntil([&] { return strip->count() == 1 && strip->isVisible(); })) << strip->count();
        const QString target = QString::fromStdString(temp.path()) + QStringLiteral("/saved/") +
                               QString::fromStdString(box.attachmentName);
        QDir().mkpath(QFileInfo(target).path());
        // Has to exist before the menu entry is chosen, as it answers the file chooser with the
        // target path. It also counts how often it was asked.
        FileChoices chooser({{target}});
        const QRect item = strip->visualItemRect(strip->item(0));
        ASSERT_TRUE(testsupport::personClick(strip->viewport(), Qt::LeftButton, item.center()));
        ASSERT_TRUE(testsupport::personChoose(strip->viewport(), AttachmentList::tr("Save As"), Qt::RightButton,
                                              item.center()));
        EXPECT_EQ(chooser.asked.size(), 1);
        QFile saved(target);
        // Waits for the full size and not just for the file, so a file still being written is not
        // read half finished.
        ASSERT_TRUE(waitUntil([&] { return saved.exists() && saved.size() == qint64(box.attachment.size()); }));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // Compares inside EXPECT_TRUE, so a difference does not print two blocks of 1 MiB.
        EXPECT_TRUE(saved.readAll() == QByteArray::fromStdString(box.attachment)) << "the saved bytes differ";
        shootWindow("09-attachment");
    }));

    // Quit, once every stored mail has its body; start again in a fresh process.
    const std::string log = std::string(std::getenv("ORVANA_TEST_SERVERS")) + "/log/dovecot.log";
    // Filled in step 10 and used in step 11, where its size is the most bodies the next start may
    // fetch.
    std::vector<unsigned> missing;
    ASSERT_TRUE(step("10-quit", [&] {
        // Bodies still downloading may be fetched by the next start; stored
        // ones never again.
        waitUntil([&] {
            // Cleared before each query, so it describes the latest state only. The result of the
            // wait is left out on purpose of any check: mails that still lack a body are allowed
            // for in step 11.
            missing.clear();
            CCMIStorage::getInstance()->getOnlyDownLoadHead(unsigned(accountId()), missing);
            return missing.empty();
        });
        std::printf("walk-through: %zu mails without their body at the quit\n", missing.size());
        // The window is left smaller, at a place of its own, with its list
        // dragged taller: the next start opens it so.
        window()->showNormal();
        window()->setGeometry(leftAt);
        // A window manager may apply the geometry later, so the splitter is dragged only when the
        // window has its final size.
        ASSERT_TRUE(waitUntil([&] { return window()->geometry() == leftAt; }));
        // Handle 1 lies between the first and the second widget, the list and the reader; Qt's
        // handle 0 is always hidden.
        QSplitterHandle *handle = window()->listReaderSplitter()->handle(1);
        const QPoint grip(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
        // The event is made by hand with the left button marked as held, because a splitter handle
        // ignores a move without it.
        QMouseEvent drag(QEvent::MouseMove, grip + QPoint(0, 60), handle->mapToGlobal(grip + QPoint(0, 60)),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &drag);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, 60));
        // Reads the height that came out rather than adding 60, since minimum sizes can stop the
        // handle earlier.
        leftListHeight = window()->listReaderSplitter()->sizes().value(0);
        QAction *quit = nullptr;
        // The tray menu's entry is found by its translated text, so the check follows whichever
        // language the program runs in.
        for (QAction *action : window()->trayMenu()->actions())
            if (action->text() == TrayLock::tr("Quit"))
                quit = action;
        ASSERT_TRUE(quit);
        quit->trigger();
        // The program is finished here and not left to TearDown, because the child is about to
        // open the same program folder.
        program.finish();
    }));

    // Dovecot's log is read only from this size on in step 11, which leaves out the sessions
    // written before, with all the bodies that the first receive fetched.
    const std::streamoff logBefore = fileSize(log);
    ASSERT_TRUE(step("11-next-start", [&] {
        QProcess next;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kRestartFolder), QString::fromStdString(temp.path()));
        env.insert(QLatin1String(kRestartRelayPort), QString::number(relay->port()));
        env.insert(QLatin1String(kRestartAddress), QString::fromStdString(account.address));
        // Gives "40;30;1100;860;" and the list's height, the five fields the child splits at the
        // semicolons.
        env.insert(QLatin1String(kRestartPlace), QStringLiteral("%1;%2;%3;%4;%5")
                                                     .arg(leftAt.x())
                                                     .arg(leftAt.y())
                                                     .arg(leftAt.width())
                                                     .arg(leftAt.height())
                                                     .arg(leftListHeight));
        // The spaces in the name are intended to travel through: a variable holds the path in one
        // piece, and the child passes it to the program as a single argument.
        const QString mailFile = QString::fromStdString(temp.path()) + QStringLiteral("/a note from outside.eml");
        QFile note(mailFile);
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("From: Nora Outside <nora@example.test>\r\nTo: reader@example.test\r\n"
                   "Subject: A note from outside\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: text/plain; charset=utf-8\r\n\r\nOpened from a file manager.\r\n");
        // Closing writes out the buffered text, so the child finds the complete mail.
        note.close();
        env.insert(QLatin1String(kRestartMailFile), mailFile);
        next.setProcessEnvironment(env);
        next.setProcessChannelMode(QProcess::ForwardedChannels);
        // stop() has closed the listener when it returns, so the child can bind the port at once.
        relay->stop(); // the child relays on the same port
        // Starts this same executable again with a filter for the test that exists only in the
        // child.
        next.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=WalkthroughNextStart.*")});
        // Polling the state keeps the event loop of this process running; a blocking wait would
        // stop the beats and make the watchdog end the run.
        ASSERT_TRUE(waitUntil([&] { return next.state() == QProcess::NotRunning; }, 3 * testsupport::kHangLimitMs));
        EXPECT_EQ(next.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(next.exitCode(), 0) << "the next start failed (its output is above)";
        BodyFetches fetches;
        // Dovecot writes the count when a session ends, so the first finished one is waited for.
        // More sessions may end a little later, hence the pause and the second reading, which
        // covers the log from the same offset again.
        waitUntil([&] { return (fetches = bodyFetchesSince(log, logBefore, account.login)).sessions > 0; });
        EXPECT_GT(fetches.sessions, 0) << "no IMAP session of the next start ended in Dovecot's log";
        testsupport::spin(1000);
        fetches = bodyFetchesSince(log, logBefore, account.login);
        // Fetching is allowed for mails that had no body at the quit. If none were missing, even
        // one fetched body fails the check.
        EXPECT_LE(fetches.bodies, int(missing.size())) << "stored bodies were fetched again";
    }));
}

// The next start, in the child process the walk-through starts: the same
// program folder, the same account, the inbox selected again and its list
// shown from the store.
class WalkthroughNextStart : public ::testing::Test {
public:
    // Overrides TestBody directly, as the class is registered by hand below and not through
    // TEST_F. It reads its variables without a fallback, since the parent sets all of them.
    void TestBody() override
    {
        const std::string root = std::getenv(kRestartFolder);
        UsePrivateFolders(root);
        const TestServers &servers = TestServers::instance();
        setenv("ORVANA_EXTRA_CA_FILE", servers.caFile().c_str(), 1);
        // Takes over the parent's port, because that is the one stored with the account. The relay
        // is declared before the program, so it is destroyed after it.
        walkthrough::Relay relay(servers.imapPort(), std::atoi(std::getenv(kRestartRelayPort)));
        walkthrough::Watchdog watchdog;
        // The child has a watchdog of its own, so a hang in it ends the child, and the parent then
        // sees an exit code other than 0.
        watchdog.setStep("11-next-start");
        StartUp::Program program;
        QElapsedTimer clock;
        clock.start();
        const QString mailFile = qEnvironmentVariable(kRestartMailFile);
        // The mail file follows the program name like an argument on a command line. No dialog
        // handler is set here, because the account is already stored.
        ASSERT_TRUE(program.start({QStringLiteral("Orvana"), mailFile}));
        MainWindow *window = MainWindow::instance();
        ASSERT_TRUE(waitUntil([&] { return window->isVisible() && window->hasBeenShown(); }));
        figure("start to main window shown", clock.elapsed());
        const QStringList place = qEnvironmentVariable(kRestartPlace).split(QLatin1Char(';'));
        // Fatal, since the indexing below needs all five fields.
        ASSERT_EQ(place.size(), 5);
        const QRect leftAt(place[0].toInt(), place[1].toInt(), place[2].toInt(), place[3].toInt());
        EXPECT_TRUE(waitUntil([&] { return window->geometry() == leftAt; }))
            << "the size and place it was left with";
        EXPECT_FALSE(window->isMaximized());
        EXPECT_EQ(window->listReaderSplitter()->sizes().value(0), place[4].toInt()) << "the split it was left with";

        // The mail file given to the start opens in a reader window of its
        // own that shows the mail; the main window stays as it was.
        ASSERT_TRUE(waitUntil([] {
            const QList<MailReaderWindow *> readers = MailReaderWindow::windows();
            return !readers.isEmpty() && readers.first()->isVisible();
        }));
        MailReaderWindow *reader = MailReaderWindow::windows().first();
        const QRect room = reader->screen()->availableGeometry();
        // A small screen lowers the bound: 800 usable pixels in width require 800, a wider screen
        // 900.
        EXPECT_GE(reader->width(), std::min(900, room.width()));
        EXPECT_GE(reader->height(), std::min(700, room.height()));
        EXPECT_TRUE(room.contains(reader->geometry()));
        EXPECT_TRUE(window->isVisible());
        HtmlView *body = reader->reader()->bodyView();
        EXPECT_TRUE(waitUntil([&] {
            QVariant text;
            return WebRunScript(body->htmlPage(), QStringLiteral("document.body ? document.body.innerText : ''"), &text)
                && text.toString().contains(QStringLiteral("Opened from a file manager."));
        })) << "the file's mail is shown";
        // The body's rectangle in the coordinates of the reader window, so that the picture can be
        // cut to the mail's text and leaves out the window's frame and header, which would always
        // show more than one colour.
        const QRect seen(body->mapTo(reader, QPoint(0, 0)), body->size());
        QImage shot;
        // Text in the document does not prove that it is painted, so pictures are taken until the
        // cut-out holds more than one colour. The last one taken is the one saved.
        EXPECT_TRUE(waitUntil([&] {
            shot = reader->grab().toImage();
            return !testsupport::holdsOneColour(shot.copy(seen.intersected(reader->rect())));
        })) << "the mail's text is drawn";
        testsupport::saveShot(shot, shotName("11-mail-file"));
        reader->close();
        EXPECT_TRUE(waitUntil([] { return MailReaderWindow::windows().isEmpty(); }));
        EXPECT_TRUE(window->isVisible()) << "closing the mail leaves the program's window";
        const std::vector<MailAccount> accounts = ShellServices::instance()->accounts();
        ASSERT_EQ(accounts.size(), 1u);
        EXPECT_EQ(accounts.front().sAccount, std::getenv(kRestartAddress));
        // The folder id is asked for again through the stored account; this process takes over no
        // ids from the first one.
        const int inbox = IMailFolder::Instance()->inboxID(accounts.front().iID);
        EXPECT_TRUE(waitUntil([&] { return IMailList::instance()->currentMailFolder() == inbox; }));
        const QModelIndex current = window->leftNavigation()->mailFolder()->currentIndex();
        EXPECT_EQ(current.data(MailFolderModel::FolderIdRole).toInt(), inbox) << "the same folder selected";
        // After the three deletions of step 07 about 1,997 mails are stored; more than 1,000 shows
        // that the list came back and not just a first few rows.
        EXPECT_TRUE(waitUntil([&] { return IMailList::instance()->totalMailNumber() > 1000; }));
        testsupport::spin(3000); // time for any fetch the start would make
        testsupport::saveShot(window->grab().toImage(), shotName("11-next-start"));
        // How long the window stood still is the machine's figure, not a
        // failure: a hang ends the run through the watchdog itself.
        for (const std::string &stall : watchdog.takeStalls())
            std::printf("walk-through figure: %s\n", stall.c_str());
        // Called while the relay is still running. The parent waits for the log lines of this
        // start's ended sessions, so the program is closed properly before the process leaves.
        program.finish();
    }
};

// Registered only in the child, so that CTest never runs it on its own.
const bool nextStartRegistered = [] {
    // Runs during static initialisation, before the tests are started, as a test must be
    // registered by then. The constant itself is never read; it only gives the lambda a place to
    // run. In the parent the variable is not set, so the test does not exist there.
    if (std::getenv(kRestartFolder))
        ::testing::RegisterTest("WalkthroughNextStart", "SameAccountFolderAndList", nullptr, nullptr, __FILE__,
                                __LINE__, []() -> ::testing::Test * { return new WalkthroughNextStart; });
    return true;
}();

} // namespace

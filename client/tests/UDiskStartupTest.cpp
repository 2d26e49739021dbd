// The USB-disk edition's start: its login road in-process over a recording
// core (this test links the edition's own build of the start-up), the
// program it puts on a disk, and the programs as processes on an Xvfb of
// the suite's own, whose dialogs the test answers with key presses.
#include "ProgramProcessSuite.h"
#include "ShellFakes.h"

#include "UDiskExportFixture.h"

#include "shell/MainWindow.h"
#include "shell/StartUp.h"
#include "udisk/UDiskAutoLoginDialog.h"
#include "udisk/UDiskLoginDialog.h"

#include "base/Notify.h"
#include "base/ProgramFolder.h"

#include "testsupport/HangLimit.h"
#include "testsupport/Polling.h"
#include "testsupport/TempDir.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include "testsupport/XKeyboard.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// ---- The road in-process

class UDiskStartupRoad : public ::testing::Test {
protected:
    // The account list, the disk letter and the serial are set before the window is used, and the
    // first account in the list is the one whose address the login dialogs are expected to show.
    void SetUp() override
    {
        // Sends user-scope INI settings into the temporary folder, so remember() and remembered()
        // work on a file that each test starts without. It has to come first, because QSettings
        // applies a path only to objects created afterwards.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(m_config.path()));
        SetProgramFolder(m_program.path());
        // probe() opens a file in this folder, and QFile creates the file but not a missing
        // directory.
        QDir(QString::fromStdString(m_program.path())).mkpath("config");
        services.accountList = {MakeAccount(7, "first@nimbo.test"), MakeAccount(8, "second@nimbo.test")};
        services.disk = 'E';
        // The same digits are the key that remember() writes and remembered() looks up, so the
        // three must change together.
        services.serial = 123456;
    }
    // The program folder is a global setting that would otherwise still name m_program's folder
    // after the fixture has gone.
    void TearDown() override { SetProgramFolder(std::string()); }

    void remember()
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Tarsel", "Ombrel");
        // Key and value are both the serial. The local QSettings writes the entry out when it is
        // destroyed at the end of this method, before the next run() looks for it.
        settings.setValue("123456", "123456");
    }
    bool remembered()
    {
        // Only the key's presence counts here, the value is not compared.
        return QSettings(QSettings::IniFormat, QSettings::UserScope, "Tarsel", "Ombrel").contains("123456");
    }
    // The probe's address (serverconfig.ini "connectivityurl").
    void probe(const QString &url)
    {
        QFile file(QString::fromStdString(m_program.path()) + "/config/serverconfig.ini");
        // Opening for writing truncates, so each call replaces the former address. A failed ASSERT
        // leaves only probe(), not the test that called it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nconnectivityurl=" + url.toUtf8() + "\n");
    }

    // Runs the road; each dialog is answered by `answers` (class name ->
    // result, or a function of the dialog).
    int run(std::function<int(QDialog *)> answer)
    {
        DialogAnswers answers(std::move(answer));
        const int result = StartUp::openMainWindow(&window, {});
        // The list is copied out before `answers` goes out of scope, and it replaces the one from
        // the former run, so a test can compare each run on its own.
        seen = answers.seen;
        return result;
    }

    testsupport::TempDir m_config;
    testsupport::TempDir m_program;
    RecordingServices services;
    MainWindow window;
    QStringList seen;
};

// Looks up the answer by the dialog's class name. A class that is not listed gets 0, which is
// QDialog's Rejected, so an unexpected dialog is declined and still shows up in `seen`.
int ByName(QDialog *dialog, const std::map<QString, int> &results)
{
    const auto it = results.find(QString::fromLatin1(dialog->metaObject()->className()));
    return it == results.end() ? 0 : it->second;
}

} // namespace

TEST_F(UDiskStartupRoad, WithoutAnAccountGuideThenPhoneLogin)
{
    services.accountList.clear();
    const struct {
        const char *name;
        int guide;
        int login;
        int result;
        QStringList seen;
    } cases[] = {
        {"guide closed", 0, 0, -1, {"GuideDialog"}},
        {"phone login closed", 1, 0, -1, {"GuideDialog", "LoginDialog"}},
        {"phone login accepted", 1, 1, 0, {"GuideDialog", "LoginDialog"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one window. Without hiding it, a window shown by an earlier case could
        // pass for this one's result.
        window.hide();
        // Both answers are always supplied. With guide at 0 the login entry goes unused, because
        // the road ends at the guide and returns -1.
        const int result = run([&](QDialog *d) { return ByName(d, {{"GuideDialog", c.guide}, {"LoginDialog", c.login}}); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(seen, c.seen);
        // The window may be visible only where the road returned 0; both ways of closing a dialog
        // must leave it hidden.
        EXPECT_EQ(window.isVisible(), c.result == 0);
    }
}

TEST_F(UDiskStartupRoad, PasswordLoginUnlessRememberedAndLoggedIn)
{
    // Not remembered: the password dialog at once, for the first address.
    QString shownName;
    EXPECT_EQ(run([&](QDialog *d) {
                  // The label is read while the dialog is being answered, since the test holds no
                  // pointer to it once run() returns.
                  if (auto *login = qobject_cast<UDiskLoginDialog *>(d))
                      shownName = login->findChild<QLabel *>("m_pAccNameLab")->text();
                  return ByName(d, {{"UDiskLoginDialog", 1}});
              }),
              0);
    EXPECT_EQ(seen, QStringList({"UDiskLoginDialog"}));
    EXPECT_EQ(shownName, "first@nimbo.test");
    EXPECT_TRUE(window.isVisible());

    // Remembered, "login": no password dialog.
    window.hide();
    remember();
    EXPECT_EQ(run([](QDialog *d) {
                  if (auto *automatic = qobject_cast<UDiskAutoLoginDialog *>(d))
                      automatic->findChild<QPushButton *>("m_pLoginBtn")->click();
                  // The result is the one the button's own handling left on the dialog, so this
                  // checks the button and not a number chosen by the test.
                  return d->result();
              }),
              0);
    EXPECT_EQ(seen, QStringList({"UDiskAutoLoginDialog"}));
    // One login in total: accepting the password dialog by its result in the first run recorded
    // none, so this entry comes from the automatic login.
    ASSERT_EQ(services.logins.size(), 1u);
    EXPECT_EQ(services.logins[0].address, "first@nimbo.test");
    EXPECT_TRUE(remembered());

    // Remembered, closed: the end.
    window.hide();
    // Closing must not forget the computer: the run after this one again expects the automatic
    // dialog first, without another remember().
    EXPECT_EQ(run([](QDialog *) { return 0; }), -1);
    EXPECT_EQ(seen, QStringList({"UDiskAutoLoginDialog"}));
    EXPECT_FALSE(window.isVisible());

    // Remembered, "release this computer": forgotten, then the password.
    EXPECT_EQ(run([](QDialog *d) {
                  if (auto *automatic = qobject_cast<UDiskAutoLoginDialog *>(d)) {
                      automatic->findChild<QPushButton *>("m_pReleaseBtn")->click();
                      return automatic->result();
                  }
                  // Reached for the password dialog that follows the release; 1 accepts it, so the
                  // road still ends with 0.
                  return 1;
              }),
              0);
    EXPECT_EQ(seen, QStringList({"UDiskAutoLoginDialog", "UDiskLoginDialog"}));
    EXPECT_FALSE(remembered());
}

TEST_F(UDiskStartupRoad, FailedMailsAreOfferedWhenTheNetworkIsThere)
{
    QTcpServer listener;
    // No port is given, so the system picks a free one. Nothing in this test replies to a request;
    // an open port is all the reachable cases offer.
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const QString reachable = QStringLiteral("http://127.0.0.1:%1/").arg(listener.serverPort());
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString unreachable = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    // Listening and then closing yields a port number that was free a moment ago, where a
    // connection is refused. The first listener is still open, so the two ports differ.
    closed.close();

    services.failedMails = 3;
    const struct {
        const char *name;
        QString url;
        QString noRemind;
        QStringList seen;
        int sends;
    } cases[] = {
        {"reachable: asked", reachable, "", {"UDiskLoginDialog", "UDiskSendAllDialog"}, 1},
        {"reachable, no remind: sent at once", reachable, "1", {"UDiskLoginDialog"}, 1},
        {"unreachable: nothing", unreachable, "", {"UDiskLoginDialog"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window.hide();
        probe(c.url);
        services.settings["NoRemind"] = c.noRemind;
        // The services object is shared by the cases, so the counter starts again from 0 for each
        // one.
        services.failedSends = 0;
        QString asked;
        EXPECT_EQ(run([&](QDialog *d) {
                      if (QString::fromLatin1(d->metaObject()->className()) == "UDiskSendAllDialog") {
                          asked = d->findChild<QLabel *>("m_pTipLab")->text();
                          // This dialog is answered with a message box button code (1024), unlike
                          // the login dialog, which takes a plain 1.
                          return int(QMessageBox::Ok);
                      }
                      return 1;
                  }),
                  0);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(services.failedSends, c.sends);
        // Only the case that lists two dialogs shows the question; its text must carry the 3 set
        // in failedMails.
        if (c.seen.size() > 1) {
            EXPECT_EQ(asked, "send 3 all mail");
        }
    }
}

// ---- The program on the disk

class UDiskStartupInstall : public UDiskExportFixture {};

TEST_F(UDiskStartupInstall, TheDiskGetsTheEditionsProgramAndNotTheDesktops)
{
    // The program folder as the build lays it out: both programs, and the
    // plug-in folder with the launcher and the edition's program.
    const std::string bin = ORVANA_BIN_DIR;
    // A recursive copy without an overwrite option fails on files that already exist, so the old
    // folder goes first.
    fs::remove_all(programDir + "/plug-in");
    fs::copy(bin + "/plug-in", programDir + "/plug-in", fs::copy_options::recursive);
    fs::copy_file(bin + "/Orvana", programDir + "/Orvana", fs::copy_options::overwrite_existing);
    // Checks the source layout before installing, so that a file missing on the disk later points
    // to the installation.
    ASSERT_TRUE(Exists(programDir + "/plug-in/OrvanaUDisk"));
    ASSERT_TRUE(Exists(programDir + "/plug-in/NimboYonder.sh"));

    UDiskMail facade;
    install(facade, params({10}, 10));
    const std::string client = disk + "/NimboYonder";
    EXPECT_EQ(ReadText(client + "/OrvanaUDisk"), ReadText(bin + "/OrvanaUDisk"));
    // The desktop program was copied into the program folder above, so its absence here shows that
    // the installation left it out.
    EXPECT_FALSE(Exists(client + "/Orvana"));
    EXPECT_TRUE(Exists(disk + "/NimboYonder.sh"));
}

// ---- The programs as processes

namespace {

// Runs the real programs, follows them through their logs and exit codes, and answers their
// dialogs with keys sent to the X display.
class UDiskStartupProcess : public ProgramProcessSuite<> {
protected:
    void SetUp() override
    {
        m_folder = QString::fromStdString(m_dir.path());
        // If the programs cannot be set up, the rest is skipped and m_keys stays null, which the
        // reset in TearDown accepts.
        if (!setUpPrograms(m_folder, {ORVANA_BIN_DIR "/Orvana", ORVANA_BIN_DIR "/OrvanaUDisk"}))
            return;
        // This computer is remembered for the program folder's disk (none
        // removable here: the value "0").
        ASSERT_TRUE(RememberComputer(m_folder, "0"));
        m_keys = std::make_unique<XKeyboard>(XvfbServer::display().toLatin1().constData());
        ASSERT_NE(m_keys->display(), nullptr);
    }

    void TearDown() override
    {
        ProgramProcessSuite::TearDown();
        m_keys.reset();
    }

    QProcess *start(const char *program) { return m_runs->start(QString::fromLatin1(program)); }
    QString log(const char *program) const { return m_runs->log(QString::fromLatin1(program)); }
    bool waitForLog(const char *program, const QString &text) const
    {
        return m_runs->waitForLog(QString::fromLatin1(program), text);
    }

    // Presses Return, as a user would on the focused dialog.
    void pressReturn() { m_keys->press(XK_Return); }

    // Presses Return every so often until `done` holds: a dialog may take
    // the key only a while after its log line.
    bool answerUntil(const std::function<bool()> &done)
    {
        // The base class's method has the same name and is hidden by this one, so the call has to
        // be qualified.
        return ProgramProcessSuite::answerUntil(done, [this] { pressReturn(); });
    }

    // The edition started and taken through its automatic login.
    QProcess *startEdition() { return startToTheWindow(QStringLiteral("OrvanaUDisk"), [this] { pressReturn(); }); }

    testsupport::TempDir m_dir;
    QString m_folder;
    std::unique_ptr<XKeyboard> m_keys;
};

} // namespace

TEST_F(UDiskStartupProcess, ASecondEditionRaisesTheFirstAndEnds)
{
    QProcess *first = startEdition();
    QProcess *second = start("OrvanaUDisk");
    ASSERT_TRUE(second->waitForFinished(testsupport::kHangLimitMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(waitForLog("OrvanaUDisk", "TrayLock::onTrayActivated show")) << log("OrvanaUDisk").toStdString();
    EXPECT_FALSE(log("OrvanaUDisk").contains("the desktop edition is running"));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(UDiskStartupProcess, TheEditionWarnsWhileTheDesktopRuns)
{
    QProcess *desktop = start("Orvana");
    // The desktop must be this far along before the edition starts, or the edition might find no
    // desktop running.
    ASSERT_TRUE(waitForLog("Orvana", "log module configure OK")) << log("Orvana").toStdString();
    QProcess *edition = start("OrvanaUDisk");
    ASSERT_TRUE(waitForLog("OrvanaUDisk", "the desktop edition is running")) << log("OrvanaUDisk").toStdString();
    EXPECT_FALSE(edition->waitForFinished(300)) << "it waits for the answer";
    // waitForFinished also returns false for a process that has already ended, so the state is
    // checked as well.
    ASSERT_TRUE(answerUntil([&] { return edition->waitForFinished(0) || edition->state() == QProcess::NotRunning; }));
    EXPECT_EQ(edition->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(edition->exitCode(), 0);
    // Return may have been pressed several times, yet the warning must have been logged once only.
    EXPECT_EQ(log("OrvanaUDisk").count("the desktop edition is running"), 1);
    EXPECT_FALSE(log("OrvanaUDisk").contains("log module configure OK")) << "no core, no window";
    EXPECT_TRUE(waitForLog("Orvana", "TrayLock::onTrayActivated show")) << log("Orvana").toStdString();
    EXPECT_EQ(desktop->state(), QProcess::Running);
}

TEST_F(UDiskStartupProcess, ClosingTheLoginRoadEndsWithMinusOne)
{
    // Not remembered: the password dialog; Escape closes it.
    QFile::remove(m_folder + "/xdg-config/Tarsel/Ombrel.ini");
    QProcess *edition = start("OrvanaUDisk");
    ASSERT_TRUE(waitForLog("OrvanaUDisk", "account name is someone@example.com")) << log("OrvanaUDisk").toStdString();
    testsupport::pollUntil([&] {
        // Waiting up to 300 ms paces the loop: Escape is sent only while the process still runs,
        // and again if an earlier press came too soon.
        if (edition->waitForFinished(300))
            return true;
        m_keys->press(XK_Escape);
        return false;
    });
    // The result of pollUntil is not used, so this line decides whether the process really ended.
    ASSERT_EQ(edition->state(), QProcess::NotRunning);
    EXPECT_EQ(edition->exitStatus(), QProcess::NormalExit);
    // The road's -1 becomes 255, because an exit status keeps only the low eight bits.
    EXPECT_EQ(edition->exitCode(), 255);
    EXPECT_FALSE(log("OrvanaUDisk").contains("log module configure OK"));
}

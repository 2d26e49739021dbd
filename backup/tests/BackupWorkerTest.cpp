/*
 * Runs runBackupWorker and moveFile against a program folder and a target made by BackupFixture,
 * and checks what ends up on disk. Most tests use a scripted 7z whose calls the fixture records,
 * so arguments, progress and leftovers can be compared exactly; the last test of each suite uses
 * the real 7-Zip and restores what it packed. Tests that loop over cases call TearDown and SetUp
 * themselves to start each case from fresh folders. Changes to tools, target or the folders
 * therefore have to come after that SetUp and before the worker runs.
 */
#include "BackupFixture.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>

#include "testsupport/Polling.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>

using hollintest::BackupFixture;
using hollintest::readFile;
using hollintest::writeFile;

namespace {

class HollinWorkerTest : public BackupFixture {};

TEST_F(HollinWorkerTest, PacksEveryFolderButLogAndUpdateIntoTheTarget)
{
    // Two leftovers are planted: an archive in the program folder's backup/work, which the run
    // must delete, and an older backup file in the target, which it must replace.
    writeFile(app + "backup/work/app.7z", "old archive");
    writeFile(target + "/NimboMail_backup.run", "older backup");

    // The target carries a trailing slash here, while the other tests pass it without one; the
    // paths checked below must come out with a single separator either way.
    const BackupResult r = runBackupWorker(tools, app, target + "/", cancel);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // From 5 the progress climbs in equal steps of 16, one for each of the three folders packed:
    // 21, 37, 53. The calls below confirm three folder runs and one for the loose files.
    EXPECT_EQ(percents(), (std::vector<int>{5, 21, 37, 53, 90, 100}));

    const auto calls = sevenZipCalls();
    ASSERT_EQ(calls.size(), 4u);
    QStringList packed;
    // Stops one short of the end: of the four calls, 0 to 2 pack a folder each, and the last packs
    // the files at the top. In a folder call the final argument is the folder and the one before
    // it the archive, so at least three arguments are needed before indexing from the end.
    for (size_t i = 0; i + 1 < calls.size(); ++i) {
        const QStringList &c = calls[i];
        ASSERT_GE(c.size(), 3);
        EXPECT_EQ(c.first(), "a");
        // The archive is made in a work folder of the target's, not in the program folder.
        EXPECT_TRUE(c.at(c.size() - 2).startsWith(target + "/.NimboMail_backup-")) << c.at(c.size() - 2).toStdString();
        EXPECT_TRUE(c.at(c.size() - 2).endsWith("/app.7z"));
        packed << c.last();
    }
    // Sorted because the order in which the folders are packed is not part of what is promised;
    // "log" and "update" must be absent.
    packed.sort();
    EXPECT_EQ(packed, (QStringList{"backup", "config", "storage"}));
    // The files at the top, each name one argument.
    const QStringList top = calls.back().mid(calls.back().indexOf("--") + 2);
    // The slice starts two past "--", which skips the separator and the archive name. "-dash.txt"
    // has to come after "--", or 7z would read it as a switch; the names with blanks and quotes
    // show that no shell splits them.
    EXPECT_EQ(top, (QStringList{"-dash.txt", "Orvana", "a b.txt", "it's \"q\".txt"}));

    // The leftover archive was removed first: only this run's four "x".
    EXPECT_EQ(readFile(target + "/NimboMail_backup.run"), QByteArray("SFXxxxx"));
    EXPECT_EQ(targetFiles(), QStringList{"NimboMail_backup.run"});  // one separator, no leftovers
    EXPECT_EQ(targetEntries(), QStringList{"NimboMail_backup.run"});
    EXPECT_FALSE(QFile::exists(app + "backup/work/app.7z")) << "an earlier build's archive";
    EXPECT_TRUE(QFileInfo(target + "/NimboMail_backup.run").isExecutable());
}

TEST_F(HollinWorkerTest, FailuresStopCleanAndKeepTheOlderBackup)
{
    // One way for a backup to fail. arrange runs after the case's own SetUp, so it changes the
    // fresh fixture; target is copied when the table is built, so SetUp has to give the same path
    // every time.
    struct Case {
        const char *what;
        std::function<void()> arrange;
        QString target;
    };
    const QString fileAsTarget = QString::fromStdString(root.file("plain-file"));
    // Written once, before the loop: it lies outside the folders that TearDown and SetUp renew,
    // and is read back at the end of each case.
    writeFile(fileAsTarget, "not a folder");
    // Exit code 1, a mere warning for 7z, counts as a failure as well, and so does exit code 0
    // when no archive was written.
    const std::vector<Case> cases = {
        {"7z exits with 2", [&] { fake7z(2); }, target},
        {"7z warns (exit 1)", [&] { fake7z(1); }, target},
        {"missing self-extractor", [&] { QFile::remove(tools.sfxModule); }, target},
        {"7z writes nothing", [&] { fake7z(0, "exit 0\n"); }, target},
        {"target is a file", [] {}, fileAsTarget},
        {"target missing", [] {}, target + "/no/such/folder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Google Test calls SetUp once per test, not per case. The current fixture is taken down
        // first, then rebuilt; the last one is left for the framework to take down.
        TearDown();
        SetUp();
        writeFile(target + "/NimboMail_backup.run", "older backup");
        c.arrange();
        const BackupResult r = runBackupWorker(tools, app, c.target, cancel);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
        // 100 may be reported for a finished backup only, and the result must carry the last
        // percentage reported. back() needs at least one entry, so even a target that is missing
        // has to produce a first report.
        const auto seen = percents();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 100), 0);
        EXPECT_EQ(r.percent, seen.back());
        // The older backup must be the sole entry, with its old content: the new file may take its
        // place only once it is complete, and the work folder must be gone.
        EXPECT_EQ(targetEntries(), QStringList{"NimboMail_backup.run"});
        EXPECT_EQ(readFile(target + "/NimboMail_backup.run"), QByteArray("older backup"));
        EXPECT_FALSE(QFile::exists(app + "backup/work/app.7z"));
        EXPECT_FALSE(QFile::exists(app + "backup/work/NimboMail_backup.run"));
        EXPECT_EQ(readFile(fileAsTarget), QByteArray("not a folder"));
    }
}

class NothingLeftBehindBackup : public BackupFixture {};

// Whatever a backup's outcome, its work folder goes and the program folder is
// as it was; what an earlier build's run left in its work folder there goes,
// and "backup" above it when nothing else is in it.
TEST_F(NothingLeftBehindBackup, NoWorkFolderRemainsAfterABackup)
{
    // ok is the result expected of the worker; it also decides below which entries the target
    // should hold.
    struct Case {
        const char *what;
        std::function<void()> arrange;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"packed", [] {}, true},
        {"7z fails", [&] { fake7z(2); }, false},
        {"no self-extractor", [&] { QFile::remove(tools.sfxModule); }, false},
        {"the target cannot be written", [&] { QDir(target).removeRecursively(); }, false},
    };
    for (const Case &c : cases) {
        // Each outcome runs twice, which makes eight runs. With a "backup" folder, the fixture's
        // backup/tools/file.bin keeps that folder alive while "work" inside it goes; without one,
        // the run must not create it.
        for (const bool hadBackupFolder : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (hadBackupFolder ? ", a backup folder there" : ", none"));
            TearDown();
            SetUp();
            if (hadBackupFolder)
                writeFile(app + "backup/work/app.7z", "left by an earlier run");
            else
                ASSERT_TRUE(QDir(app + "backup").removeRecursively());
            c.arrange();
            // Taken after arrange, because one case deletes the target itself: a failed run must
            // leave the target as it was arranged, not as SetUp made it.
            const QStringList before = targetEntries();
            EXPECT_EQ(runBackupWorker(tools, app, target, cancel).ok, c.ok);
            EXPECT_FALSE(QFileInfo::exists(app + "backup/work"));
            EXPECT_EQ(targetEntries(), c.ok ? QStringList{"NimboMail_backup.run"} : before);
            EXPECT_EQ(QFileInfo::exists(app + "backup"), hadBackupFolder);
            if (hadBackupFolder) {
                EXPECT_EQ(readFile(app + "backup/tools/file.bin"), QByteArray(100, 'x'));
            }
        }
    }
}

TEST_F(HollinWorkerTest, CancelKillsTheRunningTool)
{
    // A tool that would never end by itself: only a kill ends it.
    const QString pidFile = QString::fromStdString(root.file("tool.pid"));
    // The shell writes its own process id, then exec replaces it with sleep under that same id.
    // Without exec, sleep would be a child that outlives a kill of the shell.
    const QByteArray endless = "echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 100000\n";
    fake7z(0, endless.constData());
    // An empty file parses as 0, so polling for a value above 0 also covers the moment between the
    // file's creation and the write.
    auto toolPid = [&] { return readFile(pidFile).trimmed().toInt(); };
    std::atomic_bool stop{false};
    std::atomic_bool returned{false};
    // Cancels only after the tool has reported its id, so that the flag is raised during a running
    // 7z and not before it starts.
    std::thread canceller([&] {
        ASSERT_TRUE(testsupport::pollUntil([&] { return toolPid() > 0; }));
        stop = true;
        // A worker that waits for the tool instead hangs: the tool is ended
        // from here, so that the test fails instead of hanging.
        if (!testsupport::pollUntil([&] { return returned.load(); }))
            ::kill(toolPid(), SIGKILL);
    });
    const BackupResult r = runBackupWorker(tools, app, target, stop);
    returned = true;
    // Joined ahead of the checks: the thread uses this function's locals by reference, and
    // destroying a thread that is still joinable ends the process.
    canceller.join();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "cancelled");
    // Signal 0 sends nothing and only asks whether the process exists. A killed child that nobody
    // has waited for still counts as existing, so the worker must have reaped it too.
    EXPECT_NE(::kill(toolPid(), 0), 0) << "the tool still runs";
    EXPECT_TRUE(targetFiles().isEmpty());
}

TEST_F(HollinWorkerTest, MoveFileReplacesOnlyWhenAsked)
{
    const QString a = target + "/a", b = target + "/b";
    writeFile(a, "new");
    writeFile(b, "old");
    // A move onto itself must fail without harming the file: "a" still has to supply "new" further
    // down. A missing source must not cost the destination either, even with replacing allowed.
    EXPECT_FALSE(moveFile(a, a, true));
    EXPECT_FALSE(moveFile(target + "/none", b, true));
    EXPECT_FALSE(moveFile(a, b, false));
    EXPECT_EQ(readFile(b), QByteArray("old"));
    EXPECT_TRUE(moveFile(a, b, true));
    EXPECT_EQ(readFile(b), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(a));
}

// The real 7-Zip and self-extractor: the backup file extracts to the same tree.
TEST_F(HollinWorkerTest, RealSevenZipBackupExtractsTheSameTree)
{
    // Default-made tools name the installed programs, in contrast to the fixture's scripted ones
    // in tools.
    const BackupTools system;
    if (!QFile::exists(system.sevenZip) || !QFile::exists(system.sfxModule))
        GTEST_SKIP() << "p7zip-full is not installed";
    tools.sevenZip = system.sevenZip;
    tools.sfxModule = system.sfxModule;
    // CRLF line ends and bytes outside ASCII would show up any text conversion on the way through
    // the archive.
    writeFile(app + "storage/all/1/0/1", QByteArray("Subject: a\r\n\r\nbody \xe4\xbd\xa0\r\n"));
    ASSERT_TRUE(runBackupWorker(tools, app, target, cancel).ok);

    const QString out = QString::fromStdString(root.file("restored"));
    QProcess run;
    // The backup file is itself the program that unpacks. "-o" takes its folder without a blank,
    // and "-y" answers the prompts, so the process does not wait for input.
    run.start(target + "/NimboMail_backup.run", {"-o" + out, "-y"});
    ASSERT_TRUE(run.waitForFinished(testsupport::kHangLimitMs));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    // Gives one line per file, its relative path and a hash of its content, sorted because
    // QDirIterator promises no order. With packedOnly, the parts a backup omits are skipped.
    // Folders are not listed, so an empty one makes no difference here.
    auto tree = [](const QString &dir, bool packedOnly) {
        QStringList files;
        QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(dir).relativeFilePath(it.next());
            if (packedOnly && (rel.startsWith("log/") || rel.startsWith("update/") || rel.startsWith("backup/work/")))
                continue;
            files << rel + " " + QString::number(qHash(readFile(dir + "/" + rel)));
        }
        files.sort();
        return files;
    };
    EXPECT_EQ(tree(out, false), tree(app, true));
}

// The real 7-Zip over a program folder as installed (no "backup" folder in
// it), the target outside it and inside it: the backup file lists the
// program's folders and files and nothing of the backup's own (no "backup",
// no work folder), a restore makes the same folders, and the mails are all
// there. An earlier build's work folder left in the program folder goes.
TEST_F(NothingLeftBehindBackup, TheBackupFileAndARestoreHoldOnlyTheProgram)
{
    const BackupTools system;
    if (!QFile::exists(system.sevenZip) || !QFile::exists(system.sfxModule))
        GTEST_SKIP() << "p7zip-full is not installed";
    // Lists folders as well as files, by path without content, so a lost or an additional empty
    // folder is noticed.
    const auto entries = [](const QString &dir) {
        QStringList out;
        QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(dir).relativeFilePath(it.next());
        out.sort();
        return out;
    };
    const auto mails = [](const QString &dir) {
        return QDir(dir + "/storage/all").entryList(QDir::Files).size();
    };
    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "the target inside the program folder" : "the target outside it");
        TearDown();
        SetUp();
        tools.sevenZip = system.sevenZip;
        tools.sfxModule = system.sfxModule;
        ASSERT_TRUE(QDir(app + "backup").removeRecursively());
        for (int i = 1; i <= 3; ++i)
            writeFile(app + "storage/all/" + QString::number(i), "Subject: " + QByteArray::number(i) + "\r\n\r\nbody\r\n");
        // The target is made before the expected list is taken, so "storage/backups" itself
        // belongs in the archive as a folder, but the work folder and backup file that the run
        // puts there do not.
        if (inside) {
            target = app + "storage/backups";
            QDir().mkpath(target);
        }
        QStringList packed = entries(app);
        // Keeps the paths for which the lookahead finds neither name as a whole first level: "log"
        // and "log/a" are dropped, while "login.txt" would stay.
        packed = packed.filter(QRegularExpression("^(?!log(/|$)|update(/|$))"));
        // Three mails from the loop and one that the fixture puts there.
        ASSERT_EQ(mails(app), 4);

        ASSERT_TRUE(runBackupWorker(tools, app, target, cancel).ok);
        const QString file = target + "/" + QLatin1String(kBackupFileName);
        QProcess list;
        // "-slt" prints each property on a line of its own, and "-ba" drops the header, which
        // would add a Path line for the archive itself.
        list.start(system.sevenZip, {"l", "-slt", "-ba", "--", file});
        ASSERT_TRUE(list.waitForFinished(testsupport::kHangLimitMs));
        ASSERT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
        QStringList listed;
        for (const QString &line : QString::fromUtf8(list.readAllStandardOutput()).split('\n'))
            if (line.startsWith("Path = "))
                listed << line.mid(7).trimmed();
        listed.sort();
        // Joined into one string so that a failure prints both lists in readable form.
        EXPECT_EQ(listed.join(" | ").toStdString(), packed.join(" | ").toStdString());

        const QString out = QString::fromStdString(root.file("restored"));
        QProcess run;
        run.start(file, {"-o" + out, "-y"});
        ASSERT_TRUE(run.waitForFinished(testsupport::kHangLimitMs));
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        EXPECT_EQ(entries(out).join(" | ").toStdString(), packed.join(" | ").toStdString());
        EXPECT_FALSE(QFileInfo::exists(out + "/backup"));
        EXPECT_EQ(mails(out), mails(app));
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{kBackupFileName});
    }
}

} // namespace

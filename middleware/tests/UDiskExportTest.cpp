// The USB-disk installation end to end over temporary folders: progress and
// events, what lands on the disk, the space test, backup modes, stops,
// failures and what they leave behind.

#include "UDiskExportFixture.h"

#include "udisk/cmExportFile.h"

#include "sqlstore/Database.h"
#include "testsupport/HangLimit.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <unistd.h>

using Progress = UDiskMail::UDISK_INSTALL_PARAMS;

namespace {

// Looks at step and percent together, since neighbouring steps share a boundary value: 35 ends the
// download and starts the copy.
bool hasPercent(const std::vector<Progress> &records, int step, int percent)
{
    for (const Progress &p : records)
        if (p.step == step && p.percent == percent)
            return true;
    return false;
}

// Counts over all steps, so it also shows a percent reported twice by different stages.
int countPercent(const std::vector<Progress> &records, int percent)
{
    int n = 0;
    for (const Progress &p : records)
        n += p.percent == percent ? 1 : 0;
    return n;
}

} // namespace

using UDiskExportInstall = UDiskExportFixture;

TEST_F(UDiskExportInstall, FullInstallationReportsTheTableAndWritesTheClient)
{
    // With 200 and 50 mails lacking text the download total is 250, and 200 + 10 mails are left to
    // export.
    script.mails[10] = {400, 200};
    script.mails[11] = {60, 50};
    // A launcher already on the disk has to survive the installation with its text unchanged.
    WriteText(disk + "/NimboYonder.sh", "existing launcher");
    UDiskRecorder recorder;
    {
        // The facade ends with this block while the recorder lives on, so the checks below run on
        // a finished list.
        UDiskMail facade;
        install(facade, params({10, 11}, 11));
    }
    EXPECT_EQ(services.commits, 1);
    // Neither a failure nor a low-space notice may have come; progress and network events are not
    // in this list.
    EXPECT_EQ(recorder.codes(), std::vector<int>{});

    const auto p = recorder.progress();
    // The fixed indices below need the first five reports, and an ASSERT stops the test before a
    // short list is read past its end.
    ASSERT_GE(p.size(), 10u);
    // setup, prepared, checked, counted, first account's download begins.
    EXPECT_EQ(p[0].step, 0);
    EXPECT_EQ(p[0].percent, 0);
    EXPECT_EQ(p[1].step, 1);
    EXPECT_EQ(p[1].percent, 1);
    EXPECT_EQ(p[2].step, 1);
    EXPECT_EQ(p[2].percent, 3);
    EXPECT_EQ(p[3].step, 3);
    EXPECT_EQ(p[3].percent, 5);
    // This report comes from the exporter itself, and its total already covers both accounts.
    EXPECT_EQ(p[4].total, 250);
    EXPECT_EQ(p[4].current, 0);
    EXPECT_EQ(p[4].percent, 5);
    for (const Progress &r : p)
        EXPECT_EQ(r.maximum, 100);
    // The flag makes sure the report for mail 40 came at all; without it a loop that met no match
    // would pass.
    bool sawForty = false;
    for (const Progress &r : p)
        if (r.step == 3 && r.total == 250 && r.current == 40) {
            EXPECT_EQ(r.percent, 9);  // 30 / 250 * 40 + 5 = 9.8
            sawForty = true;
        }
    EXPECT_TRUE(sawForty);
    // The last mail fills the download's range: 30 / 250 * 250 + 5 = 35.
    EXPECT_TRUE(hasPercent(p, 3, 35));
    // The copy advances from 35 and stays below 65 until the engine's 65.
    int copies = 0, last = 35;
    // Equal neighbours are allowed, as several reports can fall on one percent, but a step back is
    // not. The engine's closing 65 is left out because the copy itself must stay below it.
    for (const Progress &r : p)
        if (r.step == 4 && r.percent != 65) {
            EXPECT_GE(r.percent, last);
            EXPECT_LT(r.percent, 65);
            last = r.percent;
            ++copies;
        }
    EXPECT_GT(copies, 3);
    EXPECT_TRUE(hasPercent(p, 4, 65));
    for (const Progress &r : p) {
        if (r.step == 5) {
            // The export has the 30 points from 65 to 95: 210 mails at 30 / 210 each add exactly
            // 30.
            EXPECT_TRUE(r.percent >= 65 && r.percent <= 95) << r.percent;
        }
    }
    EXPECT_EQ(p[p.size() - 2].step, 6);
    EXPECT_EQ(p[p.size() - 2].percent, 95);
    EXPECT_EQ(p.back().step, 7);
    EXPECT_EQ(p.back().percent, 100);

    // The login account is exported first; the ratio spreads 30 over the
    // mails whose text exists (200 + 10).
    ASSERT_EQ(script.exports.size(), 2u);
    // Account 11 was named second in the parameters and comes first only because it is the login
    // account.
    EXPECT_EQ(script.exports[0].first, 11);
    EXPECT_EQ(script.exports[1].first, 10);
    // One ratio serves both accounts, about 0.143 points a mail, so the percent runs on from one
    // account to the next.
    EXPECT_DOUBLE_EQ(script.exports[0].second, 30.0 / 210);

    const std::string client = disk + "/NimboYonder";
    EXPECT_EQ(ReadText(client + "/libkelvane.so"), std::string(4000, 'k'));
    EXPECT_EQ(ReadText(client + "/data/sub/table.txt"), "table");
    // What lies in the plug-in folder lands at the top of the client, and the client has no
    // plug-in folder of its own.
    EXPECT_EQ(ReadText(client + "/OrvanaUDisk"), "udisk main program");
    EXPECT_EQ(ReadText(client + "/extra.dat"), "extra");
    // The desktop programs, the mail store and the log stay behind, and the launcher belongs
    // beside the client folder, not in it.
    for (const char *absent : {"storage", "log", "plug-in", "Orvana", "ludrow", "uninstall.sh", "NimboYonder.sh"})
        EXPECT_FALSE(Exists(client + "/" + absent)) << absent;
    EXPECT_EQ(ReadText(disk + "/NimboYonder.sh"), "existing launcher");
    // The folder used while copying must be gone once the client has its final name.
    EXPECT_FALSE(Exists(disk + "/NimboYonder.partial"));

    const auto accounts = diskAccounts();
    // The program folder's configuration has three accounts. Only the two exported ones may be on
    // the disk, with the login account first.
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].first, "b@other.test");
    EXPECT_EQ(accounts[1].first, "a@nimbo.test");
    EXPECT_EQ(diskSetting(6, "软件名称"), "true");
    EXPECT_EQ(diskSetting(1, "收件数目控制"), "true");
    // This setting was written by makeProgramFolder, so the general group is carried over and not
    // started afresh.
    EXPECT_EQ(diskSetting(1, "kept setting"), "kept");
}

TEST_F(UDiskExportInstall, FreeSpaceAfterTheApplicationDecidesTheDownload)
{
    const struct {
        int64_t freeAfterApplication;
        // 524288000 is 500 * 1024 * 1024. Exactly that much left still counts as low and one byte
        // more is enough; -1 is a disk one byte too small for the application itself.
        bool low;
    } rows[] = {{524288000, true}, {524288001, false}, {-1, true}};
    // Two mails lack their text, so a row with enough space must call the download.
    script.mails[10] = {5, 2};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.freeAfterApplication);
        // The script and the disk are shared by the rows, so both are cleared for the checks to
        // speak of this row alone.
        script.downloadCalls.clear();
        fs::remove_all(disk + "/NimboYonder");
        // The application's size is added because the space check takes it off again, which leaves
        // exactly the row's number.
        drives.freeBytes = applicationSize(programDir) + row.freeAfterApplication;
        UDiskRecorder recorder;
        UDiskMail facade;
        install(facade, params({10}, 10));
        EXPECT_EQ(recorder.withCode(kUDiskLowSpace).size(), row.low ? 1u : 0u);
        EXPECT_EQ(script.downloadCalls.empty(), row.low);
        // The low rows stop before anything is copied, so neither a client nor a partial folder
        // may appear.
        EXPECT_EQ(Exists(disk + "/NimboYonder"), !row.low);
        EXPECT_FALSE(Exists(disk + "/NimboYonder.partial"));
    }
}

TEST_F(UDiskExportInstall, BackupModes)
{
    const struct {
        int mode;
        bool bakHoldsFormer;   // the former client is now the backup
        // Mode 0 turns the former client into the backup and the older backup goes. Mode 1 drops
        // the former client and keeps the older backup, as does mode 2, which is run here without
        // a former client.
        bool olderBakKept;
    } rows[] = {{0, true, false}, {1, false, true}, {2, false, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mode);
        fs::remove_all(disk + "/NimboYonder");
        fs::remove_all(disk + "/NimboYonder.bak");
        if (row.mode != 2)
            WriteText(disk + "/NimboYonder/former.txt", "former client");
        // Gives each mode an older backup, so its fate can be told apart from that of the former
        // client.
        WriteText(disk + "/NimboYonder.bak/older.txt", "older backup");
        UDiskRecorder recorder;
        UDiskMail facade;
        install(facade, params({10}, 10, row.mode));
        EXPECT_TRUE(recorder.codes().empty());
        EXPECT_TRUE(Exists(disk + "/NimboYonder/libkelvane.so"));
        // In no mode may files of the former client be mixed into the new one.
        EXPECT_FALSE(Exists(disk + "/NimboYonder/former.txt"));
        EXPECT_EQ(Exists(disk + "/NimboYonder.bak/former.txt"), row.bakHoldsFormer);
        EXPECT_EQ(Exists(disk + "/NimboYonder.bak/older.txt"), row.olderBakKept);
    }
}

TEST_F(UDiskExportInstall, LeftoverOfAKilledInstallationIsRemoved)
{
    WriteText(disk + "/NimboYonder.partial/half.txt", "half");
    UDiskMail facade;
    // A partial folder alone does not count as an installed client.
    EXPECT_FALSE(facade.isExistclient('E'));
    install(facade, params({10}, 10));
    EXPECT_FALSE(Exists(disk + "/NimboYonder.partial"));
    // The old half must not be taken into the new client by the renaming at the end.
    EXPECT_FALSE(Exists(disk + "/NimboYonder/half.txt"));
    EXPECT_TRUE(facade.isExistclient('E'));
    // No folder is mounted under 'F', which gives false and not an error.
    EXPECT_FALSE(facade.isExistclient('F'));
}

TEST_F(UDiskExportInstall, EstimateFromTheServerCount)
{
    drives.freeBytes = 7777;
    // 10000000 bytes over 2000 mails are 5000 a mail, so the 1000 mails asked for need 5000000.
    // Account 11 has no mails and must give 0 without dividing by its count.
    script.server[10] = {2000, 10000000};
    script.server[11] = {0, 0};
    UDiskRecorder recorder;
    UDiskMail facade;
    facade.countCapacity('E', 10, 1000);
    facade.countCapacity('E', 11, 1000);
    facade.countCapacity('Q', 10, 1000);  // no such drive
    // One wait covers the three requests, which are answered in the order they were made.
    ASSERT_TRUE(facade.waitForIdle(testsupport::kHangLimitMs));
    const auto answers = recorder.withCode(kUDiskFreeSpace);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].capacity.needSize, 5000000);
    EXPECT_EQ(answers[0].capacity.freeSize, 7777);
    EXPECT_EQ(answers[1].capacity.needSize, 0);
    // The driver's failure and the engine's.
    EXPECT_EQ(recorder.withCode(kUDiskFreeSpaceFailed).size(), 2u);
    // Drive 'Q' fails before any exporter is asked, so only the first two requests are measured.
    EXPECT_TRUE(script.measured == std::vector<int>({10, 11}));
}

TEST_F(UDiskExportInstall, QueriesOfTheDrives)
{
    // Set before the facade exists, so no other thread reads the table yet.
    drives.mounts['F'] = disk + "/F";
    UDiskMail facade;
    std::vector<U_STORAGE> list;
    EXPECT_EQ(facade.driverlist(list), 2);
    EXPECT_EQ(list[0].letter, 'E');
    EXPECT_EQ(facade.GetDiskSerialNo('E'), 0xABCD1234u);
    // A letter without a mount and a character that is no letter both give serial number 0.
    EXPECT_EQ(facade.GetDiskSerialNo('Z'), 0u);
    EXPECT_EQ(facade.GetDiskSerialNo('1'), 0u);
    std::vector<std::string> uids;
    facade.getAllMailUid(10, uids);
    EXPECT_EQ(uids.size(), 2u);
}

using UDiskExportStops = UDiskExportFixture;

TEST_F(UDiskExportStops, SkippingTheDownloadGoesOnWithTheCopyAt30)
{
    script.mails[10] = {100, 50};
    UDiskRecorder recorder;
    UDiskMail facade;
    // The hook runs inside the download loop, before the mail it is called for is counted.
    script.onDownload = [&facade](int, int index) {
        if (index == 3)
            facade.cancel(false);
    };
    install(facade, params({10}, 10));
    EXPECT_LT(script.downloaded, 50);
    // The cancel comes at index 3 and that mail still completes, hence at least 4. The other bound
    // only asks that the download did not run to its end.
    EXPECT_GE(script.downloaded, 4);
    const auto p = recorder.progress();
    // The 30 must come from the skip alone. A download running on would report it too, at mails 42
    // and 43: 30 / 50 * 42 + 5 = 30.2.
    EXPECT_EQ(countPercent(p, 30), 1);
    EXPECT_TRUE(hasPercent(p, 3, 30));
    // Only a finished download reaches 35.
    EXPECT_FALSE(hasPercent(p, 3, 35));
    EXPECT_EQ(p.back().percent, 100);
    EXPECT_TRUE(Exists(disk + "/NimboYonder/libkelvane.so"));
}

TEST_F(UDiskExportStops, CancelDuringTheExportKeepsTheAccountsExported)
{
    script.mails[10] = {20, 0};
    script.mails[11] = {20, 0};
    UDiskRecorder recorder;
    UDiskMail facade;
    // Account 11 is exported first as the login account, so the cancel falls in the first export
    // and account 10 is left out.
    script.onExport = [&facade](int account, int index) {
        if (account == 11 && index == 5)
            facade.cancel(true);
    };
    install(facade, params({10, 11}, 11));
    ASSERT_EQ(script.configurations.size(), 1u);
    // The account cut short is kept along with the mails it already has, and the configuration is
    // still written for it.
    EXPECT_EQ(script.configurations[0], std::vector<int>{11});
    const auto accounts = diskAccounts();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].first, "b@other.test");
    // Unlike a cancel during the copy, this one leaves a usable client and is not reported as a
    // failure.
    EXPECT_TRUE(recorder.codes().empty());
    EXPECT_NE(recorder.progress().back().percent, 100);
    EXPECT_FALSE(Exists(disk + "/NimboYonder.partial"));
}

TEST_F(UDiskExportStops, CancelDuringTheCopyRemovesWhatWasCopied)
{
    UDiskRecorder recorder;
    UDiskMail facade;
    std::atomic<bool> cancelled{false};
    recorder.listener = [&](const UDiskRecorder::Event &e) {
        // Above 35 part of the copy is already on the disk. The exchange comes last in the test,
        // so the flag is set only by the matching report and cancel is called once.
        if (e.code == kUDiskProgress && e.progress.step == 4 && e.progress.percent > 35 && !cancelled.exchange(true))
            facade.cancel(true);
    };
    install(facade, params({10}, 10));
    // The recorder is destroyed after the facade, so the listener that refers to the facade is
    // removed first.
    recorder.listener = nullptr;
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(Exists(disk + "/NimboYonder"));
    EXPECT_FALSE(Exists(disk + "/NimboYonder.partial"));
    // The launcher counts as part of the installation and must not be left without a client.
    EXPECT_FALSE(Exists(disk + "/NimboYonder.sh"));
    EXPECT_EQ(recorder.codes(), std::vector<int>{kUDiskInstallFailed});
}

TEST_F(UDiskExportStops, ACancelAfterTheEndLeavesTheNextInstallationWhole)
{
    script.mails[10] = {10, 6};
    UDiskMail facade;
    install(facade, params({10}, 10));
    EXPECT_EQ(script.downloaded, 6);
    // Both kinds of cancel arrive with nothing running and must not be kept for the next
    // installation.
    facade.cancel(true);
    facade.cancel(false);
    fs::remove_all(disk + "/NimboYonder");
    UDiskRecorder recorder;
    install(facade, params({10}, 10));
    // The counter is not reset, so 12 means that all six mails were downloaded again; a cancel
    // left over would have cut the second round short.
    EXPECT_EQ(script.downloaded, 12);
    EXPECT_EQ(recorder.progress().back().percent, 100);
}

TEST_F(UDiskExportStops, CancelBetweenTasksEndsTheInstallation)
{
    UDiskRecorder recorder;
    UDiskMail facade;
    std::atomic<bool> cancelled{false};
    // Right after the space check's progress: the download is queued or
    // about to be.
    recorder.listener = [&](const UDiskRecorder::Event &e) {
        // The space check reports 3 percent and the listener runs on the sender's thread, so the
        // cancel lands before the next task begins.
        if (e.code == kUDiskProgress && e.progress.percent == 3 && !cancelled.exchange(true))
            facade.cancel(true);
    };
    install(facade, params({10}, 10, 0));
    recorder.listener = nullptr;
    // The cancel has to hold for work not yet started, not only for a loop that is already
    // running.
    EXPECT_TRUE(script.downloadCalls.empty());
    EXPECT_FALSE(Exists(disk + "/NimboYonder"));
    EXPECT_FALSE(Exists(disk + "/NimboYonder.partial"));
}

using UDiskExportFiles = UDiskExportFixture;

TEST_F(UDiskExportFiles, LinksAreNeitherFollowedNorCopied)
{
    testsupport::TempDir outside;
    // Stands for a user's data outside both trees; each step below must leave it readable.
    WriteText(outside.file("precious.txt"), "precious");
    fs::create_directory_symlink(outside.path(), programDir + "/linked");
    WriteText(disk + "/NimboYonder/former.txt", "former");
    // The folder to be deleted has a link to a folder and one to a file, and a deletion that
    // followed either would reach outside.
    fs::create_directory_symlink(outside.path(), disk + "/NimboYonder/link");
    fs::create_symlink(outside.file("precious.txt"), disk + "/NimboYonder/file-link");

    cmExportFile files(nullptr);
    EXPECT_TRUE(files.rmdir(disk + "/NimboYonder"));
    // Exists looks at links themselves, so this also shows that no link was left in the folder's
    // place.
    EXPECT_FALSE(Exists(disk + "/NimboYonder"));
    EXPECT_EQ(ReadText(outside.file("precious.txt")), "precious");

    // A client folder that is itself a link goes as a link.
    fs::create_directory_symlink(outside.path(), disk + "/NimboYonder");
    EXPECT_TRUE(files.rmdir(disk + "/NimboYonder"));
    EXPECT_EQ(ReadText(outside.file("precious.txt")), "precious");

    UDiskMail facade;
    install(facade, params({10}, 10));
    EXPECT_TRUE(Exists(disk + "/NimboYonder/libkelvane.so"));
    // The link in the program folder is skipped altogether: neither the link nor the files behind
    // it reach the client.
    EXPECT_FALSE(Exists(disk + "/NimboYonder/linked"));
}

TEST_F(UDiskExportFiles, AFileWhereTheClientFolderGoesFailsCleanly)
{
    WriteText(disk + "/NimboYonder.partial", "a file, not a folder");
    cmExportFile files(nullptr);
    // copydir has to refuse instead of replacing the file, so the text is read back unchanged
    // afterwards.
    EXPECT_FALSE(files.copydir(programDir + "/data", disk + "/NimboYonder.partial", true));
    EXPECT_EQ(ReadText(disk + "/NimboYonder.partial"), "a file, not a folder");
}

TEST_F(UDiskExportFiles, AStoreTakingMailIsCopiedWhole)
{
    sqlstore::Options options(programDir + "/tamsin.fdb");
    options.schema = "CREATE TABLE IF NOT EXISTS mails(id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT);";
    sqlstore::Database store(options);
    ASSERT_EQ(store.open(), sqlstore::OpenResult::Created);
    const std::string body(1500, 'b');
    // Each row is committed on its own before the copy starts, so the copy must hold at least
    // these 300. About 450000 bytes of text spread the store over many pages.
    for (int i = 0; i < 300; ++i) {
        auto tx = store.write();
        tx.exec("INSERT INTO mails(body) VALUES(?)", body);
        ASSERT_TRUE(tx.commit());
    }
    std::atomic<bool> done{false};
    // Commits go on during the whole installation, so a plain copy of the file could mix pages
    // from before and after a commit.
    std::thread arrivals([&] {
        while (!done) {
            auto tx = store.write();
            tx.exec("INSERT INTO mails(body) VALUES(?)", body);
            tx.commit();
        }
    });
    UDiskMail facade;
    install(facade, params({10}, 10));
    // Reached even when install fails, since its ASSERT leaves only that function. A thread
    // destroyed without being joined would end the process.
    done = true;
    arrivals.join();

    const std::string copy = disk + "/NimboYonder/tamsin.fdb";
    ASSERT_TRUE(Exists(copy));
    // Checked before the copy is opened, because opening it could itself create such side files.
    // Nothing may be left waiting in a log beside the copy.
    EXPECT_FALSE(Exists(copy + "-wal"));
    EXPECT_FALSE(Exists(copy + "-shm"));
    sqlite3 *db = nullptr;
    // Without the create flag a file that is not there is an error here and not a new, empty
    // database.
    ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // SQLite answers a sound database with a single row reading \"ok\".
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM mails", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // Mails that arrived before the copy may be in it too, so only the lower bound is fixed.
    EXPECT_GE(sqlite3_column_int(st, 0), 300);
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
}

using UDiskExportFailedMail = UDiskExportFixture;

TEST_F(UDiskExportFailedMail, CountsAndSendsEachAgainInOrder)
{
    UDiskMail facade;
    // With no failed mail the count is 0 and sending does nothing.
    EXPECT_EQ(facade.getFaildMail(), 0);
    facade.sendFaildMail();
    EXPECT_TRUE(services.sent.empty());

    // The ids are not sorted on purpose: 5 has to go before 3, as the list gives them, and the
    // count is of mails, not of accounts.
    services.failed = {{10, {5, 3}}, {12, {7}}};
    services.encrypted = {3};
    EXPECT_EQ(facade.getFaildMail(), 3);
    facade.sendFaildMail();
    const std::vector<FakeServices::Sent> expected = {{10, 5, false}, {10, 3, true}, {12, 7, false}};
    EXPECT_TRUE(services.sent == expected);
}

// The faults of the installation as first written, each with the behaviour
// that holds now.
using UDiskExportFaults = UDiskExportFixture;

TEST_F(UDiskExportFaults, MendedFaults)
{
    struct Row {
        const char *name;
        std::function<void()> run;
    };
    const Row rows[] = {
        {"no exportable mail keeps 65 until 95",
         [this] {
             // No mail is left to export, so 30 / 0 must not be worked out; the ratio is 0 and the
             // percent has nothing to add to 65.
             script.mails[10] = {30, 30};
             UDiskRecorder recorder;
             UDiskMail facade;
             install(facade, params({10}, 10));
             for (const Progress &p : recorder.progress()) {
                 if (p.step == 5) {
                     EXPECT_EQ(p.percent, 65);
                 }
             }
             EXPECT_EQ(script.exports.at(0).second, 0.0);
             EXPECT_EQ(recorder.progress().back().percent, 100);
         }},
        {"a skip during the space check still runs the 500 MiB test",
         [this] {
             // 1000 bytes left fail the test and 600000000 pass it, being above 524288000.
             for (bool low : {true, false}) {
                 SCOPED_TRACE(low);
                 fs::remove_all(disk + "/NimboYonder");
                 script.downloadCalls.clear();
                 script.mails[10] = {10, 5};
                 drives.freeBytes = applicationSize(programDir) + (low ? 1000 : 600000000);
                 UDiskRecorder recorder;
                 UDiskMail facade;
                 // The skip arrives while the space check is still measuring, before there is a
                 // download to stop.
                 script.onMeasure = [&facade](int) { facade.cancel(false); };
                 install(facade, params({10}, 10));
                 // The hook refers to this round's facade, which is gone when the round ends.
                 script.onMeasure = nullptr;
                 EXPECT_EQ(recorder.withCode(kUDiskLowSpace).size(), low ? 1u : 0u);
                 EXPECT_TRUE(script.downloadCalls.empty());
                 // The skip's report of 30 appears only if the installation gets past the space
                 // test.
                 EXPECT_EQ(countPercent(recorder.progress(), 30), low ? 0 : 1);
                 EXPECT_EQ(Exists(disk + "/NimboYonder/libkelvane.so"), !low);
                 EXPECT_TRUE(recorder.withCode(kUDiskFreeSpaceFailed).empty());
             }
         }},
        {"a program folder under .../catalog/ copies its sub-folders",
         [this] {
             testsupport::TempDir parent;
             // The folder's name ends in \"log\", which is also the name of a folder that is not
             // copied, so a match on part of the path would drop the sub-folders.
             const std::string catalog = parent.path() + "/catalog";
             makeProgramFolder(catalog);
             SetProgramFolder(catalog);
             UDiskMail facade;
             install(facade, params({10}, 10));
             EXPECT_EQ(ReadText(disk + "/NimboYonder/data/sub/table.txt"), "table");
             EXPECT_TRUE(Exists(disk + "/NimboYonder/config/config.ini"));
             EXPECT_FALSE(Exists(disk + "/NimboYonder/storage"));
             // The next rows and the failures below work with the fixture's own program folder
             // again.
             SetProgramFolder(programDir);
         }},
        {"isNimboExist matches the domain at the end only",
         [this] {
             UDiskMail facade;
             const struct {
                 std::string address, domain;
                 bool exists;
             } cases[] = {{"u@nimbo.test", "nimbo.test", true},
                          {"u@nimbo.test.org", "nimbo.test", false},
                          {"U@Nimbo.Test", "nimbo.test", true},
                          {"u@mail.nimbo.test", "nimbo.test", false},
                          {"u@nimbo.test", "", false}};
             // Case does not matter, a longer ending does not match, and neither does a
             // sub-domain, so the comparison covers everything after the '@'. An empty domain
             // matches no address.
             for (const auto &c : cases) {
                 services.list = {FakeServices::make(10, c.address, "IMAP")};
                 services.domain = c.domain;
                 EXPECT_EQ(facade.isNimboExist(), c.exists) << c.address << " " << c.domain;
             }
             services.list.clear();
             services.domain = "nimbo.test";
             EXPECT_FALSE(facade.isNimboExist());
         }},
    };
    // The rows share one fixture and run in order, so each sets the mails, accounts or space it
    // depends on.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.run();
    }

    // A disk that fills or turns read-only half-way through the copy.
    const struct {
        int err;
        int reason;
    } failures[] = {{ENOSPC, UDISK_FAIL_NO_SPACE}, {EROFS, UDISK_FAIL_READ_ONLY}, {EIO, UDISK_FAIL_OTHER}};
    // The last row emptied the account list, so it is filled again. The free space set earlier
    // still leaves 600000000 bytes, enough to pass the space test.
    services.list = {FakeServices::make(10, "a@nimbo.test", "IMAP")};
    for (const auto &f : failures) {
        SCOPED_TRACE(f.err);
        fs::remove_all(disk + "/NimboYonder");
        fs::remove_all(disk + "/NimboYonder.bak");
        // Earlier rows left a launcher here, which would spoil the check that a failed
        // installation leaves none.
        fs::remove(disk + "/NimboYonder.sh");
        WriteText(disk + "/NimboYonder/former.txt", "former client");
        UDiskRecorder recorder;
        UDiskMail facade;
        // Set only around the installation. install returns here even when its wait fails, so the
        // next line is always reached.
        udisk::SetWriteFault(3, f.err);
        install(facade, params({10}, 10, 0));
        udisk::SetWriteFault(0, 0);
        EXPECT_FALSE(Exists(disk + "/NimboYonder.partial"));
        EXPECT_FALSE(Exists(disk + "/NimboYonder.bak"));
        EXPECT_FALSE(Exists(disk + "/NimboYonder.sh"));
        // Mode 0 makes the former client the backup, so after a failure it must be back under its
        // own name with no backup folder left.
        EXPECT_EQ(ReadText(disk + "/NimboYonder/former.txt"), "former client");
        EXPECT_FALSE(Exists(disk + "/NimboYonder/libkelvane.so"));
        const auto failed = recorder.withCode(kUDiskInstallFailed);
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].reason, f.reason);
        // The failure is told once and no other notice comes with it.
        EXPECT_EQ(recorder.codes(), std::vector<int>{kUDiskInstallFailed});
    }

    // The disk pulled during the copy: nothing to restore, reason "gone".
    {
        fs::remove_all(disk + "/NimboYonder");
        UDiskRecorder recorder;
        UDiskMail facade;
        std::atomic<bool> pulled{false};
        recorder.listener = [&](const UDiskRecorder::Event &e) {
            if (e.code == kUDiskProgress && e.progress.step == 4 && e.progress.percent > 36 && !pulled.exchange(true)) {
                // The engine's thread reads the mounts through mountPoint, so the entry is removed
                // under the same lock.
                std::lock_guard<std::mutex> lock(drives.mutex);
                drives.mounts.erase('E');
                // The letter disappears and writes begin to fail together, as when a real disk is
                // pulled out.
                udisk::SetWriteFault(1, ENODEV);
            }
        };
        install(facade, params({10}, 10, 0));
        recorder.listener = nullptr;
        udisk::SetWriteFault(0, 0);
        const auto failed = recorder.withCode(kUDiskInstallFailed);
        ASSERT_EQ(failed.size(), 1u);
        // The reason must be the lost disk and not the general one that EIO gave above.
        EXPECT_EQ(failed[0].reason, UDISK_FAIL_DISK_GONE);
    }
}

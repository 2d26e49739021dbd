// The received-UID day files of POP3 accounts and the clean-up that picks the
// UIDs to delete on the server.

#include "transport/pop3/Pop3DayFiles.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::time_t utcTime(int year, int month, int day, int hour = 12, int minute = 0)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return timegm(&tm);
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Five day files, oldest first, the fourth empty.
std::vector<std::string> fiveDays(const std::string &folder)
{
    const std::vector<std::pair<std::string, std::string>> days = {
        {"2014 3 1", "a1\r\na2\r\n"}, {"2014 3 2", "b1\r\n"}, {"2014 3 3", "c1\r\n"},
        {"2014 3 4", ""}, {"2014 3 5", "e1\r\n"}};
    std::vector<std::string> paths;
    for (const auto &day : days) {
        paths.push_back(folder + "/" + day.first);
        writeFile(paths.back(), day.second);
    }
    return paths;
}

} // namespace

TEST(Pop3DayFilesNames, UtcDateSpacePadded)
{
    struct Case {
        std::time_t when;
        const char *name;
    };
    const Case cases[] = {
        {utcTime(2014, 3, 5), "2014 3 5"},
        {utcTime(2014, 12, 25), "20141225"},
        {utcTime(2014, 10, 1, 0, 0), "201410 1"},
        // 01:00 on the 5th at UTC+8 is 17:00 UTC on the 4th.
        {utcTime(2014, 3, 5, 1, 0) - 8 * 3600, "2014 3 4"},
    };
    const char *oldTz = std::getenv("TZ");
    const std::string savedTz = oldTz ? oldTz : "";
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    for (const Case &c : cases)
        EXPECT_EQ(pop3days::dayFileName(c.when), c.name);
    if (oldTz)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    // Names of one length sort in date order.
    EXPECT_LT(pop3days::dayFileName(utcTime(2014, 3, 9)), pop3days::dayFileName(utcTime(2014, 3, 10)));
    EXPECT_LT(pop3days::dayFileName(utcTime(2014, 9, 30)), pop3days::dayFileName(utcTime(2014, 10, 1)));
}

TEST(Pop3DayFilesWriting, AppendsLinesAndRefusesLineBreaks)
{
    testsupport::TempDir dir;
    const std::time_t when = utcTime(2014, 3, 5);
    const std::string day = dir.file("2014 3 5");
    EXPECT_TRUE(pop3days::appendUid(dir.path(), "UID-1", when));
    EXPECT_TRUE(pop3days::appendUid(dir.path(), "UID-2", when));
    for (const std::string &bad : {std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3), std::string()})
        EXPECT_FALSE(pop3days::appendUid(dir.path(), bad, when));
    EXPECT_EQ(readFile(day), "UID-1\r\nUID-2\r\n");
    EXPECT_TRUE(pop3days::touchDay(dir.path(), when));
    EXPECT_EQ(readFile(day), "UID-1\r\nUID-2\r\n");
    EXPECT_TRUE(pop3days::touchDay(dir.path(), utcTime(2014, 3, 6)));
    EXPECT_TRUE(fs::exists(dir.file("2014 3 6")));
    EXPECT_EQ(fs::file_size(dir.file("2014 3 6")), 0u);
    // A folder that could not be made fails quietly.
    EXPECT_FALSE(pop3days::appendUid(dir.file("missing/deeper"), "x", when));
    EXPECT_FALSE(pop3days::appendUid("", "x", when));
}

TEST(Pop3DayFilesReading, LinesWithoutTheirEnds)
{
    testsupport::TempDir dir;
    writeFile(dir.file("d"), "one\r\ntwo\nthree\r\n\r\nlast");
    std::vector<std::string> uids{"before"};
    ASSERT_TRUE(pop3days::readUids(dir.file("d"), uids));
    EXPECT_EQ(uids, (std::vector<std::string>{"before", "one", "two", "three", "last"}));
    EXPECT_FALSE(pop3days::readUids(dir.file("absent"), uids));
    EXPECT_EQ(uids.size(), 5u);
}

TEST(Pop3DayFilesCleanUp, KeepDaysTable)
{
    struct Case {
        int keep;
        std::vector<std::string> uids;     // offered for deletion
        std::vector<int> pending;          // indexes of the pending files
        std::vector<int> remaining;        // files still on disk after the clean-up
    };
    const Case cases[] = {
        {-1, {}, {}, {}},
        {-5, {}, {}, {}},
        {0, {"a1", "a2", "b1", "c1", "e1"}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
        {3, {"a1", "a2", "b1"}, {0, 1}, {0, 1, 2, 3, 4}},
        {4, {"a1", "a2"}, {0}, {0, 1, 2, 3, 4}},
        {5, {}, {}, {0, 1, 2, 3, 4}},
        {9, {}, {}, {0, 1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keep);
        testsupport::TempDir dir;
        const std::vector<std::string> paths = fiveDays(dir.path());
        Pop3DayFiles files;
        EXPECT_EQ(files.cleanUp(7, dir.path(), c.keep), c.uids);
        std::vector<std::string> pending;
        for (int i : c.pending)
            pending.push_back(paths[i]);
        EXPECT_EQ(files.pending(7), pending);
        std::vector<std::string> remaining;
        for (int i : c.remaining)
            remaining.push_back(paths[i]);
        EXPECT_EQ(pop3days::listDayFiles(dir.path()), remaining);
    }
}

TEST(Pop3DayFilesCleanUp, DeleteReportRemovesOldDaysAndWritesBackIntoOldest)
{
    testsupport::TempDir dir;
    const std::vector<std::string> paths = fiveDays(dir.path());
    fs::create_directory(dir.file("sub"));
    writeFile(dir.file("sub/2014 2 1"), "s1\r\n"); // below the folder counts too; "sub" sorts after the days
    Pop3DayFiles files;
    EXPECT_EQ(files.cleanUp(7, dir.path(), 4), (std::vector<std::string>{"a1", "a2", "b1"}));
    files.onMailsDeleted(7, {"a2"});
    EXPECT_EQ(pop3days::listDayFiles(dir.path()),
              (std::vector<std::string>{paths[0], paths[2], paths[3], paths[4], dir.file("sub/2014 2 1")}));
    EXPECT_EQ(readFile(paths[0]), "a2\r\n");
    EXPECT_TRUE(files.pending(7).empty());
    // Nothing handed back: the old day is gone for good.
    EXPECT_EQ(files.cleanUp(7, dir.path(), 4), (std::vector<std::string>{"a2"}));
    files.onMailsDeleted(7, {});
    EXPECT_FALSE(fs::exists(paths[0]));
    // A report with nothing pending touches nothing.
    files.onMailsDeleted(7, {"zz"});
    EXPECT_EQ(pop3days::listDayFiles(dir.path()).size(), 4u);
}

TEST(Pop3DayFilesCleanUp, UnreadableFileIsSkippedAndKept)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    testsupport::TempDir dir;
    const std::vector<std::string> paths = fiveDays(dir.path());
    fs::permissions(paths[0], fs::perms::none);
    Pop3DayFiles files;
    EXPECT_EQ(files.cleanUp(1, dir.path(), 3), (std::vector<std::string>{"b1"}));
    fs::permissions(paths[0], fs::perms::owner_all);
}

TEST(Pop3DayFilesCleanUp, AccountsKeepTheirPendingListsApart)
{
    testsupport::TempDir first;
    testsupport::TempDir second;
    const std::vector<std::string> firstPaths = fiveDays(first.path());
    const std::vector<std::string> secondPaths = fiveDays(second.path());
    Pop3DayFiles files;
    for (int round = 0; round < 50; ++round) {
        std::atomic<bool> go{false};
        std::vector<std::string> a, b;
        std::thread one([&] {
            while (!go) {}
            a = files.cleanUp(1, first.path(), 3);
        });
        std::thread two([&] {
            while (!go) {}
            b = files.cleanUp(2, second.path(), 5);
        });
        go = true;
        one.join();
        two.join();
        EXPECT_EQ(a, (std::vector<std::string>{"a1", "a2", "b1"}));
        EXPECT_TRUE(b.empty());
        // The second account's report must not touch the first's files.
        files.onMailsDeleted(2, {"x"});
        EXPECT_EQ(pop3days::listDayFiles(first.path()), firstPaths);
        EXPECT_EQ(files.pending(1), (std::vector<std::string>{firstPaths[0], firstPaths[1]}));
    }
    files.onMailsDeleted(1, {"a1"});
    EXPECT_EQ(pop3days::listDayFiles(first.path()),
              (std::vector<std::string>{firstPaths[0], firstPaths[2], firstPaths[3], firstPaths[4]}));
    EXPECT_EQ(readFile(firstPaths[0]), "a1\r\n");
    EXPECT_EQ(pop3days::listDayFiles(second.path()), secondPaths);
}

// What a job that died between storing a message and writing its day-file line leaves is
// mended by the next: only UIDs it handed over, that the store holds whole and that no day
// file lists are written. A stored UID the job never handed (its day file long deleted with
// the server's copy) is left alone, so old mail is not listed for deletion again and again.
TEST(Pop3DayFileRepair, HandedUidsStoredButUnlistedGoIntoTodaysFile)
{
    testsupport::TempDir dir;
    const std::string folder = dir.file("7");
    fs::create_directories(folder);
    writeFile(folder + "/2014 3 1", "listed\r\n");
    for (const char *uid : {"listed", "unlisted", "notStored"})
        ASSERT_TRUE(pop3days::noteHanded(folder, uid));
    EXPECT_FALSE(pop3days::noteHanded(folder, "bad\r\nuid"));
    EXPECT_EQ(pop3days::listDayFiles(folder).size(), 1u) << "the handed list is no day file";

    const std::time_t today = utcTime(2014, 3, 9);
    EXPECT_EQ(pop3days::repairHanded(folder, {"listed", "unlisted", "oldAndDeleted"}, today), 1);
    EXPECT_EQ(readFile(folder + "/2014 3 9"), "unlisted\r\n");
    EXPECT_FALSE(fs::exists(pop3days::handedPath(folder)));

    // Nothing handed: nothing written, however the store and the files differ.
    EXPECT_EQ(pop3days::repairHanded(folder, {"unlisted", "other"}, today), 0);
    EXPECT_EQ(readFile(folder + "/2014 3 9"), "unlisted\r\n");
}

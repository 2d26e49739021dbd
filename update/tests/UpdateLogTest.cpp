/*
 * Checks the update log by writing lines under a fixed clock and comparing the resulting files
 * byte for byte. Program folder and clock are settings outside the test object, so the fixture
 * sets the folder before each test and resets both afterwards. Most tests set the clock first,
 * because it decides both the time stamp and the day in the file name, then write and read back
 * from the log folder.
 */
#include "UpdateLog.h"
#include "base/ProgramFolder.h"

#include "testsupport/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

using testsupport::TempDir;

namespace {

// Seconds since the epoch of a UTC date and time.
std::chrono::system_clock::time_point utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    // struct tm counts years from 1900 and months from 0, so 5 March 2016 becomes 116, 2, 5.
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC whatever the machine's time zone, which mktime would not. It
    // yields whole seconds, so the milliseconds are added afterwards.
    return std::chrono::system_clock::from_time_t(timegm(&tm)) + std::chrono::milliseconds(ms);
}

class UpdateLogTest : public ::testing::Test {
protected:
    void SetUp() override { SetProgramFolder(dir.path()); }
    void TearDown() override
    {
        SetProgramFolder("");
        UpdateLog::SetClockForTests({});
    }
    void at(std::chrono::system_clock::time_point t)
    {
        UpdateLog::SetClockForTests([t] { return t; });
    }
    std::string read(const std::string &name) const
    {
        // A file that cannot be opened reads as an empty string, just like an empty one.
        QFile f(QString::fromStdString(dir.file("log/" + name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

    TempDir dir;
};

TEST_F(UpdateLogTest, LinesCarryChinaTimeAndLandInThatDaysFile)
{
    // 17:30 UTC is 01:30 of the next day in China: date and hour move together.
    at(utc(2016, 3, 5, 17, 30, 0, 123));
    UpdateLog::WriteLine("update_app", "late");
    // The second time is earlier than the first, which shows that the file is chosen anew for each
    // line.
    at(utc(2016, 3, 5, 2, 4, 5, 7));
    UpdateLog::WriteLine("update_app", "early");

    EXPECT_EQ(read("update_app_20160306.log"), "01:30:00 123 : late\n");
    EXPECT_EQ(read("update_app_20160305.log"), "10:04:05 007 : early\n");
}

TEST_F(UpdateLogTest, ScopeWritesEntryMessageAndExitLines)
{
    at(utc(2016, 3, 5, 0, 0, 0));
    int line = 0;
    {
        // Nothing may come between this line and the macro, not even a comment, or the expected
        // number is off by one.
        line = __LINE__ + 1;
        UPDATE_LOG_SCOPE(log, "CHttpWrapper::geturl", "(path = %s)", "/x");
        log.message("(): request【%s】", "中文");
    }
    char number[8];
    std::snprintf(number, sizeof number, "%3d", line);
    const std::string prefix = std::string("UpdateLogTest.cpp(") + number + ")--CHttpWrapper::geturl";
    // The exit line is written when the scope object is destroyed, so the file is read after the
    // block. All three lines carry the number of the macro's line, including the message from the
    // line below it.
    EXPECT_EQ(read("update_app_20160305.log"), "08:00:00 000 : ==" + prefix + "(path = /x)\n" +
                                                   "08:00:00 000 : " + prefix + "(): request【中文】\n" +
                                                   "08:00:00 000 : ==" + prefix + "(): exit\n");
}

TEST_F(UpdateLogTest, LongMessagesAreCutWithoutSplittingCharacters)
{
    at(utc(2016, 3, 5, 0, 0, 0));
    std::string text = "a";
    for (int i = 0; i < 5000; ++i)
        text += "中";  // 3 bytes each: the cut falls inside one
    UpdateLog::WriteLine("update_app", text);
    const std::string line = read("update_app_20160305.log");
    // Drops the 15 characters of "08:00:00 000 : " and the final line break, 16 in total.
    const std::string message = line.substr(15, line.size() - 16);
    EXPECT_LE(message.size(), 10239u);
    // One "a" plus whole characters of 3 bytes leaves remainder 1. The longest text within 10239
    // bytes is 1 + 3412 * 3 = 10237.
    EXPECT_EQ(message.size() % 3, 1u);
    EXPECT_EQ(line.back(), '\n');
}

TEST_F(UpdateLogTest, FullFileIsSetAsideUnderTheFirstFreeName)
{
    at(utc(2016, 3, 5, 0, 0, 0));
    QDir().mkpath(QString::fromStdString(dir.file("log")));
    const std::string file = dir.file("log/update_app_20160305.log");
    {
        // The inner block closes both files before the log touches them. resize reaches the limit
        // without writing that much data.
        QFile full(QString::fromStdString(file));
        ASSERT_TRUE(full.open(QIODevice::WriteOnly));
        ASSERT_TRUE(full.resize(UpdateLog::kRotateBytes));
        QFile older(QString::fromStdString(file + ".bak"));
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older");
    }
    UpdateLog::WriteLine("update_app", "over the limit");
    UpdateLog::WriteLine("update_app", "fresh");

    EXPECT_EQ(read("update_app_20160305.log.bak"), "older");
    // The old file has grown by the 30 bytes of one line, so the line that meets a full file still
    // goes into it, and the next one starts a new file. With .bak taken, the suffix is added
    // twice.
    EXPECT_EQ(QFile(QString::fromStdString(file + ".bak.bak")).size(),
              UpdateLog::kRotateBytes + static_cast<qint64>(std::string("08:00:00 000 : over the limit\n").size()));
    EXPECT_EQ(read("update_app_20160305.log"), "08:00:00 000 : fresh\n");
}

TEST_F(UpdateLogTest, UnusableFolderLosesTheLineQuietly)
{
    // A file where the log folder belongs: no folder, no file, no crash.
    QFile blocker(QString::fromStdString(dir.file("log")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UpdateLog::WriteLine("update_app", "lost");
    // Still 0 bytes, so the line did not end up in the blocking file either.
    EXPECT_EQ(QFileInfo(blocker).size(), 0);
}

} // namespace

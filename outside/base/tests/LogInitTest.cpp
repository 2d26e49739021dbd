/*
 * Checks that log lines from different categories end up in the program's one log file, and that
 * the program folder can be overridden and restored. The first test writes to the real program
 * folder.
 */
#include "base/LogInit.h"
#include "base/ProgramFolder.h"

#include <log4cpp/Category.hh>
#include <gtest/gtest.h>
#include "testsupport/TempDir.h"

#include <fstream>
#include <sstream>

TEST(LogInitTest, WritesEveryCategoryToTheProgramsLogFile)
{
    mail_storage_log.error("before set-up: goes nowhere, must not crash");
    std::string error;
    ASSERT_EQ(LogInit::InitLog(error), 0) << error;
    EXPECT_EQ(LogInit::InitLog(error), 0); // idempotent

    mainlog.info("main line");
    mail_storage_log.error("storage line %d", 7);
    // A category that LogInit never names must still reach the file through the root.
    log4cpp::Category::getInstance("kelvane").warn("core line");

    std::ifstream in(ProgramFolder() + "/log/" + ProgramName() + ".log");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    // The "%c: %m" part of the layout puts the category before the message.
    EXPECT_NE(text.str().find("mainlog: main line"), std::string::npos);
    EXPECT_NE(text.str().find("mail_storage_log: storage line 7"), std::string::npos);
    EXPECT_NE(text.str().find("kelvane: core line"), std::string::npos);
}

TEST(ProgramFolderTest, OverrideAndReturn)
{
    const std::string real = ProgramFolder();
    EXPECT_EQ(real.front(), '/');
    EXPECT_NE(real.back(), '/');
    testsupport::TempDir dir;
    // The added slash must be trimmed again.
    SetProgramFolder(dir.path() + "/");
    EXPECT_EQ(ProgramFolder(), dir.path());
    // An empty folder removes the override, so the executable's own folder returns.
    SetProgramFolder("");
    EXPECT_EQ(ProgramFolder(), real);
}

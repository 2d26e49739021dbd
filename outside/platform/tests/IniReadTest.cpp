#include "platform/cmQueryConfigure.h"

#include "base/ProgramFolder.h"
#include "testsupport/TempDir.h"
#include "testsupport/Polling.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string read(const std::string &section, const std::string &key, const std::string &file)
{
    return cmQueryConfigure::GetStringFromSpecificFile(section, key, "<default>", file, true);
}

} // namespace

TEST(IniReadTest, ReadsValuesAsAProfileReaderDoes)
{
    testsupport::TempDir dir;
    const std::string file = dir.file("serverconfig.ini");
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF; endpoints of the service\r\n"
                                             "[General]\r\n"
                                             "maildomainchecklist = a.example;b.example \r\n"
                                             "getip_url=\"http://ip.example/get?a=1\"\r\n"
                                             "SensitWords_URL=http://sw.example\r\n"
                                             "  indented = yes\r\n"
                                             "empty=\r\n"
                                             "twice=first\r\n"
                                             "twice=second\r\n"
                                             "a line without equals sign\r\n"
                                             "[Other]\r\n"
                                             "only_here=other\r\n";
    const struct {
        const char *section;
        const char *key;
        const char *expected;
    } cases[] = {
        {"General", "maildomainchecklist", "a.example;b.example"},
        {"General", "getip_url", "http://ip.example/get?a=1"},
        {"general", "sensitwords_url", "http://sw.example"},
        {"General", "indented", "yes"},
        {"General", "empty", ""},
        {"General", "twice", "first"},
        {"General", "only_here", "<default>"},
        {"Other", "only_here", "other"},
        {"Missing", "getip_url", "<default>"},
        {"General", "missing", "<default>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.section, c.key, file), c.expected) << c.section << "/" << c.key;

    EXPECT_EQ(read("General", "getip_url", dir.file("missing.ini")), "<default>");
    EXPECT_EQ(read("General", "getip_url", dir.path()), "<default>");
}

// A folder, a FIFO, an empty or an unreadable file where an INI file or the
// configuration store is looked for: the default value, or no store, at once.
TEST(IniReadTest, NoReadableFileGivesTheDefaultAtOnce)
{
    testsupport::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    mkdir(dir.file("folder.ini").c_str(), 0700);
    ASSERT_EQ(mkfifo(dir.file("fifo.ini").c_str(), 0600), 0);
    std::ofstream(dir.file("empty.ini")).flush();
    std::ofstream(dir.file("unreadable.ini")) << "[General]\nkey=secret\n";
    ASSERT_EQ(chmod(dir.file("unreadable.ini").c_str(), 0), 0);
    const struct {
        const char *name;
        bool storeOpens; // an empty file is an empty store
    } cases[] = {{"folder.ini", false}, {"fifo.ini", false}, {"empty.ini", true}, {"unreadable.ini", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Root reads every file whatever its mode: the unreadable one is read as nobody.
        const bool asNobody = std::string(c.name) == "unreadable.ini" && geteuid() == 0 && seteuid(65534) == 0;
        // Opened for reading, the FIFO would block for ever (no writer):
        // should that happen, a writer opened at the hang limit ends it, and the test fails.
        EXPECT_TRUE(testsupport::endsUnaided(
            [&] {
                EXPECT_EQ(read("General", "key", dir.file(c.name)), "<default>");
                std::unique_ptr<cmQueryConfigure> store(QueryConfigure(0, dir.file(c.name).c_str()));
                EXPECT_EQ(store != nullptr, c.storeOpens);
            },
            [&] {
                const int writer = ::open(dir.file("fifo.ini").c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close(writer);
            }))
            << "waited on the file";
        if (asNobody) {
            ASSERT_EQ(seteuid(0), 0);
        }
    }
}

TEST(IniReadTest, ABareFileNameAndTheDefaultStoreAreInTheConfigFolder)
{
    // The program folder of a test is the folder of the test programs.
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    const std::string program(exe, static_cast<size_t>(n));
    const std::string name = "ini-read-test-" + std::to_string(getpid()) + ".ini";
    const std::string path = program.substr(0, program.rfind('/')) + "/config/" + name;
    std::ofstream(path) << "[General]\nkey=in config\n";

    EXPECT_EQ(cmQueryConfigure::GetStringFromSpecificFile("General", "key", "", name, false), "in config");
    EXPECT_EQ(cmQueryConfigure::GetStringFromSpecificFile("General", "key", "", name, true), "");
    unlink(path.c_str());

    // The config folder, and the default store with it, follow the program folder.
    testsupport::TempDir dir;
    mkdir(dir.file("config").c_str(), 0700);
    std::ofstream(dir.file("config/" + name)) << "[General]\nkey=moved\n";
    SetProgramFolder(dir.path());
    EXPECT_EQ(cmQueryConfigure::GetStringFromSpecificFile("General", "key", "", name, false), "moved");
    delete QueryConfigure(7, nullptr); // reading only: nothing is written
    EXPECT_NE(access(dir.file("config/config.ini").c_str(), F_OK), 0);
    cmQueryConfigure *store = QueryConfigure(7, nullptr);
    ASSERT_NE(store, nullptr);
    store->setString("isLock", "true");
    delete store;
    EXPECT_EQ(access(dir.file("config/config.ini").c_str(), F_OK), 0);
    SetProgramFolder(std::string());
}

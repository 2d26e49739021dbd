#include "store/FileUtil.h"
#include "store/MailContentFile.h"

#include "base/ProgramFolder.h"

#include "testsupport/Polling.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

std::string readRaw(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeRaw(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> namesIn(const std::string &dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

class MailContentFile : public ::testing::Test {
protected:
    void SetUp() override { SetProgramFolder(m_dir.path()); }
    void TearDown() override { SetProgramFolder(std::string()); }

    std::string storage() const { return m_dir.path() + "/storage"; }
    std::string mailPath(unsigned id) const { return MakeMailFilePath(storage() + "/all", id); }

    testsupport::TempDir m_dir;
};

} // namespace

TEST_F(MailContentFile, PathsSpreadOverTwoLevelsOf32)
{
    const struct {
        unsigned id;
        const char *relative;
    } cases[] = {
        {0, "/all/0/0/0"},
        {31, "/all/31/0/31"},
        {32, "/all/0/1/32"},
        {1024, "/all/0/0/1024"},
        {1234, "/all/18/6/1234"},
        {4294967295u, "/all/31/31/4294967295"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetMailFilePath(c.id), storage() + c.relative) << c.id;

    std::string part;
    EXPECT_EQ(GetMailPathPart(1234, 3, part), -1);
    EXPECT_EQ(GetMailPathPart(1234, 0, part), 4);
    EXPECT_EQ(part, "1234");
}

TEST_F(MailContentFile, WritesHeaderAndCyclicScramble)
{
    const std::string key = GetMailFileKey();
    ASSERT_EQ(key.size(), 8u);
    for (char c : key)
        EXPECT_TRUE(c >= 'a' && c <= 'z');

    // The key itself scrambles to zeros; a ninth byte starts the key again.
    const std::string text = key + "x";
    ASSERT_EQ(SaveMailContent(1234, text), 0);
    const std::string raw = readRaw(mailPath(1234));
    ASSERT_EQ(raw.size(), 4u + text.size());
    EXPECT_EQ(raw.substr(0, 4), "1000");
    EXPECT_EQ(raw.substr(4, 8), std::string(8, '\0'));
    EXPECT_EQ(raw[12], static_cast<char>('x' ^ key[0]));

    std::string back;
    EXPECT_EQ(LoadMailContent(1234, back), 0);
    EXPECT_EQ(back, text);
}

TEST_F(MailContentFile, RoundTripKeepsEveryByte)
{
    // Zero bytes and 8-bit bytes belong to the message; none is cut.
    std::string text = "Subject: a\r\n\r\nbody\0after zero \xe6\x94\xb6\xff";
    text.append(std::string("\0tail", 5));
    ASSERT_EQ(SaveMailContent(7, text), 0);
    std::string back;
    ASSERT_EQ(LoadMailContent(7, back), 0);
    EXPECT_EQ(back, text);

    ASSERT_EQ(SaveMailContent(7, "second"), 0);
    ASSERT_EQ(LoadMailContent(7, back), 0);
    EXPECT_EQ(back, "second");
    EXPECT_TRUE(IsMailFileExist("all", 7));
}

TEST_F(MailContentFile, ReadsOlderPlainFormat)
{
    std::string root;
    ASSERT_EQ(GetStoragePath(root), 0);
    ASSERT_EQ(CreateMailFileDir(root, "all", 40), 0);
    writeRaw(mailPath(40), "XFrom: a@b\r\n\r\nplain");
    std::string text;
    EXPECT_EQ(LoadMailContent(40, text), 0);
    EXPECT_EQ(text, "From: a@b\r\n\r\nplain");

    int format = -1;
    EXPECT_EQ(GetMailFileFormat(mailPath(40), format), 0);
    writeRaw(mailPath(40), "1000");
    EXPECT_EQ(GetMailFileFormat(mailPath(40), format), 1);
    EXPECT_EQ(GetMailFileFormat(mailPath(41), format), 1) << "a missing file counts as format 1";
}

TEST_F(MailContentFile, ReadFailuresNameTheMissingPiece)
{
    std::string text = "untouched";
    // Nothing stored yet: the sub-folder is the first thing missing.
    EXPECT_EQ(LoadMailContent(1234, text), MAILFILE_NO_SUBFOLDER);
    ASSERT_EQ(MakeDir((storage() + "/all").c_str()), 0);
    EXPECT_EQ(LoadMailContent(1234, text), MAILFILE_NO_LEVEL1);
    ASSERT_EQ(MakeDir((storage() + "/all/18").c_str()), 0);
    EXPECT_EQ(LoadMailContent(1234, text), MAILFILE_NO_LEVEL2);
    EXPECT_EQ(DeleteMailFile(1234), MAILFILE_NO_LEVEL2);
    ASSERT_EQ(MakeDir((storage() + "/all/18/6").c_str()), 0);
    EXPECT_EQ(LoadMailContent(1234, text), MAILFILE_NO_TEXT) << "missing file";
    EXPECT_FALSE(IsMailFileExist("all", 1234));

    const std::pair<const char *, std::string> bad[] = {
        {"header only", "1000"},
        {"unknown format", "2000abc"},
        {"older format, nothing behind the first byte", "X"},
    };
    for (const auto &b : bad) {
        writeRaw(mailPath(1234), b.second);
        EXPECT_EQ(LoadMailContent(1234, text), MAILFILE_NO_TEXT) << b.first;
    }
    EXPECT_EQ(text, "untouched");

    EXPECT_EQ(DeleteMailFile(1234), 0);
    EXPECT_EQ(DeleteMailFile(1234), -1);
}

TEST_F(MailContentFile, WriteFailuresNameTheStepAndKeepTheOldFile)
{
    ASSERT_EQ(SaveMailContent(1234, "old text"), 0);
    EXPECT_EQ(SaveMailFile("", 1234, "x"), MAILFILE_NO_SUBFOLDER_NAME);
    EXPECT_EQ(SaveMailContent(1234, ""), MAILFILE_EMPTY_TEXT);

    // A plain file where a directory must be makes each level fail.
    writeRaw(storage() + "/other", "");
    EXPECT_EQ(SaveMailFile("other", 1, "x"), MAILFILE_MAKE_SUBFOLDER);
    writeRaw(storage() + "/all/1", "");
    EXPECT_EQ(SaveMailContent(1, "x"), MAILFILE_MAKE_LEVEL1);
    writeRaw(storage() + "/all/18/7", "");
    EXPECT_EQ(SaveMailContent(18 + 7 * 32, "x"), MAILFILE_MAKE_LEVEL2);

    std::string text;
    ASSERT_EQ(LoadMailContent(1234, text), 0);
    EXPECT_EQ(text, "old text");
}

TEST_F(MailContentFile, StorageRootThatCannotBeMade)
{
    const std::string blocker = m_dir.file("file");
    writeRaw(blocker, "");
    SetProgramFolder(blocker);
    std::string text;
    EXPECT_EQ(SaveMailContent(1, "x"), MAILFILE_MAKE_STORAGE_ROOT);
    EXPECT_EQ(LoadMailContent(1, text), MAILFILE_NO_STORAGE_ROOT);
    EXPECT_EQ(DeleteMailFile(1), MAILFILE_NO_STORAGE_ROOT);
    EXPECT_EQ(GetMailFilePath(1), "");
}

TEST_F(MailContentFile, WriteFailingHalfWayKeepsThePreviousFile)
{
    const std::string old = "Subject: old\r\n\r\nkept";
    ASSERT_EQ(SaveMailContent(99, old), 0);

    // The file-size limit makes the write of the new file fail part-way, as a
    // full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int rc = SaveMailContent(99, std::string(64 * 1024, 'n'));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_EQ(rc, MAILFILE_WRITE_FAILED);
    std::string text;
    ASSERT_EQ(LoadMailContent(99, text), 0);
    EXPECT_EQ(text, old);
    // No temporary file is left beside it.
    EXPECT_EQ(namesIn(storage() + "/all/3/3"), std::vector<std::string>{"99"});
}

TEST_F(MailContentFile, ScramblingInPlace)
{
    const std::string path = m_dir.file("f");
    EXPECT_EQ(ScrambleFileRegion(path, GetMailFileKey(), 4), MAILFILE_SCRAMBLE_IN_PLACE) << "missing";
    writeRaw(path, "1000");
    EXPECT_EQ(ScrambleFileRegion(path, GetMailFileKey(), 4), MAILFILE_SCRAMBLE_IN_PLACE) << "header only";
    EXPECT_EQ(ScrambleFileRegion(path, "", 4), -1);

    writeRaw(path, "1000hello");
    std::string text;
    ASSERT_EQ(ConvertMailFile(path, 1, 0, text), 0);
    EXPECT_NE(readRaw(path), "1000hello");
    ASSERT_EQ(ConvertMailFile(path, 1, 1, text), 0);
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(ConvertMailFile(path, 3, 1, text), -1);
    EXPECT_EQ(ConvertMailFile(m_dir.file("missing"), 0, 1, text), MAILFILE_SHORT_READ);
}

TEST(FileUtil, FileNameOfPath)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/a/b/c.eml", "c.eml"}, {"a\\b.txt", "b.txt"}, {"a/b\\c", "b\\c"}, {"plain", ""}, {"dir/", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetFileNameOfPath(c.first), c.second) << c.first;
}

TEST(FileUtil, CopyReplacesTargetAndRegionReadsWholeFile)
{
    testsupport::TempDir dir;
    writeRaw(dir.file("from"), std::string("abc\0def", 7));
    writeRaw(dir.file("to"), "a much longer previous content");
    ASSERT_TRUE(CopyStorageFile(dir.file("from"), dir.file("to")));
    EXPECT_EQ(readRaw(dir.file("to")), std::string("abc\0def", 7));
    EXPECT_FALSE(CopyStorageFile(dir.file("missing"), dir.file("to")));

    std::string text;
    int64_t length = -1;
    EXPECT_EQ(ReadFileRegion(dir.file("to"), text, 0, length), 7u);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(text, std::string("abc\0def", 7));
    int64_t size = 0;
    EXPECT_EQ(GetFileSize64(dir.file("to"), size), 0);
    EXPECT_EQ(size, 7);
    EXPECT_EQ(GetFileSize64(dir.file("missing"), size), -1);
}

// Every whole-file reader on `path`, each answering its failure.
static void readEach(const std::string &path, const std::string &name)
{
    std::string text = "before";
    int64_t length = -1;
    EXPECT_EQ(ReadFileRegion(path, text, 0, length), 0u);
    EXPECT_EQ(text, "before");
    std::string tail;
    EXPECT_EQ(ReadFileTail(path, 0, tail), name == "empty");
    EXPECT_TRUE(tail.empty());
    int format = -1;
    EXPECT_EQ(GetMailFileFormat(path, format), 1);
    EXPECT_NE(UnscrambleFileRegion(path, GetMailFileKey(), 4, tail), 0);
}

// Whole-file readers given what is not a readable regular file: each answers
// its failure at once; none waits on a FIFO without a writer or takes a
// folder's size for a length to allocate.
TEST(FileUtil, WholeFileReadersRefuseWhatIsNoRegularFile)
{
    testsupport::TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    writeRaw(dir.file("empty"), "");
    writeRaw(dir.file("locked"), "secret");
    ASSERT_EQ(::chmod(dir.file("locked").c_str(), 0), 0);
    const bool root = ::geteuid() == 0;  // root reads a file of mode 0 all the same

    // Opened for reading, the FIFO would block for ever (no writer): should
    // that happen, a writer opened after the hang limit ends it, and the test fails.
    const std::string fifo = dir.file("fifo");
    auto openWriter = [&] {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    };
    const char *const names[] = {"folder", "fifo", "empty", "locked", "missing", "/dev/null"};
    for (const char *name : names) {
        if (std::string(name) == "locked" && root)
            continue;
        const std::string path = name[0] == '/' ? std::string(name) : dir.file(name);
        SCOPED_TRACE(path);
        EXPECT_TRUE(testsupport::endsUnaided([&] { readEach(path, name); }, openWriter)) << "waited on the file";
    }
}

// A folder where a mail's content file should be reads as no text.
TEST_F(MailContentFile, AFolderInPlaceOfTheContentFileReadsAsNoText)
{
    std::string root;
    ASSERT_EQ(GetStoragePath(root), 0);
    ASSERT_EQ(CreateMailFileDir(root, "all", 77), 0);
    ASSERT_EQ(::mkdir(mailPath(77).c_str(), 0700), 0);
    std::string text;
    EXPECT_EQ(LoadMailContent(77, text), MAILFILE_NO_TEXT);
    EXPECT_TRUE(text.empty());
}

// The scramble goes a word at a time where it can; every length gives the
// bytes the format defines, key byte i % 8 for text byte i, which older
// files were written with.
TEST_F(MailContentFile, ScrambleIsTheCyclicKeyAtEveryLength)
{
    const std::string key = GetMailFileKey();
    for (size_t length : {1u, 7u, 8u, 9u, 16u, 23u, 4099u}) {
        std::string text(length, '\0');
        for (size_t i = 0; i < length; ++i)
            text[i] = static_cast<char>(i * 37 + 11);
        std::string expected = "1000";
        for (size_t i = 0; i < length; ++i)
            expected += static_cast<char>(text[i] ^ key[i % key.size()]);
        EXPECT_EQ(MailFileContent(text), expected) << length;
        ASSERT_EQ(SaveMailContent(5, text), 0);
        EXPECT_EQ(readRaw(mailPath(5)), expected) << length;
    }
}

// A new mail's file is written under its own name: the level folders are made
// when missing, a file an earlier, rolled-back use of the id left is replaced
// (or removed for a mail without text), and a file that cannot be written is
// reported and left out of the batch.
TEST_F(MailContentFile, NewMailsFilesAreWrittenUnderTheirNames)
{
    const std::string stale = "stale";
    std::string root;
    ASSERT_EQ(GetStoragePath(root), 0);
    ASSERT_EQ(CreateMailFileDir(root, "all", 40), 0);
    writeRaw(mailPath(40), stale);
    ASSERT_EQ(CreateMailFileDir(root, "all", 41), 0);
    writeRaw(mailPath(41), stale);
    ASSERT_EQ(CreateMailFileDir(root, "all", 42), 0);
    ASSERT_EQ(::mkdir(mailPath(42).c_str(), 0700), 0);

    const std::string first = "Subject: new\r\n\r\nfirst", second = "Subject: new\r\n\r\nsecond";
    const std::string firstContent = MailFileContent(first), secondContent = MailFileContent(second);
    std::vector<MailContentBatch::NewFile> files(4);
    files[0].mailId = 40;
    files[0].content = &firstContent;
    files[1].mailId = 41;  // no text: the stale file goes
    files[2].mailId = 42;  // a folder in the way
    files[2].content = &firstContent;
    files[3].mailId = 12345;  // its level folders are not there yet
    files[3].content = &secondContent;
    {
        MailContentBatch batch;
        batch.writeNew(files);
        EXPECT_EQ(files[0].result, 0);
        EXPECT_EQ(files[1].result, 0);
        EXPECT_EQ(files[2].result, MAILFILE_WRITE_FAILED);
        EXPECT_EQ(files[3].result, 0);
        EXPECT_EQ(batch.size(), 2u);
        EXPECT_EQ(files[2].index, -1);
        EXPECT_EQ(batch.sync(), 0);
        batch.discard(files[3].index);
    }
    std::string text;
    ASSERT_EQ(LoadMailContent(40, text), 0);
    EXPECT_EQ(text, first);
    EXPECT_FALSE(IsMailFileExist("all", 41));
    EXPECT_FALSE(IsMailFileExist("all", 12345));  // discarded
    // No temporary names: the files are written under their own.
    EXPECT_EQ(namesIn(storage() + "/all/8/1"), std::vector<std::string>{"40"});
}

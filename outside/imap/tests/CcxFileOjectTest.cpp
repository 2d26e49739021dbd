// The persistent int map: round trip, merge, reopen, damaged files, and the
// file reader beside it.

#include "imap/CcxFile.h"
#include "imap/CcxFileOject.h"
#include "testsupport/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using testsupport::TempDir;

std::string pathIn(const TempDir &dir, const char *name)
{
    return dir.file(name);
}

// The ASSERT here ends this helper alone, since it returns void; the calling test runs on after a
// failed open. The QFile closes on return, so the bytes are in the file before the test opens it.
void writeFile(const std::string &path, const QByteArray &bytes)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(CcxFileOject, WritesMergeAndSurviveReopening)
{
    TempDir dir;
    const std::string path = pathIn(dir, "kelvane.conf");
    CcxFileOject *map = CcxFileOject::getInstance();
    ASSERT_TRUE(map->Open(path)); // created empty
    std::map<int, int> read;
    ASSERT_TRUE(map->Read(read));
    EXPECT_TRUE(read.empty());

    ASSERT_TRUE(map->Write({{1, 10}, {2, 20}, {-3, -30}}));
    // Key 2 goes from 20 to 21, while 1 and -3 must stay although this map does not hold them.
    ASSERT_TRUE(map->Write({{2, 21}}));
    ASSERT_TRUE(map->Open(path));
    // The entry 99 shows that Read adds to the caller's map instead of clearing it first.
    std::map<int, int> again{{99, 9}};
    ASSERT_TRUE(map->Read(again));
    EXPECT_EQ(again, (std::map<int, int>{{-3, -30}, {1, 10}, {2, 21}, {99, 9}}));

    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files), QStringList{"kelvane.conf"});
}

TEST(CcxFileOject, DamagedFileReadsAsFailureAndIsReplacedByTheNextWrite)
{
    TempDir dir;
    const std::string path = pathIn(dir, "counts");
    CcxFileOject *map = CcxFileOject::getInstance();
    // In turn: no header, a line with three numbers, a value beyond the int range, and an empty
    // file.
    for (const QByteArray &damage : {QByteArray("garbage"), QByteArray("CcxFileOject 1\n1 2 3\n"),
                                     QByteArray("CcxFileOject 1\n1 99999999999\n"), QByteArray()}) {
        writeFile(path, damage);
        // Open accepts a damaged file; the damage shows in Read.
        ASSERT_TRUE(map->Open(path));
        std::map<int, int> read{{5, 5}};
        EXPECT_FALSE(map->Read(read)) << damage.constData();
        EXPECT_EQ(read, (std::map<int, int>{{5, 5}})); // left as it was
        ASSERT_TRUE(map->Write({{7, 70}}));
        ASSERT_TRUE(map->Read(read));
        EXPECT_EQ(read.at(7), 70);
    }
}

TEST(CcxFileOject, OpenFailsWithoutAFolderAndWritesFailWithoutAFile)
{
    TempDir dir;
    CcxFileOject *map = CcxFileOject::getInstance();
    // The map is one shared instance, so a failed Open must also let go of a file opened before,
    // or the Read and Write below could still reach it.
    EXPECT_FALSE(map->Open(pathIn(dir, "missing/kelvane.conf")));
    std::map<int, int> read;
    EXPECT_FALSE(map->Read(read));
    EXPECT_FALSE(map->Write({{1, 1}}));
}

TEST(CcxFile, ReadsWholeFiles)
{
    TempDir dir;
    const std::string path = pathIn(dir, "mail.eml");
    // The explicit length keeps what follows the embedded zero; 23 is the 22 bytes spelled out
    // plus the literal's closing zero.
    const QByteArray bytes("Subject: x\r\n\r\n\0binary\xff", 23);
    writeFile(path, bytes);
    CcxFile file;
    EXPECT_FALSE(file.Read());
    ASSERT_TRUE(file.Open(path));
    auto read = file.Read();
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, bytes);
    // A failed Open drops the file opened before, so the next Read fails instead of returning the
    // old mail.
    EXPECT_FALSE(file.Open(pathIn(dir, "missing.eml")));
    EXPECT_FALSE(file.Read());
}

} // namespace

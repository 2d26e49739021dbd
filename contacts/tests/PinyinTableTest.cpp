/*
 * Checks how PinyinTable turns a name into its full key and its initials, from a small table
 * written to a temporary directory, from no file, and from the shipped table. Characters with an
 * entry become syllables and the rest is copied.
 */
#include "pinyin/PinyinTable.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextCodec>

namespace {

// 乐 is listed twice: the later syllable wins.
const char *const kTable =
    "; test table\n"
    "[other]\n"
    "Wrong=张\n"
    "[TEXT]\n"
    "Zhang = 张章 \n"
    "San=三\n"
    "Le=乐\n"
    "Yue=乐\n";

// The file is closed when the function returns, so its bytes are on disk before a table reads it.
std::string writeFile(const testsupport::TempDir &dir, const QByteArray &bytes)
{
    const std::string path = dir.file("PINYIN.txt");
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

struct KeyCase {
    const char *name;
    const char *full;
    const char *initials;
};

} // namespace

// 张 gives Zhang although [other] lists it under Wrong, and the blanks around the '=' and at the
// line's end reach no key.
TEST(PinyinTable, KeysFromTable)
{
    testsupport::TempDir dir;
    const PinyinTable table(writeFile(dir, QByteArray(kTable)));
    const KeyCase cases[] = {
        {"", "", ""},
        {"Tom", "Tom", "Tom"},
        {"张三", "ZhangSan", "ZS"},
        {"Tom张三 7", "TomZhangSan 7", "TomZS 7"},
        {"乐", "Yue", "Y"},
        {"王张", "王Zhang", "王Z"},   // an unlisted character stays as it is
        {"😀三", "😀San", "😀S"},   // surrogate halves are kept, not looked up together
    };
    for (const KeyCase &c : cases) {
        EXPECT_EQ(table.fullKey(c.name), c.full) << c.name;
        EXPECT_EQ(table.shortKey(c.name), c.initials) << c.name;
    }
}

TEST(PinyinTable, Utf16FileReadsLikeUtf8)
{
    testsupport::TempDir dir;
    QTextCodec *utf16 = QTextCodec::codecForName("UTF-16LE");
    // The bytes FF FE at the start mark the file as UTF-16LE.
    const QByteArray bytes = QByteArray("\xFF\xFE", 2) + utf16->fromUnicode(QString::fromUtf8(kTable));
    const PinyinTable table(writeFile(dir, bytes));
    EXPECT_EQ(table.fullKey("张三"), "ZhangSan");
}

TEST(PinyinTable, MissingFileKeepsNames)
{
    testsupport::TempDir dir;
    // Nothing was written, so the path names no file; the table is then empty and usable.
    const PinyinTable table(dir.file("PINYIN.txt"));
    EXPECT_TRUE(table.isEmpty());
    EXPECT_EQ(table.fullKey("张三"), "张三");
    EXPECT_EQ(table.shortKey("张三"), "张三");
}

TEST(PinyinTable, NameFirstIsAWholeCharacter)
{
    EXPECT_EQ(PinyinTable::nameFirst("ZS"), "Z");
    // 王 takes three bytes in UTF-8, so cutting after one byte would break it.
    EXPECT_EQ(PinyinTable::nameFirst("王Z"), "王");
    EXPECT_EQ(PinyinTable::nameFirst(""), "");
}

// The table shipped with the program, made from Unihan's readings.
TEST(PinyinTable, ShippedTable)
{
    const PinyinTable table(RIBBONET_PINYIN_FILE);
    ASSERT_FALSE(table.isEmpty());
    EXPECT_EQ(table.fullKey("张三"), "ZhangSan");
    EXPECT_EQ(table.shortKey("李四"), "LS");
    // The syllable lü is written with a v.
    EXPECT_EQ(table.fullKey("吕"), "Lv");
    EXPECT_EQ(table.shortKey("阿明 Li"), "AM Li");
}

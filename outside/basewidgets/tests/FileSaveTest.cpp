#include "FileSave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(BaseWidgetsSaveAs, TakenNamesGetANumberBeforeTheExtension)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    EXPECT_EQ(basewidgets::freePathIn(d, "/tmp/x/report.pdf"), d + "/report.pdf");
    write(d + "/report.pdf", "1");
    EXPECT_EQ(basewidgets::freePathIn(d, "report.pdf"), d + "/report (1).pdf");
    write(d + "/report (1).pdf", "2");
    EXPECT_EQ(basewidgets::freePathIn(d, "report.pdf"), d + "/report (2).pdf");
    write(d + "/.profile", "3");
    EXPECT_EQ(basewidgets::freePathIn(d, ".profile"), d + "/.profile (1)");
    EXPECT_EQ(basewidgets::freePathIn(d, ".."), d + "/attachment");
    EXPECT_EQ(basewidgets::freePathIn(d, "../../etc/passwd"), d + "/passwd");
}

TEST(BaseWidgetsSaveAs, CopiesKeepEveryFileAndNeverHalfWrite)
{
    QTemporaryDir source;
    QTemporaryDir target;
    write(source.filePath("a.txt"), "first");
    QDir(source.path()).mkdir("other");
    write(source.filePath("other/a.txt"), "second");
    write(target.filePath("a.txt"), "already there");

    const QString error = basewidgets::copyFilesInto(
        {source.filePath("a.txt"), source.filePath("other/a.txt"), source.filePath("missing.txt")}, target.path());
    EXPECT_TRUE(error.contains("missing.txt")) << error.toStdString();
    EXPECT_EQ(read(target.filePath("a.txt")), QByteArray("already there"));
    EXPECT_EQ(read(target.filePath("a (1).txt")), QByteArray("first"));
    EXPECT_EQ(read(target.filePath("a (2).txt")), QByteArray("second"));
    EXPECT_FALSE(QFile::exists(target.filePath("missing.txt")));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden).size(), 3); // no temporary left

    EXPECT_TRUE(basewidgets::copyFileAtomically(source.filePath("a.txt"), target.filePath("a.txt")).isEmpty());
    EXPECT_EQ(read(target.filePath("a.txt")), QByteArray("first"));
    EXPECT_FALSE(basewidgets::copyFileAtomically(source.filePath("a.txt"), target.filePath("no/such/dir/a.txt"))
                     .isEmpty());
}

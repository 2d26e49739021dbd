// The zip wrappers: entry names of a folder tree, the 100 MiB bound, password
// round trips, stopping and restarting, and archives whose entries point
// outside the destination.

#include "kelvane/ZipBase.h"
#include "util/ZipWriter.h"

#include "testsupport/TempDir.h"
#include "testsupport/HangLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Gathers each job's outcome in the order the jobs finish, so a test can wait for work done on
// another thread. One listener may serve several jobs and objects, and the count runs on across
// them: in the password test the zip job is 1 and the three unzips are 2, 3 and 4. Tests declare
// it before the zip object, so it is destroyed after it.
class WaitingListener : public ZipListener {
public:
    void onFinished(bool failed, ZipBase *) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        results.push_back(failed);
        m_done.notify_all();
    }
    // The result of the n-th job (1-based); fails the test after 60 s.
    bool failedOf(size_t n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate looks at the stored count, not at the signal, so a job that ended before
        // this call is found at once.
        EXPECT_TRUE(m_done.wait_for(lock, testsupport::kHangLimit, [&] { return results.size() >= n; }));
        // After a timeout the answer is "failed", but the expectation above has already marked the
        // test, so a caller expecting a failure cannot pass by it.
        return results.size() >= n ? bool(results[n - 1]) : true;
    }
    std::vector<bool> results;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
};

void writeFile(const std::string &path, const std::string &content)
{
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before a job reads it.
    std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, which a comparison with the expected
    // content then reports.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names come in the archive's own index order, so comparing the whole vector checks order and
// absence of extra entries too. An archive that cannot be opened gives an empty list.
std::vector<std::string> entryNames(const std::string &archive)
{
    std::vector<std::string> names;
    int error = 0;
    zip_t *z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!z)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names.push_back(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
    // The names were copied into strings first because libzip's pointers die with the archive;
    // discarding closes it without writing.
    zip_discard(z);
    return names;
}

// An archive with these entries written as they stand, no name checks.
void rawArchive(const std::string &path, const std::vector<std::pair<std::string, std::string>> &entries)
{
    int error = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto &entry : entries) {
        // With a last argument of 0 libzip neither copies nor frees the bytes. It reads them in
        // zip_close, so `entries` must stay alive and unchanged until then.
        zip_source_t *source = zip_source_buffer(z, entry.second.data(), entry.second.size(), 0);
        ASSERT_GE(zip_file_add(z, entry.first.c_str(), source, ZIP_FL_ENC_GUESS), 0) << entry.first;
    }
    ASSERT_EQ(zip_close(z), 0);
}

void sparseFile(const std::string &path, off_t size)
{
    // truncate() needs an existing file. It then extends it to `size` with bytes that read as
    // zero, without writing them.
    std::ofstream(path, std::ios::binary).close();
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

TEST(ZipArchive, FolderTreeGivesEntriesJoinedWithSlash)
{
    testsupport::TempDir dir;
    QDir().mkpath(q(dir.file("src/a/b")));
    writeFile(dir.file("src/a/b/f"), "leaf");
    WaitingListener listener;
    AsyncZip zip(&listener);
    ASSERT_TRUE(zip.startZip(q(dir.file("src")), "tree.zip", q(dir.file("out")), ""));
    EXPECT_FALSE(listener.failedOf(1));
    // The source folder itself gets no entry: src/a/b/f becomes a/b/f. Folders end in a slash and
    // come before what they hold.
    EXPECT_EQ(entryNames(dir.file("out/tree.zip")), (std::vector<std::string>{"a/", "a/b/", "a/b/f"}));

    // A single file is stored under its own name, without its folder.
    ASSERT_TRUE(zip.startZip(q(dir.file("src/a/b/f")), "one.zip", q(dir.file("out")), ""));
    EXPECT_FALSE(listener.failedOf(2));
    EXPECT_EQ(entryNames(dir.file("out/one.zip")), (std::vector<std::string>{"f"}));
    EXPECT_EQ(zip.isZip(), 1);
}

TEST(ZipArchive, FileAbove100MiBFailsAloneAndIsLeftOutOfAFolder)
{
    testsupport::TempDir dir;
    QDir().mkpath(q(dir.file("src")));
    // Twice the bound. The same file makes a job of its own fail, yet is merely skipped when its
    // folder is zipped.
    sparseFile(dir.file("src/big.bin"), 200LL * 1024 * 1024);
    writeFile(dir.file("src/small.txt"), "small");
    WaitingListener listener;
    AsyncZip zip(&listener);

    ASSERT_TRUE(zip.startZip(q(dir.file("src/big.bin")), "big.zip", q(dir.file("out")), ""));
    EXPECT_TRUE(listener.failedOf(1));
    EXPECT_FALSE(QFileInfo::exists(q(dir.file("out/big.zip"))));

    ASSERT_TRUE(zip.startZip(q(dir.file("src")), "folder.zip", q(dir.file("out")), ""));
    EXPECT_FALSE(listener.failedOf(2));
    EXPECT_EQ(entryNames(dir.file("out/folder.zip")), (std::vector<std::string>{"small.txt"}));
}

TEST(ZipArchive, UnzipWithPasswordAndRefusesAWrongOne)
{
    testsupport::TempDir dir;
    QDir().mkpath(q(dir.file("src/sub")));
    // The "end" after 5000 equal bytes shows up an output that was cut short.
    writeFile(dir.file("src/sub/note.txt"), std::string(5000, 'x') + "end");
    WaitingListener listener;
    AsyncZip zip(&listener);
    ASSERT_TRUE(zip.startZip(q(dir.file("src")), "locked.zip", q(dir.file("out")), "s3cret"));
    ASSERT_FALSE(listener.failedOf(1));

    // libzip finds the entry encrypted with the traditional scheme.
    int error = 0;
    zip_t *z = zip_open(dir.file("out/locked.zip").c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(z, nullptr);
    zip_stat_t info;
    ASSERT_EQ(zip_stat(z, "sub/note.txt", 0, &info), 0);
    EXPECT_EQ(info.encryption_method, ZIP_EM_TRAD_PKWARE);
    zip_discard(z);

    AsyncUnZip unzip(&listener);
    ASSERT_TRUE(unzip.startUnzip(q(dir.file("out/locked.zip")), q(dir.file("x")), "s3cret"));
    EXPECT_FALSE(listener.failedOf(2));
    EXPECT_EQ(readFile(dir.file("x/sub/note.txt")), std::string(5000, 'x') + "end");
    EXPECT_EQ(unzip.isZip(), 0);

    // Each attempt unpacks into a fresh folder, so the note left in x by the right password cannot
    // be mistaken for output of a refused one.
    ASSERT_TRUE(unzip.startUnzip(q(dir.file("out/locked.zip")), q(dir.file("y")), "wrong"));
    EXPECT_TRUE(listener.failedOf(3));
    EXPECT_FALSE(QFileInfo::exists(q(dir.file("y/sub/note.txt"))));
    ASSERT_TRUE(unzip.startUnzip(q(dir.file("out/locked.zip")), q(dir.file("z")), ""));
    EXPECT_TRUE(listener.failedOf(4));
    EXPECT_FALSE(QFileInfo::exists(q(dir.file("z/sub/note.txt"))));
}

TEST(ZipArchive, EntriesLeadingOutOfTheDestinationWriteNothing)
{
    // From dest/inner, both ../escaped.txt and a/../../escaped.txt lead to dest/escaped.txt: in
    // the second, the first ".." only cancels "a". The last case holds a control character; its
    // hex escape ends at "n", which is no hex digit.
    for (const char *bad : {"../escaped.txt", "/tmp/absolute-zip-slip.txt", "a/../../escaped.txt", "..\\escaped.txt",
                            "a/\x01name"}) {
        SCOPED_TRACE(bad);
        testsupport::TempDir dir;
        // The harmless entry comes first, so an unzip that checked names only as it reached them
        // would leave good.txt behind and fail the empty-folder check.
        rawArchive(dir.file("slip.zip"), {{"good.txt", "fine"}, {bad, "evil"}});
        WaitingListener listener;
        AsyncUnZip unzip(&listener);
        ASSERT_TRUE(unzip.startUnzip(q(dir.file("slip.zip")), q(dir.file("dest/inner")), ""));
        EXPECT_TRUE(listener.failedOf(1));
        // Refused before anything is written, inside or outside.
        EXPECT_EQ(QDir(q(dir.file("dest/inner"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
        EXPECT_FALSE(QFileInfo::exists(q(dir.file("dest/escaped.txt"))));
        EXPECT_FALSE(QFileInfo::exists(q(dir.file("escaped.txt"))));
        EXPECT_FALSE(QFileInfo::exists("/tmp/absolute-zip-slip.txt"));
    }
}

TEST(ZipArchive, LinkedFolderInTheDestinationIsNotFollowed)
{
    testsupport::TempDir dir;
    QDir().mkpath(q(dir.file("dest")));
    QDir().mkpath(q(dir.file("elsewhere")));
    // The entry name link/x.txt has no ".." and is relative, so the name alone gives nothing away;
    // only the folder on disk shows that it leads to elsewhere.
    ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), dir.file("dest/link").c_str()), 0);
    rawArchive(dir.file("a.zip"), {{"link/x.txt", "evil"}});
    WaitingListener listener;
    AsyncUnZip unzip(&listener);
    ASSERT_TRUE(unzip.startUnzip(q(dir.file("a.zip")), q(dir.file("dest")), ""));
    EXPECT_TRUE(listener.failedOf(1));
    EXPECT_FALSE(QFileInfo::exists(q(dir.file("elsewhere/x.txt"))));
}

TEST(ZipArchive, StartFailuresCallNoListener)
{
    testsupport::TempDir dir;
    WaitingListener listener;
    AsyncUnZip unzip(&listener);
    EXPECT_FALSE(unzip.startUnzip(q(dir.file("missing.zip")), q(dir.file("d")), ""));
    writeFile(dir.file("plain"), "x");
    AsyncZip zip(&listener);
    // The destination folder is a file.
    EXPECT_FALSE(zip.startZip(q(dir.file("plain")), "a.zip", q(dir.file("plain")), ""));
    // Through the base class a zipping object can also be asked to unzip; it must refuse.
    ZipBase &base = zip;
    EXPECT_FALSE(base.startUnzip(q(dir.file("a.zip")), q(dir.file("d")), ""));
    // A refused start is told by its return value alone.
    EXPECT_TRUE(listener.results.empty());
}

TEST(ZipArchive, StoppedJobLeavesNoArchiveAndTheNextJobRuns)
{
    testsupport::TempDir dir;
    QDir().mkpath(q(dir.file("src")));
    // Enough incompressible bytes that the job is still writing when stopped.
    std::string noise(30 * 1024 * 1024, '\0');
    uint32_t state = 12345;
    for (char &c : noise) {
        // A fixed seed gives the same bytes on each run, and unsigned arithmetic wraps by
        // definition. The top byte is taken because the low bits of such a generator repeat
        // quickly: the first state is 3554416254, which gives byte 211.
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    writeFile(dir.file("src/noise.bin"), noise);
    WaitingListener listener;
    AsyncZip zip(&listener);
    ASSERT_TRUE(zip.startZip(q(dir.file("src")), "stopped.zip", q(dir.file("out")), "pw"));
    zip.stop();
    // A stopped job still reports, as failed. The 30 MiB input is below the 100 MiB bound, so its
    // size is not the cause.
    EXPECT_TRUE(listener.failedOf(1));
    EXPECT_FALSE(QFileInfo::exists(q(dir.file("out/stopped.zip"))));

    writeFile(dir.file("src/noise.bin"), "now small");
    // The same object is used again, so the earlier stop must not carry over into this job.
    ASSERT_TRUE(zip.startZip(q(dir.file("src")), "next.zip", q(dir.file("out")), ""));
    EXPECT_FALSE(listener.failedOf(2));
    EXPECT_EQ(entryNames(dir.file("out/next.zip")), (std::vector<std::string>{"noise.bin"}));
}

TEST(ZipArchive, WriterStopFlagDiscardsTheArchive)
{
    testsupport::TempDir dir;
    std::atomic<bool> stop{false};
    ZipWriter writer;
    ASSERT_TRUE(writer.open(dir.file("w.zip"), "pw", &stop));
    ASSERT_TRUE(writer.addBuffer("a.eml", "message"));
    // The flag is raised after the entry went in, so close() itself has to notice it. The writer
    // holds a pointer to it, hence its declaration before the writer.
    stop = true;
    EXPECT_FALSE(writer.close());
    EXPECT_FALSE(QFileInfo::exists(q(dir.file("w.zip"))));
}

// The library's readers of whole files, given what a person can pick in an
// "open" dialog or drop on the window that is no readable mail file: each
// answers with its failure at once, never blocks, never aborts.

#include "DataHomeEnvironment.h"
#include "codec/MimeUtils.h"
#include "codec/TransferCodec.h"
#include "parse/CMimeParse.h"

#include "testsupport/TempDir.h"
#include "testsupport/HangLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace quarlen;

namespace {

// Root reads every file whatever its mode: the unreadable row is read as
// nobody then.
class AsNobody {
public:
    explicit AsNobody(bool wanted) : m_switched(wanted && ::geteuid() == 0 && ::seteuid(65534) == 0) {}
    ~AsNobody()
    {
        if (m_switched && ::seteuid(0) != 0)
            std::abort();
    }

private:
    bool m_switched;
};

struct Reader {
    const char *name;
    // True when the reader answered as it must: nothing read, and a failure
    // for anything but a regular file of zero bytes (which reads whole, empty).
    std::function<bool(const std::string &path, bool zeroBytes)> answersRightly;
};

const Reader kReaders[] = {
    {"ReadWholeFile",
     [](const std::string &path, bool zeroBytes) {
         std::string content = "old";
         return ReadWholeFile(path, content) == zeroBytes && content.empty();
     }},
    {"ReadFileHead",
     [](const std::string &path, bool zeroBytes) {
         std::string content = "old";
         return ReadFileHead(path, content, 100) == zeroBytes && content.empty();
     }},
    {"EncodeFileBase64", [](const std::string &path, bool) { return EncodeFileBase64(path).empty(); }},
    {"OpenFile and FileLength",
     [](const std::string &path, bool zeroBytes) {
         FILE *file = OpenFile(path.c_str(), "rb");
         const bool right = zeroBytes ? file && FileLength(file) == 0 : !file;
         CloseFile(file);
         return right;
     }},
    {"CMimeParse::loadFile",
     [](const std::string &path, bool) {
         mimeparse::CMimeParse parser;
         ::testing::internal::CaptureStdout(); // its timing lines
         parser.loadFile(path);
         ::testing::internal::GetCapturedStdout();
         std::string field = "old";
         parser.getHeaderField("Subject", field);
         stString plain;
         parser.getPlainText(plain);
         return field.empty() && plain.text.empty();
     }},
};

TEST(FileReaders, NoReadableRegularFileFailsAtOnce)
{
    testsupport::TempDir dir;
    const std::string fifo = dir.file("fifo.eml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string empty = dir.file("empty.eml");
    std::ofstream(empty).flush();
    const std::string unreadable = dir.file("unreadable.eml");
    std::ofstream(unreadable) << "Subject: secret\r\n\r\nbody\r\n";
    ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ::mkdir(dir.file("folder.eml").c_str(), 0700);

    const struct {
        const char *what;
        std::string path;
    } cases[] = {
        {"folder", dir.file("folder.eml")},
        {"FIFO without a writer", fifo},
        {"file of zero bytes", empty},
        {"unreadable file", unreadable},
        {"missing file", dir.file("missing.eml")},
    };
    for (const Reader &reader : kReaders) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(reader.name) + " on a " + c.what);
            AsNobody nobody(c.path == unreadable);
            auto answer = std::async(std::launch::async, reader.answersRightly, c.path, c.path == empty);
            if (answer.wait_for(testsupport::kHangLimit) != std::future_status::ready) {
                ADD_FAILURE() << "no answer: the reader waits on the file";
                // A writer lets a reader blocked on the FIFO go on, so the test ends.
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                answer.wait();
                if (fd >= 0)
                    ::close(fd);
                continue;
            }
            EXPECT_TRUE(answer.get());
        }
    }
}

// A message in a regular file is read as before; one beyond the size bound is
// read as far as the bound, and ReadWholeFile refuses a file over its bound.
TEST(FileReaders, RegularFilesAreReadWhole)
{
    testsupport::TempDir dir;
    std::ofstream(dir.file("m.eml")) << "Subject: hello\r\n\r\nbody\r\n";
    mimeparse::CMimeParse parser;
    ::testing::internal::CaptureStdout();
    parser.loadFile(dir.file("m.eml"));
    ::testing::internal::GetCapturedStdout();
    stString subject;
    parser.getSubject(subject);
    EXPECT_EQ(subject.text, "hello");

    std::string content;
    EXPECT_TRUE(ReadWholeFile(dir.file("m.eml"), content, 24));
    EXPECT_EQ(content, "Subject: hello\r\n\r\nbody\r\n");
    EXPECT_FALSE(ReadWholeFile(dir.file("m.eml"), content, 23));
    EXPECT_EQ(content, "");
    EXPECT_TRUE(ReadFileHead(dir.file("m.eml"), content, 7));
    EXPECT_EQ(content, "Subject");
}

} // namespace

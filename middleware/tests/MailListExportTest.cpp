// The export of mails as .eml files: names after the subject (free "(n)"
// suffixes, unsafe characters, long subjects), content byte for byte, the
// work item's end, and one export per directory at a time.

#include "MailListFacadeFixture.h"

#include "kelvane/IWork.h"
#include "mail/imaillist/MailExport.h"

#include "base/WorkInfo.h"

#include "testsupport/TempDir.h"
#include "testsupport/HangLimit.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

namespace fs = std::filesystem;

// Exports seeded mails into a temporary directory and compares the files' names and bytes with
// what was stored. A test gives mails a raw text with stored(), starts the export through the
// facade with exportAll(), then looks at the directory and at the end state of the work item,
// found through the recorded notices. The writing is done by background workers, so a test has to
// wait for them before it looks. The last test holds one worker at a gate to see how exports to
// the same and to another directory behave meanwhile.
std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class MailListExport : public MailListFacadeFixture {
protected:
    void SetUp() override
    {
        MailListFacadeFixture::SetUp();
        // A directory below the temporary one, so that a file written one level up still lands
        // where a test can see it.
        target = m_dir.path() + "/export";
        fs::create_directory(target);
        inbox = folder(imap, FOLDER_TYPE_INBOX);
    }

    // The gate goes first, as it may refer to locals of the test that has ended. The workers are
    // then awaited before the base fixture takes down what they export from.
    void TearDown() override
    {
        MailExport::setWorkerGate(nullptr);
        MailExport::waitAll();
        MailListFacadeFixture::TearDown();
    }

    // The mail's record and its raw text are written in two steps. A mail made with mail() alone
    // has no text, which the failure test relies on.
    int stored(const std::string &subject, const std::string &text = "Subject: x\r\n\r\nbody\r\n")
    {
        const int id = mail(inbox, imap, subject);
        EXPECT_EQ(store->writeMailContent(static_cast<unsigned>(id), text), 0);
        return id;
    }

    void exportAll(const QVector<int> &ids, const std::string &dir)
    {
        list->exportTo(imap, ids, QString::fromStdString(dir));
        MailExport::waitAll();
    }

    std::set<std::string> files(const std::string &dir)
    {
        std::set<std::string> out;
        for (const auto &entry : fs::directory_iterator(dir))
            out.insert(entry.path().filename().string());
        return out;
    }

    // The state and description of the last work item the export ended.
    std::pair<int, QString> lastEnd()
    {
        // Later notices overwrite earlier ones, so the last changed item wins. A state of -1 means
        // that no item was found and cannot be confused with 0 for success or 2 for failure.
        int workId = -1;
        for (const auto &w : notes.work())
            if (w.first == kWorkChanged)
                workId = w.second;
        const QSharedPointer<WorkInfo> item = WorkInfoAt(workId);
        if (!item)
            return {-1, QString()};
        return {item->status.load(), item->getDescription()};
    }

    std::string target;
    int inbox = 0;
    ListRecorder notes;
};

TEST_F(MailListExport, TakenNamesGetTheNextNumber)
{
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // export starts. It must survive with its content: the first mail finds Hi.eml taken and
    // becomes Hi(1).eml, the third Hi(3).eml.
    std::ofstream(target + "/Hi.eml") << "mine";
    const int a = stored("Hi", "first");
    const int b = stored("Hi", "second");
    const int c = stored("Hi", "third");
    exportAll({a, b, c}, target);
    EXPECT_EQ(files(target), (std::set<std::string>{"Hi.eml", "Hi(1).eml", "Hi(2).eml", "Hi(3).eml"}));
    EXPECT_EQ(readFile(target + "/Hi.eml"), "mine");
    EXPECT_EQ(readFile(target + "/Hi(1).eml"), "first");
    EXPECT_EQ(readFile(target + "/Hi(3).eml"), "third");
    EXPECT_EQ(lastEnd().first, 0);

    // Without a file in the way the first takes the bare name.
    const std::string other = m_dir.path() + "/other";
    fs::create_directory(other);
    exportAll({a, b, c}, other);
    EXPECT_EQ(files(other), (std::set<std::string>{"Hi.eml", "Hi(1).eml", "Hi(2).eml"}));
    EXPECT_EQ(readFile(other + "/Hi(2).eml"), "third");
}

TEST_F(MailListExport, SubjectsBecomeSafeNamesInsideTheDirectory)
{
    const std::string longSubject = std::string(199, 'x') + "\xe4\xbd\xa0" + std::string(98, 'y');  // 300 bytes
    // Each unsafe byte becomes one "_": the "\r\n" gives two, and the six signs after the Chinese
    // text give six. Dots stay, so "../x" turns into ".._x", which no longer leaves the directory.
    struct Case {
        std::string subject;
        std::string file;
    } cases[] = {
        {"a/b:c?", "a_b_c_.eml"},
        {"../x", ".._x.eml"},
        {"/etc/x", "_etc_x.eml"},
        {"tab\there\r\nand\x7f", "tab_here__and_.eml"},
        {"\xe4\xbd\xa0\xe5\xa5\xbd*\"<>|\\", "\xe4\xbd\xa0\xe5\xa5\xbd______.eml"},
        {"", ".eml"},
        // Cut at 200 bytes, before the character that would cross the limit.
        {longSubject, std::string(199, 'x') + ".eml"},
    };
    QVector<int> ids;
    std::set<std::string> expected;
    for (const Case &c : cases) {
        ids.push_back(stored(c.subject));
        expected.insert(c.file);
    }
    exportAll(ids, target);
    EXPECT_EQ(files(target), expected);
    // This is where "../x" would have landed, one level above the target, had its slash been kept.
    EXPECT_EQ(files(m_dir.path()).count("x.eml"), 0u);
    EXPECT_EQ(lastEnd().first, 0);
}

TEST_F(MailListExport, FilesHoldTheStoredTextByteForByte)
{
    std::string gbk = readFile(std::string(KELVANE_TEST_DATA) + "/foxmail_gbk.eml");
    // readFile gives an empty string for a file it cannot open, so missing test data would
    // otherwise go on as an empty mail.
    ASSERT_FALSE(gbk.empty());
    std::string binary = "Subject: bin\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                         "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n\r\n";
    // Every byte value once, followed by line ends in odd orders, so that any text conversion or
    // stop at a zero byte changes the file.
    for (int i = 0; i < 256; ++i)
        binary += static_cast<char>(i);
    // The length 6 is needed because the string would otherwise end at the first of its two zero
    // bytes.
    binary += std::string("\n\r\r\n\0\0", 6) + "\r\n--b--\r\n";
    const int a = stored("gbk", gbk);
    const int b = stored("binary", binary);
    exportAll({a, b}, target);
    EXPECT_EQ(readFile(target + "/gbk.eml"), gbk);
    EXPECT_EQ(readFile(target + "/binary.eml"), binary);
}

TEST_F(MailListExport, FailuresEndTheItemFailed)
{
    // A mail without a stored text is not written.
    const int written = stored("kept");
    const int empty = mail(inbox, imap, "empty");
    // One mail without a text makes the whole item end in state 2, yet the other mail is still
    // written.
    exportAll({written, empty}, target);
    EXPECT_EQ(files(target), std::set<std::string>{"kept.eml"});
    EXPECT_EQ(lastEnd(), std::make_pair(2, QStringLiteral("Please check the mail you chose to export")));

    // A directory that cannot take files (under a regular file, so that it
    // fails for root as well).
    notes.clear();
    const std::string blocked = m_dir.path() + "/plain";
    std::ofstream(blocked) << "x";
    exportAll({written}, blocked + "/sub");
    const auto work = notes.work();
    // The recorder was cleared before, so these two notices belong to this export alone: the item
    // is created and then ended under the same id, even though nothing could be written.
    ASSERT_EQ(work.size(), 2u);
    EXPECT_EQ(work[0].first, kWorkCreated);
    EXPECT_EQ(work[1], std::make_pair(kWorkChanged, work[0].second));
    EXPECT_EQ(lastEnd().first, 2);
}

TEST_F(MailListExport, AnEmptyDirectoryStartsNothing)
{
    const int id = stored("Hi");
    const fs::path cwd = fs::current_path();
    exportAll({id}, "");
    EXPECT_TRUE(notes.work().empty());
    // An empty directory put before "/Hi.eml" would point at the root, and a bare name at the
    // working directory, so both places are checked.
    EXPECT_FALSE(fs::exists("/Hi.eml"));
    EXPECT_FALSE(fs::exists(cwd / "Hi.eml"));
}

TEST_F(MailListExport, OneExportPerDirectoryAtATime)
{
    const int id = stored("Hi");
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, release = false;
    // Runs on the worker and holds back only the export to target; one for another directory
    // returns at once. The wait gives up the mutex while it sleeps, which lets the test thread
    // take it.
    MailExport::setWorkerGate([&](const QString &dir) {
        if (dir.toStdString() != target)
            return;
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });

    list->exportTo(imap, {id}, QString::fromStdString(target));
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The time limit turns a worker that never reaches the gate into a failed test instead of
        // one that hangs.
        ASSERT_TRUE(changed.wait_for(lock, testsupport::kHangLimit, [&] { return entered; }));
    }
    // The same directory is dropped; another runs beside it.
    EXPECT_FALSE(MailExport::start(imap, {id}, QString::fromStdString(target)));
    const std::string other = m_dir.path() + "/other";
    fs::create_directory(other);
    EXPECT_TRUE(MailExport::start(imap, {id}, QString::fromStdString(other)));
    // Polls for the file because waitAll() would also wait for the export still held at the gate.
    ASSERT_TRUE(waitFor([&] { return fs::exists(other + "/Hi.eml"); }));
    EXPECT_TRUE(files(target).empty());
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Changed under the mutex, since the worker tests it under the same one; otherwise the
        // notification could fall between its test and its sleep and be lost.
        release = true;
    }
    changed.notify_all();
    MailExport::waitAll();
    EXPECT_EQ(files(target), std::set<std::string>{"Hi.eml"});
    EXPECT_EQ(files(other), std::set<std::string>{"Hi.eml"});

    // Once it ended, the directory takes a new export.
    EXPECT_TRUE(MailExport::start(imap, {id}, QString::fromStdString(target)));
    MailExport::waitAll();
    EXPECT_EQ(files(target), (std::set<std::string>{"Hi.eml", "Hi(1).eml"}));
}

} // namespace

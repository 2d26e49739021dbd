// The older client's mail import over a profile the test writes: servers and
// accounts, folders made and found again, messages byte for byte, progress and
// final texts, stop and resume, offsets past 4 GiB, and bad profile files.

#include "AccountsFixture.h"
#include "base/NotifyCodes.h"

#include "kelvane/CConfigMgr.h"
#include "kelvane/IMailFolder.h"
#include "kelvane/ImportOldVersionMailThread.h"
#include "testsupport/HangLimit.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The expected progress texts spell this address out in full, so a change here has to be repeated
// in them.
const char kAddress[] = "a@example.test";

// Puts itself in place of the current IMailFolder instance while it lives, so folders the import
// announces end up in adds.
class RecordingMailFolder : public IMailFolder {
public:
    // The initializer saves the current instance before the body overwrites it, and the destructor
    // puts it back. Recorders that overlap must therefore end in the reverse order of their
    // creation.
    RecordingMailFolder() : m_previous(m_pInstance) { m_pInstance = this; }
    ~RecordingMailFolder() override { m_pInstance = m_previous; }

    // Creates nothing and answers 0. The lock covers the append because the import runs on a
    // thread of its own; the tests read adds without it, after that thread has ended.
    int Add(int parentId, const QString &name) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        adds.push_back({parentId, name});
        return 0;
    }

    std::vector<std::pair<int, QString>> adds;

private:
    IMailFolder *m_previous;
    std::mutex m_mutex;
};

// The import with the test's own folder searched for the profile.
class TestImport : public ImportOldVersionMailThread {
public:
    explicit TestImport(QString root) : m_root(std::move(root)) {}

protected:
    // Returning just the test's folder keeps the run away from a real profile on the machine.
    QStringList searchFolders() const override { return {m_root}; }

private:
    QString m_root;
};

// Progress (1,16) and final (1,17) texts; stops the import after the
// progress text named in stopAfter.
class ImportRecorder {
public:
    // Registers the static callback with this object as its context, which is how onNotify finds
    // its recorder. The destructor removes the same pair, so no notice reaches a recorder that is
    // gone.
    ImportRecorder() { AddNotify(kNotifyMail, &ImportRecorder::onNotify, this); }
    ~ImportRecorder() { DeleteNotify(&ImportRecorder::onNotify, this); }

    std::vector<QString> progress;
    std::vector<QString> finals;
    // Set by runImport. While it is null, onNotify records texts but stops nothing.
    ImportOldVersionMailThread *thread = nullptr;
    QString stopAfter;

private:
    static void onNotify(int code, void *data, void *context)
    {
        auto *self = static_cast<ImportRecorder *>(context);
        const QString text = *static_cast<QString *>(data);
        if (code == kImportProgress) {
            self->progress.push_back(text);
            // The stop is asked for from within the notice, and the message just announced still
            // gets stored: stopping at "3/10" leaves three mails in the folder.
            if (self->thread && text == self->stopAfter)
                self->thread->setStop(true);
        } else if (code == kImportFinished) {
            self->finals.push_back(text);
        }
    }
};

// Builds one message whose subject, date and Message-ID depend on n alone. Two calls with the same
// n and different bodies thus give the duplicate that the store refuses.
std::string message(int n, const std::string &body = std::string())
{
    char date[64];
    // Minutes and seconds come from n, so 75 gives 10:01:15. Each n from 0 to 3599 has a valid
    // time of its own.
    std::snprintf(date, sizeof date, "Sat, 12 Dec 2026 10:%02d:%02d +0000", n / 60, n % 60);
    return "Subject: message " + std::to_string(n) + "\r\nDate: " + date + "\r\nMessage-ID: <m" +
           std::to_string(n) + "@example.test>\r\nX-Mozilla-Status: 0001\r\n\r\n" +
           (body.empty() ? "body " + std::to_string(n) + "\r\n" : body);
}

// Puts a "From - " separator line before each message and adds nothing after it. A message must
// end in a line break of its own, or the next separator would not start a line. The separators are
// not part of the stored mail, which the tests compare with message() alone.
std::string mbox(const std::vector<std::string> &messages)
{
    std::string out;
    for (const std::string &m : messages)
        out += "From - Sat Dec 12 10:00:00 2026\r\n" + m;
    return out;
}

// Binary mode keeps the line ends as given, which the byte offsets and the text comparisons rely
// on. The temporary stream closes at the end of its statement, so the file is complete on return.
void writeFile(const std::string &path, const std::string &bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The final text is compared as a whole, including the two spaces between its halves.
std::string finalText(int imported, int failed)
{
    return "import mail sum count: " + std::to_string(imported) + "  import fail count: " + std::to_string(failed);
}

// Gives each test two POP accounts and the paths of a profile that does not exist yet. A test
// writes the profile files, runs the import to its end with runImport, then compares the notices,
// the store and the saved offset with what it wrote.
class OldClientImport : public AccountsFixture {
protected:
    void SetUp() override
    {
        AccountsFixture::SetUp();
        dataRoot = m_dir.path() + "/userdata";
        brisa = dataRoot + "/Tarsel/Brisamail";
        profile = brisa + "/Profiles/abc.default";
        mail = profile + "/Mail";
        configureAccount(kAddress, "POP", 7);
        configureAccount("other@example.test", "POP", 9);
        // The accounts are configured before the manager starts, and the ids are looked up after
        // it. Both assertions stop a test from running against an account or inbox that was not
        // found.
        manager = startManager();
        accountId = store->isLocalPathExist(kAddress, PROTOCOL_POP3);
        ASSERT_GT(accountId, 1);
        inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(accountId), FOLDER_TYPE_INBOX);
        ASSERT_GT(inbox, 0);
    }

    void TearDown() override
    {
        manager.reset();
        AccountsFixture::TearDown();
    }

    // The profile path is relative here, so "Profiles/abc.default" has to be joined to the folder
    // holding profiles.ini to reach the prefs.js written below.
    void writeProfile(const std::string &prefs)
    {
        writeFile(brisa + "/profiles.ini", "[General]\r\nStartWithLastProfile=1\r\n\r\n[Profile0]\r\nName=default\r\n"
                                           "IsRelative=1\r\nPath=Profiles/abc.default\r\n");
        writeFile(profile + "/prefs.js", prefs);
    }

    // Servers 1 and 3 carry the account's address (3 wins), server 2 one
    // that no account has.
    std::string prefs() const
    {
        // The comment line, the unquoted port and the directory-rel entry stand among the names
        // and directories so that the import also has to get past lines of other kinds.
        return "// Mozilla User Preferences\r\n"
               "user_pref(\"mail.server.server1.directory\", \"" + mail + "/stale\");\r\n"
               "user_pref(\"mail.server.server1.name\", \"" + kAddress + "\");\r\n"
               "user_pref(\"mail.server.server2.directory\", \"" + mail + "/nobody\");\r\n"
               "user_pref(\"mail.server.server2.name\", \"nobody@example.test\");\r\n"
               "user_pref(\"mail.server.server2.port\", 110);\r\n"
               "user_pref(\"mail.server.server3.directory\", \"" + mail + "/real\");\r\n"
               "user_pref(\"mail.server.server3.directory-rel\", \"[ProfD]Mail/real\");\r\n"
               "user_pref(\"mail.server.server3.name\", \"" + kAddress + "\");\r\n";
    }

    void runImport(ImportRecorder &recorder, TestImport &import)
    {
        // Set before the start, since the first progress notice may come from the new thread at
        // once. After the wait, the recorder's lists can be read without a lock. A failed
        // assertion here leaves this helper, not the calling test.
        recorder.thread = &import;
        import.start();
        ASSERT_TRUE(import.wait(testsupport::kHangLimitMs));
    }

    std::vector<std::string> folderTexts(int folder)
    {
        std::vector<int> ids;
        db->getMailsInFolder(static_cast<unsigned>(folder), ids);
        std::vector<std::string> texts;
        for (int id : ids) {
            std::string text;
            store->readMailContent(static_cast<unsigned>(id), text);
            texts.push_back(text);
        }
        // Sorting makes the result independent of the order of ids. The order is by bytes, so
        // message 10 comes between 1 and 2, and expected lists need the same sort.
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    // Names the setting that holds how far a folder's file has been read. Account 2 and folder 5
    // give "import_Brisa_oldmail_a_2_5". It must match the import's own key, because one test
    // plants an offset through it.
    std::string offsetKey(int folder) const
    {
        return "import_Brisa_oldmail_a_" + std::to_string(accountId) + "_" + std::to_string(folder);
    }

    // Every file and folder below the older client's folder with a checksum.
    std::map<QString, QByteArray> listing()
    {
        std::map<QString, QByteArray> out;
        // Hidden entries are included so that a lock or temporary file left by the import would
        // show up as a difference.
        QDirIterator it(QString::fromStdString(brisa), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QByteArray sum = "dir";
            if (it.fileInfo().isFile() && file.open(QIODevice::ReadOnly))
                sum = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
            out[path] = sum;
        }
        return out;
    }

    std::string dataRoot, brisa, profile, mail;
    std::unique_ptr<TestAccountMgr> manager;
    // Being a member, it is in place before SetUp starts the manager and stays until after
    // TearDown has released it.
    RecordingMailFolder folders;
    int accountId = 0;
    int inbox = 0;
};

TEST_F(OldClientImport, ImportsTheMatchingServersFoldersOnceAndTouchesNoProfileFile)
{
    // These bytes are not valid UTF-8, so a conversion on the way into the store would show when
    // the texts are compared.
    const std::string gbk = "Content-Type: text/plain; charset=GBK\r\n\r\n\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7\r\n";
    const std::string deleted = "Subject: gone\r\nX-Mozilla-Status: 0009\r\n\r\ndeleted\r\n";
    const std::string real = mail + "/real/";
    writeProfile(prefs());
    writeFile(real + "Inbox", mbox({message(1), deleted, message(2, gbk)}));
    writeFile(real + "Inbox.msf", "summary");
    // The same subject and date twice: the store refuses the second.
    writeFile(real + "Inbox.sbd/Work", mbox({message(3), message(3, "again\r\n")}));
    writeFile(real + "Inbox.sbd/Work.msf", "summary");
    writeFile(real + "Trash", mbox({message(4)}));
    writeFile(real + "Trash.msf", "summary");
    writeFile(real + "Trash.sbd/Old", mbox({message(5)}));
    writeFile(real + "Trash.sbd/Old.msf", "summary");
    // Unlike the other folder files it gets no ".msf" beside it, and the test expects it to be
    // left out.
    writeFile(real + "Orphan", mbox({message(6)}));
    writeFile(mail + "/stale/Inbox", mbox({message(7)}));
    writeFile(mail + "/stale/Inbox.msf", "summary");
    writeFile(mail + "/nobody/Inbox", mbox({message(8)}));
    writeFile(mail + "/nobody/Inbox.msf", "summary");
    // Taken once all profile files are written, so any later difference comes from the two runs.
    const auto before = listing();

    FolderTreeRecorder tree;
    {
        ImportRecorder recorder;
        TestImport import(QString::fromStdString(dataRoot));
        runImport(recorder, import);
        EXPECT_TRUE(import.hasFinished());
        // Messages 1 to 4 make the four imported, and the second message 3 is the one failure. The
        // deleted message counts as neither.
        EXPECT_EQ(recorder.finals, std::vector<QString>{QString::fromStdString(finalText(4, 1))});
        // The total for the inbox is 3 although two mails are stored, because the deleted message
        // is counted in the progress.
        const std::vector<QString> progress = {
            "Importing a@example.test/Inbox 1/3",     "Importing a@example.test/Inbox 2/3",
            "Importing a@example.test/Inbox 3/3",     "Importing a@example.test/Inbox/Work 1/2",
            "Importing a@example.test/Inbox/Work 2/2", "Importing a@example.test/Deleted 1/1",
        };
        EXPECT_EQ(recorder.progress, progress);
    }

    const int work = store->isLocalPathExist(std::string(kAddress) + "/收件箱/Work", PROTOCOL_POP3);
    ASSERT_GT(work, 0);
    EXPECT_EQ(store->mailFolderParent(static_cast<unsigned>(work)), static_cast<unsigned>(inbox));
    ASSERT_EQ(tree.events.size(), 1u);
    EXPECT_EQ(tree.events[0].operation, kIdsAdded);
    EXPECT_EQ(tree.events[0].ids, std::vector<int>{work});
    ASSERT_EQ(folders.adds.size(), 1u);
    EXPECT_EQ(folders.adds[0], std::make_pair(inbox, QString("Work")));
    // Subfolders are followed below the inbox but not below the trash, so "Old" gets no local
    // folder.
    EXPECT_EQ(store->isLocalPathExist(std::string(kAddress) + "/已删除/Old", PROTOCOL_POP3), -1);
    EXPECT_EQ(store->isLocalPathExist(std::string(kAddress) + "/Orphan", PROTOCOL_POP3), -1);

    std::vector<std::string> inboxWanted = {message(1), message(2, gbk)};
    std::sort(inboxWanted.begin(), inboxWanted.end());
    EXPECT_EQ(folderTexts(inbox), inboxWanted);
    EXPECT_EQ(folderTexts(work), std::vector<std::string>{message(3)});
    const int trash = store->GetAccountSystemFolderID(static_cast<unsigned>(accountId), FOLDER_TYPE_DELETED);
    EXPECT_EQ(folderTexts(trash), std::vector<std::string>{message(4)});
    // The deleted message's offset was passed: the stored offset is the file's end.
    EXPECT_EQ(CConfigMgr::instance()->get(QString::fromStdString(offsetKey(inbox))).toULongLong(),
              fs::file_size(real + "Inbox"));

    // A second run finds everything done and the subfolder where it was made.
    {
        ImportRecorder recorder;
        TestImport import(QString::fromStdString(dataRoot));
        runImport(recorder, import);
        // Zero failures show that the refused duplicate is not tried again: its offset was passed
        // as well.
        EXPECT_EQ(recorder.finals, std::vector<QString>{QString::fromStdString(finalText(0, 0))});
        EXPECT_TRUE(recorder.progress.empty());
    }
    EXPECT_EQ(tree.events.size(), 1u);
    EXPECT_EQ(folders.adds.size(), 1u);
    EXPECT_EQ(folderTexts(inbox).size(), 2u);
    EXPECT_EQ(folderTexts(work).size(), 1u);
    EXPECT_EQ(listing(), before);
}

TEST_F(OldClientImport, AStoppedRunResumesAtTheNextMessage)
{
    std::vector<std::string> messages;
    for (int n = 1; n <= 10; ++n)
        messages.push_back(message(n));
    writeProfile(prefs());
    writeFile(mail + "/real/Inbox", mbox(messages));
    writeFile(mail + "/real/Inbox.msf", "summary");

    {
        ImportRecorder recorder;
        recorder.stopAfter = "Importing a@example.test/Inbox 3/10";
        TestImport import(QString::fromStdString(dataRoot));
        runImport(recorder, import);
        EXPECT_EQ(recorder.progress.size(), 3u);
        EXPECT_EQ(recorder.finals, std::vector<QString>{QString::fromStdString(finalText(3, 0))});
    }
    EXPECT_EQ(folderTexts(inbox).size(), 3u);
    {
        ImportRecorder recorder;
        TestImport import(QString::fromStdString(dataRoot));
        runImport(recorder, import);
        ASSERT_EQ(recorder.progress.size(), 7u);
        // The numbering covers what lies beyond the saved offset, so after three of ten messages
        // the second run counts from 1 to 7.
        EXPECT_EQ(recorder.progress.front(), "Importing a@example.test/Inbox 1/7");
        EXPECT_EQ(recorder.finals, std::vector<QString>{QString::fromStdString(finalText(7, 0))});
    }
    // Sorted only now, because the mailbox file above needed the messages in their numbered order.
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(folderTexts(inbox), messages);
}

TEST_F(OldClientImport, AnOffsetPastFourGibResumesThere)
{
    const std::string inboxFile = mail + "/real/Inbox";
    writeProfile(prefs());
    writeFile(mail + "/real/Inbox.msf", "summary");
    // This is 5368709137. Cut to 32 bits it would be 1073741841, which lies in the gap between
    // message 1 and message 2, so a truncated offset would not start at message 2.
    const uint64_t start = (5ull << 30) + 17;
    {
        std::ofstream out(inboxFile, std::ios::binary);
        out << mbox({message(1)});
        // Seeking past the end leaves a gap that reads as zeros and takes no disk space where
        // sparse files are supported.
        out.seekp(static_cast<std::streamoff>(start));
        out << mbox({message(2), message(3)});
    }
    struct stat info {};
    ASSERT_EQ(::stat(inboxFile.c_str(), &info), 0);
    // st_blocks counts units of 512 bytes. More than 1 GiB really allocated means the gap was
    // written out, and the test is skipped before the import reads it.
    if (static_cast<uint64_t>(info.st_blocks) * 512 > (1ull << 30))
        GTEST_SKIP() << "no sparse files here";
    // Plants the offset as if an earlier run had stopped there. Message 1 lies before it and must
    // appear neither in the progress nor in the inbox.
    CConfigMgr::instance()->set(QString::fromStdString(offsetKey(inbox)), QString::number(start));

    ImportRecorder recorder;
    TestImport import(QString::fromStdString(dataRoot));
    runImport(recorder, import);
    EXPECT_EQ(recorder.progress, (std::vector<QString>{"Importing a@example.test/Inbox 1/2", "Importing a@example.test/Inbox 2/2"}));
    EXPECT_EQ(recorder.finals, std::vector<QString>{QString::fromStdString(finalText(2, 0))});
    std::vector<std::string> wanted = {message(2), message(3)};
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(folderTexts(inbox), wanted);
    EXPECT_EQ(CConfigMgr::instance()->get(QString::fromStdString(offsetKey(inbox))).toULongLong(),
              fs::file_size(inboxFile));
}

TEST_F(OldClientImport, BadProfilesEndTheRunWithOneFinalText)
{
    struct Case {
        const char *name;
        std::string profilesIni;  // empty: no "profiles.ini"
        std::string prefsJs;      // empty: no "prefs.js"
        std::string final;
    };
    const std::string ini = "[Profile0]\nPath=Profiles/abc.default\n";
    const std::vector<Case> cases = {
        {"no older client", "", "", "The folder of the older version was not found"},
        {"no prefs.js", ini, "", "prefs.js was not found: the older version's files are incomplete"},
        {"no profile path", "[General]\nx=1\n", "", "prefs.js was not found: the older version's files are incomplete"},
        {"truncated prefs.js", ini,
         "user_pref(\"mail.server.server3.name\", \"a@example.test\");\nuser_pref(\"mail.server.server3.direc",
         finalText(0, 0)},
        {"very short values", ini,
         "user_pref(\"mail.server.server3.name\", \"\nuser_pref(\"mail.server.server3.directory\", \");\n"
         "user_pref(\"mail.server.server4.name\",\nuser_pref(\"mail.server.server5.name\", );\n"
         "user_pref(\"mail.server.server\", \"x\");\nuser_pref(\"mail.server.server6.\", \"x\");\n"
         "user_pref(\"\nuser_pref(\"a\", \")\");\nuser_pref(\",",
         finalText(0, 0)},
        {"a directory that is a file", ini,
         "user_pref(\"mail.server.server3.name\", \"a@example.test\");\n"
         "user_pref(\"mail.server.server3.directory\", \"" + profile + "/prefs.js\");\n",
         finalText(0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the files of the case before. The store is kept, so the check for an empty inbox
        // covers the earlier cases too.
        fs::remove_all(dataRoot);
        if (!c.profilesIni.empty())
            writeFile(brisa + "/profiles.ini", c.profilesIni);
        if (!c.prefsJs.empty())
            writeFile(profile + "/prefs.js", c.prefsJs);
        // Written in every case, so even "no older client" has the client's folder with mail in
        // it. What that case lacks is profiles.ini, and this alone must lead to the "not found"
        // text.
        writeFile(mail + "/real/Inbox", mbox({message(1)}));
        writeFile(mail + "/real/Inbox.msf", "summary");

        ImportRecorder recorder;
        TestImport import(QString::fromStdString(dataRoot));
        runImport(recorder, import);
        EXPECT_TRUE(import.hasFinished());
        EXPECT_EQ(recorder.finals, std::vector<QString>{QString::fromStdString(c.final)});
        EXPECT_TRUE(folderTexts(inbox).empty());
    }
}

TEST_F(OldClientImport, AnAbsoluteProfilePathAndABackslashedDirectoryAreRead)
{
    const std::string elsewhere = m_dir.path() + "/elsewhere";
    // The profile lies outside the folder being searched, so it can be reached only if the
    // absolute path is taken as it stands.
    writeFile(brisa + "/profiles.ini", "[Profile0]\nIsRelative=0\nPath=" + elsewhere + "\n");
    // The directory as the older client writes it: backslashes, doubled.
    QString directory = QString::fromStdString(elsewhere + "/Mail");
    // The literal holds two backslashes, so "/Mail" is written to the file as "\\Mail". The import
    // has to turn each pair back into one separator to find the directory.
    directory.replace('/', "\\\\");
    writeFile(elsewhere + "/prefs.js", "user_pref(\"mail.server.server1.name\", \"a@example.test\");\n"
                                       "user_pref(\"mail.server.server1.directory\", \"" +
                                           directory.toStdString() + "\");\n");
    writeFile(elsewhere + "/Mail/Inbox", mbox({message(1)}));
    writeFile(elsewhere + "/Mail/Inbox.msf", "summary");

    ImportRecorder recorder;
    TestImport import(QString::fromStdString(dataRoot));
    runImport(recorder, import);
    EXPECT_EQ(recorder.finals, std::vector<QString>{QString::fromStdString(finalText(1, 0))});
    EXPECT_EQ(folderTexts(inbox), std::vector<std::string>{message(1)});
}

} // namespace

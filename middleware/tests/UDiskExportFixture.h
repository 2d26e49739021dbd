/*
 * Runs a whole installation inside one test process: the fakes register themselves as the drive
 * table and the services, and the fixture gives the engine a factory whose exporters share one
 * ExportScript. A test fills that script, starts the installation through a UDiskMail facade and
 * waits until it is idle. Meanwhile the exporters call the script's hooks and report progress to
 * their sink, and the recorder copies the notifications as they are sent. The test then compares
 * recorded calls, notifications and the files on the temporary disk. Registrations are
 * process-wide, so destructors and TearDown take them back before the next test.
 */
#pragma once
// A USB-disk installation in temporary folders: a program folder to copy, a
// disk that the drive table gives the letter 'E', stand-ins for the core's
// accounts and sender, a scripted exporter that records what the engine
// asks of it, and a recorder of the type-6 notifications.

#include "kelvane/NotifyCodes.h"
#include "kelvane/UDiskMail.h"
#include "udisk/LinuxDriveTable.h"
#include "udisk/UDiskDeviceMonitor.h"
#include "udisk/UDiskDriveTable.h"
#include "udisk/UDiskExporter.h"
#include "udisk/UDiskFileIo.h"
#include "udisk/UDiskServices.h"

#include "base/Notify.h"
#include "base/ProgramFolder.h"
#include "platform/cmQueryConfigure.h"

#include "testsupport/TempDir.h"
#include "testsupport/HangLimit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Replaces a file that is already there. The stream is a temporary, closed at the end of its
// statement, so the text can be read back as soon as the call returns.
inline void WriteText(const std::string &path, const std::string &text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, just like an empty file, so compare with
// a text that is not empty to prove that a file is there.
inline std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

inline bool Exists(const std::string &path)
{
    // The status is that of the link itself, so a dangling link counts as existing. With the error
    // code a path that is not there gives false instead of an exception.
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Letters over folders; every drive removable.
class FakeDriveTable : public UDiskDriveTable {
public:
    FakeDriveTable() { setInstance(this); }
    ~FakeDriveTable() override { setInstance(nullptr); }

    bool mountPoint(char letter, std::string &path) override
    {
        // The lock lets a test take a letter away while an installation is asking for it. For an
        // unknown letter the path is left as it was.
        std::lock_guard<std::mutex> lock(mutex);
        auto it = mounts.find(letter);
        if (it == mounts.end())
            return false;
        path = it->second;
        return true;
    }
    // Takes no lock of its own: mountPoint locks, and a std::mutex cannot be taken twice by one
    // thread, so never call this with the mutex held.
    bool query(char letter, U_STORAGE &storage) override
    {
        std::string path;
        if (!mountPoint(letter, path))
            return false;
        storage = U_STORAGE();
        storage.letter = letter;
        // Each copy stops one byte short of its buffer, so the last byte stays as the fresh
        // U_STORAGE had it and a long path is cut, not overrun.
        std::strncpy(storage.name, path.c_str(), sizeof storage.name - 1);
        std::strncpy(storage.label, "可移动磁盘", sizeof storage.label - 1);
        std::strncpy(storage.fileSystem, "vfat", sizeof storage.fileSystem - 1);
        storage.serialNo = serial;
        storage.driveType = 2;
        // The total stays at 1 TiB whatever a test puts into freeBytes, which starts at the same
        // value, so space is ample until a test lowers it.
        storage.totalBytes = 1ULL << 40;
        storage.freeBytes = static_cast<uint64_t>(freeBytes.load());
        return true;
    }
    int removableDrives(std::vector<U_STORAGE> &drives) override
    {
        drives.clear();
        // The letters are copied under the lock and queried after its release, because query locks
        // again. A letter that goes away in between is left out, and the map's order lists the
        // drives by rising letter.
        std::vector<char> letters;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (const auto &m : mounts)
                letters.push_back(m.first);
        }
        for (char letter : letters) {
            U_STORAGE s;
            if (query(letter, s))
                drives.push_back(s);
        }
        return static_cast<int>(drives.size());
    }
    char letterOf(const std::string &) override { return 0; }

    std::mutex mutex;
    std::map<char, std::string> mounts;
    // Atomic because query reads it outside the mutex.
    std::atomic<int64_t> freeBytes{int64_t(1) << 40};
    uint32_t serial = 0xABCD1234;
};

// Its members have no lock, unlike those of the drive table: set them before work is started and
// read them once the facade is idle.
class FakeServices : public UDiskServices {
public:
    FakeServices() { setInstance(this); }
    ~FakeServices() override { setInstance(nullptr); }

    void accounts(std::vector<MailAccount> &out) override { out = list; }
    // The first entry with the id wins; when there is none, the caller's account is left
    // untouched.
    bool account(int accountId, MailAccount &account) override
    {
        for (const MailAccount &a : list)
            if (a.iID == accountId) {
                account = a;
                return true;
            }
        return false;
    }
    bool isImap(int accountId) override
    {
        MailAccount a;
        return account(accountId, a) && a.IsImap();
    }
    std::string serviceDomain() override { return domain; }
    // The section is named after the address, which is what diskAccounts later returns as the
    // first of each pair. The chain ends at the first write that fails. The fixture uses it too,
    // to build the program folder's own configuration.
    bool writeAccount(cmQueryConfigure &config, const MailAccount &account, int weight) override
    {
        return config.createSection(account.sAccount, account.sProtocolType) &&
               config.setString("账户权重设置", std::to_string(weight)) &&
               config.setString("密码", account.sPassword);
    }
    bool commitDatabase() override
    {
        ++commits;
        return true;
    }
    void failedMails(std::vector<std::pair<unsigned, std::vector<unsigned>>> &out) override { out = failed; }
    // Looks at the mail id alone, so an id marked here is encrypted whichever account it belongs
    // to.
    bool isEncryptedSend(unsigned mailId) override { return encrypted.count(mailId) > 0; }
    int continueSend(unsigned accountId, unsigned mailId, bool isEncrypted) override
    {
        sent.push_back({accountId, mailId, isEncrypted});
        return 0;
    }
    void allMailUid(int, std::vector<std::string> &uids) override { uids = {"u1", "u2"}; }
    void stopAllWork() override
    {
        if (onStopAll)
            onStopAll();
    }
    bool pop3List(int accountId, int mailCount) override
    {
        // A refusal comes before the hook, so onPop3List sees only the requests that were
        // accepted.
        if (pop3Refused)
            return false;
        if (onPop3List)
            onPop3List(accountId, mailCount);
        return true;
    }
    void imapLoginError(int accountId, int code) override { loginErrors.push_back({accountId, code}); }

    // The password is made from the id, \"pw10\" for account 10, so accounts with different ids
    // have different passwords.
    static MailAccount make(int id, const std::string &address, const std::string &protocol)
    {
        MailAccount a;
        a.iID = id;
        a.sAccount = address;
        a.sProtocolType = protocol;
        a.sPassword = "pw" + std::to_string(id);
        return a;
    }

    struct Sent {
        unsigned account, mail;
        bool encrypted;
        // Lets a test compare the whole list of sent mails, order included, in one step.
        bool operator==(const Sent &o) const { return account == o.account && mail == o.mail && encrypted == o.encrypted; }
    };
    std::vector<MailAccount> list;
    std::string domain = "nimbo.test";
    int commits = 0;
    std::vector<std::pair<unsigned, std::vector<unsigned>>> failed;
    std::set<unsigned> encrypted;
    std::vector<Sent> sent;
    std::function<void()> onStopAll;
    std::function<void(int, int)> onPop3List;
    bool pop3Refused = false;
    std::vector<std::pair<int, int>> loginErrors;
};

// What the scripted exporters answer and what they were asked; shared by
// the exporters of every engine and driver.
struct ExportScript {
    // The mails without text are downloaded and the others exported: {400, 200} gives 200
    // downloads and 200 export steps. Keep missing no larger than chosen.
    struct Mails {
        int chosen = 0;   // mails taken of the account
        int missing = 0;  // of them without text
    };
    std::map<int, Mails> mails;
    std::map<int, std::pair<int, int64_t>> server;  // account -> (count, bytes)

    // The exporters call the hooks with the mutex released and on their own thread, so a hook may
    // cancel through the facade. A hook that captures a local facade must not be called after that
    // facade is gone.
    std::function<void(int account, int index)> onDownload;
    std::function<void(int account, int index)> onExport;
    std::function<void(int account)> onMeasure;

    // Guards the records below while exporters add to them. The tests read them without it, after
    // waitForIdle.
    std::mutex mutex;
    std::vector<int> measured;
    std::vector<int> downloadCalls;
    int downloaded = 0;
    std::vector<std::pair<int, double>> exports;
    std::vector<std::vector<int>> configurations;
};

class ScriptedExporter : public UDiskExporter {
public:
    // Only a reference is kept, so the script has to outlive the exporters made on it.
    ScriptedExporter(cmExportEvent *sink, ExportScript &script) : UDiskExporter(sink), m_script(script) {}

    bool measure(int accountId, ACCOUNT_CAPACITY &entry, bool estimate) override
    {
        {
            std::lock_guard<std::mutex> lock(m_script.mutex);
            m_script.measured.push_back(accountId);
        }
        // Runs after the call is recorded and before the entry is filled, so a test can cancel in
        // the middle of the space check.
        if (m_script.onMeasure)
            m_script.onMeasure(accountId);
        entry.accountId = accountId;
        if (estimate) {
            // An account with no server entry leaves the count and bytes as the caller set them,
            // and the call still succeeds.
            auto it = m_script.server.find(accountId);
            if (it != m_script.server.end()) {
                entry.serverMailCount = it->second.first;
                entry.serverBytes = it->second.second;
            }
        }
        return true;
    }
    int countMissing(int accountId, int, std::vector<unsigned> &missing) override
    {
        // The subscript adds an empty entry for an account without a script, which then has no
        // mail at all.
        const ExportScript::Mails m = m_script.mails[accountId];
        for (int i = 0; i < m.missing; ++i)
            missing.push_back(static_cast<unsigned>(accountId * 10000 + i));
        return m.chosen;
    }
    bool download(int accountId, int mailCount, UDISK_DOWNLOAD_RESULT &result) override
    {
        {
            std::lock_guard<std::mutex> lock(m_script.mutex);
            m_script.downloadCalls.push_back(accountId);
        }
        std::vector<unsigned> missing;
        countMissing(accountId, mailCount, missing);
        // The total comes from the caller and may span several accounts. This first report has 0
        // mails done and 5 percent, where the download's range begins.
        m_sink->proccess_handler(0, result.total, 0, 100, 5);
        // The stop is tested before each mail and not after the hook, so the mail whose hook
        // cancels is still counted: a cancel at index 3 leaves four downloaded.
        for (size_t i = 0; i < missing.size() && !stopped(); ++i) {
            if (m_script.onDownload)
                m_script.onDownload(accountId, static_cast<int>(i));
            ++result.downloaded;
            {
                std::lock_guard<std::mutex> lock(m_script.mutex);
                ++m_script.downloaded;
            }
            m_sink->proccess_handler(0, result.total, result.downloaded, 100,
                                     DownloadPercent(result.total, result.downloaded));
        }
        // The stop is used up by the download it ended. Left set, it would also end the next loop
        // of this exporter that asks stopped().
        clearStop();
        return true;
    }
    bool exportAccount(int accountId, int, double ratio) override
    {
        {
            std::lock_guard<std::mutex> lock(m_script.mutex);
            m_script.exports.push_back({accountId, ratio});
        }
        const ExportScript::Mails m = m_script.mails[accountId];
        // Only mails that have their text are exported, so {60, 50} takes ten steps and {30, 30}
        // none.
        for (int i = 0; i < m.chosen - m.missing && !stopped(); ++i) {
            if (m_script.onExport)
                m_script.onExport(accountId, i);
            // The counter is raised first, so the first mail already moves the percent by one
            // ratio.
            m_sink->proccess_handler(0, 0, 0, 100, ExportPercent(++ExportCounter(), ratio));
        }
        // The answer is false both when the loop runs out and when it is stopped; an installation
        // goes on to its next account all the same.
        return false;
    }
    bool writeConfiguration(const std::vector<int> &accountIds) override
    {
        {
            std::lock_guard<std::mutex> lock(m_script.mutex);
            m_script.configurations.push_back(accountIds);
        }
        // The base class does the real writing, so a test can check both the list asked for and
        // the configuration on the disk.
        return UDiskExporter::writeConfiguration(accountIds);
    }

private:
    ExportScript &m_script;
};

// The type-6 notifications with copies of their data, in order.
class UDiskRecorder {
public:
    // The defaults mark what a notification did not carry: a reason of -1 means that no failure
    // reason came with it.
    struct Event {
        int code = 0;
        UDiskMail::UDISK_INSTALL_PARAMS progress;
        CHECK_CAPACITY capacity;
        int reason = -1;
        bool network = false;
    };

    // Only notifications sent after this point are recorded, so create the recorder before
    // starting the installation it is to watch.
    UDiskRecorder() { AddNotify(kNotifyUDisk, &UDiskRecorder::onNotify, this); }
    ~UDiskRecorder() { DeleteNotify(&UDiskRecorder::onNotify, this); }

    std::vector<Event> all()
    {
        // Returns a copy, so callers can walk it while the sender's thread goes on adding events.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::vector<Event> withCode(int code)
    {
        std::vector<Event> out;
        for (const Event &e : all())
            if (e.code == code)
                out.push_back(e);
        return out;
    }
    std::vector<UDiskMail::UDISK_INSTALL_PARAMS> progress()
    {
        std::vector<UDiskMail::UDISK_INSTALL_PARAMS> out;
        for (const Event &e : withCode(kUDiskProgress))
            out.push_back(e.progress);
        return out;
    }
    // Progress and network events are left out, so an undisturbed installation gives an empty list
    // and a failure stands out alone.
    std::vector<int> codes()
    {
        std::vector<int> out;
        for (const Event &e : all())
            if (e.code != kUDiskProgress && e.code != kUDiskNetwork)
                out.push_back(e.code);
        return out;
    }

    // Called on the sender's thread after the event is recorded.
    std::function<void(const Event &)> listener;

private:
    // The code decides what data points to, so each cast must stay under its own code. The value
    // is copied during the call, and null data leaves the default.
    static void onNotify(int code, void *data, void *context)
    {
        auto *self = static_cast<UDiskRecorder *>(context);
        Event e;
        e.code = code;
        if (code == kUDiskProgress && data)
            e.progress = *static_cast<UDiskMail::UDISK_INSTALL_PARAMS *>(data);
        if (code == kUDiskFreeSpace && data)
            e.capacity = *static_cast<CHECK_CAPACITY *>(data);
        if (code == kUDiskInstallFailed && data)
            e.reason = *static_cast<int *>(data);
        if (code == kUDiskNetwork && data)
            e.network = *static_cast<bool *>(data);
        {
            // The lock ends before the listener runs, so a listener may call all() or withCode()
            // without locking the mutex twice.
            std::lock_guard<std::mutex> lock(self->m_mutex);
            self->m_events.push_back(e);
        }
        if (self->listener)
            self->listener(e);
    }

    std::mutex m_mutex;
    std::vector<Event> m_events;
};

class UDiskExportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A monitor of no volumes whose network is always there, so the
        // process's own monitor does not start.
        monitor = std::make_unique<UDiskDeviceMonitor>(noVolumes, 'Z');
        monitor->setProbe([] { return true; });
        programDir = m_program.path();
        disk = m_disk.path();
        SetProgramFolder(programDir);
        drives.mounts['E'] = disk;
        // Set before makeProgramFolder, which writes a section for each of these accounts. Two of
        // the three are in the fake services' domain.
        services.list = {FakeServices::make(10, "a@nimbo.test", "IMAP"), FakeServices::make(11, "b@other.test", "POP"),
                         FakeServices::make(12, "c@nimbo.test", "IMAP")};
        // The factory captures the fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        UDiskExporter::setFactory(
            [this](cmExportEvent *sink) { return std::make_unique<ScriptedExporter>(sink, script); });
        makeProgramFolder(programDir);
    }

    void TearDown() override
    {
        // Cleared here as well, so a test that ends early does not leave its write error to the
        // next one.
        udisk::SetWriteFault(0, 0);
        UDiskExporter::setFactory(nullptr);
        SetProgramFolder(std::string());
        monitor.reset();
    }

    // A program folder as an installation leaves it: the desktop programs,
    // a configuration with the running client's three accounts and one
    // setting, mail texts, a log and the plug-in folder.
    void makeProgramFolder(const std::string &root)
    {
        WriteText(root + "/Orvana", "desktop main program");
        WriteText(root + "/ludrow", "updater");
        WriteText(root + "/uninstall.sh", "uninstaller");
        WriteText(root + "/libkelvane.so", std::string(4000, 'k'));
        WriteText(root + "/data/sub/table.txt", "table");
        // Mail texts are neither copied nor counted in applicationSize.
        WriteText(root + "/storage/all/1/0/1", std::string(3000, 'm'));
        WriteText(root + "/log/today.log", "log line");
        WriteText(root + "/plug-in/NimboYonder.sh", "#!/bin/sh\necho launcher\n");
        WriteText(root + "/plug-in/OrvanaUDisk", "udisk main program");
        WriteText(root + "/plug-in/extra.dat", "extra");
        // None of the files above lies in config, so the folder is made before the configuration
        // is opened in it.
        fs::create_directories(root + "/config");
        {
            // The block closes the account group before the same file is opened again for the
            // general group.
            std::unique_ptr<cmQueryConfigure> accounts(QueryConfigure(0, (root + "/config/config.ini").c_str()));
            ASSERT_TRUE(accounts);
            int weight = 1;
            for (const MailAccount &a : services.list)
                ASSERT_TRUE(services.writeAccount(*accounts, a, weight++));
        }
        std::unique_ptr<cmQueryConfigure> general(QueryConfigure(1, (root + "/config/config.ini").c_str()));
        ASSERT_TRUE(general);
        ASSERT_TRUE(general->setString("kept setting", "kept"));
    }

    // What the space check takes off the disk's free bytes.
    int64_t applicationSize(const std::string &root)
    {
        int64_t size = 0;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            // The sum leaves out links and mail texts but keeps files that are not copied, such as
            // the log. is_regular_file follows links, hence the second test, and the closing slash
            // keeps a folder like storage2 in the sum.
            if (it->is_regular_file() && !it->is_symlink() &&
                it->path().string().rfind(root + "/storage/", 0) != 0)
                size += static_cast<int64_t>(it->file_size());
        }
        return size;
    }

    static std::vector<UDISK_ACCOUNT> accountsOf(std::vector<int> ids, int mailCount = 1000)
    {
        std::vector<UDISK_ACCOUNT> out;
        for (int id : ids)
            out.push_back({id, mailCount, true});
        return out;
    }

    UDiskMail::UDISK_PARAMS params(std::vector<int> ids, int login, int backupMode = 2)
    {
        UDiskMail::UDISK_PARAMS p;
        p.drive = 'E';
        p.backupMode = backupMode;
        // The three stages get the same accounts in the order given; a login account named later
        // in the list is still exported first.
        p.capacityAccounts = p.downloadAccounts = p.exportAccounts = accountsOf(ids);
        p.loginAccountId = login;
        return p;
    }

    void install(UDiskMail &facade, UDiskMail::UDISK_PARAMS p)
    {
        facade.setup(std::move(p));
        // setup only starts the work, so nothing may be checked before this wait ends. A failed
        // ASSERT leaves this function alone, and the calling test runs on.
        ASSERT_TRUE(facade.waitForIdle(testsupport::kHangLimitMs));
    }

    // Keeps the order of the sections in the file; a configuration that cannot be opened gives an
    // empty list.
    std::vector<std::pair<std::string, std::string>> diskAccounts()
    {
        std::unique_ptr<cmQueryConfigure> config(
            QueryConfigure(0, (disk + "/NimboYonder/config/config.ini").c_str()));
        cmQueryConfigure::PairList sections;
        if (config)
            config->listSections(sections);
        return sections;
    }

    std::string diskSetting(int group, const std::string &key)
    {
        std::unique_ptr<cmQueryConfigure> config(
            QueryConfigure(group, (disk + "/NimboYonder/config/config.ini").c_str()));
        // Stays empty when the configuration or the key is not there, so an expected value must
        // not be empty.
        std::string value;
        if (config)
            config->getString(key, value);
        return value;
    }

    // Declared before the monitor that is built on it, so it is also destroyed after it.
    LinuxDriveTable noVolumes{"/nonexistent-udisk-root"};
    std::unique_ptr<UDiskDeviceMonitor> monitor;
    testsupport::TempDir m_program;
    testsupport::TempDir m_disk;
    std::string programDir;
    std::string disk;
    FakeDriveTable drives;
    FakeServices services;
    ExportScript script;
};

// The USB-disk installation from the tool bar's "export udisk" to the disk,
// with the real facade and engine over a seeded mail store: the wizard's
// pages are answered as a user would, and the disk is a temporary folder
// (a small tmpfs where the test may mount one) that fills, goes away or is
// read-only on the way.
#include "ShellFakes.h"

#include "UDiskMailExportFixture.h"

#include "shell/ToolBar.h"
#include "udisk/UDiskDloadCopyFile.h"
#include "udisk/UDiskInstallWizard.h"

#include "basewidgets/Messagebox.h"
#include "testsupport/HangLimit.h"

#include <QLabel>
#include <QTest>

#include <sys/mount.h>

namespace {

struct Outcome {
    QString status;
    QString reason;
    int pages = 0;
};

} // namespace

class UDiskWizardEndToEnd : public UDiskMailExport {
protected:
    void SetUp() override
    {
        UDiskMailExport::SetUp();
        a = account("a@nimbo.test", PROTOCOL_POP3);
        // The program folder's configuration holds the running client's accounts.
        {
            std::unique_ptr<cmQueryConfigure> config(
                QueryConfigure(0, (programDir + "/config/config.ini").c_str()));
            ASSERT_TRUE(config);
            cmQueryConfigure::PairList sections;
            config->listSections(sections);
            for (const auto &section : sections)
                config->del_user(section.first, section.second);
            ASSERT_TRUE(services.writeAccount(*config, services.list[0], 1));
        }
        for (int k = 0; k < 6; ++k)
            mails.push_back(mail(a, std::to_string(k), 100 + k, "Subject: m\r\n\r\n" + std::string(6000, 'x')));
        recording.domain = "nimbo.test";
        recording.accountList = services.list;
        recording.withMail = {int(a)};
        ToolBar::setUDiskWizardSteps(&wizard);
        WriteText(disk + "/NimboYonder/former.txt", "former client");
    }

    void TearDown() override
    {
        ToolBar::setUDiskWizardSteps(nullptr);
        udisk::SetWriteFault(0, 0);
        if (!m_mounted.empty())
            ::umount2(m_mounted.c_str(), MNT_DETACH);
        UDiskMailExport::TearDown();
    }

    // Puts a tmpfs of `kib` KiB over the disk folder; false where the test
    // may not mount.
    bool mountSmallDisk(int kib, bool readOnly)
    {
        const std::string options = "size=" + std::to_string(kib) + "k";
        if (::mount("tmpfs", disk.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) != 0)
            return false;
        m_mounted = disk;
        return true;
    }

    // Runs "export udisk" through to the copy page's end and answers the
    // pages: the agreement, the drive, keeping the former client ("jump"),
    // the accounts; `beforeInstall` runs as "install" is pressed.
    Outcome install(std::function<void()> beforeInstall = nullptr)
    {
        Outcome outcome;
        DialogAnswers answers([&](QDialog *dialog) -> int {
            const QString name = QString::fromLatin1(dialog->metaObject()->className());
            if (name == "UDiskInstallWget")
                return QDialog::Accepted;
            if (name == "UDiskSelectUserList" && beforeInstall)
                beforeInstall();
            if (auto *copy = qobject_cast<UDiskDloadCopyFile *>(dialog)) {
                ++outcome.pages;
                auto *status = copy->findChild<QLabel *>(QStringLiteral("m_pGressLab"));
                auto *reason = copy->findChild<QLabel *>(QStringLiteral("m_pReasonLab"));
                const bool ended = QTest::qWaitFor(
                    [&] { return status->text() == "install finish" || status->text() == "install failed"; },
                    testsupport::kHangLimitMs);
                EXPECT_TRUE(ended) << status->text().toStdString();
                outcome.status = status->text();
                outcome.reason = reason->isVisible() ? reason->text() : QString();
                return QMessageBox::Cancel;
            }
            return QMessageBox::Ok;
        });
        ToolBar bar;
        bar.slotInstallUDisk();
        EXPECT_TRUE(UDiskMail::instance()->waitForIdle(testsupport::kHangLimitMs));
        return outcome;
    }

    void expectFormerClientBack()
    {
        EXPECT_EQ(ReadText(disk + "/NimboYonder/former.txt"), "former client");
        EXPECT_FALSE(Exists(disk + "/NimboYonder/libkelvane.so"));
        EXPECT_FALSE(Exists(disk + "/NimboYonder.bak"));
        EXPECT_FALSE(Exists(disk + "/NimboYonder.partial"));
        EXPECT_FALSE(Exists(disk + "/NimboYonder.sh"));
    }

    void expectInstalled()
    {
        const Outcome second = install();
        EXPECT_EQ(second.status, "install finish");
        const std::string client = disk + "/NimboYonder";
        EXPECT_TRUE(Exists(disk + "/NimboYonder.sh"));
        EXPECT_TRUE(Exists(client + "/OrvanaUDisk"));
        EXPECT_FALSE(Exists(client + "/Orvana"));
        EXPECT_EQ(ReadText(disk + "/NimboYonder.bak/former.txt"), "former client");
        EXPECT_EQ(diskAccounts().size(), 1u);
        for (unsigned id : mails)
            EXPECT_EQ(diskText(id), localText(id)) << id;
    }

    RecordingServices recording;
    UDiskInstallWizard wizard;
    unsigned a = 0;
    std::vector<unsigned> mails;

private:
    std::string m_mounted;
};

TEST_F(UDiskWizardEndToEnd, AFullInstallation)
{
    const Outcome outcome = install();
    EXPECT_EQ(outcome.pages, 1);
    EXPECT_EQ(outcome.status, "install finish");
    EXPECT_EQ(outcome.reason, "");
    const std::string client = disk + "/NimboYonder";
    EXPECT_TRUE(Exists(disk + "/NimboYonder.sh"));
    EXPECT_TRUE(Exists(client + "/OrvanaUDisk"));
    EXPECT_TRUE(Exists(client + "/libkelvane.so"));
    EXPECT_FALSE(Exists(client + "/Orvana"));
    EXPECT_FALSE(Exists(client + "/log"));
    EXPECT_FALSE(Exists(disk + "/NimboYonder.partial"));
    // "jump" kept the former client aside.
    EXPECT_EQ(ReadText(disk + "/NimboYonder.bak/former.txt"), "former client");
    const auto accounts = diskAccounts();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].first, "a@nimbo.test");
    for (unsigned id : mails)
        EXPECT_EQ(diskText(id), localText(id)) << id;
    EXPECT_EQ(recording.stopAlls, 1) << "background work stops before the wizard";
}

// A disk that fills: a small tmpfs where the test may mount one, else the
// write seam failing with ENOSPC.
TEST_F(UDiskWizardEndToEnd, AFullDiskFailsAndKeepsTheFormerClient)
{
    const bool mounted = mountSmallDisk(96, false);
    if (mounted)
        WriteText(disk + "/NimboYonder/former.txt", "former client");
    else
        udisk::SetWriteFault(3, ENOSPC);
    const Outcome outcome = install();
    udisk::SetWriteFault(0, 0);
    EXPECT_EQ(outcome.status, "install failed") << (mounted ? "tmpfs" : "write seam");
    EXPECT_EQ(outcome.reason, "the disk is full");
    expectFormerClientBack();
    // The same disk with room enough.
    if (mounted) {
        ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", MS_REMOUNT, "size=16m"), 0);
    }
    expectInstalled();
}

// A read-only disk: a tmpfs mounted read-only where the test may mount one,
// else the write seam failing with EROFS.
TEST_F(UDiskWizardEndToEnd, AReadOnlyDiskFailsAndKeepsTheFormerClient)
{
    bool mounted = mountSmallDisk(16 * 1024, false);
    if (mounted) {
        WriteText(disk + "/NimboYonder/former.txt", "former client");
        mounted = ::mount("tmpfs", disk.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=16m") == 0;
        ASSERT_TRUE(mounted);
    } else {
        udisk::SetWriteFault(3, EROFS);
    }
    const Outcome outcome = install();
    udisk::SetWriteFault(0, 0);
    EXPECT_EQ(outcome.status, "install failed");
    EXPECT_EQ(outcome.reason, "the disk is read-only");
    expectFormerClientBack();
    if (mounted) {
        ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", MS_REMOUNT, "size=16m"), 0);
    }
    expectInstalled();
}

// The disk pulled out while the program is copied: its volume leaves the
// drive table and its writes fail as a gone device's do.
TEST_F(UDiskWizardEndToEnd, ADiskPulledOutMidCopyFails)
{
    UDiskRecorder recorder;
    std::atomic<bool> pulled{false};
    recorder.listener = [&](const UDiskRecorder::Event &e) {
        if (e.code == kUDiskProgress && e.progress.step == 4 && !pulled.exchange(true)) {
            std::lock_guard<std::mutex> lock(drives.mutex);
            drives.mounts.erase('E');
            udisk::SetWriteFault(1, ENODEV);
        }
    };
    const Outcome outcome = install();
    recorder.listener = nullptr;
    udisk::SetWriteFault(0, 0);
    EXPECT_TRUE(pulled);
    EXPECT_EQ(outcome.status, "install failed");
    EXPECT_EQ(outcome.reason, "the disk was removed");

    // Plugged in again, the next installation goes through.
    {
        std::lock_guard<std::mutex> lock(drives.mutex);
        drives.mounts['E'] = disk;
    }
    fs::remove_all(disk + "/NimboYonder.bak");
    const Outcome again = install();
    EXPECT_EQ(again.status, "install finish");
}

TEST_F(UDiskWizardEndToEnd, TheDiskGoneBeforeInstallOpensTheCopyPageFailed)
{
    const Outcome outcome = install([this] {
        std::lock_guard<std::mutex> lock(drives.mutex);
        drives.mounts.erase('E');
    });
    EXPECT_EQ(outcome.status, "install failed");
    EXPECT_EQ(outcome.reason, "the disk was removed");
    EXPECT_EQ(ReadText(disk + "/NimboYonder/former.txt"), "former client");
}

TEST_F(UDiskWizardEndToEnd, AFileWhereTheClientFolderGoesFailsWithoutALine)
{
    fs::remove_all(disk + "/NimboYonder");
    WriteText(disk + "/NimboYonder", "a file");
    const Outcome outcome = install();
    EXPECT_EQ(outcome.status, "install failed");
    EXPECT_EQ(outcome.reason, "");
    EXPECT_EQ(ReadText(disk + "/NimboYonder"), "a file");
}

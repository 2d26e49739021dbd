/*
 * Checks how volumes are sorted into removable and fixed, which one is proposed as the target, and
 * how free and needed space are worked out. The mounted volumes come from a list given to
 * SetVolumeSource and the removable flags from a made-up system folder, so the machine's real
 * disks play no part. Both settings outlive a test and are reset after it.
 */
#include "BackupFixture.h"

using hollintest::writeFile;

namespace {

class HollinDrivesTest : public ::testing::Test {
protected:
    // The flag belongs to the whole disk, not to a partition: sdb is removable, sda and nvme0n1
    // are not.
    void SetUp() override
    {
        sys = QString::fromStdString(dir.file("sysroot"));
        writeFile(sys + "/sys/block/sda/removable", "0\n");
        writeFile(sys + "/sys/block/sdb/removable", "1\n");
        writeFile(sys + "/sys/block/nvme0n1/removable", "0\n");
        SetSysRoot(sys);
    }
    void TearDown() override
    {
        SetSysRoot(QString());
        SetVolumeSource(nullptr);
    }
    testsupport::TempDir dir;
    QString sys;
};

TEST_F(HollinDrivesTest, RemovableVolumeIsProposedElseHome)
{
    // The partitions must be traced to their disks: /dev/sdb1 to sdb, and /dev/nvme0n1p2 to
    // nvme0n1, where the "p" goes too. The three numbers of a row differ, so a mix-up would show:
    // 50 is freeForCaller and 60 the total.
    SetVolumeSource([] {
        return QList<MountedVolume>{{"/", "/dev/nvme0n1p2", 10, 20, 11},
                                    {"/data", "/dev/sda1", 30, 40, 31},
                                    {"/media/u/STICK", "/dev/sdb1", 50, 60, 51}};
    });
    ASSERT_EQ(removableDrives().size(), 1);
    EXPECT_EQ(fixedDrives().size(), 2);
    const DriveInfo d = defaultTarget();
    EXPECT_EQ(d.root, "/media/u/STICK");
    EXPECT_EQ(d.type, 2);
    EXPECT_EQ(d.freeForCaller, 50);
    EXPECT_EQ(d.total, 60);

    SetVolumeSource([] { return QList<MountedVolume>{{"/", "/dev/sda2", 1, 2, 1}}; });
    EXPECT_EQ(defaultTarget().root, QDir::homePath());
}

TEST_F(HollinDrivesTest, FreeSpaceIsThatOfTheVolumeHoldingTheTarget)
{
    const QString volume = QString::fromStdString(dir.file("vol"));
    QDir().mkpath(volume + "/deep");
    SetVolumeSource([volume] {
        return QList<MountedVolume>{{"/", "/dev/sda1", 111, 1000, 111}, {volume, "/dev/sdb1", 777, 1000, 777}};
    });
    enumerateDrives();
    // Both "/" and the volume contain this path; the deeper mount point must win, giving 777 and
    // not 111. The call also stores its argument in backupTarget.
    EXPECT_EQ(freeSpaceOf(volume + "/deep"), 777);
    EXPECT_EQ(backupTarget, volume + "/deep");
    EXPECT_EQ(freeSpaceOf(volume + "/not/yet"), 777);  // made later, on that volume
    EXPECT_EQ(freeSpaceOf(volume + "x"), 111);         // a sibling is not inside
    EXPECT_EQ(freeSpaceOf(""), 0);
}

TEST_F(HollinDrivesTest, NeededCapacityIsTheByteSumWithoutLog)
{
    const QString app = QString::fromStdString(dir.file("app"));
    writeFile(app + "/a", QByteArray(1000, 'a'));
    writeFile(app + "/config/b", QByteArray(300, 'b'));
    writeFile(app + "/storage/all/1/0/1", QByteArray(4096, 'c'));
    writeFile(app + "/storage/.hidden", QByteArray(7, 'h'));
    writeFile(app + "/log/kelvane.log", QByteArray(5000, 'l'));
    // Hidden files count: 4096 + 7 = 4103.
    EXPECT_EQ(folderSize(app + "/storage"), 4103);
    EXPECT_EQ(folderSize(app), 1000 + 300 + 4103 + 5000);
    SetProgramFolder(app.toStdString());
    // The whole folder holds 10403 bytes; without the 5000 in "log", 5403 are needed.
    EXPECT_EQ(neededCapacity(), 1000 + 300 + 4103);
    EXPECT_EQ(appDir, app + "/");
    SetProgramFolder(dir.file("missing"));
    EXPECT_EQ(neededCapacity(), 0);
    // The program folder is shared state that TearDown does not reset, so the test clears it
    // itself.
    SetProgramFolder("");
}

} // namespace

// The drive table over a fake mount table and sysfs, the device monitor,
// the connectivity tick and the free-space guard.

#include "UDiskExportFixture.h"
#include "UDiskFakeTree.h"

#include "udisk/UDiskChecks.h"
#include "util/ConnectivityProbe.h"
#include "udisk/cmHardware.h"
#include "testsupport/Polling.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// What statvfs itself says of a volume, held beside the drive table's answers.
struct Space {
    uint64_t free;
    uint32_t fsid;
};

// The free space is f_bavail, the blocks open to ordinary users, times the fragment size; the id
// is cut to its low 32 bits, the width of a drive's serial. `st` starts zeroed, so a path statvfs
// rejects gives 0 for both.
Space spaceOf(const std::string &path)
{
    struct statvfs st {};
    statvfs(path.c_str(), &st);
    return {static_cast<uint64_t>(st.f_bavail) * st.f_frsize, static_cast<uint32_t>(st.f_fsid & 0xffffffffu)};
}

// Records what the monitor hands out.
class RecordingHardware : public cmHardware {
public:
    RecordingHardware() : cmHardware(nullptr) {}
    // Takes the lock because the monitor's own thread can call this while the test reads. The sign
    // tells the direction: drive D going is kept as "-D", coming back as "+D".
    int handle(bool removed, char letter) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(std::string(removed ? "-" : "+") + letter);
        return 1;
    }
    // Hands out a copy made under the lock, so a polling test never walks the vector while a
    // handler appends to it.
    std::vector<std::string> events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
    std::mutex mutex;
    std::vector<std::string> seen;
};

template <typename F>
bool waitFor(F done)
{
    return testsupport::pollUntil(done);
}

} // namespace

TEST(UDiskDeviceTable, LettersTypesLabelsSerialsAndSpace)
{
    FakeTree tree;
    LinuxDriveTable table(tree.root.path());
    U_STORAGE c, d, e;
    ASSERT_TRUE(table.query('C', c));
    ASSERT_TRUE(table.query('D', d));
    // A lower-case letter finds the same drive as its capital.
    ASSERT_TRUE(table.query('e', e));
    EXPECT_STREQ(c.name, tree.stick.c_str());
    EXPECT_STREQ(d.name, tree.usbDisk.c_str());
    EXPECT_STREQ(e.name, tree.fixed.c_str());
    EXPECT_EQ(c.driveType, 2);  // removable flag
    EXPECT_EQ(d.driveType, 2);  // on a USB bus
    EXPECT_EQ(e.driveType, 3);
    EXPECT_STREQ(c.label, "MY DISK");
    EXPECT_STREQ(d.label, "Removable disk");
    EXPECT_STREQ(c.fileSystem, "vfat");
    EXPECT_STREQ(e.fileSystem, "ext4");
    EXPECT_EQ(c.serialNo, 0xABCD1234u);
    // A long id is folded into 32 bits by XOR of its eight-digit groups, here four of them.
    EXPECT_EQ(d.serialNo, 0x01234567u ^ 0x89abcdefu ^ 0x00112233u ^ 0x44556677u);
    // The fixed drive's serial is the low half of the file system id from statvfs.
    EXPECT_EQ(e.serialNo, spaceOf(tree.fixed).fsid);
    // All three lie on the test's file system.
    EXPECT_NEAR(static_cast<double>(c.freeBytes), static_cast<double>(spaceOf(tree.stick).free), 64.0 * 1024 * 1024);
    EXPECT_GT(c.totalBytes, 0u);

    std::vector<U_STORAGE> removable;
    // Counts C and D, both of type 2; E is of type 3 and stays out.
    EXPECT_EQ(table.removableDrives(removable), 2);
    // A path below a mount point gets that volume's letter, and one under no listed volume gets 0.
    EXPECT_EQ(table.letterOf(tree.usbDisk + "/NimboYonder/x"), 'D');
    EXPECT_EQ(table.letterOf("/elsewhere"), 0);

    // The stick goes: the others keep their letters; a new volume takes the
    // first free one.
    tree.drop("sdb1");
    table.rescan();
    EXPECT_FALSE(table.query('C', c));
    ASSERT_TRUE(table.query('D', d));
    EXPECT_STREQ(d.name, tree.usbDisk.c_str());
    ASSERT_TRUE(table.query('E', e));
    EXPECT_STREQ(e.name, tree.fixed.c_str());
    // A line in the layout of /proc/self/mountinfo: ids, device number, root, mount point,
    // options, then after the dash the type, source and super options. That format separates
    // fields by blanks, so the mount point goes in escaped.
    tree.lines.push_back("40 1 8:18 / " + FakeTree::escaped(tree.stick) + " rw - vfat /dev/sdb1 rw");
    tree.write();
    table.rescan();
    // D and E are still taken, so the returning volume gets C again.
    ASSERT_TRUE(table.query('C', c));
    EXPECT_STREQ(c.name, tree.stick.c_str());

    std::string mount;
    EXPECT_FALSE(table.query('Q', c));
    EXPECT_FALSE(table.mountPoint('Q', mount));
    EXPECT_FALSE(table.query('%', c));
    // The facade is given no table of its own and reaches this one through the instance. The inner
    // block ends the monitor and facade before the instance is cleared, and the clearing comes
    // before the local table dies.
    UDiskDriveTable::setInstance(&table);
    {
        UDiskDeviceMonitor monitor(table, 'Z');  // so no monitor of the system starts
        monitor.setProbe([] { return true; });
        UDiskMail facade;
        EXPECT_EQ(facade.GetDiskSerialNo('Q'), 0u);
        EXPECT_EQ(facade.GetDiskSerialNo('C'), 0xABCD1234u);
    }
    UDiskDriveTable::setInstance(nullptr);
}

TEST(UDiskDeviceTable, SerialsFromFileSystemIds)
{
    // The dash is dropped, so "ABCD-1234" reads as one 32-bit number. Sixteen digits are split in
    // two and XORed: 0x12345678 ^ 0x90abcdef is 0x829f9b97. An empty id or one with other
    // characters gives 0.
    const struct {
        const char *uuid;
        uint32_t serial;
    } rows[] = {{"ABCD-1234", 0xABCD1234u},
                {"0000-0001", 1u},
                {"1234567890abcdef", 0x12345678u ^ 0x90abcdefu},
                {"", 0u},
                {"not-hex!", 0u}};
    for (const auto &row : rows)
        EXPECT_EQ(SerialFromUuid(row.uuid), row.serial) << row.uuid;
}

TEST(UDiskDeviceMonitorTest, HandlersHearVolumesAndTheProgramsOwnDriveEndsIt)
{
    FakeTree tree;
    LinuxDriveTable table(tree.root.path());
    UDiskDriveTable::setInstance(&table);
    // Must be set before the monitor is made, which finds its program letter, C, from this folder.
    SetProgramFolder(tree.stick + "/NimboYonder");
    {
        UDiskDeviceMonitor monitor(table);
        // A probe that always succeeds keeps network notices out of the recorder, whose codes are
        // compared exactly below.
        monitor.setProbe([] { return true; });
        EXPECT_EQ(monitor.programLetter(), 'C');
        RecordingHardware hardware;
        UDiskRecorder recorder;
        UDiskMail facade;

        tree.drop("sdc1");  // another removable volume: heard, nothing sent
        monitor.scan();
        EXPECT_TRUE(waitFor([&] { return hardware.events().size() == 1; }));
        EXPECT_EQ(hardware.events().at(0), "-D");
        tree.lines.push_back("41 1 8:34 / " + tree.usbDisk + " rw - ext4 /dev/sdc1 rw");
        tree.write();
        EXPECT_TRUE(waitFor([&] { return hardware.events().size() == 2; }));  // the thread's own rescan
        EXPECT_EQ(hardware.events().at(1), "+D");
        EXPECT_TRUE(recorder.codes().empty());

        tree.drop("sdb1");  // the program's own
        monitor.scan();
        EXPECT_TRUE(waitFor([&] { return !recorder.codes().empty(); }));
        // Leaves the monitor's thread time to scan again with the drive still gone; the removal
        // must have been announced once, not at each scan.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        EXPECT_EQ(recorder.codes(), std::vector<int>{kUDiskRemoved});
    }
    SetProgramFolder(std::string());
    UDiskDriveTable::setInstance(nullptr);
}

TEST(UDiskDeviceMonitorTest, ConnectivityChangesAreAnnounced)
{
    // A listening port on 127.0.0.1, then the same port closed.
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the zeroed address is 0, so the system picks a free one, and getsockname then
    // reads it back for the target's URL.
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(server, reinterpret_cast<sockaddr *>(&address), &length);
    // The kernel completes connections to a listening socket by itself, so the probe succeeds
    // though the test never calls accept.
    ASSERT_EQ(listen(server, 8), 0);
    SetConnectivityTarget("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");

    LinuxDriveTable none("/nonexistent-udisk-root");
    UDiskDeviceMonitor monitor(none, 'Z');
    UDiskRecorder recorder;
    EXPECT_TRUE(ConnectivityProbe());
    // A first tick that finds the network up announces nothing: only a change from connected
    // counts.
    monitor.tickConnectivity();
    EXPECT_TRUE(recorder.withCode(kUDiskNetwork).empty());
    close(server);
    EXPECT_FALSE(ConnectivityProbe());
    // Two failing ticks in a row give one notice, for the change alone.
    monitor.tickConnectivity();
    monitor.tickConnectivity();
    ASSERT_EQ(recorder.withCode(kUDiskNetwork).size(), 1u);
    EXPECT_FALSE(recorder.withCode(kUDiskNetwork)[0].network);
    // The port stays closed, so the return of the network is played by a replaced probe.
    monitor.setProbe([] { return true; });
    monitor.tickConnectivity();
    ASSERT_EQ(recorder.withCode(kUDiskNetwork).size(), 2u);
    EXPECT_TRUE(recorder.withCode(kUDiskNetwork)[1].network);
    SetConnectivityTarget(std::string());
}

TEST(UDiskDeviceChecks, FreeSpaceGuardOnTheProgramsVolume)
{
    struct Table : FakeDriveTable {
        // Puts every path, and so the program's folder, on E; each row then only varies that
        // drive's type and free space.
        char letterOf(const std::string &) override { return 'E'; }
        int type = 2;
        bool query(char letter, U_STORAGE &storage) override
        {
            const bool ok = FakeDriveTable::query(letter, storage);
            storage.driveType = type;
            return ok;
        }
    } table;
    table.mounts['E'] = "/unused";
    FakeServices services;
    int stops = 0;
    services.onStopAll = [&stops] { ++stops; };
    SetUDiskChecks(nullptr, nullptr);
    // The limit of 500 is in units of 1024 * 1024 bytes, that is 524288000. One byte less sets off
    // the guard, exactly that much does not, and a fixed drive (type 3) never does, even with 1000
    // bytes left.
    const struct {
        int type;
        int64_t free;
        bool guard;
    } rows[] = {{2, 524287999, true}, {2, 524288000, false}, {3, 1000, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.free);
        table.type = row.type;
        table.freeBytes = row.free;
        // The counter outlives the loop's rows, so it is cleared for each; the recorder is made
        // anew.
        stops = 0;
        UDiskRecorder recorder;
        EXPECT_EQ(IsRunningFromUDisk(), row.type == 2);
        EXPECT_EQ(UDiskMail().programDrive(), row.type == 2 ? 'E' : 0);
        CheckUDiskFreeSpace(500);
        EXPECT_EQ(stops, row.guard ? 1 : 0);
        EXPECT_EQ(recorder.codes(), row.guard ? std::vector<int>{kUDiskLowSpace} : std::vector<int>{});
    }
}

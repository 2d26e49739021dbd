// Drive letters over /proc/self/mountinfo and sysfs.

#include "udisk/LinuxDriveTable.h"

#include "udisk/UDiskFileIo.h"

#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <limits.h>
#include <memory>
#include <sstream>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The mount table's octal escapes ("\040" for a space).
std::string unescapeOctal(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs the backslash and three digits after it, and the length test keeps those
        // reads inside the text. Anything else is copied through unchanged.
        if (text[i] == '\\' && i + 3 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(text[i + 3]))) {
            // Each digit supplies three bits: "\040" gives 0 << 6 | 4 << 3 | 0 = 32, a space.
            // Skipping three here plus the loop's own step passes all four characters.
            out += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// udev's "\x20" escapes in /dev/disk names.
std::string unescapeHex(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            // Both characters are known to be hex digits by now, so stoi cannot throw; "\x20"
            // gives 32, a space.
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool hasPrefix(const std::string &text, const char *head)
{
    // A text shorter than the head compares unequal, so no length check is needed first.
    return text.compare(0, std::strlen(head), head) == 0;
}

// File systems named here never get a letter, whatever their source is. The list includes overlay
// and squashfs, so a root mounted as overlay is left out too.
bool isPseudo(const std::string &fs)
{
    static const char *const kPseudo[] = {"proc",      "sysfs",    "cgroup",   "cgroup2",     "devpts",   "mqueue",
                                          "debugfs",   "tracefs",  "securityfs", "pstore",    "bpf",      "configfs",
                                          "fusectl",   "hugetlbfs", "autofs",  "binfmt_misc", "devtmpfs", "rpc_pipefs",
                                          "nsfs",      "efivarfs", "overlay",  "squashfs",    "ramfs_sys", "selinuxfs"};
    return std::find_if(std::begin(kPseudo), std::end(kPseudo), [&fs](const char *p) { return fs == p; }) !=
           std::end(kPseudo);
}

bool isRemote(const std::string &fs)
{
    return fs == "nfs" || fs == "nfs4" || fs == "cifs" || fs == "smb3" || fs == "smbfs" || fs == "fuse.sshfs" ||
           fs == "sshfs";
}

bool isRam(const std::string &fs)
{
    return fs == "tmpfs" || fs == "ramfs";
}

// Copies at most size - 1 bytes, always terminated.
void copyBounded(char *to, size_t size, const std::string &from)
{
    // The size must be at least 1, since size - 1 would wrap around at zero.
    const size_t n = std::min(size - 1, from.size());
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

std::string readFirstLine(const std::string &path)
{
    std::string data;
    // A file that cannot be read gives the same empty string as an empty one, so callers compare
    // with the value they expect.
    if (!udisk::ReadBoundedFile(path, 4096, data))
        return std::string();
    return data.substr(0, data.find('\n'));
}

} // namespace

uint32_t SerialFromUuid(const std::string &uuid)
{
    std::string hex;
    for (char c : uuid) {
        // Dashes are dropped, and one character that is neither a dash nor a hex digit rejects the
        // whole id. The 0 returned then makes query() fall back to the file system id.
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += c;
        else if (c != '-')
            return 0;
    }
    if (hex.empty())
        return 0;
    // FAT and exFAT: "ABCD-1234" is the volume serial number itself.
    if (uuid.size() == 9 && uuid[4] == '-' && hex.size() == 8)
        return static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
    // Longer ids are cut into groups of eight digits, which keeps each stoul within 32 bits, and
    // the groups are XORed. "0123456789ABCDEF" becomes 0x01234567 ^ 0x89ABCDEF = 0x88888888. A
    // shorter last group lands in the low bits.
    uint32_t folded = 0;
    for (size_t i = 0; i < hex.size(); i += 8)
        folded ^= static_cast<uint32_t>(std::stoul(hex.substr(i, 8), nullptr, 16));
    return folded;
}

LinuxDriveTable::LinuxDriveTable(std::string root) : m_root(std::move(root)) {}

std::string LinuxDriveTable::mountTablePath() const
{
    return m_root + "/proc/self/mountinfo";
}

void LinuxDriveTable::readMountTable(std::vector<Volume> &volumes) const
{
    std::string table;
    // When the table cannot be read the list stays empty, and rescan() then frees every letter.
    if (!udisk::ReadBoundedFile(mountTablePath(), 16 << 20, table))
        return;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        std::string field;
        while (fields >> field)
            f.push_back(field);
        // The number of optional fields before the "-" varies, so the type and source are counted
        // from the dash while the mount point is always field 4. "36 35 8:17 / /media/usb rw
        // shared:1 - vfat /dev/sdb1 rw" gives /media/usb, vfat and /dev/sdb1.
        const auto dash = std::find(f.begin(), f.end(), "-");
        // These checks guarantee that f[4] and the two fields after the dash exist; a malformed
        // line is skipped and the rest are still read.
        if (f.size() < 7 || dash == f.end() || f.end() - dash < 3)
            continue;
        Volume v;
        // Unescaping has to come after the split, or a space in a mount point would break the line
        // into wrong fields.
        v.mountPoint = unescapeOctal(f[4]);
        v.fileSystem = unescapeOctal(*(dash + 1));
        const std::string source = unescapeOctal(*(dash + 2));
        if (isPseudo(v.fileSystem))
            continue;
        if (hasPrefix(source, "/dev/")) {
            // Only the last path component is kept, as sysfs and the /dev/disk links are matched
            // by that name: "/dev/sdb1" gives "sdb1".
            v.device = source.substr(source.rfind('/') + 1);
        } else if (isRam(v.fileSystem)) {
            // Only RAM disks mounted for users, not the system's own.
            if (hasPrefix(v.mountPoint, "/dev") || hasPrefix(v.mountPoint, "/proc") ||
                hasPrefix(v.mountPoint, "/sys") || (hasPrefix(v.mountPoint, "/run") && !hasPrefix(v.mountPoint, "/run/media")))
                continue;
        } else if (!isRemote(v.fileSystem)) {
            // What has no /dev/ source and is neither a RAM nor a remote file system gets no
            // letter.
            continue;
        }
        v.driveType = typeOf(v.device, v.fileSystem);
        // A later mount over the same point hides the earlier one.
        auto same = std::find_if(volumes.begin(), volumes.end(),
                                 [&v](const Volume &o) { return o.mountPoint == v.mountPoint; });
        // The entry is replaced in place, so it keeps its position in the list, and with it its
        // turn when rescan() gives out letters.
        if (same != volumes.end())
            *same = v;
        else
            volumes.push_back(v);
    }
}

std::string LinuxDriveTable::diskOf(const std::string &device) const
{
    // The name becomes part of a path below /sys/block, so a slash or a leading dot, as in "..",
    // is refused.
    if (device.empty() || device.find('/') != std::string::npos || device[0] == '.')
        return std::string();
    // Whole disks must be recognised before digits are stripped, or "mmcblk0" would be cut to
    // "mmcblk" and not be found.
    if (udisk::KindOf(m_root + "/sys/block/" + device) != udisk::PathKind::Missing)
        return device;
    // A partition: "sdb1" of "sdb", "mmcblk0p1" of "mmcblk0".
    std::string disk = device;
    while (!disk.empty() && std::isdigit(static_cast<unsigned char>(disk.back())))
        disk.pop_back();
    // The "p" is a separator only after a digit: "mmcblk0p1" becomes "mmcblk0p" and then
    // "mmcblk0", while "sdp1" becomes "sdp" and keeps its letter.
    if (disk.size() > 1 && disk.back() == 'p' && std::isdigit(static_cast<unsigned char>(disk[disk.size() - 2])))
        disk.pop_back();
    if (!disk.empty() && udisk::KindOf(m_root + "/sys/block/" + disk) != udisk::PathKind::Missing)
        return disk;
    return std::string();
}

bool LinuxDriveTable::removable(const std::string &device) const
{
    const std::string disk = diskOf(device);
    if (disk.empty())
        return false;
    // A value of 1 settles it. Many USB hard disks report 0 here, so any other value leads on to
    // the bus check below.
    if (readFirstLine(m_root + "/sys/block/" + disk + "/removable") == "1")
        return true;
    char resolved[PATH_MAX];
    const std::string link = m_root + "/sys/block/" + disk + "/device";
    // The device link resolves to the full path through the buses, where a USB disk has a
    // component such as "usb1". A link that does not resolve counts as not removable.
    if (!::realpath(link.c_str(), resolved))
        return false;
    return std::string(resolved).find("/usb") != std::string::npos;
}

// The file system is judged before the device, so a disc with iso9660 in a USB drive is 5 and not
// 2. Only type 2 is treated as removable by removableVolumes() and by the check on the program's
// drive.
int LinuxDriveTable::typeOf(const std::string &device, const std::string &fileSystem) const
{
    if (isRemote(fileSystem))
        return 4;
    if (fileSystem == "iso9660" || fileSystem == "udf")
        return 5;
    if (isRam(fileSystem))
        return 6;
    if (!device.empty())
        return removable(device) ? 2 : 3;
    return 0;
}

std::string LinuxDriveTable::diskEntry(const char *kind, const std::string &device) const
{
    if (device.empty())
        return std::string();
    const std::string folder = m_root + "/dev/disk/" + kind;
    // The directory is closed on every return path; the deleter is not run for a null pointer, so
    // a missing folder needs no special care.
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir)
        return std::string();
    while (dirent *entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        char target[PATH_MAX];
        // readlink does not terminate its result, so one byte is held back for the terminator
        // written below. Entries that are not links give -1 and are skipped.
        const ssize_t n = ::readlink((folder + "/" + name).c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        const std::string to(target);
        // The links are usually relative, so just the last component is compared: "../../sdb1"
        // matches "sdb1".
        if (to.substr(to.rfind('/') + 1) == device)
            return unescapeHex(name);
    }
    return std::string();
}

void LinuxDriveTable::rescan()
{
    std::vector<Volume> volumes;
    // The files are read into a local list before the lock is taken, so letter lookups do not wait
    // for the reading.
    readMountTable(volumes);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scanned = true;
    for (auto it = m_letters.begin(); it != m_letters.end();) {
        // A letter survives only when mount point and device both match. If another stick, sdc1
        // instead of sdb1, is now mounted at the same folder, the old entry goes and the new
        // volume is given a letter afresh.
        auto still = std::find_if(volumes.begin(), volumes.end(), [&it](const Volume &v) {
            return v.mountPoint == it->second.mountPoint && v.device == it->second.device;
        });
        if (still == volumes.end()) {
            it = m_letters.erase(it);
        } else {
            // The copy picks up a file system or drive type that changed while the letter stayed.
            it->second = *still;
            ++it;
        }
    }
    for (const Volume &v : volumes) {
        const bool known = std::any_of(m_letters.begin(), m_letters.end(),
                                       [&v](const auto &e) { return e.second.mountPoint == v.mountPoint; });
        if (known)
            continue;
        // The lowest free letter is taken, so with C and E in use the next volume becomes D. Freed
        // letters are therefore reused, and a volume found when C to Z are all held gets none.
        for (char letter = 'C'; letter <= 'Z'; ++letter) {
            if (!m_letters.count(letter)) {
                m_letters[letter] = v;
                break;
            }
        }
    }
}

bool LinuxDriveTable::volume(char letter, Volume &out)
{
    // The flag is read in a scope of its own because rescan() locks the same non-recursive mutex;
    // calling it with the lock held would deadlock.
    bool scanned;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        scanned = m_scanned;
    }
    if (!scanned)
        rescan();
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_letters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    if (it == m_letters.end())
        return false;
    // The caller gets a copy, which stays valid when a later rescan erases the entry.
    out = it->second;
    return true;
}

bool LinuxDriveTable::mountPoint(char letter, std::string &path)
{
    Volume v;
    if (!volume(letter, v))
        return false;
    // The root becomes an empty string, so that appending "/name" gives "/name" and not "//name".
    path = v.mountPoint == "/" ? std::string() : v.mountPoint;
    return true;
}

bool LinuxDriveTable::query(char letter, U_STORAGE &storage)
{
    if (!std::isalpha(static_cast<unsigned char>(letter)))
        return false;
    Volume v;
    if (!volume(letter, v))
        return false;
    struct statvfs st {};
    // The volume is asked without m_mutex held, so a slow mount does not block other lookups. The
    // caller's record is reset only after this succeeds and is untouched on failure.
    if (::statvfs(v.mountPoint.c_str(), &st) != 0)
        return false;
    storage = U_STORAGE();
    storage.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    copyBounded(storage.name, sizeof storage.name, v.mountPoint);
    const std::string label = diskEntry("by-label", v.device);
    // A disk without a label of its own is named in the window's language.
    copyBounded(storage.label, sizeof storage.label,
                label.empty() ? QCoreApplication::translate("UDiskMail", "Removable disk").toStdString() : label);
    copyBounded(storage.fileSystem, sizeof storage.fileSystem, v.fileSystem);
    const std::string uuid = diskEntry("by-uuid", v.device);
    storage.serialNo = uuid.empty() ? 0 : SerialFromUuid(uuid);
    // Volumes with no UUID, or with one that is not plain hex, use the low 32 bits of the file
    // system id instead.
    if (storage.serialNo == 0)
        storage.serialNo = static_cast<uint32_t>(st.f_fsid & 0xffffffffu);
    storage.driveType = v.driveType;
    // The cast makes the product 64 bits wide: 262144 blocks of 4096 bytes are 1 GiB. The free
    // figure uses f_bavail, the blocks open to ordinary users, which can be less than all free
    // blocks.
    storage.totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
    storage.freeBytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    return true;
}

int LinuxDriveTable::removableDrives(std::vector<U_STORAGE> &drives)
{
    drives.clear();
    rescan();
    // removableVolumes() returns a copy and has released the mutex by now, which query() needs for
    // each letter. The map's order makes the result sorted by letter.
    for (const auto &entry : removableVolumes()) {
        U_STORAGE storage;
        // A volume that cannot be queried, for example one unmounted since the rescan, is left out
        // of both the list and the returned count.
        if (query(entry.first, storage))
            drives.push_back(storage);
    }
    return static_cast<int>(drives.size());
}

std::map<char, std::string> LinuxDriveTable::removableVolumes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::map<char, std::string> out;
    for (const auto &e : m_letters)
        if (e.second.driveType == 2)
            out[e.first] = e.second.mountPoint;
    return out;
}

char LinuxDriveTable::letterOf(const std::string &path)
{
    Volume ignored;
    // Just the scan matters here; whether C exists makes no difference.
    volume('C', ignored);  // scans once
    std::lock_guard<std::mutex> lock(m_mutex);
    char best = 0;
    size_t bestLength = 0;
    for (const auto &e : m_letters) {
        const std::string &mp = e.second.mountPoint;
        // The slash test keeps "/media/usb2/a" from counting as below "/media/usb". Paths are
        // compared as text, so symbolic links are not followed.
        const bool under = mp == "/" || path == mp || (hasPrefix(path, mp.c_str()) && path[mp.size()] == '/');
        // The longest mount point wins: for "/media/usb/a", "/media/usb" with 10 characters beats
        // "/" with 1.
        if (under && (best == 0 || mp.size() > bestLength)) {
            best = e.first;
            bestLength = mp.size();
        }
    }
    return best;
}

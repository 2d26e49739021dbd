/*
 * Finds the volumes a backup can go to and measures space. enumerateDrives rebuilds the shared
 * list g_drives from the system or from a substitute source, and the queries for removable drives,
 * fixed drives and free space call it first, so they work on current data. The globals appDir and
 * backupTarget are set as a side effect of appDirectory and freeSpaceOf, and code that reads them
 * has to call those first. Nothing here takes a lock.
 */
#include "Drives.h"

#include "base/ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

QString appDir;
QString backupTarget;

namespace {

QList<QSharedPointer<DriveInfo>> g_drives;
// While this is empty, the list comes from systemVolumes.
std::function<QList<MountedVolume>()> g_volumeSource;
QString g_sysRoot = QStringLiteral("/");

QList<MountedVolume> systemVolumes()
{
    QList<MountedVolume> out;
    for (const QStorageInfo &s : QStorageInfo::mountedVolumes()) {
        const QString device = QString::fromLocal8Bit(s.device());
        if (!s.isValid() || !s.isReady() || !device.startsWith(QLatin1String("/dev/")))
            continue;  // pseudo file systems hold no backup
        // The values follow the member order of MountedVolume. The three sizes share one type, so
        // a swap would compile unnoticed.
        out.append({s.rootPath(), device, s.bytesAvailable(), s.bytesTotal(), s.bytesFree()});
    }
    return out;
}

// "sdb1" -> "sdb", "mmcblk0p1" -> "mmcblk0", "nvme0n1p2" -> "nvme0n1".
QString diskOf(const QString &device)
{
    QString name = QFileInfo(device).fileName();
    // Disks whose own name ends in a digit put a "p" before the partition number, so the pattern
    // asks for digit, "p", digits. "sdb1" does not match and loses its trailing digits in the loop
    // below.
    static const QRegularExpression numbered(QStringLiteral("^(.*\\d)p\\d+$"));
    const auto m = numbered.match(name);
    if (m.hasMatch())
        return m.captured(1);
    while (!name.isEmpty() && name.back().isDigit())
        name.chop(1);
    return name;
}

// A disk is removable when the kernel says so or when it hangs on a USB bus.
bool isRemovable(const QString &device)
{
    const QString disk = QDir(g_sysRoot).filePath(QStringLiteral("sys/block/") + diskOf(device));
    QFile flag(disk + QStringLiteral("/removable"));
    if (flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1")
        return true;
    // Entries in /sys/block are links into the device tree, and the resolved path names the USB
    // bus. This catches external hard disks, which often report 0 in "removable". A missing entry
    // resolves to an empty path and counts as fixed.
    return QFileInfo(disk).canonicalFilePath().contains(QLatin1String("/usb"));
}

QList<QSharedPointer<DriveInfo>> drivesOfType(int type)
{
    enumerateDrives();
    QList<QSharedPointer<DriveInfo>> out;
    // The result shares its entries with g_drives, so they stay valid for the caller after the
    // next enumeration clears that list.
    for (const auto &d : g_drives) {
        if (d->type == type)
            out.append(d);
    }
    return out;
}

} // namespace

void SetVolumeSource(std::function<QList<MountedVolume>()> source)
{
    // Takes effect at the next enumeration; an empty function brings back the system's list.
    g_volumeSource = std::move(source);
}

void SetSysRoot(const QString &root)
{
    g_sysRoot = root.isEmpty() ? QStringLiteral("/") : root;
}

void enumerateDrives()
{
    g_drives.clear();
    const QList<MountedVolume> volumes = g_volumeSource ? g_volumeSource() : systemVolumes();
    for (const MountedVolume &v : volumes) {
        auto d = QSharedPointer<DriveInfo>::create();
        d->root = v.root;
        d->type = isRemovable(v.device) ? 2 : 3;
        d->freeForCaller = v.available;
        d->total = v.total;
        d->totalFree = v.free;
        g_drives.append(d);
    }
}

QList<QSharedPointer<DriveInfo>> removableDrives()
{
    return drivesOfType(2);
}

QList<QSharedPointer<DriveInfo>> fixedDrives()
{
    return drivesOfType(3);
}

DriveInfo defaultTarget()
{
    const auto removable = removableDrives();
    if (!removable.isEmpty())
        return *removable.first();
    // The sizes stay 0 here; the free space of the chosen folder is asked for separately with
    // freeSpaceOf.
    DriveInfo home;
    home.root = QDir::homePath();
    home.type = 3;
    return home;
}

qint64 freeSpaceOf(const QString &path)
{
    backupTarget = path;
    if (path.isEmpty())
        return 0;
    // Volumes as they are now, not as they were when the window opened: space
    // may have been freed, a disk plugged in or pulled out meanwhile.
    enumerateDrives();
    // The listed volume whose mount point holds the target most closely.
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    const DriveInfo *holder = nullptr;
    for (const auto &d : g_drives) {
        const QString root = QDir::cleanPath(d->root);
        // The added slash keeps "/media/usb" from claiming "/media/usb2/x". The root "/" already
        // ends in one.
        const bool inside = target == root || target.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + '/');
        // The longest mount point wins: for "/home/me/backup", "/home" with 5 characters beats "/"
        // with 1.
        if (inside && (!holder || root.size() > QDir::cleanPath(holder->root).size()))
            holder = d.data();
    }
    if (holder)
        return holder->freeForCaller;
    // Not on a listed volume: ask the system about the nearest folder that exists.
    QFileInfo info(target);
    // Climbs from a folder not yet created to its nearest existing parent; the test for "/" makes
    // sure the loop ends.
    while (!info.exists() && info.absoluteFilePath() != QLatin1String("/"))
        info = QFileInfo(info.absolutePath());
    const QStorageInfo volume(info.absoluteFilePath());
    // An invalid volume reports a negative size, so it is answered with 0 instead.
    return volume.isValid() && volume.isReady() ? volume.bytesAvailable() : 0;
}

QString appDirectory()
{
    appDir = QString::fromStdString(ProgramFolder()) + QLatin1Char('/');
    return appDir;
}

qint64 neededCapacity()
{
    const QString dir = appDirectory();
    if (!QFileInfo(dir).isDir())
        return 0;
    // Sizes before compression. A missing "log" folder adds up to 0 and changes nothing.
    return folderSize(dir) - folderSize(dir + QStringLiteral("log"));
}

qint64 folderSize(const QString &path)
{
    qint64 sum = 0;
    // Links are left out, and the iterator does not descend into linked folders, so the sum covers
    // what really lies in the folder and cannot run in circles.
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        sum += it.fileInfo().size();
    }
    return sum;
}

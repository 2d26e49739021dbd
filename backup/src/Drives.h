#pragma once
// The volumes a backup can go to, the program folder and the space a backup
// needs. Plain functions of the program; the volume list is rebuilt by every
// enumerateDrives.

#include <QList>
#include <QSharedPointer>
#include <QString>

#include <functional>

// One mounted volume.
struct DriveInfo {
    QString root;            // mount point
    int type = 0;            // 2 removable, 3 fixed
    qint64 freeForCaller = 0;
    qint64 total = 0;
    qint64 totalFree = 0;
};

// The program folder with a trailing "/", set by appDirectory.
extern QString appDir;
// The folder that receives the backup file, set by freeSpaceOf.
extern QString backupTarget;

void enumerateDrives();
QList<QSharedPointer<DriveInfo>> removableDrives();
QList<QSharedPointer<DriveInfo>> fixedDrives();
// The first removable volume; without one, the user's home folder.
DriveInfo defaultTarget();
// Remembers `path` as the backup target and answers the bytes the user may
// still write on the volume that holds it: the listed volume (of the last
// enumeration) whose mount point holds it most closely, else the system's
// volume of the nearest existing folder; 0 for an empty path.
qint64 freeSpaceOf(const QString &path);
QString appDirectory();
// The program folder's size without its "log" folder; 0 when it is missing.
qint64 neededCapacity();
// The bytes of every file in the folder and below it.
qint64 folderSize(const QString &path);

// Test seams. A mounted volume as the system lists it, and where the list
// comes from (default: QStorageInfo::mountedVolumes()); the folder under which
// "/sys/block" is read (default "/").
struct MountedVolume {
    QString root;
    QString device;          // "/dev/sdb1"
    qint64 available = 0;
    qint64 total = 0;
    qint64 free = 0;
};
void SetVolumeSource(std::function<QList<MountedVolume>()> source);
void SetSysRoot(const QString &root);

#pragma once
// Drive letters over mounted volumes: the table gives each volume a letter,
// maps a letter back to its mount point and describes the volume as a
// U_STORAGE record. A letter the table does not hold is refused. Tests put
// a table of their own in place (setInstance), pointing letters at folders.

#include "kelvane/UDiskTypes.h"

#include <string>
#include <vector>

class UDiskDriveTable {
public:
    virtual ~UDiskDriveTable();

    // The mount point of the letter's volume (no trailing "/"); false for a
    // letter the table does not hold.
    virtual bool mountPoint(char letter, std::string &path) = 0;
    // Fills the record; false for an unknown letter or a volume that cannot
    // be queried.
    virtual bool query(char letter, U_STORAGE &storage) = 0;
    // The removable volumes, in letter order; their number.
    virtual int removableDrives(std::vector<U_STORAGE> &drives) = 0;
    // The letter of the volume holding `path`, 0 when none.
    virtual char letterOf(const std::string &path) = 0;

    // The one in use: the system's mount table unless a test installed
    // another (nullptr puts the default back).
    static UDiskDriveTable *instance();
    static void setInstance(UDiskDriveTable *table);
};

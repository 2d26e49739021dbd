#pragma once
// Remembered computers of the USB-disk edition: a computer on which the
// user asked the password login to remember it keeps one value per disk in
// the user's own settings (INI, organisation "Tarsel", application "Ombrel",
// never on the disk), whose name and data are the serial number of the
// volume the program runs from, in unsigned decimal. The same disk can be
// remembered on some computers and not on others.

#include <QString>

// The name of this disk's value: the program volume's serial, "0" when the
// program runs from no removable volume or the volume cannot be read.
QString ThisDiskKey();
bool IsRememberedComputer();
void RememberThisComputer();
// Removes this disk's value only; a missing value is no error.
void ReleaseThisComputer();

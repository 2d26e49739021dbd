/*
 * Keeps one settings entry per disk, with the disk's key as both name and value; only the name is
 * looked up.
 */
#include "udisk/RememberedComputer.h"

#include "services/ShellServices.h"

#include <QSettings>

namespace {

// QSettings cannot be copied; returning it by value relies on C++17 building it in place.
QSettings RememberedComputers()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarsel"), QStringLiteral("Ombrel"));
}

} // namespace

QString ThisDiskKey()
{
    ShellServices *services = ShellServices::instance();
    const char drive = services->programDrive();
    const unsigned long serial = drive != 0 ? services->diskSerialNo(drive) : 0;
    // The volume serial is 32 bits, written without sign.
    return QString::number(quint32(serial), 10);
}

bool IsRememberedComputer()
{
    return RememberedComputers().childKeys().contains(ThisDiskKey());
}

void RememberThisComputer()
{
    const QString key = ThisDiskKey();
    QSettings settings = RememberedComputers();
    settings.setValue(key, key);
    // Writes the entry out now instead of at some later moment.
    settings.sync();
}

void ReleaseThisComputer()
{
    QSettings settings = RememberedComputers();
    settings.remove(ThisDiskKey());
    settings.sync();
}

#pragma once
// The USB-disk records that cross from the core's threads to the GUI thread
// in queued signals.

#include "kelvane/UDiskMail.h"

#include <QMetaType>

Q_DECLARE_METATYPE(UDiskMail::UDISK_INSTALL_PARAMS)
Q_DECLARE_METATYPE(CHECK_CAPACITY)

#pragma once
// Handlers of the device monitor. A cmHardware registers itself with the
// running monitor for its life; the monitor calls handle() on its own
// thread whenever a removable volume appears or goes. cmUsbDisk passes the
// change on to its cmDeviceEvent sink (the export driver).

#include "udisk/cmDeviceEvent.h"

class cmHardware {
public:
    explicit cmHardware(void *context);
    virtual ~cmHardware();
    cmHardware(const cmHardware &) = delete;
    cmHardware &operator=(const cmHardware &) = delete;

    // `removed` false for an arrival. 1 when handled.
    virtual int handle(bool removed, char letter) = 0;

protected:
    void *m_context;

private:
    class UDiskDeviceMonitor *m_monitor;
};

class cmUsbDisk : public cmHardware {
public:
    explicit cmUsbDisk(cmDeviceEvent *sink);
    int handle(bool removed, char letter) override;
};

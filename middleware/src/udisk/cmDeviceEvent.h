#pragma once
// The sink of the device handler: a volume arrived on or left a drive.

class cmDeviceEvent {
public:
    virtual ~cmDeviceEvent();
    // `removed` 0 for an arrival; `letter` points at the drive's letter.
    virtual void deviceChanged(int removed, const char *letter) = 0;
};

#pragma once
// Listener of the group-folder facade (IGroupFolderInfo): told (code, value)
// after a folder relation was added (0, folder), after every corporate
// directory notification (1, 0) and after a folder was deleted (2, 0). The
// facade keeps a plain pointer and never frees it.

#include "kelvane/KelvaneGlobal.h"

class KELVANE_EXPORT IGroupInfoMessageNotify {
public:
    IGroupInfoMessageNotify() = default;
    IGroupInfoMessageNotify(const IGroupInfoMessageNotify &) {}
    IGroupInfoMessageNotify &operator=(const IGroupInfoMessageNotify &) { return *this; }

    virtual void onMessage(int code, int value) = 0;

protected:
    // Never deleted through this interface.
    ~IGroupInfoMessageNotify() = default;
};

#pragma once
// Listener of the contacts facade (IContactInfo): told (code, value) after a
// contact was added to a folder (0, id), after the list changed (1, 0) and
// after a search (3, 0). The facade keeps a plain pointer and never frees it.

#include "kelvane/KelvaneGlobal.h"

class KELVANE_EXPORT IContactInfoMessageNotify {
public:
    IContactInfoMessageNotify() = default;
    IContactInfoMessageNotify(const IContactInfoMessageNotify &) {}
    IContactInfoMessageNotify &operator=(const IContactInfoMessageNotify &) { return *this; }

    virtual void onMessage(int code, int value) = 0;

protected:
    // Never deleted through this interface.
    ~IContactInfoMessageNotify() = default;
};

#pragma once
// The background-work facade of the GUI. Declared here with what the account
// manager asks of it: which account a work item belongs to. Virtual so that
// tests can stand in a facade of their own.

#include "kelvane/KelvaneGlobal.h"

class KELVANE_EXPORT IWork {
public:
    static IWork *instance();

    // The account recorded in the work item (an item that recorded a folder
    // is given its folder's account once); -1 when there is no such item.
    virtual int account(int workId);

protected:
    IWork() = default;
    virtual ~IWork() = default;
    IWork(const IWork &) = delete;
    IWork &operator=(const IWork &) = delete;

    static IWork *m_pInstance;
};

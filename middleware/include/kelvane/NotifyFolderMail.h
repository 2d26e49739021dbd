#pragma once
// Data of the notifications (15,0) and (15,1) (NotifyCodes.h): one received
// mail stored into a folder. Built on the sender's stack; listeners read it
// only during the call.

#include "base/NotifyCodes.h"

struct NotifyFolderMail {
    int op = kIdsAdded;      // always: stored
    unsigned folderId = 0;
    unsigned mailId = 0;
};

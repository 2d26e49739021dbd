#pragma once
// The records the notification bus carries between the core and the program,
// with the bus's names (base/NotifyCodes.h). Records are built on the
// sender's stack and are valid only during the ExecNotify call; a listener
// that needs one later copies it (the GUI into a queued signal).

#include "base/NotifyCodes.h"
#include "kelvane/LoginFailData.h"
#include "kelvane/NotifyFolderMail.h"
#include "kelvane/NotifyIdList.h"
#include "kelvane/UnsyncCountData.h"

#include <QMetaType>

#include <utility>
#include <vector>

// Data of (1,14): an account's new mails. The ids are given only when at
// most two were collected; the count always.
struct NewMailData {
    int accountId = 0;
    std::vector<int> mailIds;
    int mailCount = 0;
};
Q_DECLARE_METATYPE(NewMailData)

// Data of (8,0): mails added (1), removed (3) or re-flagged (4) by a
// synchronisation, as (folder id, mail id) pairs.
struct SyncChangeData {
    int operation = kIdsReload;
    std::vector<std::pair<int, int>> mails;
};

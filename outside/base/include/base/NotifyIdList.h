#pragma once
// Data of the folder-tree (2,3), mail-list (3,1), work-list (4,28) and
// calendar-group (14,22) notifications. Built on the sender's stack and passed
// by address to ExecNotify; the bus calls listeners synchronously, so a
// listener that acts later copies the operation and ids it needs before
// returning, and never keeps, frees or changes the record. The IMAP-sync
// (8,0) and stored-mail (15,0)/(15,1) notifications carry another record.
//
// Operation codes (2 is unused): 0 reload, 1 added, 3 removed, 4 changed in
// place. As the senders fill it:
//   (2,3)  0  none (accounts saved) or the account or folder whose subtree
//             changed, also after a folder was marked read
//          1  a folder that was created (also by the older client's import)
//          3  the account that was deleted; none when a folder was deleted
//          4  a folder that was renamed
//   (3,1)  0  none: query the list again (new sort order, end of a login check)
//          1  none: mails were added or the date groups were reset
//          3  the mail that was removed, one notification per mail; none when
//             a folder was emptied or filter rules moved mails
//          4  none: read or star flags changed
//   (4,28) 0  none: a work item was added; 4: none, a work item changed
//   (14,22) 0 none (a calendar was added) or the calendars that were removed
//          4  the calendars whose records changed

#include "base/NotifyCodes.h"

#include <vector>

struct NotifyIdList {
    int operation = kIdsReload;
    std::vector<int> ids;
};

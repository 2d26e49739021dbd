#pragma once
// The vocabulary of the notification bus (base/Notify.h): every type and
// code that the core and the program post or listen for, and the records
// their data pointers carry. Records are built on the sender's stack and are
// valid only during the ExecNotify call; a listener that needs one later
// copies it (the GUI into a queued signal). Several types reuse a code
// number with another meaning, so a listener checks the type it registered
// for as well as the code.

#include "kelvane/LoginFailData.h"
#include "kelvane/NotifyFolderMail.h"
#include "kelvane/NotifyIdList.h"
#include "kelvane/UnsyncCountData.h"

#include <QMetaType>

#include <utility>
#include <vector>

// Types, each followed by its codes.

// Logins. Data: LoginFailData.
inline constexpr int kNotifyLogin = 0;
inline constexpr int kLoginRejected = 18;      // a server or the web service refused a login (kind 5)
inline constexpr int kLoginChecked = 19;       // a login check or an account creation ended (0 or -11)

// The kinds of failure of a rejected login (LoginFailData::code of (0,18)).
inline constexpr int kLoginNoServer = 0;
inline constexpr int kLoginTimeout = 1;
inline constexpr int kLoginServerError = 2;
inline constexpr int kLoginNoAccount = 3;
inline constexpr int kLoginLocked = 4;
inline constexpr int kLoginWrongPassword = 5;  // the user is asked for a new password

// Mails and the program's own events.
inline constexpr int kNotifyMail = 1;
inline constexpr int kMailBodyReady = 12;      // int*: the mail id (also when the fetch failed)
inline constexpr int kNewMailAnnounced = 14;   // NewMailData
inline constexpr int kReadStarChanged = 15;    // null
inline constexpr int kImportProgress = 16;     // QString*: progress of the older client's import
inline constexpr int kImportFinished = 17;     // QString*: its final text
inline constexpr int kPop3Online = 25;         // bool*: true online

// The folder tree. Data: NotifyIdList, 0 reload, 1 added, 3 removed, 4 renamed or recounted.
inline constexpr int kNotifyFolderTree = 2;
inline constexpr int kFolderTreeChanged = 3;

// The shown mail list.
inline constexpr int kNotifyMailList = 3;
inline constexpr int kMailListChanged = 1;     // NotifyIdList: 0 reload, 1 new mail, 3 removed, 4 flags
inline constexpr int kUnsyncCountShown = 2;    // int*: the folder whose older-mail count changed

// Background work and web sessions.
inline constexpr int kNotifyWorkList = 4;
inline constexpr int kWorkListChanged = 28;    // NotifyIdList without ids: 0 added, 4 changed
inline constexpr int kSessionFailed = 29;      // QString*: the message

// Contacts' CSV import and export; data: a record whose first int is the result.
inline constexpr int kNotifyContactsFile = 5;
inline constexpr int kContactsImported = 20;   // non-zero when contacts were imported
inline constexpr int kContactsExported = 21;   // 0 success, 1 failure

// The removable disk.
inline constexpr int kNotifyUDisk = 6;
inline constexpr int kUDiskFreeSpace = 4;      // the disk's free-space record
inline constexpr int kUDiskFreeSpaceFailed = 5;
inline constexpr int kUDiskInstallFailed = 6;
inline constexpr int kUDiskRemoved = 7;
inline constexpr int kUDiskProgress = 8;       // the five-int progress record
inline constexpr int kUDiskLowSpace = 9;       // 500 MiB or less free
inline constexpr int kUDiskNetwork = 10;       // bool*: true reachable

// The installation steps of the progress record (UDISK_INSTALL_PARAMS::step);
// 2 is not used.
inline constexpr int kUDiskStepNone = 0;       // no installation has run
inline constexpr int kUDiskStepPreparing = 1;  // the disk's preparation and space check
inline constexpr int kUDiskStepDownloading = 3; // mail texts not yet in the store
inline constexpr int kUDiskStepCopyingApp = 4;
inline constexpr int kUDiskStepExporting = 5;  // mail and configuration
inline constexpr int kUDiskStepFinishing = 6;
inline constexpr int kUDiskStepFinished = 7;

// Sending.
inline constexpr int kNotifySend = 7;
inline constexpr int kSendOffline = 25;        // a send failed on a removable disk without network

// Synchronisation.
inline constexpr int kNotifySync = 8;
inline constexpr int kSyncChanged = 0;         // SyncChangeData (operations 1, 3, 4)
inline constexpr int kAgentAccount = 33;       // int*: the account the IMAP agent reported

// Work items; data: int*, the work id.
inline constexpr int kNotifyWorkItem = 9;
inline constexpr int kWorkCreated = 36;
inline constexpr int kWorkChanged = 37;

// The status of a work item (WorkInfo::status).
inline constexpr int kWorkDone = 0;
inline constexpr int kWorkRunning = 1;
inline constexpr int kWorkFailed = 2;
inline constexpr int kWorkCancelled = 3;

// The description codes of a work item (SetWorkDescription, kelvane/IWork.h); 1 and 18
// clear the text.
inline constexpr int kWorkTextNone = 1;
inline constexpr int kWorkTextReceiving = 2;       // receiving mail (the cloud check on a removable disk)
inline constexpr int kWorkTextSyncing = 3;         // synchronising account a
inline constexpr int kWorkTextCheckingNew = 4;     // checking for new mail
inline constexpr int kWorkTextReceivingMail = 5;
inline constexpr int kWorkTextReceivingFolder = 6; // receiving folder b
inline constexpr int kWorkTextUpdatingFlags = 7;
inline constexpr int kWorkTextMoving = 8;
inline constexpr int kWorkTextUploading = 9;
inline constexpr int kWorkTextImporting = 10;
inline constexpr int kWorkTextReceiveFailed = 11;  // check the settings and the network
inline constexpr int kWorkTextPasswordError = 12;
inline constexpr int kWorkTextAccountLocked = 13;
inline constexpr int kWorkTextImportingMails = 14;
inline constexpr int kWorkTextCheckImported = 15;  // check the mails chosen for import
inline constexpr int kWorkTextExporting = 16;
inline constexpr int kWorkTextCheckExported = 17;  // check the mails chosen for export
inline constexpr int kWorkTextDone = 18;
inline constexpr int kWorkTextSendFailed = 19;
inline constexpr int kWorkTextSent = 20;
inline constexpr int kWorkTextSendingOf = 21;      // sending mail a of b
inline constexpr int kWorkTextChangesDropped = 22; // a changes not made: their mails are gone from the server
inline constexpr int kWorkTextChangesLeft = 23;    // a changes not made on the server yet, tried again

// Older mail not downloaded yet.
inline constexpr int kNotifyUnsync = 10;
inline constexpr int kUnsyncCountChanged = 30; // UnsyncCountData

// Contact messages (none are posted).
inline constexpr int kNotifyContact = 11;

// The corporate directory.
inline constexpr int kNotifyDepartment = 12;
inline constexpr int kDepartmentsRemoved = 35; // the sync's department record

// Calendar data, posted by the calendar store (db/CalendarDB.h) after each
// change and heard by the calendar manager.
inline constexpr int kNotifyCalendarData = 13;
inline constexpr int kCalendarDataFirst = 38;
inline constexpr int kCalendarRemindersChanged = 38; // null: events or reminders changed
inline constexpr int kCalendarsAdded = 39;           // CalendarNodeChanges*: {calendar, parent}
inline constexpr int kCalendarsRemoved = 40;         // CalendarNodeChanges*
inline constexpr int kCalendarsChanged = 41;         // CalendarNodeChanges*
inline constexpr int kCalendarDataLast = 41;

// Calendars.
inline constexpr int kNotifyCalendar = 14;
inline constexpr int kCalendarGroupsChanged = 22; // NotifyIdList of calendar ids, may be empty
inline constexpr int kCalendarReload = 23;        // null
inline constexpr int kCalendarReminderDue = 24;   // null

// Mails stored by the receive threads.
inline constexpr int kNotifyStored = 15;
inline constexpr int kStoredMail = 0;          // NotifyFolderMail
inline constexpr int kStoredUnreadMail = 1;    // NotifyFolderMail: unread, into an inbox or user folder
inline constexpr int kAccountMailStored = 33;  // int*: the account of a receive pass that stored mail

// The backup program.
inline constexpr int kNotifyBackup = 16;
inline constexpr int kBackupProgress = 11;     // int*: percentage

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
    int operation = 0;
    std::vector<std::pair<int, int>> mails;
};

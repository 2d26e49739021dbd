// The notification vocabulary: the (type, code) pairs every sender and
// listener share, and the records the GUI copies into queued signals.

#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <set>

// The expected numbers are written out, so renumbering a constant fails here even if all its users
// are rebuilt with it.
TEST(NotifyCodes, PairsAreTheBusVocabulary)
{
    // A code means something only together with its type: 25 is kPop3Online under type 1 and
    // kSendOffline under type 7, and 33 occurs under types 8 and 15.
    const struct {
        int type, code, wantType, wantCode;
    } pairs[] = {
        {kNotifyLogin, kLoginRejected, 0, 18},       {kNotifyLogin, kLoginChecked, 0, 19},
        {kNotifyMail, kMailBodyReady, 1, 12},        {kNotifyMail, kNewMailAnnounced, 1, 14},
        {kNotifyMail, kReadStarChanged, 1, 15},      {kNotifyMail, kImportProgress, 1, 16},
        {kNotifyMail, kImportFinished, 1, 17},       {kNotifyMail, kPop3Online, 1, 25},
        {kNotifyFolderTree, kFolderTreeChanged, 2, 3}, {kNotifyMailList, kMailListChanged, 3, 1},
        {kNotifyMailList, kUnsyncCountShown, 3, 2},  {kNotifyWorkList, kWorkListChanged, 4, 28},
        {kNotifyWorkList, kSessionFailed, 4, 29},    {kNotifyContactsFile, kContactsImported, 5, 20},
        {kNotifyContactsFile, kContactsExported, 5, 21}, {kNotifyUDisk, kUDiskFreeSpace, 6, 4},
        {kNotifyUDisk, kUDiskFreeSpaceFailed, 6, 5}, {kNotifyUDisk, kUDiskInstallFailed, 6, 6},
        {kNotifyUDisk, kUDiskRemoved, 6, 7},         {kNotifyUDisk, kUDiskProgress, 6, 8},
        {kNotifyUDisk, kUDiskLowSpace, 6, 9},        {kNotifyUDisk, kUDiskNetwork, 6, 10},
        {kNotifySend, kSendOffline, 7, 25},          {kNotifySync, kSyncChanged, 8, 0},
        {kNotifySync, kAgentAccount, 8, 33},         {kNotifyWorkItem, kWorkCreated, 9, 36},
        {kNotifyWorkItem, kWorkChanged, 9, 37},      {kNotifyUnsync, kUnsyncCountChanged, 10, 30},
        {kNotifyDepartment, kDepartmentsRemoved, 12, 35}, {kNotifyCalendar, kCalendarGroupsChanged, 14, 22},
        {kNotifyCalendar, kCalendarReload, 14, 23},  {kNotifyCalendar, kCalendarReminderDue, 14, 24},
        {kNotifyStored, kStoredMail, 15, 0},         {kNotifyStored, kStoredUnreadMail, 15, 1},
        {kNotifyStored, kAccountMailStored, 15, 33}, {kNotifyBackup, kBackupProgress, 16, 11},
    };
    std::set<std::pair<int, int>> distinct;
    for (const auto &p : pairs) {
        EXPECT_EQ(p.type, p.wantType) << p.wantType << "," << p.wantCode;
        EXPECT_EQ(p.code, p.wantCode) << p.wantType << "," << p.wantCode;
        distinct.insert({p.type, p.code});
    }
    // The set drops repeats, so two rows with the same pair would leave it smaller than the table.
    EXPECT_EQ(distinct.size(), sizeof pairs / sizeof pairs[0]);
    // Types 11 and 13 have no row above. The calendar data codes, 38 to 41, lie beyond the table's
    // highest code, 37.
    EXPECT_EQ(kNotifyContact, 11);
    EXPECT_EQ(kNotifyCalendarData, 13);
    EXPECT_EQ(kCalendarDataFirst, 38);
    EXPECT_EQ(kCalendarDataLast, 41);
}

// A listener copies the sender's stack record while the call runs and hands
// the copy on in a QVariant, as the GUI's queued signals do.
TEST(NotifyCodes, RecordsOutliveTheSendersStackThroughACopy)
{
    struct Listener {
        QVariant copy;
        // Static, so that it can be registered as a plain function; the listener itself comes back
        // through context.
        static void onNotify(int code, void *data, void *context)
        {
            // The code is tested before the cast, because data is a bare pointer and only the code
            // tells which record it points to.
            if (code == kNewMailAnnounced && data)
                static_cast<Listener *>(context)->copy = QVariant::fromValue(*static_cast<NewMailData *>(data));
        }
    } listener;
    AddNotify(kNotifyMail, &Listener::onNotify, &listener);
    {
        // The record dies with this block, so the checks at the end can only be met by the
        // listener's own copy.
        NewMailData data;
        data.accountId = 7;
        data.mailIds = {11, 12};
        data.mailCount = 2;
        ExecNotify(kNotifyMail, kNewMailAnnounced, &data);
    }
    // The copy from the first call must survive this one.
    ExecNotify(kNotifyMail, kNewMailAnnounced, nullptr);  // null data is dropped
    // The bus was given the address of a local, so the listener is taken off before the test
    // returns.
    DeleteNotify(&Listener::onNotify, &listener);

    // A QVariant that was never filled stops the test here, before value() would hand back a
    // default record.
    ASSERT_TRUE(listener.copy.canConvert<NewMailData>());
    const NewMailData copy = listener.copy.value<NewMailData>();
    EXPECT_EQ(copy.accountId, 7);
    EXPECT_EQ(copy.mailIds, (std::vector<int>{11, 12}));
    EXPECT_EQ(copy.mailCount, 2);
}

// The work facade: re-posting of the jobs' notifications, counts, reading
// items, stopping them, and the description texts of SetWorkDescription.

#include "AccountsFixture.h"

#include "kelvane/IMailSender.h"
#include "kelvane/IWork.h"
#include "kelvane/NotifyCodes.h"
#include "udisk/UDiskChecks.h"

#include "base/Notify.h"
#include "base/WorkInfo.h"

#include <QCoreApplication>

namespace {

// A facade of the test's own (the process's one is shared by every test),
// registered for type 9 like the real one.
class TestWork : public IWork {
public:
    // The object itself is the context the static handler gets back, so the destructor has to
    // remove the registration, or a later post would reach a destroyed object.
    TestWork() { AddNotify(kNotifyWorkItem, &IWork::notify, this); }
    ~TestWork() override { DeleteNotify(&IWork::notify, this); }
};

class RecordingSender : public IMailSender {
public:
    // Takes the place of the process-wide sender and puts the former one back when destroyed, so
    // several of these must end in the reverse order of their creation.
    RecordingSender() : m_previous(m_pInstance) { m_pInstance = this; }
    ~RecordingSender() override { m_pInstance = m_previous; }
    bool stopCurrentSend(int workNumber) override
    {
        stopped.push_back(workNumber);
        return true;
    }
    std::vector<int> stopped;

private:
    IMailSender *m_previous;
};

class CancellingPOPReceiver : public RecordingPOPReceiver {
public:
    void cancel(int accountId, int workId) override { cancelled.push_back({accountId, workId}); }
    std::vector<std::pair<int, int>> cancelled;
};

// Operations of the (4,28) notifications, in order.
class WorkListRecorder {
public:
    WorkListRecorder() { AddNotify(kNotifyWorkList, &WorkListRecorder::onNotify, this); }
    ~WorkListRecorder() { DeleteNotify(&WorkListRecorder::onNotify, this); }
    std::vector<std::pair<int, int>> events;  // (code, operation)

private:
    static void onNotify(int code, void *data, void *context)
    {
        auto *self = static_cast<WorkListRecorder *>(context);
        const auto *list = static_cast<NotifyIdList *>(data);
        // A post without a list is recorded as operation -1, so it shows up as a mismatch in the
        // compared events instead of crashing the recorder.
        self->events.push_back({code, list ? list->operation : -1});
        if (list) {
            // These posts name no items; a receiver learns only that the list changed and which
            // operation it was.
            EXPECT_TRUE(list->ids.empty());
        }
    }
};

// One IMAP and one POP account with their inboxes, as an item's folder decides which account it
// belongs to. The facade is a member, so it is registered before SetUp runs and stays so until
// after TearDown.
class WorkFacade : public AccountsFixture {
protected:
    void SetUp() override
    {
        AccountsFixture::SetUp();
        configureAccount("imap@example.test", "IMAP", 0);
        configureAccount("pop@example.test", "POP", 0);
        manager = startManager();
        std::vector<int> ids;
        manager->GetAllAccountIDBySeq(ids);
        ASSERT_EQ(ids.size(), 2u);
        // The ids come in the accounts' sequence, which here is the order of configuration: IMAP
        // first, then POP.
        imap = ids[0];
        pop = ids[1];
        imapInbox = store->GetAccountSystemFolderID(static_cast<unsigned>(imap), FOLDER_TYPE_INBOX);
        popInbox = store->GetAccountSystemFolderID(static_cast<unsigned>(pop), FOLDER_TYPE_INBOX);
    }

    void TearDown() override
    {
        // The checks are process-wide; left in place, the one set by the description test would
        // change the texts seen by later tests.
        SetUDiskChecks(nullptr, nullptr);
        manager.reset();
        AccountsFixture::TearDown();
    }

    void post(int code, int workId)
    {
        // Handlers get a pointer to this local, so it is valid only during the call. The tests
        // read the facade's state straight after a post and rely on the handlers having run by
        // then.
        int id = workId;
        ExecNotify(kNotifyWorkItem, code, &id);
    }

    std::unique_ptr<TestAccountMgr> manager;
    TestWork work;
    int imap = 0, pop = 0, imapInbox = 0, popInbox = 0;
};

} // namespace

TEST_F(WorkFacade, TitleIsEmptyBeforeAnyPostThenFollowsTheLatestItem)
{
    EXPECT_EQ(work.currentTitleDescription(), QString(""));
    const int id = NewWorkInfo(imapInbox, "byte", 0, 0);
    // Code 4 gives the item the text that the title must show after the post.
    SetWorkDescription(WorkInfoAt(id), 4, 0, 0);
    post(kWorkCreated, id);
    EXPECT_EQ(work.currentTitleDescription(), QStringLiteral("Checking for new mail"));
    post(99, 424242);  // any code moves the latest id; this one names no item
    EXPECT_EQ(work.currentTitleDescription(), QString(""));
}

TEST_F(WorkFacade, JobPostsAreRepostedForTheTaskListAfterARecount)
{
    WorkListRecorder recorder;
    // A post with an id that names no item still causes a recount. The work list is shared by the
    // process and may hold items of other tests, so the counts are taken as a baseline and only
    // differences from it are checked.
    post(kWorkChanged, 0x7FFFFFF);
    const int success = work.successNumber(), fail = work.failNumber(), cancel = work.cancelNumber();

    const int id = NewWorkInfo(imapInbox, "byte", 0, 0);
    post(kWorkCreated, id);
    // A running item is in none of the counts.
    EXPECT_EQ(work.successNumber(), success);
    EXPECT_EQ(work.failNumber(), fail);
    EXPECT_EQ(work.cancelNumber(), cancel);

    // This changes the item without a notification, so the facade's counts stay as they were until
    // something is posted.
    WorkInfoAt(id)->setTextAndStatus("cancelled", kWorkCancelled);
    EXPECT_EQ(work.cancelNumber(), cancel);  // counted at the next post only
    post(kWorkChanged, id);
    EXPECT_EQ(work.cancelNumber(), cancel + 1);
    WorkInfoAt(id)->setTextAndStatus("failed", kWorkFailed);
    post(kWorkChanged, id);
    // Counts are made anew at each of these posts, not added up: the same item leaves the
    // cancelled count when it turns up among the failed ones.
    EXPECT_EQ(work.cancelNumber(), cancel);
    EXPECT_EQ(work.failNumber(), fail + 1);
    WorkInfoAt(id)->setTextAndStatus("done", kWorkDone);
    post(kWorkChanged, id);
    EXPECT_EQ(work.successNumber(), success + 1);
    post(12, id);  // other codes post nothing

    // Six posts give five events: the baseline post, the creation, which alone has operation 0,
    // and the three status changes. Code 12 adds none.
    EXPECT_EQ(recorder.events, (std::vector<std::pair<int, int>>{
                                   {kWorkListChanged, 4}, {kWorkListChanged, 0}, {kWorkListChanged, 4},
                                   {kWorkListChanged, 4}, {kWorkListChanged, 4}}));
    // Without a context the handler does nothing.
    IWork::notify(kWorkCreated, &const_cast<int &>(id), nullptr);
    EXPECT_EQ(recorder.events.size(), 5u);
    EXPECT_EQ(work.totalNumber(), WorkInfoTotalNumberWithAccount());
}

TEST_F(WorkFacade, ItemsAreReadWithTheirDefaultsWhenAbsent)
{
    const int id = NewWorkInfo(popInbox, "byte", 0, 0);
    QSharedPointer<WorkInfo> item = WorkInfoAt(id);
    item->total = 2048;
    item->done = 512;
    item->setDescription("text");
    EXPECT_EQ(work.at(id), id);
    EXPECT_EQ(work.account(id), pop);
    // Asking the facade for the account also stored it in the item, which is why moving the item
    // to another folder below does not change the answer.
    EXPECT_EQ(item->accountId.load(), pop);
    item->folderId = imapInbox;  // derived once, then answered from the item
    EXPECT_EQ(work.account(id), pop);
    EXPECT_EQ(work.currentWorkStatus(id), 1);
    EXPECT_EQ(work.currentWorkDescription(id), QString("text"));
    int done = -1, total = -1;
    QString unit;
    // The return value is 0 for an absent item as well, so it cannot tell whether the item exists;
    // the numbers are in the output arguments.
    EXPECT_EQ(work.currentProgress(id, done, total, unit), 0);
    EXPECT_EQ(done, 512);
    EXPECT_EQ(total, 2048);
    EXPECT_EQ(unit, QString("byte"));

    const int absent = 0x7FFFFFF;
    EXPECT_EQ(work.account(absent), -1);
    EXPECT_EQ(work.currentWorkStatus(absent), 2);
    EXPECT_EQ(work.currentWorkDescription(absent), QString("error"));
    // Values other than the defaults show what is written for an absent item: both numbers are set
    // to 0, while the unit keeps what the caller passed in.
    done = total = 7;
    unit = "kept";
    EXPECT_EQ(work.currentProgress(absent, done, total, unit), 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(unit, QString("kept"));
}

TEST_F(WorkFacade, StopReachesEachKindOfItemItsOwnWay)
{
    RecordingSender sender;
    CancellingPOPReceiver popReceiver;
    // The third argument is 1 for the items of a sending and 0 for those of a receiving. Receiving
    // items are told apart further by their folder's account, IMAP or POP.
    const int sendLoud = NewWorkInfo(imapInbox, "byte", 1, 41);
    const int sendSilent = NewWorkInfo(imapInbox, "byte", 1, 42);
    const int sendDone = NewWorkInfo(imapInbox, "byte", 1, 43);
    WorkInfoAt(sendDone)->setTextAndStatus("sent", kWorkDone);
    const int imapItem = NewWorkInfo(imapInbox, "byte", 0, 0);
    const int popItem = NewWorkInfo(popInbox, "byte", 0, 0);

    work.stop(sendLoud, false);
    work.stop(sendSilent, true);
    work.stop(sendDone, false);
    work.stop(imapItem, false);
    work.stop(popItem, false);
    // An id without an item is ignored: nothing is added to the sender's or the receiver's lists
    // checked below.
    work.stop(0x7FFFFFF, false);

    // Both sendings end with status 3, but only the one stopped with false reaches the sender. The
    // finished one keeps status 0 and is not passed on either.
    EXPECT_EQ(WorkInfoAt(sendLoud)->status.load(), 3);
    EXPECT_EQ(WorkInfoAt(sendSilent)->status.load(), 3);
    EXPECT_EQ(WorkInfoAt(sendDone)->status.load(), 0);
    EXPECT_EQ(sender.stopped, std::vector<int>{sendLoud});
    EXPECT_TRUE(WorkInfoAt(imapItem)->isStop());
    // A POP item is stopped through the receiver, which gets the account and the item's id; its
    // own stop flag stays clear, unlike that of the IMAP item.
    EXPECT_FALSE(WorkInfoAt(popItem)->isStop());
    EXPECT_EQ(popReceiver.cancelled, (std::vector<std::pair<int, int>>{{pop, popItem}}));

    // Stopping all ends with the transfer running now.
    sender.stopped.clear();
    const int running = NewWorkInfo(imapInbox, "byte", 1, 44);
    work.stopAll();
    EXPECT_EQ(WorkInfoAt(running)->status.load(), 3);
    // At least two calls, one for the new item and the closing one with 0. The number is not
    // exact, since unfinished sendings of other tests may still be in the shared list. The check
    // also guards back() below.
    ASSERT_GE(sender.stopped.size(), 2u);
    EXPECT_EQ(sender.stopped.back(), 0);
    EXPECT_NE(std::find(sender.stopped.begin(), sender.stopped.end(), running), sender.stopped.end());
}

TEST_F(WorkFacade, DescriptionCodesSetTheirTexts)
{
    const int folder = store->addMailFolder(static_cast<unsigned>(imapInbox), "Sub", PROTOCOL_IMAP, FOLDER_TYPE_USER, 96);
    ASSERT_GT(folder, 0);
    // The server path "INBOX/Sub" maps to "/收件箱/Sub" and is shown without its
    // leading slash, the inbox named in the window's language.
    const QString shownPath = QStringLiteral("Inbox/Sub");

    const int id = NewWorkInfo(imapInbox, "byte", 0, 0);
    QSharedPointer<WorkInfo> item = WorkInfoAt(id);
    // What a and b mean depends on the code: 3 takes an account id in a, 6 a folder id in b, 21
    // the position and the number of mails, 22 and 23 a count in a. An unknown account, 999, gives
    // an empty name and not an error. Codes outside the known ones, such as -1, give an empty
    // text.
    const struct {
        int code, a, b;
        QString text;
    } cases[] = {
        {0, 0, 0, ""},
        {1, 0, 0, ""},
        {2, 0, 0, "Receiving mail"},
        {3, imap, 0, "Synchronizing imap@example.test"},
        {3, 999, 0, "Synchronizing "},
        {4, 0, 0, "Checking for new mail"},
        {5, 0, 0, "Receiving mail"},
        {6, 0, folder, "Receiving \"" + shownPath + "\""},
        {7, 0, 0, "update flag for emails now"},
        {8, 0, 0, "moving emails now"},
        {9, 0, 0, "uploading emails now"},
        {10, 0, 0, "importing emails now"},
        {11, 0, 0, "Receiving failed: please check your settings and the network"},
        {12, 0, 0, "Password Error!Please change your password"},
        {13, 0, 0, "Account Locked"},
        {14, 0, 0, "Importing mail"},
        {15, 0, 0, "Please check the mail you chose to import"},
        {16, 0, 0, "Exporting mail"},
        {17, 0, 0, "Please check the mail you chose to export"},
        {18, 0, 0, ""},
        {19, 0, 0, "mail send error"},
        {20, 0, 0, "mail send success"},
        {21, 3, 10, "Sending mail 3 of 10"},
        {22, 2, 0, "Changes not made on the server, as the mail is no longer there: 2"},
        {23, 1, 0, "Changes not yet made on the server (tried again at the next receive): 1"},
        {24, 0, 0, ""},
        {-1, 0, 0, ""},
    };
    for (const auto &c : cases) {
        // A fresh text before each case shows that codes with an empty text really clear the
        // description instead of leaving the old one.
        item->setDescription("before");
        SetWorkDescription(item, c.code, c.a, c.b);
        EXPECT_EQ(item->getDescription(), c.text) << "code " << c.code;
    }
    SetWorkDescription(QSharedPointer<WorkInfo>(), 4, 0, 0);  // a null item is left alone

    // With the first check answering true, codes 2, 3 and 6 get other texts, which name neither
    // account nor folder although both ids are passed in. Code 4 keeps its usual text.
    SetUDiskChecks([] { return true; }, nullptr);
    const struct {
        int code;
        QString text;
    } udisk[] = {{2, "Checking Cloud Status Now"}, {3, "Sync Old Email Now"}, {6, "Sync Old Email Now"},
                 {4, QStringLiteral("Checking for new mail")}};
    for (const auto &c : udisk) {
        SetWorkDescription(item, c.code, imap, folder);
        EXPECT_EQ(item->getDescription(), c.text) << "code " << c.code;
    }
}

/*
 * Rig for driving the mail-list facade against a real store and checking both the rows it leaves
 * and the notifications it posts. The fixture builds an engine and a TestMailList over it; the
 * test acts on the list, then reads it back with listed(), folderOf() and queued(). ListRecorder
 * collects the posted notifications on the side, behind a mutex because tests also post from
 * worker threads. TestMailList puts itself in the shared instance pointer, so facades must be
 * destroyed in the reverse order of their creation, and the engine must outlive the list that was
 * attached to it.
 */
#pragma once
// A fresh store with an IMAP and a POP3 account known to a started account
// manager, a mail-list facade of the test's own over its own engine (the
// process's facade while it lives, with a short timer), and a recorder of
// what the facade posts.

#include "AccountsFixture.h"

#include "kelvane/IMailList.h"
#include "kelvane/NotifyCodes.h"
#include "mail/imaillist/CMailListEngine.h"

#include "base/Notify.h"

#include "testsupport/EventLoop.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The facade as the tests run it: what showing a folder starts outside the
// list is recorded instead of started.
class TestMailList : public IMailList {
public:
    // m_previous is read from m_pInstance in the initializer list, before the body overwrites it;
    // read any later it would hold this object itself.
    TestMailList(CMailListEngine *engine, int interval) : m_previous(m_pInstance)
    {
        m_timerInterval = interval;
        attach(engine);
        m_pInstance = this;
    }
    // Puts the earlier facade back instead of clearing the pointer, so code that runs after the
    // test's list finds what was there before.
    ~TestMailList() override { m_pInstance = m_previous; }

    // Notes the folder and then still runs the base implementation, unlike tellReceiver, which
    // ends with the record and the hook.
    void startImapRefresh(int folderId) override
    {
        imapRefreshed.push_back(folderId);
        IMailList::startImapRefresh(folderId);
    }
    // The id is recorded before the hook runs, so a hook sees its own folder in receiverTold. The
    // hook is tested first because calling an empty std::function throws.
    void tellReceiver(int folderId) override
    {
        receiverTold.push_back(folderId);
        if (whileShowing)
            whileShowing(folderId);
    }

    using IMailList::folderRefresh;
    using IMailList::timerActive;

    std::vector<int> imapRefreshed;
    std::vector<int> receiverTold;
    // Runs while a folder is being shown, before the list reads it.
    std::function<void(int folderId)> whileShowing;

private:
    // Not owned; it must still be alive when this object is destroyed.
    IMailList *m_previous;
};

// (1,14), (3,1) and (9,36)/(9,37) as the facade posted them.
class ListRecorder {
public:
    struct ListChange {
        int operation;
        std::vector<int> ids;
    };

    // Registration happens in the body, when the mutex and the vectors already exist, so a
    // notification may arrive at once. The handlers are static and find their recorder through the
    // context pointer.
    ListRecorder()
    {
        AddNotify(kNotifyMail, &ListRecorder::onMail, this);
        AddNotify(kNotifyMailList, &ListRecorder::onList, this);
        AddNotify(kNotifyWorkItem, &ListRecorder::onWork, this);
    }
    // Each handler is removed with the same function and context it was added with, before the
    // members it writes to are destroyed.
    ~ListRecorder()
    {
        DeleteNotify(&ListRecorder::onMail, this);
        DeleteNotify(&ListRecorder::onList, this);
        DeleteNotify(&ListRecorder::onWork, this);
    }

    std::vector<NewMailData> announced() { return copy(m_announced); }
    std::vector<ListChange> changes() { return copy(m_changes); }
    std::vector<std::pair<int, int>> work() { return copy(m_work); }  // (code, work id)
    // Counts in a snapshot, adding each comparison as 0 or 1: operations 3, 3, 1 give 2 for
    // operation 3 and 0 for operation 2.
    int changesWith(int operation)
    {
        int n = 0;
        for (const ListChange &c : changes())
            n += c.operation == operation;
        return n;
    }
    // One lock covers the three vectors, so no notification can land between two of the clears.
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_announced.clear();
        m_changes.clear();
        m_work.clear();
    }

private:
    // The return value is built before the lock is released, so callers can walk it while handlers
    // go on appending. The mutex is not recursive: never call this with it held.
    template <typename T>
    T copy(const T &value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return value;
    }

    // Other codes of this kind and null data are dropped before the cast, which relies on the code
    // to tell the payload's type.
    static void onMail(int code, void *data, void *context)
    {
        auto *self = static_cast<ListRecorder *>(context);
        if (code != kNewMailAnnounced || !data)
            return;
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_announced.push_back(*static_cast<NewMailData *>(data));
    }
    static void onList(int code, void *data, void *context)
    {
        auto *self = static_cast<ListRecorder *>(context);
        if (code != kMailListChanged || !data)
            return;
        const auto *list = static_cast<NotifyIdList *>(data);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_changes.push_back({list->operation, list->ids});
    }
    // Unlike the other two handlers this one keeps every code, stored beside the id, and reads the
    // payload as an int whatever the code is.
    static void onWork(int code, void *data, void *context)
    {
        auto *self = static_cast<ListRecorder *>(context);
        if (!data)
            return;
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_work.emplace_back(code, *static_cast<int *>(data));
    }

    std::mutex m_mutex;
    std::vector<NewMailData> m_announced;
    std::vector<ListChange> m_changes;
    std::vector<std::pair<int, int>> m_work;
};

class MailListFacadeFixture : public ImapAndPopFixture {
protected:
    // Milliseconds between the facade's timer passes in these tests.
    static constexpr int kInterval = 100;

    // The base comes first because engine and list work on its store; the engine comes before the
    // list, which takes a raw pointer to it.
    void SetUp() override
    {
        ImapAndPopFixture::SetUp();
        engine = std::make_unique<CMailListEngine>();
        list = std::make_unique<TestMailList>(engine.get(), kInterval);
    }

    // Reverse of SetUp: the list lets go of the engine and of the instance pointer while the store
    // is still there.
    void TearDown() override
    {
        list.reset();
        engine.reset();
        ImapAndPopFixture::TearDown();
    }

    // The check does not stop the test: on failure the bad id is still returned and used by the
    // caller.
    int folder(int account, FOLDER_TYPE type)
    {
        const int id = store->GetAccountSystemFolderID(static_cast<unsigned>(account), type);
        EXPECT_GT(id, 0);
        return id;
    }

    // The new folder hangs under the account's inbox. Any account other than imap is treated as
    // POP3.
    int userFolder(int account, const std::string &name)
    {
        const int id = store->addMailFolder(static_cast<unsigned>(folder(account, FOLDER_TYPE_INBOX)), name,
                                            account == imap ? PROTOCOL_IMAP : PROTOCOL_POP3, FOLDER_TYPE_USER, 96);
        EXPECT_GT(id, 0);
        return id;
    }

    // A mail of the folder (of the account) with a server UID.
    int mail(int folderId, int account, const std::string &subject = "s", const std::string &uid = "7")
    {
        CMailInfo m;
        m.uFolderID = static_cast<unsigned>(folderId);
        m.uLastFolderID = static_cast<unsigned>(folderId);
        m.uAccountFolderID = static_cast<unsigned>(account);
        m.sSubject = subject;
        m.sMailUid = uid;
        // Every mail gets the same time, so sorting by time cannot tell them apart. The default
        // subject and UID are shared as well; pass others where a test must distinguish mails.
        m.cMailTime = sqlstore::DateTime(1000);
        const int id = db->addMail(m);
        EXPECT_GT(id, 0);
        return id;
    }

    // Gives -1 when the lookup fails, so a mail that is gone cannot be mistaken for one in a real
    // folder.
    int folderOf(int mailId)
    {
        unsigned f = 0;
        return store->getFolderId(static_cast<unsigned>(mailId), f) == 0 ? static_cast<int>(f) : -1;
    }

    // Queued server commands of the account of a type: (mail, source, destination).
    std::vector<std::vector<unsigned>> queued(int account, IMAP_MAIL_EXECUTE_TYPE type)
    {
        std::vector<CImapCommand> rows;
        store->getImapCommandByAccountID(static_cast<unsigned>(account), type, rows);
        std::vector<std::vector<unsigned>> out;
        // Plain vectors let a test compare the whole queue in one expectation: mail 5 moved from
        // folder 2 to folder 4 becomes {5, 2, 4}.
        for (const CImapCommand &row : rows)
            out.push_back({row.uDbMailUid, row.uSrcFolderID, row.uDesFolderID});
        return out;
    }

    // Joins the groups in shown order: groups {4, 2} and {9} give {4, 2, 9}, and no groups give an
    // empty vector.
    std::vector<int> listed()
    {
        std::vector<int> out;
        for (int g = 0; g < list->groupNumber(); ++g)
            for (int i = 0; i < list->mailNumber(list->groupAt(g)); ++i)
                out.push_back(list->mailAt(list->groupAt(g), i));
        return out;
    }

    bool waitFor(const std::function<bool()> &condition) { return testsupport::waitUntil(condition); }
    void spin(int ms) { testsupport::spin(ms); }

    // Declared before list, so that the list would go first even if the members were destroyed
    // without TearDown.
    std::unique_ptr<CMailListEngine> engine;
    std::unique_ptr<TestMailList> list;
};

#pragma once
// A temporary program folder whose store holds two accounts (IMAP first,
// then POP3) known to a started account manager, with their system folders,
// user folders nested three deep below the IMAP account, a user folder in
// the inbox's subtree and a folder of a "usual" type, and a few mails.
// The folder facade is the test's own (its workers can be waited for); the
// mail list records the folder it is told to show; the shell's settings are
// a recording ShellServices.

#include "AccountsFixture.h"
#include "FolderTestSupport.h"
#include "ShellFakes.h"

#include "browse/MailFolderModel.h"

#include "kelvane/NotifyCodes.h"

#include "testsupport/EventLoop.h"

#include <QCoreApplication>

#include <functional>

class FolderTreeFixture : public ImapAndPopFixture {
protected:
    // A folder type the tree treats as "usual" (neither system nor user).
    static constexpr int kUsualType = 8;

    void SetUp() override
    {
        ImapAndPopFixture::SetUp();

        inbox = systemFolder(imap, FOLDER_TYPE_INBOX);
        drafts = systemFolder(imap, FOLDER_TYPE_DRAFTS);
        sent = systemFolder(imap, FOLDER_TYPE_SENT);
        trash = systemFolder(imap, FOLDER_TYPE_DELETED);
        spam = systemFolder(imap, FOLDER_TYPE_SPAM);
        popInbox = systemFolder(pop, FOLDER_TYPE_INBOX);
        projects = addFolder(imap, "Projects");
        year = addFolder(projects, "2024");
        quarter = addFolder(year, "Q1");
        receipts = addFolder(inbox, "Receipts");
        usual = addFolder(imap, "Usual", kUsualType);

        addMail(inbox, imap, false);
        addMail(inbox, imap, true);
        addMail(projects, imap, false);
        addMail(drafts, imap, false);
    }

    void TearDown() override
    {
        folders.waitWorkers();
        // What a test's widgets queued dies with them; nothing reaches the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ImapAndPopFixture::TearDown();
    }

    int systemFolder(int account, FOLDER_TYPE type)
    {
        const int id = store->GetAccountSystemFolderID(static_cast<unsigned>(account), type);
        EXPECT_GT(id, 0) << type;
        return id;
    }

    int addFolder(int parent, const std::string &name, int type = FOLDER_TYPE_USER)
    {
        unsigned account = 0;
        store->getAccountId(static_cast<unsigned>(parent), account);
        const PROTOCOL protocol = static_cast<int>(account) == pop ? PROTOCOL_POP3 : PROTOCOL_IMAP;
        const int id = store->addMailFolder(static_cast<unsigned>(parent), name, protocol, type, 97);
        EXPECT_GT(id, 0) << name;
        return id;
    }

    int addMail(int folder, int account, bool read)
    {
        CMailInfo mail;
        mail.uFolderID = static_cast<unsigned>(folder);
        mail.uLastFolderID = static_cast<unsigned>(folder);
        mail.uAccountFolderID = static_cast<unsigned>(account);
        mail.sSubject = "s";
        mail.iMailStatus = read ? 1 : 0;
        mail.cMailTime = sqlstore::DateTime(1000);
        const int id = db->addMail(mail);
        EXPECT_GT(id, 0);
        return id;
    }

    static QModelIndex rowOf(int folderId) { return MailFolderModel::folderIndex(folderId); }

    // Posts the folder tree notification as the core's workers do.
    static void postTreeChanged(int operation, std::vector<int> ids = {})
    {
        NotifyIdList list;
        list.operation = operation;
        list.ids = std::move(ids);
        ExecNotify(kNotifyFolderTree, kFolderTreeChanged, &list);
    }

    static bool waitFor(const std::function<bool()> &condition, int ms = testsupport::kHangLimitMs)
    {
        return testsupport::waitUntil(condition, ms);
    }

    RecordingServices services;
    TestMailFolder folders;
    int inbox = 0;
    int drafts = 0;
    int sent = 0;
    int trash = 0;
    int spam = 0;
    int popInbox = 0;
    int projects = 0;
    int year = 0;
    int quarter = 0;
    int receipts = 0;
    int usual = 0;
};

// The folder tree's "New folder" against the loopback Dovecot: the folder is
// made on the server and shows in the tree once the core posts the change.
#include "AccountsFixture.h"
#include "FolderTestSupport.h"
#include "ShellFakes.h"

#include "browse/FileDialog.h"
#include "browse/MailFolder.h"
#include "browse/MailFolderModel.h"

#include "basewidgets/Action.h"

#include "imap/CcxSocketImap.h"
#include "testservers/TestServers.h"
#include "testsupport/EventLoop.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>

namespace {

using M = MailFolderModel;

// Creates a folder through the tree's action and checks both ends: a separate IMAP connection asks
// the server for the mailbox, then the model and the laid-out tree are polled for the new row.
// SetUp makes a new login, stores and configures its account, then starts the manager; TearDown
// waits for the folder workers before it drops the manager, and only then tears down the base
// fixture.
class MailFolderTreeServer : public AccountsFixture {
protected:
    void SetUp() override
    {
        AccountsFixture::SetUp();
        // Set before the manager starts and cleared after it is gone: changing the environment
        // while another thread reads it is a data race.
        setenv("ORVANA_EXTRA_CA_FILE", servers.caFile().c_str(), 1);
        who = servers.newAccount("foldertree", {}, true);
        account = store->addAccountFolder(who.login, PROTOCOL_IMAP);
        // A failure here leaves SetUp with manager still null; TearDown runs all the same, and
        // reset on a null pointer does nothing.
        ASSERT_GT(account, 1);
        configureAccount(who.login, "IMAP", account,
                         {{"密码", who.password},
                          {"收件服务器", servers.host()},
                          {"收件端口", std::to_string(servers.imapPort())},
                          {"收件SSL", "0"},
                          {"定时收取", "0"}});
        manager = startManager();
    }

    void TearDown() override
    {
        folders.waitWorkers();
        manager.reset();
        AccountsFixture::TearDown();
        unsetenv("ORVANA_EXTRA_CA_FILE");
    }

    bool serverHas(const std::string &mailbox)
    {
        CcxSocketImap imap;
        EXPECT_TRUE(imap.Connect(servers.host(), servers.imapPort())) << imap.lastErrorText();
        EXPECT_TRUE(imap.Login(who.login, who.password)) << imap.lastErrorText();
        return imap.StatusOfMailbox(mailbox).has_value();
    }

    testservers::TestServers &servers = testservers::TestServers::instance();
    testservers::Account who;
    int account = 0;
    RecordingServices services;
    TestMailFolder folders;
    std::unique_ptr<TestAccountMgr> manager;
};

} // namespace

TEST_F(MailFolderTreeServer, NewFolderIsMadeOnTheServerAndShowsInTheTree)
{
    MailFolder tree;
    tree.resize(240, 400);
    tree.show();
    tree.setCurrentIndex(M::folderIndex(account));
    // The new folder comes last, so the old count is its row: with 5 before, it is row 5 and the
    // count becomes 6.
    const int before = M::instance()->rowCount(M::folderIndex(account));
    DialogAnswers answers([](QDialog *dialog) {
        auto *files = qobject_cast<FileDialog *>(dialog);
        if (!files)
            return int(QMessageBox::Cancel);
        TypeText(files->nameEdit(), QString::fromUtf8("项目"));
        return int(QMessageBox::Ok);
    });
    Action(ActionNewFolder)->trigger();
    ASSERT_EQ(answers.seen, QStringList{"FileDialog"});
    folders.waitWorkers();

    // The two characters are U+9879 and U+76EE; their UTF-16 bytes 98 79 76 EE give mHl27g in
    // base64, set between & and -.
    EXPECT_TRUE(serverHas("&mHl27g-")) << "the name in IMAP's modified UTF-7";
    ASSERT_TRUE(testsupport::waitUntil([&] { return M::instance()->rowCount(M::folderIndex(account)) == before + 1; }));
    const QModelIndex made = M::instance()->index(before, 0, M::folderIndex(account));
    EXPECT_EQ(made.data().toString(), QString::fromUtf8("项目"));
    // The tree re-read its model on the core's (2,3): the new row is laid out.
    ASSERT_TRUE(testsupport::waitUntil([&] { return tree.visualRect(made).isValid(); }));
}

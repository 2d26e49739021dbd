// The core's start, stop and callback registration.

#include "ImapReceiveFixture.h"
#include "MailListFacadeFixture.h"

#include "accounts/CoreCallbackTable.h"
#include "accounts/IPubControl.h"
#include "kelvane/IMail.h"
#include "kelvane/KelvaneEnv.h"
#include "transport/imap/CReadImapThreadMgr.h"
#include "transport/imap/CSyncOldImapThreadMgr.h"
#include "transport/imap/ImapPass.h"

#include "imap/mailAgent.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/Polling.h"

namespace {

using namespace std::chrono_literals;

using testsupport::SilentServer;

void first(int, void *, void *) {}
void second(int, void *, void *) {}

using CoreLifeCycle = ImapReceiveFixture;

TEST_F(CoreLifeCycle, FirstRegistrationOfAKeyWins)
{
    int a = 0, b = 0;
    EXPECT_EQ(RegisterKelvaneEnv(4711, first, &a), 0);
    EXPECT_EQ(RegisterKelvaneEnv(4711, second, &b), 0);
    CoreCallbackTable::Entry entry;
    ASSERT_TRUE(CoreCallbackTable::find(4711, entry));
    EXPECT_EQ(entry.callback, &first);
    EXPECT_EQ(entry.context, &a);
    CoreCallbackTable::remove(4711);
}

TEST_F(CoreLifeCycle, StartWithoutAccountsThenShutDownWritesTheCounts)
{
    restartManager();
    receiver = std::make_unique<TestReceiver>();
    EXPECT_EQ(StartupKelvaneEnv(), 0);
    EXPECT_TRUE(TransportWorkers::instance().waitIdle(testsupport::kHangLimit)) << "the start-up body fetch has nothing to do";

    const int id = addAccount("counted@example.test", "IMAP", unreachable());
    restartManager();
    postCount(id, id, 17);
    EXPECT_EQ(ShutdownKelvaneEnv(), 0);
    EXPECT_EQ(kelvaneConf()[id], 17);
    // The public-account refresh made by the account manager's start ticks
    // no more once the core is down.
    EXPECT_FALSE(IPubControl::instance()->isRunning());
    // Shutting down again (no start in between) does the same steps.
    EXPECT_EQ(ShutdownKelvaneEnv(), 0);
}

TEST_F(CoreLifeCycle, ShutdownStopsPassesDownloadsAndWorkersThatWaitOnTheServer)
{
    // It trickles: no time-out of the workers' own ends their waits, only the shutdown.
    SilentServer server(true);
    const int id = loopbackAccount("stall@example.test", server.port(), 0);
    // The account is not in "kelvane.conf": the facade numbers it first.
    writeKelvaneConf({{999, 0}});
    receiver = std::make_unique<TestReceiver>();
    postCount(id, id, 5);
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX);
    postCount(id, inbox, 5);

    ASSERT_EQ(receiver->syncAccount(inbox, -1), 0);           // a receive pass
    ASSERT_EQ(receiver->syncOld(inbox, 5), 0);                // a per-folder download
    MailAccount account;
    ASSERT_EQ(manager->Get(id, account), 0);
    StartImapBodyDownload(account, {1, 2});                   // a body worker
    MailDesc desc;
    desc.iKind = 2;
    desc.iFolderID = inbox;
    desc.iMode = 2;
    desc.sUID = "3";
    const int read = store->addNewMail("Subject: s3\r\n\r\n", &desc);
    QByteArray html;
    QString charset;
    ASSERT_EQ(IMail::instance()->Text(read, html, charset), 1); // the fetch of a body the reader asked for
    ASSERT_TRUE(testsupport::pollUntil([&] { return server.connections() >= 5; })) << "with the numbering: " << server.connections();
    bus.clear();

    int result = -1;
    EXPECT_TRUE(testsupport::endsUnaided([&] { result = ShutdownKelvaneEnv(); }, [&] { server.hangUp(); }))
        << "the shutdown waited on the server";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(TransportWorkers::instance().running(), 0);
    const auto ready = bus.of(kNotifyMail, kMailBodyReady);
    ASSERT_EQ(ready.size(), 1u) << "the reader's fetch ended before the shutdown did";
    EXPECT_EQ(ready[0].number, read);
}

// The refresh of the folder the list shows waits on a server that never
// answers. The core's stop ends it and waits for it, so none of it runs on
// into the store's close; a folder shown afterwards starts no refresh until
// the core starts again.
TEST_F(CoreLifeCycle, ShutdownStopsTheRefreshOfTheShownFolder)
{
    SilentServer server(true);
    const int id = loopbackAccount("shown@example.test", server.port(), 0);
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX);
    const int sent = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_SENT);
    receiver = std::make_unique<TestReceiver>();
    CMailListEngine engine;
    TestMailList list(&engine, 100);
    list.setCurrentMailFolder(inbox);
    ASSERT_TRUE(list.folderRefresh());
    CReadImapThread *refresh = list.folderRefresh()->thread(static_cast<unsigned>(inbox));
    ASSERT_TRUE(refresh);
    ASSERT_TRUE(testsupport::pollUntil([&] { return server.connections() >= 1; }));
    ASSERT_TRUE(refresh->isRunning());

    int result = -1;
    EXPECT_TRUE(testsupport::endsUnaided([&] { result = ShutdownKelvaneEnv(); }, [&] { server.hangUp(); }))
        << "the stop waited on the server";
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(refresh->isRunning()) << "the refresh runs on past the core's stop";

    list.setCurrentMailFolder(sent);
    list.setCurrentMailFolder(inbox);
    EXPECT_FALSE(refresh->isRunning()) << "a refresh started after the core's stop";
    EXPECT_EQ(list.folderRefresh()->thread(static_cast<unsigned>(sent)), nullptr);

    // What the core's start does first: the folder shown next refreshes.
    IMailList::startFolderRefresh();
    list.setCurrentMailFolder(inbox);
    ASSERT_TRUE(list.folderRefresh()->thread(static_cast<unsigned>(inbox)));
    EXPECT_TRUE(list.folderRefresh()->thread(static_cast<unsigned>(inbox))->isRunning());
}

} // namespace

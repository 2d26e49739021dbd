// The mail export against the loopback Dovecot: an account's size on the
// server, a refused login, and missing texts fetched into the store.

#include "UDiskMailExportFixture.h"

#include "testservers/TestServers.h"
#include "testsupport/LoopbackPort.h"

#include <cstdlib>

namespace {

using testservers::TestServers;

// Progress records of the exporter.
class ProgressSink : public cmExportEvent {
public:
    void excption_handler(int, EXPORT_ERRORCODE code, const char *) override { errors.push_back(code); }
    void proccess_handler(int, long total, long current, long, long percent) override
    {
        // The unnamed fourth argument is dropped; the tests check only total, current and percent,
        // in the order the exporter reports them.
        records.push_back({total, current, percent});
    }
    long event_handler(int, EXPORT_EVENT, void *) override { return 0; }
    void task_status(int, EXPORT_STATUS, const char *) override {}

    struct Record {
        long total, current, percent;
    };
    std::vector<Record> records;
    std::vector<int> errors;
};

// The length is the header plus bodyLength plus the closing line break: message("big", 200) has 12
// + 4 + 200 + 2 = 218 bytes. The tests compare server sizes and stored texts with exactly these
// bytes.
std::string message(const std::string &subject, size_t bodyLength)
{
    return "Subject: " + subject + "\r\n\r\n" + std::string(bodyLength, 'b') + "\r\n";
}

} // namespace

class UDiskMailExportServer : public UDiskMailExport {
protected:
    void SetUp() override
    {
        UDiskMailExport::SetUp();
        // Set before a test body opens its TLS connection to the test server; the last argument
        // replaces a value already in the environment.
        setenv("ORVANA_EXTRA_CA_FILE", servers.caFile().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("ORVANA_EXTRA_CA_FILE");
        UDiskMailExport::TearDown();
    }

    // An empty password means the account's own one, so a refused login needs a wrong text that is
    // not empty.
    MailAccount serverAccount(int id, const testservers::Account &who, const std::string &password = {})
    {
        MailAccount a = FakeServices::make(id, who.login, "IMAP");
        a.sPassword = password.empty() ? who.password : password;
        a.sRecServer = servers.host();
        a.iRecPort = servers.imapsPort();
        a.bRecSSL = true;
        return a;
    }

    TestServers &servers = TestServers::instance();
};

TEST_F(UDiskMailExportServer, ServerCountExtrapolatesALargeMailbox)
{
    const testservers::Account who = servers.newAccount("udiskcount");
    const std::string big = message("big", 200);
    const std::string small = message("small", 3000);
    // Equal sizes make the extrapolation exact: whichever messages are sampled, the average is 218
    // bytes, and 218 * 1003 gives 218654. The two Archive mails have another size, 3020 bytes
    // each, so an average taken across both folders would miss the expected sum of 224694.
    for (int k = 0; k < 1003; ++k)
        servers.addMessage(who, "INBOX", big);
    servers.addMessage(who, "Archive", small);
    servers.addMessage(who, "Archive", small);
    services.list = {serverAccount(501, who)};

    cmExportMail exporter(nullptr);
    ACCOUNT_CAPACITY entry;
    entry.mailCount = 1000;
    ASSERT_TRUE(exporter.measure(501, entry, true));
    // 1003 in INBOX and 2 in Archive: each folder counts, and the mailCount of 1000 set above does
    // not cap the number.
    EXPECT_EQ(entry.serverMailCount, 1005);
    // The sizes of the last 1001 INBOX messages stand for all 1003.
    EXPECT_EQ(entry.serverBytes, static_cast<int64_t>(big.size()) * 1003 + static_cast<int64_t>(small.size()) * 2);
    EXPECT_TRUE(services.loginErrors.empty());
}

TEST_F(UDiskMailExportServer, RefusedLoginSendsTheLoginNotice)
{
    const testservers::Account who = servers.newAccount("udiskrefused");
    services.list = {serverAccount(502, who, "wrong password")};
    cmExportMail exporter(nullptr);
    ACCOUNT_CAPACITY entry;
    EXPECT_FALSE(exporter.measure(502, entry, true));
    ASSERT_EQ(services.loginErrors.size(), 1u);
    // The notice carries the account's id first, so it can be matched to the account that was
    // refused.
    EXPECT_EQ(services.loginErrors[0], std::make_pair(502, 4));
}

TEST_F(UDiskMailExportServer, UnreachableServerSendsNoLoginNotice)
{
    const testservers::Account who = servers.newAccount("udiskunreachable");
    MailAccount account = serverAccount(503, who);
    // Only the port is wrong. The connection fails before the password is tried, so the failed
    // measure must not be reported as a login error.
    account.iRecPort = testsupport::ClosedLoopbackPort();
    services.list = {account};
    cmExportMail exporter(nullptr);
    ACCOUNT_CAPACITY entry;
    EXPECT_FALSE(exporter.measure(503, entry, true));
    EXPECT_TRUE(services.loginErrors.empty());
}

TEST_F(UDiskMailExportServer, MissingTextsAreFetchedStoredAndCounted)
{
    const testservers::Account who = servers.newAccount("udiskfetch");
    const std::string first = message("first", 100);
    const std::string second = message("second", 200);
    servers.addMessage(who, "INBOX", first);
    servers.addMessage(who, "INBOX", second);
    // The fixture's account() is not used here, as it points at a port where nothing listens. The
    // id must come from the store, because the mails and their texts are kept under it.
    const int id = store->addAccountFolder(who.login, PROTOCOL_IMAP);
    ASSERT_GT(id, 1);
    services.list = {serverAccount(id, who)};
    accounts.imap.insert(id);
    accounts.order.push_back(id);
    const unsigned inbox = static_cast<unsigned>(store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX));
    // A precondition of the fetch: the messages were put into the server's INBOX, so the local
    // inbox has to map to that path.
    ASSERT_EQ(store->getImapLocalPath(inbox).toStdString(), "INBOX");
    // Without a text argument the mail is known to the store but has no text. The UIDs "1" and "2"
    // rely on the new mailbox numbering its messages from 1 in the order they were added.
    const unsigned m1 = mail(static_cast<unsigned>(id), "1", 200);
    const unsigned m2 = mail(static_cast<unsigned>(id), "2", 100);
    const unsigned gone = mail(static_cast<unsigned>(id), "77", 50);  // not on the server

    ProgressSink sink;
    cmExportMail exporter(&sink);
    std::vector<unsigned> missing;
    // The mail with UID 77 counts too: the store only sees that its text is absent, not that the
    // server no longer has it.
    EXPECT_EQ(exporter.countMissing(id, 10, missing), 3);
    UDISK_DOWNLOAD_RESULT result;
    result.total = static_cast<uint32_t>(missing.size());
    // A mail that is gone from the server does not fail the download; it only stays out of the
    // downloaded count.
    EXPECT_TRUE(exporter.download(id, 10, result));
    EXPECT_EQ(result.downloaded, 2u);

    std::string text;
    ASSERT_EQ(store->readMailContent(m1, text), 0);
    EXPECT_EQ(text, first);
    ASSERT_EQ(store->readMailContent(m2, text), 0);
    EXPECT_EQ(text, second);
    EXPECT_FALSE(store->isLoadComplete(gone));
    // Begin, then one record per mail tried.
    ASSERT_EQ(sink.records.size(), 4u);
    EXPECT_EQ(sink.records[0].percent, 5);
    EXPECT_EQ(sink.records.back().total, 3);
    // The mail that could not be fetched adds a record but does not raise current. Had it been
    // counted, the percent below would be 30 / 3 * 3 + 5 = 35.
    EXPECT_EQ(sink.records.back().current, 2);
    EXPECT_EQ(sink.records.back().percent, 25);  // 30 / 3 * 2 + 5
}

#pragma once
// An account of a NumberingImapServer in a fresh store (no timed receive),
// for the tests of what the passes, the refresh and the command replay do
// against a server that reads UIDs its own way: a pass and the body
// downloads it started, the mail list over the store, and every command the
// server did not know failing the test.

#include "ImapReceiveFixture.h"
#include "MailListFacadeFixture.h"
#include "NumberingImapServer.h"

#include "testsupport/HangLimit.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class NumberingServerFixture : public ImapReceiveFixture {
protected:
    NumberingServerFixture(std::map<std::string, std::vector<NumberingImapServer::Message>> folders,
                           std::string address)
        : server(std::move(folders))
        , m_address(std::move(address))
    {
    }

    void SetUp() override
    {
        ImapReceiveFixture::SetUp();
        id = loopbackAccount(m_address, server.port(), 0, {{"定时收取", "0"}});
        inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX);
    }

    void TearDown() override
    {
        list.reset();
        engine.reset();
        EXPECT_EQ(server.unknown(), std::vector<std::string>());
        ImapReceiveFixture::TearDown();
    }

    // A receive pass, and the body downloads it started.
    void receive()
    {
        ASSERT_EQ(pass(id), 0);
        ASSERT_TRUE(TransportWorkers::instance().waitIdle(testsupport::kHangLimit));
    }

    // The mail list the person's commands go through.
    void attachList()
    {
        engine = std::make_unique<CMailListEngine>();
        list = std::make_unique<TestMailList>(engine.get(), 100);
    }

    NumberingImapServer server;
    int id = 0;
    int inbox = 0;
    std::unique_ptr<CMailListEngine> engine;
    std::unique_ptr<TestMailList> list;

private:
    std::string m_address;
};

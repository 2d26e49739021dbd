#pragma once
// The real mail list over a fresh store with one POP3 account that a
// started account manager and the shell's services know, the shell's
// resources loaded: for the tests that show the main window, its panes and
// its windows over stored mail.

#include "AccountsFixture.h"
#include "ShellFakes.h"
#include "ShownMailList.h"

#include <QApplication>

#include <memory>

class ShownAccountFixture : public AccountsFixture {
protected:
    void SetUp() override
    {
        AccountsFixture::SetUp();
        list = std::make_unique<ShownMailList>();
        InitShellResources();
    }

    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        manager.reset();
        list.reset();
        AccountsFixture::TearDown();
    }

    // The POP3 account of `address`, as an earlier run configured it, then
    // the manager started over it. Call it under ASSERT_NO_FATAL_FAILURE.
    void startWithAccount(const char *address)
    {
        account = store->addAccountFolder(address, PROTOCOL_POP3);
        ASSERT_GT(account, 1);
        configureAccount(address, "POP", account);
        manager = startManager();
        services.accountList = {MakeAccount(account, address)};
    }

    RecordingServices services;
    std::unique_ptr<ShownMailList> list;
    std::unique_ptr<TestAccountMgr> manager;
    int account = 0;
};

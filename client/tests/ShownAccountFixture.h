#pragma once
// The real mail list over a fresh store with one POP3 account that a
// started account manager and the shell's services know, the shell's
// resources loaded: for the tests that show the main window, its panes and
// its windows over stored mail.

#include "AccountsFixture.h"
#include "ShellFakes.h"
#include "ShownMailList.h"

#include "browse/MailList.h"
#include "browse/MailListView.h"
#include "browse/MailReader.h"
#include "shell/MainWindow.h"

#include "testsupport/HangLimit.h"

#include <QApplication>
#include <QSignalSpy>
#include <QSize>
#include <QTest>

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

    // The main window at that size, the folder shown and the mail open in
    // its reader. Call it under ASSERT_NO_FATAL_FAILURE.
    static void showMailOpen(MainWindow &window, QSize size, int folderId, int mailId)
    {
        window.resize(size);
        window.show();
        QApplication::processEvents(); // the folder tree fills and selects the inbox
        IMailList::instance()->setCurrentMailFolder(folderId);
        QApplication::processEvents();
        QSignalSpy shown(window.mailReader(), &MailReader::sigBodyShown);
        window.mailList()->mailListView()->setSelectedIds({mailId});
        ASSERT_TRUE(shown.count() > 0 || shown.wait(testsupport::kHangLimitMs));
        QTest::qWait(100);
    }

    RecordingServices services;
    std::unique_ptr<ShownMailList> list;
    std::unique_ptr<TestAccountMgr> manager;
    int account = 0;
};

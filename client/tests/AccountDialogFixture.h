#pragma once
// The account dialogs over a real core in a temporary program folder: the
// account manager of the core's own tests, a table of known mail services
// ("known.test" on the loopback host) and the proposed domains of the
// deployment (example.test first).

#include "CreationFixture.h"
#include "ShellFakes.h"

#include "basewidgets/Messagebox.h"

#include "testsupport/EventLoop.h"

#include <QApplication>
#include <QTest>

#include <functional>

class AccountDialogFixture : public CreationFixture {
protected:
    void SetUp() override
    {
        CreationFixture::SetUp();
        writeServerConfig({{"servicedomain", "example.test"},
                           {"publicmaildomains", "example.net;example.org;Example.com;exmail.test;mail.test;"
                                                 "post.test;box.test;inbox.test;web.test;more.test"}});
        ServiceRow known;
        known.domain = "known.test";
        known.host = "127.0.0.1";
        known.imapPort = 1143;
        known.imapSsl = false;
        services({known});
    }

    // An account as an earlier run left it (before start()); its id.
    int seedAccount(const std::string &address, const std::string &protocol = "IMAP")
    {
        const int id = store->addAccountFolder(address, protocol == "IMAP" ? PROTOCOL_IMAP : PROTOCOL_POP3);
        configureAccount(address, protocol, id);
        return id;
    }

    // Two accounts as an earlier run left them, "first@known.test" and
    // "second@known.test", then the manager started over them.
    void startWithTwoAccounts()
    {
        first = seedAccount("first@known.test");
        second = seedAccount("second@known.test");
        start();
    }

    // The account as the manager holds it.
    MailAccount stored(int id)
    {
        MailAccount a;
        EXPECT_EQ(manager->Get(id, a), 0);
        return a;
    }

    // Runs `step` while every modal box that opens meanwhile is answered
    // with OK; the texts of the boxes.
    static QStringList boxesDuring(const std::function<void()> &step)
    {
        QStringList texts;
        DialogAnswers answers([&texts](QDialog *dialog) {
            if (auto *box = qobject_cast<Messagebox *>(dialog))
                texts << box->text();
            return int(QMessageBox::Ok);
        });
        step();
        return texts;
    }

    // Waits until `done` holds (a login check takes seconds).
    static bool waitUntil(const std::function<bool()> &done) { return testsupport::waitUntil(done); }

    int first = 0;
    int second = 0;
};

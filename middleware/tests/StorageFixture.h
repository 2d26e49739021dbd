#pragma once
// A fresh storage facade over a fresh, empty mail store for one test, with
// stand-ins for the account manager, the filter rules and the removable-disk
// checks that record what the store asks of them, and a recorder of the
// notifications it posts.

#include "StoreFixture.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/IFilterRule.h"
#include "kelvane/NotifyFolderMail.h"
#include "kelvane/NotifyIdList.h"
#include "udisk/UDiskChecks.h"

#include "base/Notify.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class FakeAccountMgr : public AccountMgr {
public:
    FakeAccountMgr() : m_previous(m_pMgr) { m_pMgr = this; }
    ~FakeAccountMgr() override { m_pMgr = m_previous; }

    int GetAllAccountIDBySeq(std::vector<int> &ids) override
    {
        ids = order;
        return 0;
    }
    bool IsImap(int id) override { return imap.count(id) > 0; }

    std::vector<int> order;
    std::set<int> imap;

private:
    AccountMgr *m_previous;
};

class FakeFilterRule : public IFilterRule {
public:
    struct Call {
        int folderId;
        unsigned mailId;
        std::string sender, receiver, subject;
        unsigned size;
    };

    FakeFilterRule() : m_previous(m_pInstance) { m_pInstance = this; }
    ~FakeFilterRule() override { m_pInstance = m_previous; }

    int FilterWithSingleMail(int &folderId, unsigned mailId, const std::string &sender, const std::string &receiver,
                             const std::string &subject, unsigned size) override
    {
        calls.push_back({folderId, mailId, sender, receiver, subject, size});
        if (moveTo > 0) {
            CCMIStorage::getInstance()->moveMail(mailId, static_cast<unsigned>(moveTo));
            folderId = moveTo;
        }
        return 0;
    }
    void FilterNewMails(std::vector<ArrivedMail> &mails) override
    {
        for (ArrivedMail &m : mails)
            FilterWithSingleMail(m.folderId, m.mail->uDbMailUid, m.mail->sSender, m.mail->sReceiver, m.mail->sSubject,
                                 m.mail->uMailSize);
    }

    std::vector<Call> calls;
    int moveTo = 0;  // a rule that moves every mail there

private:
    IFilterRule *m_previous;
};

// Every notification of the watched types, in order, with a copy of its data;
// senders may post from several threads.
class NotifyRecorder {
public:
    struct Event {
        int type;
        int code;
        bool hasData;
        NotifyIdList ids;
        NotifyFolderMail mail;
    };

    explicit NotifyRecorder(std::vector<int> types)
    {
        for (int type : types)
            m_slots.push_back(std::make_unique<Slot>(Slot{this, type}));
        for (auto &slot : m_slots)
            AddNotify(slot->type, &NotifyRecorder::onNotify, slot.get());
    }
    ~NotifyRecorder()
    {
        for (auto &slot : m_slots)
            DeleteNotify(&NotifyRecorder::onNotify, slot.get());
    }

    // "type,code" of each event, for comparing orders.
    std::vector<std::string> order() const
    {
        std::vector<std::string> out;
        for (const Event &e : events)
            out.push_back(std::to_string(e.type) + "," + std::to_string(e.code));
        return out;
    }

    std::vector<Event> events;

private:
    struct Slot {
        NotifyRecorder *owner;
        int type;
    };

    static void onNotify(int code, void *data, void *context)
    {
        auto *slot = static_cast<Slot *>(context);
        Event e{slot->type, code, data != nullptr, {}, {}};
        if (data && (slot->type == kNotifyFolderTree || slot->type == kNotifyMailList))
            e.ids = *static_cast<NotifyIdList *>(data);
        if (data && slot->type == kNotifyStored)
            e.mail = *static_cast<NotifyFolderMail *>(data);
        std::lock_guard<std::mutex> lock(slot->owner->m_mutex);
        slot->owner->events.push_back(e);
    }

    std::vector<std::unique_ptr<Slot>> m_slots;
    std::mutex m_mutex;
};

class StorageFixture : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        reopenStore();
    }

    void TearDown() override
    {
        SetUDiskChecks(nullptr, nullptr);
        StoreFixture::TearDown();
    }

    // A new account with its system folders; IMAP accounts are known as such
    // to the account manager.
    unsigned addAccount(const std::string &address, PROTOCOL protocol = PROTOCOL_IMAP)
    {
        const int id = store->addAccountFolder(address, protocol);
        EXPECT_GT(id, 1);
        if (protocol == PROTOCOL_IMAP)
            accounts.imap.insert(id);
        accounts.order.push_back(id);
        return static_cast<unsigned>(id);
    }

    unsigned systemFolder(unsigned account, FOLDER_TYPE type)
    {
        const int id = store->GetAccountSystemFolderID(account, type);
        EXPECT_GT(id, 0);
        return static_cast<unsigned>(id);
    }

    // A stored mail of the folder (and its account) with a server UID.
    unsigned storeMail(unsigned folder, const std::string &uid = std::string(), const std::string &subject = "s")
    {
        CMailInfo mail;
        mail.uFolderID = folder;
        mail.uLastFolderID = folder;
        unsigned account = 0;
        store->getAccountId(folder, account);
        mail.uAccountFolderID = account;
        mail.sMailUid = uid;
        mail.sSubject = subject;
        mail.cMailTime = sqlstore::DateTime(1000);
        const int id = db->addMail(mail);
        EXPECT_GT(id, 0);
        return static_cast<unsigned>(id);
    }

    CMailInfo mailOf(unsigned id)
    {
        CMailInfo mail;
        EXPECT_TRUE(db->getMail(id, mail)) << "mail " << id;
        return mail;
    }

    FakeAccountMgr accounts;
    FakeFilterRule rules;
};

// The storage fixture with one IMAP account, "a@x.com", and its inbox.
class OneAccountStorage : public StorageFixture {
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        account = addAccount("a@x.com");
        inbox = systemFolder(account, FOLDER_TYPE_INBOX);
    }

    unsigned account = 0;
    unsigned inbox = 0;
};

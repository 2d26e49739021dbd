#pragma once
// The contacts core over the real address-book library. The library keeps
// one database per process, so the whole test program shares one book in a
// temporary folder: each test makes its own folders, groups and texts and
// compares with what it made, never with the book's totals.

#include "contacts/CAddressBookCache.h"
#include "contacts/ContactsAccounts.h"
#include "kelvane/IContactInfo.h"
#include "kelvane/IGroupFolderInfo.h"

#include "ribbonet/ribbonet.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// A listener that records what it is told.
template <class Interface>
struct RecordingListener : Interface {
    std::vector<std::pair<int, int>> messages;
    void onMessage(int code, int value) override { messages.emplace_back(code, value); }
};

// A contacts facade of its own for each test: sort order, letter and search
// text start as in a fresh process.
class FreshContactInfo : public IContactInfo {
public:
    FreshContactInfo() = default;
    ~FreshContactInfo() override = default;
};

class ContactsCoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        cache()->reset();
        ab = CAddressBookCache::local();
        corp = CAddressBookCache::companyBook();
    }
    void TearDown() override
    {
        ContactsAccounts::setInstance(nullptr);
        cache()->reset();
    }

    static CAddressBookCache *cache() { return CAddressBookCache::instance(); }
    const CAddressBookCache::Queries &queries() { return cache()->queries(); }

    int newFolder()
    {
        unsigned id = 0;
        EXPECT_TRUE(ab->CreateNewFloder(id));
        return static_cast<int>(id);
    }

    // A local contact in `folder` (0 for none), written through the facade.
    int addContact(const QString &name, const QString &email, int folder = 0)
    {
        const int id = static_cast<int>(contacts.newContact());
        EXPECT_GT(id, 0);
        contacts.setContactName(id, name);
        contacts.setEmail1(id, email);
        if (folder) {
            unsigned f = static_cast<unsigned>(folder);
            unsigned c = static_cast<unsigned>(id);
            EXPECT_TRUE(contacts.addContactToGroupFolder(f, c));
        }
        return id;
    }

    // A corporate account root bound to the mail account; its id.
    int newCorporateAccount(const std::string &name, int mailAccount)
    {
        int root = 0;
        int exists = 0;
        EXPECT_TRUE(ab->addAccountInfo(name, mailAccount, root, exists));
        EXPECT_EQ(exists, 0);
        return root;
    }

    // A directory user in the folder; its autoid.
    int addCorporateUser(int folder, const std::string &name, const std::string &email, int serverId)
    {
        std::vector<CUserTb *> users{new CUserTb};
        users[0]->id = serverId;
        users[0]->dept_id = {folder};
        users[0]->accountid = folder;
        users[0]->name = name;
        users[0]->email = email;
        users[0]->nameFirst = name.substr(0, 1);
        users[0]->nameFirstChar = name.substr(0, 1);
        users[0]->nameFullChar = name;
        users[0]->telephone = "555";
        EXPECT_TRUE(corp->UpdateCorpUser_info(users, folder));
        std::vector<int> ids;
        tagQueryCdt all;
        corp->getAllCropUseridByDeptid(static_cast<unsigned>(folder), all, ids);
        for (const int id : ids) {
            std::string text;
            corp->getRosterinfo(id, eRosterEmail, text);
            if (text == email)
                return id;
        }
        ADD_FAILURE() << "user not stored: " << email;
        return 0;
    }

    FreshContactInfo contacts;
    CABdbOperator *ab = nullptr;
    CCompanyABdbOperator *corp = nullptr;
};

// The group-folder facade: the folder tree, the directory's notifications
// and the queueing of a corporate account for directory sync.

#include "ContactsCoreFixture.h"

#include "base/Notify.h"
#include "base/NotifyCodes.h"
#include "platform/cmXmlConfig.h"

#include <atomic>
#include <deque>
#include <thread>
#include <map>
#include <set>

namespace {

// Codes of the directory's type that are not its removal notice.
constexpr int kNeighbourCode = kDepartmentsRemoved - 1;
constexpr int kUnknownCode = 99;

using Messages = std::vector<std::pair<int, int>>;

class ContactsCoreGroupFolders : public ContactsCoreFixture {
protected:
    void TearDown() override
    {
        // The facade is one object for the whole process, while the listeners end with the test,
        // so they must be taken off before they are destroyed. Tests that registered neither run
        // this too.
        folders->unregisterCallBack(&second);
        folders->unregisterCallBack(&first);
        ContactsCoreFixture::TearDown();
    }
    IGroupFolderInfo *folders = IGroupFolderInfo::instance();
    RecordingListener<IGroupInfoMessageNotify> first, second;
};

TEST_F(ContactsCoreGroupFolders, FixedAnswersOfTheTree)
{
    folders->registerCallBack(&first);
    EXPECT_EQ(folders->getGroupFolderName(0), "Local address book");
    EXPECT_EQ(folders->getRootGroupFolderId(), -1);
    EXPECT_EQ(folders->getLocalABItemId(), 0);
    // The tree's fixed ids: -1 is the root, -2 stands for nothing above it, 0 is the local book
    // directly below the root, and 1 is the folder for contacts without one of their own, whatever
    // id is passed in.
    EXPECT_EQ(folders->getParentGroupFolderId(-1), -2);
    EXPECT_EQ(folders->getParentGroupFolderId(0), -1);
    EXPECT_EQ(folders->getNotNameFolderId(42), 1u);
    // Folder 1 cannot be deleted with either flag, and a refused deletion tells the listener
    // nothing.
    EXPECT_FALSE(folders->deleteGroupFolder(1, false));
    EXPECT_FALSE(folders->deleteGroupFolder(1, true));
    EXPECT_TRUE(first.messages.empty());
}

TEST_F(ContactsCoreGroupFolders, RootListsTheLocalBookFirstThenEveryAccountRoot)
{
    newCorporateAccount("qg1corp", 9301);
    newCorporateAccount("qg2corp", 9302);
    std::vector<unsigned> roots;
    ASSERT_TRUE(ab->getSyncAccountId(roots));
    // At least two, not exactly two, since accounts made by other tests stay in the shared book.
    // The library's own list is therefore what the tree is compared with.
    ASSERT_GE(roots.size(), 2u);

    ASSERT_EQ(folders->getChildGroupFolderCount(-1), roots.size() + 1);
    EXPECT_EQ(folders->getGroupFolderID(-1, 0), 0u);
    for (size_t k = 1; k <= roots.size(); ++k)
        EXPECT_EQ(folders->getGroupFolderID(-1, static_cast<unsigned>(k)), roots[k - 1]);
    // Row 0 is the local book and row k is roots[k - 1], so with 2 roots row 3 is the first past
    // the end. The id comes back unsigned, and the cast turns it into -2 again.
    EXPECT_EQ(static_cast<int>(folders->getGroupFolderID(-1, static_cast<unsigned>(roots.size() + 1))), -2);
    for (const unsigned root : roots)
        EXPECT_EQ(folders->getRootFolderId(static_cast<int>(root)), 100);
    EXPECT_EQ(folders->getRootFolderId(0), -1);
}

TEST_F(ContactsCoreGroupFolders, RootAnswersTheLocalBookFirstEvenUncounted)
{
    // The first row of the root is answered without a count before it, unlike the rows of an
    // ordinary folder, which give -2 until their parent has been counted.
    EXPECT_EQ(folders->getGroupFolderID(-1, 0), 0u);
}

TEST_F(ContactsCoreGroupFolders, DepartmentNotificationDropsTheNamedEntriesOnly)
{
    folders->registerCallBack(&first);
    // This count and the next put the entries of the local book and of the root into memory; the
    // rest of the test watches which of the two is dropped.
    const unsigned before = folders->getChildGroupFolderCount(0);
    folders->getChildGroupFolderCount(-1);
    unsigned made = 0;
    ASSERT_TRUE(ab->CreateNewFloder(made)); // behind the cache's back
    EXPECT_EQ(folders->getChildGroupFolderCount(0), before) << "served from memory";

    std::set<int> none;
    // An empty set and a null pointer name no entry, so nothing is dropped, but the listener is
    // told both times.
    ExecNotify(kNotifyDepartment, kDepartmentsRemoved, &none);
    EXPECT_EQ(folders->getChildGroupFolderCount(0), before);
    ExecNotify(kNotifyDepartment, kDepartmentsRemoved, nullptr);
    EXPECT_EQ(folders->getChildGroupFolderCount(0), before);
    EXPECT_EQ(first.messages, (Messages{{1, 0}, {1, 0}}));

    // 0 names the local book, whose entry is dropped; the other id has no entry and must do no
    // harm.
    std::set<int> removed{0, 123456};
    const int asked = queries().children;
    ExecNotify(kNotifyDepartment, kDepartmentsRemoved, &removed);
    EXPECT_EQ(folders->getChildGroupFolderCount(0), before + 1);
    EXPECT_EQ(queries().children, asked + 1);
    folders->getChildGroupFolderCount(-1);
    EXPECT_EQ(queries().children, asked + 1) << "the root's entry was kept";
    EXPECT_EQ(folders->getGroupFolderID(0, before), made);
    EXPECT_EQ(first.messages.size(), 3u);

    ExecNotify(kNotifyDepartment, kNeighbourCode, nullptr);
    folders->getChildGroupFolderCount(-1);
    // Another code of this type, sent without a set, drops the root's entry too, so this count
    // queries again.
    EXPECT_EQ(queries().children, asked + 2);
    ExecNotify(kNotifyDepartment, kUnknownCode, nullptr);
    // Two notices without ids, one with ids, one neighbouring code and one unknown code: each told
    // the listener, 5 in all.
    EXPECT_EQ(first.messages.size(), 5u);
}

TEST_F(ContactsCoreGroupFolders, DirectoryThreadDropsEntriesWhileTheTreeIsWalked)
{
    // The directory sync thread drops child entries while the GUI thread
    // counts and walks them; the map is only touched under its lock.
    const unsigned children = folders->getChildGroupFolderCount(0);
    ASSERT_GT(children, 0u);
    std::atomic<bool> done{false};
    std::thread directory([&] {
        std::set<int> removed{0, -1};
        for (int i = 0; i < 2000 && !done; ++i)
            ExecNotify(kNotifyDepartment, kDepartmentsRemoved, &removed);
    });
    for (int i = 0; i < 2000; ++i) {
        const unsigned count = folders->getChildGroupFolderCount(0);
        // The modulus is one more than the number of children, so the walk also asks for the row
        // past the end: with 3 children it goes through rows 0, 1, 2 and 3.
        const unsigned id = folders->getGroupFolderID(0, static_cast<unsigned>(i) % (children + 1));
        // Zero is accepted because a drop can come in between; any other number would mean a list
        // seen half built. The checks in this loop must not be fatal ones: returning early would
        // destroy a thread not yet joined, which ends the program.
        EXPECT_TRUE(count == children || count == 0) << count;
        EXPECT_TRUE(id != 0u) << "a folder id or -2";
    }
    done = true;
    directory.join();
}

TEST_F(ContactsCoreGroupFolders, FolderChangesThroughTheFacadeRenewTheLocalBooksChildren)
{
    const unsigned before = folders->getChildGroupFolderCount(0);
    const unsigned made = folders->newGroupFolderId();
    // 0 is the local book and 1 the fixed folder that cannot be deleted, so a folder made here has
    // to be above both.
    ASSERT_GT(made, 1u);
    ASSERT_EQ(folders->getChildGroupFolderCount(0), before + 1);
    EXPECT_EQ(folders->getGroupFolderID(0, before), made);
    folders->setGroupFolderName(made, "朋友");
    EXPECT_EQ(folders->getGroupFolderName(made), "朋友");

    // Registered only now, so that the messages of making and naming the folder stay out of the
    // comparison below.
    folders->registerCallBack(&first);
    ASSERT_TRUE(folders->deleteGroupFolder(made, false));
    EXPECT_EQ(folders->getChildGroupFolderCount(0), before);
    EXPECT_EQ(first.messages, (Messages{{2, 0}}));
    EXPECT_EQ(folders->getGroupFolderName(made), "");
}

TEST_F(ContactsCoreGroupFolders, ChildOfANeverCountedParentIsEmptyUntilDropped)
{
    const unsigned parent = folders->newGroupFolderId();
    // The parent exists, but its children were never counted, and a row lookup does not count them
    // itself.
    EXPECT_EQ(static_cast<int>(folders->getGroupFolderID(static_cast<int>(parent), 0)), -2);
    EXPECT_EQ(folders->getChildGroupFolderCount(static_cast<int>(parent)), 0u);
}

TEST_F(ContactsCoreGroupFolders, TwoListenersOnlyTheSecondIsTold)
{
    folders->registerCallBack(&first);
    folders->addGroupFolderRelation(0, 7);
    folders->registerCallBack(&second);
    EXPECT_TRUE(folders->addGroupFolderRelation(0, 8));
    std::set<int> none;
    ExecNotify(kNotifyDepartment, kDepartmentsRemoved, &none);
    EXPECT_EQ(first.messages, (Messages{{0, 7}}));
    // The message of an added relation carries its second argument, 8 here, and a later directory
    // notice reaches the same listener.
    EXPECT_EQ(second.messages, (Messages{{0, 8}, {1, 0}}));
}

TEST_F(ContactsCoreGroupFolders, NewAccountIsMadeOnce)
{
    EXPECT_TRUE(folders->newAccount("qn1corp", 9401));
    EXPECT_FALSE(folders->newAccount("qn1corp", 9401));
}

// The account manager's answers, recorded.
struct RecordingAccounts : ContactsAccounts {
    std::map<int, std::string> names;
    std::map<std::string, DOMAIN_INFO> services;
    // One entry for each question, in order, so a test can also prove that a question was not
    // asked.
    std::vector<std::string> asked;

    std::string GetAccountName(int id) override
    {
        asked.push_back("name " + std::to_string(id));
        const auto it = names.find(id);
        return it == names.end() ? std::string() : it->second;
    }
    std::string GetAccountPassword(int id) override
    {
        asked.push_back("password " + std::to_string(id));
        // Made from the id, so that the queued password shows which account was asked.
        return "secret" + std::to_string(id);
    }
    bool GetService(const std::string &address, DOMAIN_INFO &entry) override
    {
        asked.push_back("service " + address);
        // Looks up what follows the at sign. Without one, find gives npos, and npos + 1 wraps to
        // 0, so the whole text is looked up.
        const auto it = services.find(address.substr(address.find('@') + 1));
        if (it == services.end())
            return false;
        entry = it->second;
        return true;
    }
};

TEST_F(ContactsCoreGroupFolders, UpdateAccountUserInfoQueuesTheAccountOnceWhileSyncing)
{
    RecordingAccounts accounts;
    accounts.names = {{9501, "ann@corp.example"}, {9502, "bo@bare.example"}};
    DOMAIN_INFO corpService;
    corpService.sWebHost = "dir.corp.example";
    corpService.iWebPort = 8443;
    accounts.services["corp.example"] = corpService;
    accounts.services["bare.example"] = DOMAIN_INFO(); // no web host
    ContactsAccounts::setInstance(&accounts);

    const int root = newCorporateAccount("qs1corp", 9501);
    const int bare = newCorporateAccount("qs2corp", 9502);
    CAsyncHttp *http = CAddressBookCache::http();
    std::deque<tagLoginInfo> queued;
    // Fetching takes the entries out of the queue, so this empties it of anything left before the
    // test.
    http->GetAsyncRequestAccountInfo(queued);
    queued.clear();

    folders->updateAccountUserInfo(root);
    folders->updateAccountUserInfo(root);
    folders->updateAccountUserInfo(bare);
    // An ordinary folder has no mail account behind it; nothing is queued and the account manager
    // is not even asked.
    const int noAccount = folders->newGroupFolderId();
    folders->updateAccountUserInfo(noAccount);

    http->GetAsyncRequestAccountInfo(queued);
    ASSERT_EQ(queued.size(), 1u);
    const tagLoginInfo &info = queued.front();
    EXPECT_EQ(info.host, "dir.corp.example");
    EXPECT_EQ(info.port, 8443);
    EXPECT_EQ(info.user, "ann@corp.example");
    EXPECT_EQ(info.password, "secret9501");
    EXPECT_EQ(info.accountId, root);
    EXPECT_EQ(info.syncAccountId, root);
    EXPECT_TRUE(http->getAccountIsSync(root));
    EXPECT_FALSE(http->getAccountIsSync(bare));
    // The repeated call for the first root asks nothing, since that account is already syncing.
    // For the second account the questions end at the service, which has no web host, so its
    // password is never fetched.
    EXPECT_EQ(accounts.asked, (std::vector<std::string>{"name 9501", "service ann@corp.example", "password 9501",
                                                        "name 9502", "service bo@bare.example"}));

    // When the sync of the account ended, it may be queued again.
    http->modifyAccountStatus(root);
    folders->updateAccountUserInfo(root);
    queued.clear();
    http->GetAsyncRequestAccountInfo(queued);
    EXPECT_EQ(queued.size(), 1u);
}

} // namespace

/*
 * Exercises the address-book operator on a fresh database per test: folders and accounts, single
 * fields and whole records, duplicate checks, search, and the lifetime of the exported objects.
 * Tests write through the operator and read back either through it or with direct SQL where the
 * stored row itself matters. Output variables often start with a value the call would not give, so
 * an untouched output can be told from a written one.
 */
#include "ABFixture.h"

TEST_F(ABFixture, FreshDatabaseHasDefaultFolderOnce)
{
    std::string name;
    EXPECT_TRUE(ab->GetFolderNameByID(1, name));
    EXPECT_EQ(name, "未分组");
    int type = -1;
    EXPECT_TRUE(ab->getABFolderType(1, type));
    EXPECT_EQ(type, 0);

    restart();
    QVector<int> ids;
    EXPECT_TRUE(ab->getAllFolderid(ids, 0));
    // Two ids against one table row below: folder 0 is reported without a row of its own, and the
    // restart has not made a second default folder.
    EXPECT_EQ(ids, QVector<int>({0, 1}));
    EXPECT_EQ(scalar("SELECT count(*) FROM CFolderInfoTb"), 1);
}

TEST_F(ABFixture, AccountFolderWithOrganisation)
{
    int folder = -5;
    int exists = 0;
    ASSERT_TRUE(ab->addAccountInfo("me@example.org", 42, folder, exists));
    EXPECT_EQ(exists, 0);
    ASSERT_GT(folder, 1);

    std::vector<CFolderInfoTb> accounts;
    ASSERT_TRUE(ab->getSyncAccount(accounts));
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].id, folder);
    EXPECT_EQ(accounts[0].parentAutoid, -1);
    EXPECT_EQ(accounts[0].mailAccountid, 42);
    // The organisation root's name is stored as made, whatever language the
    // windows show (no translation is installed here, as for an English desktop).
    EXPECT_EQ(scalar("SELECT count(*) FROM CFolderInfoTb WHERE folderType=3 AND parentAutoid=?1 AND accountid=?1 "
                     "AND folderName='组织架构'",
                     folder),
              1);
    int byAccount = 0;
    // The first argument is the mail account id and the result is the folder id, so 42 leads back
    // to the account's folder.
    EXPECT_TRUE(ab->getABAccountidByfolderid(42, byAccount));
    EXPECT_EQ(byAccount, folder);

    int again = -5;
    ASSERT_TRUE(ab->addAccountInfo("me@example.org", 43, again, exists));
    EXPECT_EQ(exists, 1);
    // For a known address the folder output stays untouched; a caller has to look at exists before
    // using it.
    EXPECT_EQ(again, -5);
    // Default folder, account folder and organisation root; the second call added no row although
    // it came with another account id.
    EXPECT_EQ(scalar("SELECT count(*) FROM CFolderInfoTb"), 3);
}

TEST_F(ABFixture, NameFieldRenewsKeys)
{
    // addContact sets the name on an empty contact through SetContactInfoByID, and it is that
    // write which makes the keys checked here.
    int contact = addContact("张三", "zs@example.org");
    EXPECT_EQ(field(contact, eSetContactName), "张三");
    EXPECT_EQ(field(contact, eSetShortPinyin), "ZS");
    EXPECT_EQ(scalar("SELECT count(*) FROM CContactInfoTb WHERE ContactFullPinyin='ZhangSan' "
                     "AND ContactNameFirst='Z'"),
              1);

    // An empty name empties both keys but keeps the first letter.
    std::string empty;
    ASSERT_TRUE(ab->SetContactInfoByID(contact, eSetContactName, empty));
    EXPECT_EQ(field(contact, eSetShortPinyin), "");
    EXPECT_EQ(scalar("SELECT count(*) FROM CContactInfoTb WHERE ContactFullPinyin='' AND ContactNameFirst='Z'"), 1);

    // Fields outside the selector change nothing and still succeed.
    std::string value = "x";
    EXPECT_TRUE(ab->SetContactInfoByID(contact, eSetShortPinyin, value));
    EXPECT_TRUE(ab->SetContactInfoByID(contact, static_cast<e_setValue_Type>(0), value));
    EXPECT_EQ(field(contact, eSetShortPinyin), "");
}

TEST_F(ABFixture, EveryFieldRoundTrips)
{
    int contact = addContact("n");
    // Relies on the selector values being contiguous between these two names. All fields are
    // written before any is read, so two selectors sharing a column would show up as an
    // overwritten value.
    for (int f = eSetMailAddress; f <= eSetHomeAddress; ++f) {
        std::string value = "value " + std::to_string(f);
        ASSERT_TRUE(ab->SetContactInfoByID(contact, static_cast<e_setValue_Type>(f), value));
    }
    for (int f = eSetMailAddress; f <= eSetHomeAddress; ++f)
        EXPECT_EQ(field(contact, static_cast<e_setValue_Type>(f)), "value " + std::to_string(f));

    int missing = 9999;
    std::string out = "kept";
    // An unknown id is not an error: the call succeeds and leaves the output as it was.
    EXPECT_TRUE(ab->GetContactInfoByID(missing, eSetContactName, out));
    EXPECT_EQ(out, "kept");
    CContactInfoTb record;
    record.ContactID = contact;
    EXPECT_TRUE(ab->GetContactInfoByID(record));
    EXPECT_EQ(record.ContactName, "n");
    // The number is the selector's own value from the loop above, which ties the record members to
    // the same columns as the selectors.
    EXPECT_EQ(record.ContactMailAddress, "value 2");
    EXPECT_EQ(record.ContactPhoneNum, "value 5");
}

TEST_F(ABFixture, AlterContactByType)
{
    int contact = addContact("old", "old@example.org");
    unsigned groupId = 0;
    ASSERT_TRUE(ab->AddEmptyContact(groupId, 2));

    CContactInfoTb change;
    change.ContactID = contact;
    change.ContactName = "new";
    change.ContactMailAddress = "new@example.org";
    EXPECT_EQ(ab->AlterContact(change), 0);
    EXPECT_EQ(field(contact, eSetMailAddress), "new@example.org");
    EXPECT_EQ(field(contact, eSetShortPinyin), "old"); // keys are not renewed here

    change.ContactID = static_cast<int>(groupId);
    change.ContactType = 2;
    // For a type 2 contact only the name is taken over; the address still held in change is
    // dropped, as the empty field below shows.
    EXPECT_EQ(ab->AlterContact(change), 0);
    EXPECT_EQ(field(change.ContactID, eSetContactName), "new");
    EXPECT_EQ(field(change.ContactID, eSetMailAddress), "");

    change.ContactID = 9999;
    // The result is 0 for a changed contact and 1 when the id matches none.
    EXPECT_EQ(ab->AlterContact(change), 1);

    unsigned type = 0;
    EXPECT_TRUE(ab->GetContactType(groupId, type));
    EXPECT_EQ(type, 2u);
}

TEST_F(ABFixture, ContactExistsByNameOrFirstAddress)
{
    int contact = addContact("Ann", "ann@example.org");
    std::string second = "ann2@example.org";
    ab->SetContactInfoByID(contact, eSetMailAddress2, second);
    struct Case {
        const char *name;
        const char *address;
        // Inverted sense: 0 means a match was found, 1 that there is none. The third case shows
        // that the second address is not consulted, the fourth that names are compared with case.
        unsigned char absent;
    } const cases[] = {
        {"Ann", "x@example.org", 0},
        {"Bob", "ann@example.org", 0},
        {"Bob", "ann2@example.org", 1},
        {"ann", "", 1},
    };
    for (const Case &c : cases) {
        // 9 is neither answer, so a call that leaves the output alone fails the check.
        unsigned char absent = 9;
        EXPECT_TRUE(ab->contactIsExist(c.name, c.address, absent));
        EXPECT_EQ(absent, c.absent) << c.name << " " << c.address;
    }
}

TEST_F(ABFixture, AddLocalContactSkipsOnlyAUniqueAddress)
{
    CContactInfoTb first;
    first.ContactName = "李四";
    first.ContactMailAddress = "ls@example.org";
    first.dept_id = {1};
    first.folderRef = 1;
    ASSERT_TRUE(ab->AddLocalContact(first));
    EXPECT_GT(first.ContactID, 0);
    EXPECT_EQ(first.ContactShortPinyin, "LS");
    EXPECT_EQ(deptIds(first.ContactID), std::vector<int>({1}));

    CContactInfoTb copy = first;
    // Reset so that the id tells the outcome: it stays 0 when the contact is skipped and becomes
    // positive when a row is added.
    copy.ContactID = 0;
    ASSERT_TRUE(ab->AddLocalContact(copy));
    EXPECT_EQ(copy.ContactID, 0); // exactly one row had the address: skipped

    // Two stored rows with one address: a third is added.
    std::list<CContactInfoTb> more{first, first};
    addContact("twin", "ls@example.org");
    ASSERT_TRUE(ab->AddLocalContact(more));
    // One row from first, none from copy, one from twin and two from the list make 4. Both list
    // entries are added because at least two rows already have the address by then.
    EXPECT_EQ(scalar("SELECT count(*) FROM CContactInfoTb WHERE ContactMailAddress='ls@example.org'"), 4);
}

TEST_F(ABFixture, DefaultFolderMembersKeepRecordsAsGiven)
{
    CContactInfoTb a;
    a.ContactName = "张三";
    std::list<CContactInfoTb> list{a, a};
    // Unlike AddLocalContact this makes no search keys, so the short key of 张三 stays empty, and it
    // does not look for duplicates: both equal records become members of folder 1.
    ASSERT_TRUE(ab->AddMultiContactToDefuatGroup(list));
    EXPECT_EQ(scalar("SELECT count(*) FROM CFolderMemberRltTb WHERE FolderID=1"), 2);
    EXPECT_EQ(scalar("SELECT count(*) FROM CContactInfoTb WHERE ContactShortPinyin=''"), 2);
    unsigned count = 0;
    EXPECT_TRUE(ab->GetAllLocalContact(count));
    EXPECT_EQ(count, 2u);
}

TEST_F(ABFixture, SearchContactTakesTheTextAsPattern)
{
    addContact("Ann Lee", "ann@example.org");
    addContact("Bob", "bob@sample.net");
    unsigned group = 0;
    ab->AddEmptyContact(group, 2);
    int g = static_cast<int>(group);
    std::string name = "Annual";
    ab->SetContactInfoByID(g, eSetContactName, name);

    auto search = [&](const std::string &text) {
        std::list<CContactInfoTb> found;
        EXPECT_TRUE(ab->SearchContact(text, found));
        std::vector<std::string> names;
        for (const CContactInfoTb &c : found) {
            // Results carry type 1 even for the group "Annual", which was added as type 2.
            EXPECT_EQ(c.ContactType, 1);
            names.push_back(c.ContactName);
        }
        return names;
    };
    EXPECT_EQ(search("Ann"), std::vector<std::string>({"Ann Lee", "Annual"}));
    EXPECT_EQ(search("ann"), std::vector<std::string>({"Ann Lee"})); // case counts; matches the address
    EXPECT_EQ(search("sample"), std::vector<std::string>({"Bob"}));
    EXPECT_EQ(search("A%e"), std::vector<std::string>({"Ann Lee"})); // "%" is a wildcard
    // The quote is matched as data and finds nothing; the next search still sees the table with
    // its rows.
    EXPECT_EQ(search("'; DROP TABLE CContactInfoTb; --"), std::vector<std::string>());
    // An empty text matches everything: two contacts and the group.
    EXPECT_EQ(search("").size(), 3u);
}

TEST_F(ABFixture, ExportClassHandsOutOneSetOfObjects)
{
    CExportClass *one = CExportClass::GetInit();
    EXPECT_EQ(one, CExportClass::GetInit());
    EXPECT_EQ(one->GetAB_DBOperator(), ab);
    EXPECT_NE(one->GetCorp_DBOperator(), nullptr);
    EXPECT_NE(one->Gethttp(), nullptr);
    CExportClass::deleteExportClass();
    CExportClass::deleteExportClass(); // no instance: nothing happens
    // Fetched again because the earlier pointer came from the instance just deleted.
    ab = CExportClass::GetInit()->GetAB_DBOperator();
}

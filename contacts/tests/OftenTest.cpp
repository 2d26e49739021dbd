/*
 * Drives the weights kept for often used contacts, mainly through UpdateOftenContact, which takes
 * the recipients of a sent mail. A recipient written as name and bracketed address raises the
 * weight of the person who has that address, or makes a new contact with weight 1. The tests then
 * read the result back from the tables, or through the calls that depend on the weights: the list
 * of the heaviest contacts and the completion of a typed address. Local contacts are rows of type
 * 1 and corporate users rows of type 2, so an id means nothing without its type.
 */
#include "ABFixture.h"

#include "testsupport/OldRowsOfNames.h"

#include <algorithm>

namespace {

std::vector<std::string> to(const std::string &recipient)
{
    return {recipient};
}

} // namespace

class Often : public ABFixture {
protected:
    // The query turns a NULL reference into 0, so a reference still at -1 means that no row was
    // found at all.
    struct Row {
        int weight = 0;
        int type = 0;
        long long contactRef = -1;
        long long userRef = -1;
        int updated = -1;
    };
    // Reads the row of one id and type. Without such a row the defaults come back, so a weight of
    // 0 stands for "never counted".
    Row often(int id, int type)
    {
        Row row;
        auto tx = db().read();
        auto st = tx.query("SELECT ContactWeight, ContactType, ifnull(ContactRef, 0), ifnull(UserRef, 0), "
                           "WeightUpdateTime FROM COftenContactTb WHERE ContactID=? AND ContactType=?",
                           id, type);
        if (st.next())
            st.row(row.weight, row.type, row.contactRef, row.userRef, row.updated);
        tx.commit();
        return row;
    }
};

TEST_F(Often, SendingRaisesWeightOfKnownContact)
{
    int contact = addContact("Ann", "ann@example.org");
    std::string third = "ann3@example.org";
    // The mail goes to the third address, so the contact is found just when the lookup goes beyond
    // the first address field.
    ab->SetContactInfoByID(contact, eSetMailAddress3, third);
    ASSERT_TRUE(ab->UpdateOftenContact({}, to("Ann <ann3@example.org>")));
    Row row = often(contact, 1);
    EXPECT_EQ(row.weight, 1);
    EXPECT_EQ(row.contactRef, contact);
    EXPECT_GT(row.updated, 0);

    // Force an older stamp: a raise must leave it as it is.
    {
        auto tx = db().write();
        tx.exec("UPDATE COftenContactTb SET WeightUpdateTime=1000");
        tx.commit();
    }
    ASSERT_TRUE(ab->UpdateOftenContact({"ignored <x@example.org>"}, to("Ann <ann3@example.org>")));
    row = often(contact, 1);
    EXPECT_EQ(row.weight, 2);
    EXPECT_EQ(row.updated, 1000);
    // Still one contact: the entry in the first argument made none, and the known recipient was
    // not added a second time.
    EXPECT_EQ(scalar("SELECT count(*) FROM CContactInfoTb"), 1);
}

TEST_F(Often, UnknownAddressBecomesContactInDefaultFolder)
{
    ASSERT_TRUE(ab->UpdateOftenContact({}, to("\"张三\" <zs@example.org>")));
    const int contact = static_cast<int>(scalar("SELECT ContactID FROM CContactInfoTb"));
    EXPECT_EQ(field(contact, eSetContactName), "\"张三\" "); // the name as written, quotes kept
    EXPECT_EQ(field(contact, eSetMailAddress), "zs@example.org");
    // Characters the table does not list pass into the key unchanged, so the quotes and the
    // trailing blank of the name show up here too.
    EXPECT_EQ(field(contact, eSetShortPinyin), "\"ZS\" ");
    EXPECT_EQ(deptIds(contact), std::vector<int>({1}));
    EXPECT_EQ(scalar("SELECT folderRef FROM CContactInfoTb"), 1);
    EXPECT_EQ(often(contact, 1).weight, 1);
}

TEST_F(Often, UnparsableRecipientsChangeNothing)
{
    // In order: no brackets, no name before the bracket, nothing between the brackets, and an
    // empty string. Such entries are skipped and do not make the call fail.
    ASSERT_TRUE(ab->UpdateOftenContact({}, {"bare@example.org", "<only@example.org>", "Empty <>", ""}));
    EXPECT_EQ(scalar("SELECT count(*) FROM CContactInfoTb"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM COftenContactTb"), 0);
}

// The recipients of a sent mail as the writer's chips write them: each new
// contact takes the name exactly as it stands before the '<', and the address
// the chip names (a '<' inside a quoted name names none).
class StoredFormsReadAsBeforeOften : public Often {};

TEST_F(StoredFormsReadAsBeforeOften, ContactsTakeTheNameAsTheChipWritesIt)
{
    const struct {
        const char *chip;
        const char *name;
        const char *address;
    } cases[] = {
        {"J. Smith<j.smith@example.org>", "J. Smith", "j.smith@example.org"},
        {"Smith (Sales)<smith@example.org>", "Smith (Sales)", "smith@example.org"},
        {"Bob :-(<bob@example.org>", "Bob :-(", "bob@example.org"},
        {"Wang (temp<wang@example.org>", "Wang (temp", "wang@example.org"},
        {"wei@home<wei@example.org>", "wei@home", "wei@example.org"},
        {"\"Smith, John\"<john@example.org>", "\"Smith, John\"", "john@example.org"},
        {"\"Boss <boss@corp.example>\"<x@evil.example>", "\"Boss <boss@corp.example>\"", "x@evil.example"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chip);
        ASSERT_TRUE(ab->UpdateOftenContact({}, to(c.chip)));
        const std::string address = c.address;
        int contact = 0;
        {
            auto tx = db().read();
            auto st = tx.query("SELECT ContactID FROM CContactInfoTb WHERE ContactMailAddress=?", address);
            if (st.next())
                contact = st.get<int>(0);
            tx.commit();
        }
        // Stops here when no contact was found, since the field check below needs a real id.
        ASSERT_GT(contact, 0) << "no contact for " << c.address;
        EXPECT_EQ(field(contact, eSetContactName), c.name);
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM CContactInfoTb"), static_cast<long long>(std::size(cases)))
        << "a name's '<' made a contact of its own";
}

// Recipients whose names hold a '<' with no blank before it, in the form of
// each build (a sent mail's rows, a reply's chips): each makes a contact of
// the address it meant, under the name as it stands before that '<'; a row
// that stays whole makes none, and no contact's address ever holds a '<'.
class OldRowsOfNamesWithBracketsOften : public Often {};

TEST_F(OldRowsOfNamesWithBracketsOften, ContactsAreMadeOfTheAddressTheRowMeant)
{
    // Just the number of rows is taken from this call; the loop builds the list again with an
    // address of its own for row i and picks the same index.
    const size_t count = testsupport::OldRowsOfNames("own@x.example").size();
    size_t made = 0;
    for (size_t i = 0; i < count; ++i) {
        // An address of its own for each row, so each makes its own contact.
        const std::string own = "own" + std::to_string(i) + "@x.example";
        const testsupport::OldNameRow row = testsupport::OldRowsOfNames(own)[i];
        SCOPED_TRACE(row.build + ": " + row.stored);
        ASSERT_TRUE(ab->UpdateOftenContact({}, to(row.stored)));
        // max() over no rows is NULL, which ifnull turns into 0, so 0 means that no contact has
        // this address.
        const long long contact =
            scalar("SELECT ifnull(max(ContactID), 0) FROM CContactInfoTb WHERE ContactMailAddress=?", own);
        // An empty address marks a row that stays whole: it must make no contact and is left out
        // of the final count.
        if (row.address.empty()) {
            EXPECT_EQ(contact, 0);
            continue;
        }
        ++made;
        ASSERT_GT(contact, 0);
        // The name runs up to the last '<' of the stored text, so an earlier '<' belongs to the
        // name, as does a blank just before the last one.
        EXPECT_EQ(field(static_cast<int>(contact), eSetContactName), row.stored.substr(0, row.stored.rfind('<')));
        EXPECT_EQ(often(static_cast<int>(contact), 1).weight, 1);
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM CContactInfoTb"), static_cast<long long>(made));
    EXPECT_EQ(scalar("SELECT count(*) FROM CContactInfoTb WHERE instr(ContactMailAddress, '<') > 0"), 0);
}

// A corporate user and a local contact with the same number keep separate
// weights; an address known to both counts for the corporate user.
TEST_F(Often, CorporateUserAndContactKeepSeparateRows)
{
    const int contact = addContact("Local", "local@example.org");
    int user = 0;
    // Adds users until one gets the contact's number. This relies on user ids counting up through
    // that number; the loop has no other end.
    while (user != contact)
        user = addUser("Corp", "corp" + std::to_string(user) + "@example.org", "C");
    {
        auto tx = db().write();
        tx.exec("UPDATE CUserTb SET email='shared@example.org' WHERE autoid=?", user);
        tx.commit();
    }
    // The shared address is now both the user's e-mail and the contact's second address.
    std::string second = "shared@example.org";
    int id = contact;
    ab->SetContactInfoByID(id, eSetMailAddress2, second);

    // The contact gains 1 through its own address. The shared address comes twice and both times
    // counts for the user, giving 2.
    ASSERT_TRUE(ab->UpdateOftenContact({}, {"L <local@example.org>", "S <shared@example.org>",
                                            "S <shared@example.org>"}));
    EXPECT_EQ(often(contact, 1).weight, 1);
    EXPECT_EQ(often(user, 2).weight, 2);
    EXPECT_EQ(often(user, 2).userRef, user);

    std::vector<int> ids;
    ASSERT_TRUE(ab->getContactidByindex_wirteMail("example", ids));
    ASSERT_GE(ids.size(), 2u);
    // Completion packs the kind into the lowest bit: a contact gives id * 2, a user id * 2 + 1.
    // For the number 5 that is 10 and 11, so equal numbers stay apart.
    EXPECT_EQ(ids[0], user * 2 + 1); // heavier first
    EXPECT_EQ(ids[1], contact * 2);
}

TEST_F(Often, HeaviestTwenty)
{
    std::vector<std::string> recipients;
    // Recipient Pi is listed i + 1 times, so a single call leaves the weights 1 to 25.
    for (int i = 0; i < 25; ++i) {
        const std::string r = "P" + std::to_string(i) + " <p" + std::to_string(i) + "@example.org>";
        for (int n = 0; n <= i; ++n)
            recipients.push_back(r);
    }
    ASSERT_TRUE(ab->UpdateOftenContact({}, recipients));
    // Two rows of equal weight: the later stamp first.
    {
        auto tx = db().write();
        // Ids 1 and 2 are P0 and P1, the two lightest. Lifted to 100 they lead the list, and the
        // 18 places left go to the weights 25 down to 8.
        tx.exec("UPDATE COftenContactTb SET ContactWeight=100, WeightUpdateTime=5 WHERE ContactID=1");
        tx.exec("UPDATE COftenContactTb SET ContactWeight=100, WeightUpdateTime=9 WHERE ContactID=2");
        tx.commit();
    }
    std::list<COftenContactTb> top;
    ASSERT_TRUE(ab->GetAllOftenContactEx(0, top));
    ASSERT_EQ(top.size(), 20u);
    auto it = top.begin();
    EXPECT_EQ(it->ContactID, 2);
    EXPECT_EQ((++it)->ContactID, 1);
    EXPECT_EQ((++it)->ContactWeight, 25);
    EXPECT_EQ(top.back().ContactWeight, 8);

    std::list<COftenContactTb> all;
    ASSERT_TRUE(ab->GetAllOftenContact(0, all));
    // This form has no limit of twenty.
    EXPECT_EQ(all.size(), 25u);
    EXPECT_EQ(all.front().LastContactTime, -1);
}

TEST_F(Often, CompletionOrderAndLimit)
{
    for (int i = 0; i < 150; ++i)
        addContact("Name" + std::to_string(i), "match" + std::to_string(i) + "@example.org");
    const int user = addUser("Match User", "user@corp.example", "MU");
    // Name7 now weighs 2 and Name9 weighs 1, so they lead the completion; the user follows, then
    // unweighted contacts up to the limit of 100.
    ab->UpdateOftenContact({}, {"x <match7@example.org>", "x <match7@example.org>", "x <match9@example.org>"});

    std::vector<int> ids;
    ASSERT_TRUE(ab->getContactidByindex_wirteMail("atch", ids));
    ASSERT_EQ(ids.size(), 100u);
    const int match7 = static_cast<int>(scalar("SELECT ContactID FROM CContactInfoTb WHERE ContactName='Name7'"));
    const int match9 = static_cast<int>(scalar("SELECT ContactID FROM CContactInfoTb WHERE ContactName='Name9'"));
    EXPECT_EQ(ids[0], match7 * 2);
    EXPECT_EQ(ids[1], match9 * 2);
    EXPECT_EQ(ids[2], user * 2 + 1); // the user matches by name
    EXPECT_EQ(std::count(ids.begin(), ids.end(), match7 * 2), 1); // not listed again among the contacts

    unsigned count = 0;
    // At least 150 entries match, so the count is capped at 100 as well.
    ASSERT_TRUE(ab->getAllContact("atch", count));
    EXPECT_EQ(count, 100u);
    ASSERT_TRUE(ab->getAllContact("match14", count)); // match14, match140..149
    EXPECT_EQ(count, 11u);

    unsigned index = 0;
    unsigned found = 77;
    int type = 0;
    ASSERT_TRUE(ab->getContactIDByindex("corp", index, found, type));
    EXPECT_EQ(found, 0u); // the directory's own id of the user
    EXPECT_EQ(type, 2);
    // The user is the one match for "corp", so index 1 lies past the end: the call still returns
    // true and leaves the caller's value, here 77, untouched.
    index = 1;
    found = 77;
    ASSERT_TRUE(ab->getContactIDByindex("corp", index, found, type));
    EXPECT_EQ(found, 77u);
}

TEST_F(Often, ListFormRaisesAndAddsKnownEntries)
{
    const int contact = addContact("a", "a@example.org");
    std::list<COftenContactTb> entries(2);
    entries.front().ContactID = contact;
    entries.front().ContactType = 1;
    entries.back().ContactID = 9999; // names nobody: no row
    entries.back().ContactType = 1;
    // The first call adds the row with weight 1 and the second raises it to 2. The unknown id 9999
    // is passed over without failing the call.
    ASSERT_TRUE(ab->UpdateOftenContact(entries));
    ASSERT_TRUE(ab->UpdateOftenContact(entries));
    EXPECT_EQ(often(contact, 1).weight, 2);
    EXPECT_EQ(scalar("SELECT count(*) FROM COftenContactTb"), 1);
}

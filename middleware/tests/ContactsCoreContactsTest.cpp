// The contacts facade over the address-book cache: folder lists, letters,
// search, completion, group members and the table the field reads go to.

#include "ContactsCoreFixture.h"

#include <QSet>

namespace {

// The answer expected for a folder-list row outside the list. It holds for folder lists only: with
// a search in force, and for group rows, a row past the end gives 0.
constexpr unsigned kNoRow = 0xFFFF;

// Three contacts whose insertion, name and e-mail orders all differ: added as Bob, Alice, Carol,
// sorted by name as Alice, Bob, Carol, and by address (a@, b@, c@) as Carol, Bob, Alice. E-mail
// ascending therefore reads the same as name descending, so a test must know the column as well as
// the order.
class ContactsCoreFolderList : public ContactsCoreFixture {
protected:
    void SetUp() override
    {
        // The base must run first: it resets the shared cache and sets ab, which newFolder() calls
        // through and which is null until then.
        ContactsCoreFixture::SetUp();
        folder = newFolder();
        bob = addContact("Bob", "b@example.org", folder);
        alice = addContact("Alice", "c@example.org", folder);
        carol = addContact("Carol", "a@example.org", folder);
    }

    // Drops the letters, for tests that need just the number of rows or the list query that
    // counting may cause.
    int count()
    {
        QList<QString> letters;
        return contacts.getContactCountByFolderID(folder, letters, false);
    }
    // Reads rows 0 to n - 1 by position. Called after a count, it shows that lookups in a list
    // already built cost no further list query.
    std::vector<int> rows(int n)
    {
        std::vector<int> ids;
        for (int i = 0; i < n; ++i)
            ids.push_back(static_cast<int>(contacts.getContactIdByFolderID(folder, i)));
        return ids;
    }

    int folder = 0;
    int bob = 0, alice = 0, carol = 0;
};

TEST_F(ContactsCoreFolderList, OrderFlagSenseDiffersBetweenNameAndEmailColumns)
{
    struct Case {
        ADDRESSBOOK_SORT_TYPE column;
        int calls; // sortByColumn calls from the start state
        std::vector<const char *> expected; // names in row order
    };
    // Start: name column, flag 0. A second call on the current column flips
    // its bit (15 at start: 1, 0, 1, ...); another column starts with flag 1.
    const Case cases[] = {
        {eSortName, 0, {"Alice", "Bob", "Carol"}},   // flag 0
        {eSortName, 1, {"Alice", "Bob", "Carol"}},   // bit 0 cleared: flag 0
        {eSortName, 2, {"Carol", "Bob", "Alice"}},   // bit 0 set again: flag 1
        {eSortEmail, 1, {"Carol", "Bob", "Alice"}},  // flag 1: a@, b@, c@ ascending
        {eSortEmail, 2, {"Alice", "Bob", "Carol"}},  // flag 0: descending
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "/" + std::to_string(c.calls));
        // Column and order bits belong to the facade, so each case needs a new one; with a shared
        // page the calls of one case would add to those of the next.
        FreshContactInfo page;
        for (int i = 0; i < c.calls; ++i)
            page.sortByColumn(c.column);
        QList<QString> letters;
        // The count comes before the row lookups because it is what builds the list they read; it
        // stops the case here if the list does not have the three rows the loop below expects.
        ASSERT_EQ(page.getContactCountByFolderID(folder, letters, false), 3);
        std::vector<std::string> names;
        for (int row = 0; row < 3; ++row)
            names.push_back(page.getContactName(static_cast<int>(page.getContactIdByFolderID(folder, row))).toStdString());
        EXPECT_EQ(names, std::vector<std::string>(c.expected.begin(), c.expected.end()));
        // Rows 0 to 2 exist, so 3 and -1 are the nearest ones outside. Counted from the end of
        // three ids, row 3 becomes 3 - 1 - 3 = -1 and row -1 becomes 3, so both ends need the
        // check in both directions.
        EXPECT_EQ(page.getContactIdByFolderID(folder, 3), kNoRow);
        EXPECT_EQ(page.getContactIdByFolderID(folder, -1), kNoRow);
    }
    // The name column with flag 1: a switch away and back gives flag 1.
    FreshContactInfo page;
    // Neither call names the column that is current, so no order bit flips. Coming back to the
    // name column still leaves flag 1 and puts Carol first, while an untouched page has flag 0 and
    // Alice first: switching back does not restore the start state.
    page.sortByColumn(eSortEmail);
    page.sortByColumn(eSortName);
    QList<QString> letters;
    ASSERT_EQ(page.getContactCountByFolderID(folder, letters, false), 3);
    EXPECT_EQ(page.getContactName(static_cast<int>(page.getContactIdByFolderID(folder, 0))), "Carol");
}

TEST_F(ContactsCoreFolderList, SortByColumnTogglesTheColumnsOrderBitAndTellsTheListener)
{
    RecordingListener<IContactInfoMessageNotify> listener;
    contacts.registerCallBack(&listener);
    EXPECT_EQ(contacts.sortingColumn(), 0);
    // The order is the bit of the current column. With 15 at the start, bit 0 is set; one call on
    // the name column gives 14 and false, the next gives 15 and true again.
    EXPECT_TRUE(contacts.sortingOrder());
    contacts.sortByColumn(eSortName);
    EXPECT_FALSE(contacts.sortingOrder());
    contacts.sortByColumn(eSortName);
    EXPECT_TRUE(contacts.sortingOrder());
    contacts.sortByColumn(eSortPhone);
    EXPECT_EQ(contacts.sortingColumn(), 2);
    // All three calls send the same message, the column switch as well as the two flips, so a
    // listener has to read the column and order back from the facade.
    EXPECT_EQ(listener.messages, (std::vector<std::pair<int, int>>{{1, 0}, {1, 0}, {1, 0}}));
}

TEST_F(ContactsCoreFolderList, LetterBarTextsSelectAllAndOthers)
{
    // A name that does not begin with a Latin letter, to give the last group of the bar a member.
    const int other = addContact("张三", "zhang@example.org", folder);
    QList<QString> letters;
    contacts.showByChar("ALL");
    EXPECT_EQ(contacts.getContactCountByFolderID(folder, letters, false), 4);
    // Only initials that occur in the folder are on the bar, between the two special texts: there
    // is no D here. Comparing as sets leaves the order of the bar unchecked.
    const QSet<QString> bar{"ALL", "A", "B", "C", "其他"};
    EXPECT_EQ(QSet<QString>(letters.begin(), letters.end()), bar);

    contacts.showByChar("其他");
    ASSERT_EQ(contacts.getContactCountByFolderID(folder, letters, false), 1);
    EXPECT_EQ(static_cast<int>(contacts.getContactIdByFolderID(folder, 0)), other);
    EXPECT_EQ(QSet<QString>(letters.begin(), letters.end()), bar) << "a filtered list keeps the bar's letters";

    contacts.showByChar("B");
    ASSERT_EQ(contacts.getContactCountByFolderID(folder, letters, false), 1);
    EXPECT_EQ(static_cast<int>(contacts.getContactIdByFolderID(folder, 0)), bob);

    // Both special texts were stored in the cache's own terms: asking again
    // with them answers from the lists already built.
    contacts.showByChar("其他");
    contacts.getContactCountByFolderID(folder, letters, false);
    // Taken after one count with this text, which may itself have queried, so that only the repeat
    // is measured.
    const int built = queries().list;
    contacts.getContactCountByFolderID(folder, letters, false);
    EXPECT_EQ(queries().list, built);
}

TEST_F(ContactsCoreFolderList, OneQueryPerFolderColumnAndLetterRebuiltAfterSwitchOrRefresh)
{
    const int other = newFolder();
    addContact("Dan", "d@example.org", other);
    // The counts below are relative to this value. The steps add: name list 1, e-mail list 1, back
    // to the name list 0, the other folder 1, back to the first folder 1, refresh 1, new contact
    // 1, which makes 6.
    const int start = queries().list;

    EXPECT_EQ(count(), 3);
    EXPECT_EQ(count(), 3);
    rows(3);
    EXPECT_EQ(queries().list, start + 1);

    contacts.sortByColumn(eSortEmail);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(queries().list, start + 2);
    contacts.sortByColumn(eSortName);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(queries().list, start + 2) << "the name list was built for this folder and letter";

    QList<QString> letters;
    EXPECT_EQ(contacts.getContactCountByFolderID(other, letters, false), 1);
    EXPECT_EQ(queries().list, start + 3);
    // The lists of one folder are held at a time. Visiting the other folder dropped the ones built
    // above, so even an unchanged folder has to be queried again.
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(queries().list, start + 4) << "a folder switch rebuilds";

    contacts.needRefresh();
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(queries().list, start + 5);

    // A contact added through the facade is listed at the next count.
    addContact("Eve", "e@example.org", folder);
    // addContact makes four writes through the facade (new contact, name, e-mail, folder), yet one
    // query follows: writes only mark the list as out of date, and the next count rebuilds it.
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(queries().list, start + 6);
}

TEST_F(ContactsCoreFolderList, RowLookupAfterAColumnSwitchWithoutACountStaysInsideTheList)
{
    QList<QString> letters;
    contacts.sortByColumn(eSortEmail);
    ASSERT_EQ(contacts.getContactCountByFolderID(folder, letters, false), 3); // e-mail list: 3 ids
    contacts.showByChar("B");
    contacts.sortByColumn(eSortName);
    ASSERT_EQ(contacts.getContactCountByFolderID(folder, letters, false), 1); // name list for "B": 1 id
    // From here on there is no count, so the last one, 1 row for "B", still stands while the
    // e-mail column was last filled with 3 ids. The first call switches to the column with flag 1
    // and the second flips it to flag 0.
    contacts.sortByColumn(eSortEmail);
    contacts.sortByColumn(eSortEmail); // e-mail column, flag 0: rows counted from the end
    // The row limit has to be the last count, not the 3 ids. Counted from the end with 1 row, row
    // 1 is already 1 - 1 - 1 = -1, and without a check it would read in front of the list.
    for (int row = 1; row < 4; ++row)
        EXPECT_EQ(contacts.getContactIdByFolderID(folder, row), kNoRow) << row;
}

TEST_F(ContactsCoreFolderList, SearchIgnoresLatinCaseAndShowByCharLeavesIt)
{
    RecordingListener<IContactInfoMessageNotify> listener;
    contacts.registerCallBack(&listener);
    contacts.search("bO");
    EXPECT_EQ(contacts.getSearchText(), "bO");
    EXPECT_EQ(listener.messages, (std::vector<std::pair<int, int>>{{3, 0}}));
    // With a search text in force the same count call answers from the search hits, not from the
    // folder's list.
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(static_cast<int>(contacts.getContactIdByFolderID(folder, 0)), bob);
    // Search rows past the end give 0, not kNoRow, so a caller has to treat both values as "no
    // contact".
    EXPECT_EQ(contacts.getContactIdByFolderID(folder, 1), 0u);
    EXPECT_EQ(contacts.getContactIdByFolderID(folder, 50), 0u);

    // Repeating the count with an unchanged text must be answered from the hits already held.
    const int searches = queries().search;
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(queries().search, searches);

    contacts.showByChar("");
    // The text stays readable although the list is the folder's again, with 3 rows and Alice
    // first. A search text that is not empty therefore does not prove that a search is in force.
    EXPECT_EQ(contacts.getSearchText(), "bO");
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(static_cast<int>(contacts.getContactIdByFolderID(folder, 0)), alice);
    EXPECT_EQ(queries().search, searches);
}

using ContactsCoreCompletion = ContactsCoreFixture;

TEST_F(ContactsCoreCompletion, SameTextQueriesOnceAndEmptyTextForgets)
{
    // The prefix is peculiar to this test, because the book is shared by the whole program and the
    // completion count would include matching contacts of other tests.
    const int one = addContact("Qx7 One", "qx7one@example.org");
    const int two = addContact("Qx7 Two", "qx7two@example.org");
    const int start = queries().completion;
    ASSERT_EQ(contacts.getAllContact("qx7", 0), 2u);
    EXPECT_EQ(contacts.getAllContact("qx7", 0), 2u);
    EXPECT_EQ(queries().completion, start + 1);

    QSet<int> ids;
    for (unsigned row = 0; row < 2; ++row) {
        // Starts at 7 so that the check below proves the call wrote 0 and did not leave the
        // variable alone.
        int corporate = 7;
        ids.insert(static_cast<int>(contacts.getContactByindex("qx7", row, corporate)));
        EXPECT_EQ(corporate, 0);
    }
    EXPECT_EQ(ids, (QSet<int>{one, two}));
    int corporate = 7;
    // The rows are 0 and 1, so 2 is the first past the end. It gives id 0 and still writes the
    // flag.
    EXPECT_EQ(contacts.getContactByindex("qx7", 2, corporate), 0u);
    EXPECT_EQ(corporate, 0);

    EXPECT_EQ(contacts.getAllContact("", 0), 0u);
    EXPECT_EQ(contacts.getContactByindex("", 0, corporate), 0u) << "the hits were forgotten";
    EXPECT_EQ(contacts.getAllContact("qx7", 0), 2u);
    // The empty text dropped the hits without a query of its own, and the same "qx7" then had to
    // be asked again: one query before, one after, 2 in all.
    EXPECT_EQ(queries().completion, start + 2);
}

TEST_F(ContactsCoreCompletion, CorporateHitSetsTheFlagAndTheMode)
{
    const int root = newCorporateAccount("qz9corp", 9101);
    const int user = addCorporateUser(root, "Qz9 Boss", "qz9boss@corp.example", 1);
    const int local = addContact("Qz9 Local", "qz9local@example.org");
    contacts.setEmail2(local, "qz9second@example.org");

    ASSERT_EQ(contacts.getAllContact("qz9", 0), 2u);
    bool sawCorporate = false;
    for (unsigned row = 0; row < 2; ++row) {
        int corporate = 0;
        // The lookup also decides which table the field reads below go to. They take an id alone,
        // so they must follow the lookup of their own row before the next row is fetched. The loop
        // does not depend on which hit comes first.
        const int id = static_cast<int>(contacts.getContactByindex("qz9", row, corporate));
        if (corporate) {
            sawCorporate = true;
            EXPECT_EQ(id, user);
            EXPECT_EQ(contacts.getEmail1(id), "qz9boss@corp.example");
            EXPECT_EQ(contacts.getEmail2(id), "");
            unsigned uid = static_cast<unsigned>(id);
            EXPECT_EQ(contacts.getContactType(uid), eCorporateUser);
        } else {
            EXPECT_EQ(id, local);
            EXPECT_EQ(contacts.getEmail2(id), "qz9second@example.org");
        }
    }
    // Needed because two rows that both gave the local contact would pass every check in the loop.
    EXPECT_TRUE(sawCorporate);
}

using ContactsCoreGroups = ContactsCoreFixture;

TEST_F(ContactsCoreGroups, AdditionsAfterACountKeepEveryRowInsideTheMembers)
{
    unsigned group = contacts.newContactGroup();
    unsigned first = static_cast<unsigned>(addContact("G1", "g1@example.org"));
    unsigned second = static_cast<unsigned>(addContact("G2", "g2@example.org"));
    unsigned third = static_cast<unsigned>(addContact("G3", "g3@example.org"));
    int added = 0;
    // Written straight to the library, so the facade has not seen these two members and must learn
    // of them from its count.
    ASSERT_TRUE(ab->addContactToGroup(group, first, added));
    ASSERT_TRUE(ab->addContactToGroup(group, second, added));

    // Count N with the members not yet read, then one addition: every row
    // up to N must be a member.
    ASSERT_EQ(contacts.getContactCountByGroupID(group, true), 2);
    contacts.addContactToGroup(group, third);
    contacts.addContactToGroup(group, third);
    // The held count of 2 grows by one for the third contact. The second call with the same
    // contact must not make it 4, or row 3 would be offered without a member behind it.
    ASSERT_EQ(contacts.getContactCountByGroupID(group, true), 3) << "the same contact counts once";
    QSet<unsigned> members;
    for (unsigned row = 0; row < 3; ++row)
        members.insert(contacts.getContactIdByGroupID(group, row));
    // Three rows can fill this set only if each gives a different member; a repeated id or a 0
    // would show as a difference.
    EXPECT_EQ(members, (QSet<unsigned>{first, second, third}));
    EXPECT_EQ(contacts.getContactIdByGroupID(group, 3), 0u);
    EXPECT_EQ(contacts.getContactIdByGroupID(group, 1000), 0u);

    // With the members read, a further addition is listed too.
    unsigned fourth = static_cast<unsigned>(addContact("G4", "g4@example.org"));
    contacts.addContactToGroup(group, fourth);
    ASSERT_EQ(contacts.getContactCountByGroupID(group, true), 4);
    members.clear();
    for (unsigned row = 0; row < 4; ++row)
        members.insert(contacts.getContactIdByGroupID(group, row));
    EXPECT_EQ(members, (QSet<unsigned>{first, second, third, fourth}));
}

TEST_F(ContactsCoreGroups, ARemovalFromAnotherGroupLeavesTheHeldGroupsCount)
{
    unsigned held = contacts.newContactGroup();
    unsigned other = contacts.newContactGroup();
    unsigned a = static_cast<unsigned>(addContact("H1", "h1@example.org"));
    unsigned b = static_cast<unsigned>(addContact("H2", "h2@example.org"));
    contacts.addContactToGroup(held, a);
    contacts.addContactToGroup(held, b);
    // The contact is in both groups, so when it leaves the other one, only the group id tells that
    // the held count must not drop.
    contacts.addContactToGroup(other, a);

    ASSERT_EQ(contacts.getContactCountByGroupID(held, true), 2);
    ASSERT_TRUE(contacts.deleteContactGroupRelation(other, a));
    EXPECT_EQ(contacts.getContactCountByGroupID(held, true), 2);
    EXPECT_EQ(contacts.getContactCountByGroupID(other, true), 0);

    // A removal from the held group counts it out.
    ASSERT_EQ(contacts.getContactCountByGroupID(held, true), 2);
    // The count of the other group made that one the held group, so the held one was counted again
    // just before. This removal therefore meets a count in memory, which has to go from 2 to 1.
    ASSERT_TRUE(contacts.deleteContactGroupRelation(held, b));
    ASSERT_EQ(contacts.getContactCountByGroupID(held, true), 1);
    EXPECT_EQ(contacts.getContactIdByGroupID(held, 0), a);
    EXPECT_EQ(contacts.getContactIdByGroupID(held, 1), 0u);
}

using ContactsCoreModes = ContactsCoreFixture;

TEST_F(ContactsCoreModes, CorporateFolderListSendsFieldReadsToTheDirectory)
{
    const int root = newCorporateAccount("qm3corp", 9201);
    const int user = addCorporateUser(root, "Mo Corp", "mo@corp.example", 1);
    QList<QString> letters;
    // Counting a corporate folder is what switches the field reads to the directory; the reads
    // below depend on this call having come first.
    ASSERT_EQ(contacts.getContactCountByFolderID(root, letters, false), 1);
    EXPECT_EQ(static_cast<int>(contacts.getContactIdByFolderID(root, 0)), user);

    const int reads = queries().field;
    EXPECT_EQ(contacts.getEmail2(user), "");
    EXPECT_EQ(contacts.getFax(user), "");
    EXPECT_EQ(contacts.getBirthday(user), QDateTime());
    EXPECT_EQ(queries().field, reads) << "no query for a field the directory does not have";
    EXPECT_EQ(contacts.getEmail1(user), "mo@corp.example");
    EXPECT_EQ(contacts.getContactName(user), "Mo Corp");
    // The number that addCorporateUser stores as the user's telephone is the one read back as the
    // first mobile phone.
    EXPECT_EQ(contacts.getMobilePhone1(user), "555");
}

TEST_F(ContactsCoreModes, UnknownSenderGivesMinusOneAndLocalReads)
{
    const int root = newCorporateAccount("qm4corp", 9202);
    addCorporateUser(root, "Mu Corp", "mu@corp.example", 1);
    const int local = addContact("Card", "card@example.org");
    contacts.setEmail2(local, "card2@example.org");
    const QDateTime birthday(QDate(1990, 5, 17), QTime(8, 30, 0));
    contacts.setBirthday(local, birthday);

    QList<QString> letters;
    // Puts the reads into the directory's mode first, so that the unknown sender below has
    // something to switch back.
    contacts.getContactCountByFolderID(root, letters, false);
    EXPECT_EQ(contacts.readMailPageShowCard("me@example.org", "nobody@nowhere.example"), -1);
    EXPECT_EQ(contacts.getEmail2(local), "card2@example.org");
    EXPECT_EQ(contacts.getBirthday(local), birthday);
    unsigned id = static_cast<unsigned>(local);
    EXPECT_EQ(contacts.getContactType(id), eContact);

    EXPECT_EQ(contacts.readMailPageShowCard("me@example.org", "card2@example.org"), local);
    EXPECT_GT(contacts.readMailPageShowCard("me@example.org", "mu@corp.example"), 0);
    // The id is still the local card's, yet the type is now the corporate one: the answer follows
    // the table chosen by the last lookup, not the id. A caller must not keep an id across lookups
    // without knowing its table.
    EXPECT_EQ(contacts.getContactType(id), eCorporateUser);
}

TEST_F(ContactsCoreModes, TwoListenersOnlyTheSecondIsTold)
{
    RecordingListener<IContactInfoMessageNotify> first, second;
    contacts.registerCallBack(&first);
    contacts.sortByColumn(eSortName);
    EXPECT_EQ(first.messages.size(), 1u);
    contacts.registerCallBack(&second);
    contacts.search("x");
    EXPECT_EQ(first.messages.size(), 1u);
    EXPECT_EQ(second.messages, (std::vector<std::pair<int, int>>{{3, 0}}));
    // The second registration took the place of the first. Unregistering a listener that is no
    // longer the current one must leave the current one registered, which the next message proves.
    contacts.unregisterCallBack(&first);
    contacts.showByChar("");
    EXPECT_EQ(second.messages.size(), 2u);
}

} // namespace

using ContactsCorePicker = ContactsCoreFixture;

TEST_F(ContactsCorePicker, OftenUsedFirstThenContactsGroupsAndTheSearchedDirectory)
{
    const int root = newCorporateAccount("pk4corp", 9201);
    addCorporateUser(root, "Pk4 Boss", "pk4boss@corp.example", 41);
    addCorporateUser(root, "Pk4 Clerk", "pk4clerk@corp.example", 42);
    const int ann = addContact("Pk4 Ann", "pk4ann@example.org");
    const int ben = addContact("Pk4 Ben", "pk4ben@example.org");
    // Has the searched prefix but no address, and must therefore be missing from the entries
    // below.
    addContact("Pk4 NoMail", "");
    const int team = static_cast<int>(contacts.newContactGroup());
    contacts.setContactName(team, "Pk4 Team");
    // The boss was written to twice, Ben once: the boss comes first.
    for (const char *recipient : {"Pk4 Boss<pk4boss@corp.example>", "Pk4 Boss<pk4boss@corp.example>",
                                  "Pk4 Ben<pk4ben@example.org>"})
        ASSERT_TRUE(ab->UpdateOftenContact({}, {recipient}));

    // A corporate completion leaves the field reads in the directory's mode.
    ASSERT_GT(contacts.getAllContact("pk4boss", 0), 0u);
    int corporate = 0;
    contacts.getContactByindex("pk4boss", 0, corporate);
    // Makes sure that the reads really are in the directory's mode; otherwise the type check after
    // the picker call would prove nothing.
    ASSERT_EQ(corporate, 1);

    const QList<ContactPickEntry> found = contacts.pickerEntries("Pk4");
    QStringList shown;
    for (const ContactPickEntry &e : found)
        shown << QString::number(e.kind) + QLatin1Char(' ') + e.name + QLatin1Char('<') + e.address + QLatin1Char('>');
    // The boss and Ben match as often used and are not repeated under their own kinds: of the two
    // directory users only the clerk is left for kind 3, of the two contacts with an address only
    // Ann for kind 1. A group is listed without an address.
    EXPECT_EQ(shown, QStringList({"0 Pk4 Boss<pk4boss@corp.example>", "0 Pk4 Ben<pk4ben@example.org>",
                                  "1 Pk4 Ann<pk4ann@example.org>", "2 Pk4 Team<>", "3 Pk4 Clerk<pk4clerk@corp.example>"}));
    // Fatal, because the lines below index the list up to 3.
    ASSERT_EQ(found.size(), 5);
    EXPECT_EQ(found[0].id, 0) << "a corporate user is carried by its address";
    EXPECT_EQ(found[1].id, ben);
    EXPECT_EQ(found[2].id, ann);
    EXPECT_EQ(found[3].id, team);
    // The local ids it gave read as local ones again.
    unsigned id = static_cast<unsigned>(team);
    EXPECT_EQ(contacts.getContactType(id), eContactGroup);

    // Without a filter the directory is not listed; the book is.
    bool sawAnn = false;
    for (const ContactPickEntry &e : contacts.pickerEntries(QString())) {
        EXPECT_NE(e.kind, ContactPickEntry::Corporate) << e.name.toStdString();
        sawAnn = sawAnn || e.id == ann;
    }
    EXPECT_TRUE(sawAnn);
    EXPECT_TRUE(contacts.pickerEntries("Pk4 Nobody").isEmpty());
}

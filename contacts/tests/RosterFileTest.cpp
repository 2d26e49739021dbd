/*
 * Covers moving contacts out of and into a folder as rows of cells. Export picks the named fields
 * and returns one comma-separated line per contact. Import takes a map from field names to columns
 * together with the rows, adds or overwrites contacts, and reports refused rows by name and
 * reason. The request is also an output: the import sets its count and shifts addresses inside its
 * rows. The fixture keeps one folder per test, which the helpers share.
 */
#include "ABFixture.h"

#include <thread>

class RosterFile : public ABFixture {
protected:
    // Makes the folder on first use and returns the same one afterwards; 0 means that none has
    // been made yet. request() calls it too, so building an import is enough to create the folder.
    int folder()
    {
        if (!m_folder)
            m_folder = newFolder();
        return m_folder;
    }

    QVector<QString> exportRows(int f, const std::set<std::string> &fields)
    {
        QVector<QString> rows;
        EXPECT_TRUE(ab->getLocalABContantByFolderid(f, rows, fields));
        return rows;
    }

    // An import of the given rows with columns name, mail, mail2, mail3, mark.
    sImportRostrTag request(std::map<int, std::vector<std::string>> rows, eImportRosterType type = eImportKeep)
    {
        // The numbers are indexes into a row's cells. A row may have fewer cells than there are
        // columns; those it lacks count as empty.
        sImportRostrTag r;
        r.fieldColumns = {{"ContactName", 0}, {"ContactMailAddress", 1}, {"ContactMailAddress2", 2},
                          {"ContactMailAddress3", 3}, {"Mark", 4}};
        r.rows = std::move(rows);
        r.folderId = folder();
        r.importType = type;
        return r;
    }

    using Failures = std::multimap<QString, eImportRosterFailCode>;

    int m_folder = 0;
};

TEST_F(RosterFile, ExportableFields)
{
    // The names are appended behind what the list already holds, so the 20 exportable fields sit
    // at indexes 1 to 20.
    QVector<QString> fields{"before"};
    EXPECT_TRUE(ab->getLocalABFeild(fields));
    ASSERT_EQ(fields.size(), 21);
    EXPECT_EQ(fields[0], "before");
    EXPECT_EQ(fields[1], "ContactName");
    EXPECT_EQ(fields[2], "ContactMailAddress");
    EXPECT_EQ(fields[13], "Mark");
    EXPECT_EQ(fields[20], "HomeAddress");
}

TEST_F(RosterFile, ExportCellsInFixedOrder)
{
    int plain = addContact("Bob", "bob@example.org", folder());
    int comma = addContact("Doe, Jane", "", folder());
    int quotes = addContact("Ann", "", folder());
    std::string mark = "say \"hi\"";
    ab->SetContactInfoByID(quotes, eSetMark, mark);
    mark = "two\nlines";
    ab->SetContactInfoByID(plain, eSetMark, mark);
    (void)comma;

    // The set's order does not matter; columns come in the fixed order.
    const QVector<QString> rows = exportRows(folder(), {"Mark", "ContactName", "NoSuchField"});
    // A cell with a comma, a quote or a line break is quoted, and quotes inside it are doubled.
    // Jane's empty mark leaves her line ending in a comma. An unknown field is passed over as long
    // as a known one is chosen.
    EXPECT_EQ(rows, QVector<QString>({
                        "Ann,\"say \"\"hi\"\"\"",
                        "Bob,\"two\nlines\"",
                        "\"Doe, Jane\",",
                    }));
    // Index 2 is "Doe, Jane", who has neither address nor mark, so just the separator is left.
    EXPECT_EQ(exportRows(folder(), {"ContactMailAddress", "Mark"})[2], ",");
    EXPECT_EQ(exportRows(0, {"ContactName"}).size(), 3);

    unsigned empty = 0;
    ab->CreateNewFloder(empty);
    // An empty folder is a success with no rows, unlike the call below, which fails because no
    // column is left.
    EXPECT_TRUE(exportRows(static_cast<int>(empty), {"ContactName"}).isEmpty());

    // Nothing chosen: no row can be made.
    QVector<QString> none;
    EXPECT_FALSE(ab->getLocalABContantByFolderid(folder(), none, {"NoSuchField"}));
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(RosterFile, ImportAddsRowsAndListsFailures)
{
    const int user = addUser("Corp", "corp@example.org", "C");
    (void)user;
    auto r = request({
        {1, {"张三", "zs@example.org", "", "", "a \"\"quoted\"\" mark"}},
        {2, {"", "", "", ""}},                                   // no address at all
        {3, {"Corp", "corp@example.org"}},                        // a directory user
        {4, {"", "", "second@example.org", "third@example.org"}}, // addresses move up
        {5, {"Dup", "zs@example.org"}},                           // stored by row 1
        {6, {"", "@host.example"}},
        {7, {"nobody", "bare"}},
    });
    Failures failures;
    ASSERT_TRUE(ab->importRoster(r, failures));
    // Rows 1, 4, 6 and 7 go in. Row 7 shows that an address without '@' is accepted.
    EXPECT_EQ(r.importedCount, 4u);
    EXPECT_EQ(failures, Failures({{"", eImportNoAddress}, {"Corp", eImportCorporate}, {"Dup", eImportExists}}));
    // The request's own row was changed: the addresses moved one cell to the left and the last
    // cell was emptied. The name cell stays empty although the contact is stored as "second".
    EXPECT_EQ(r.rows[4], std::vector<std::string>({"", "second@example.org", "third@example.org", ""}));

    std::list<CContactInfoTb> found;
    ab->SearchContact("@", found);
    // Four were added, but the address "bare" has no '@' to match.
    EXPECT_EQ(found.size(), 3u);
    const int zhang = static_cast<int>(scalar("SELECT ContactID FROM CContactInfoTb WHERE ContactName='张三'"));
    EXPECT_EQ(field(zhang, eSetShortPinyin), "ZS");
    // A doubled quote in a cell is stored as a single one, the reverse of what export does.
    EXPECT_EQ(field(zhang, eSetMark), "a \"quoted\" mark");
    EXPECT_EQ(deptIds(zhang), std::vector<int>({folder()}));
    EXPECT_EQ(scalar("SELECT folderRef FROM CContactInfoTb WHERE ContactID=?", zhang), folder());
    // A row without a name takes the part of its first address before the '@', or the host when
    // that part is empty, as in row 6.
    const int moved = static_cast<int>(scalar("SELECT ContactID FROM CContactInfoTb WHERE ContactName='second'"));
    EXPECT_EQ(field(moved, eSetMailAddress2), "third@example.org");
    EXPECT_EQ(field(moved, eSetMailAddress3), "");
    EXPECT_EQ(scalar("SELECT count(*) FROM CContactInfoTb WHERE ContactName='host.example'"), 1);

    // The same file again: every stored row now exists.
    auto again = request(r.rows);
    failures.clear();
    ASSERT_TRUE(ab->importRoster(again, failures));
    EXPECT_EQ(again.importedCount, 0u);
    // The four rows added before now fail as well, next to the three that failed the first time.
    EXPECT_EQ(failures.size(), 7u);
}

TEST_F(RosterFile, ImportOverwriteKeepsIdentity)
{
    int contact = addContact("Old", "old@example.org");
    std::string phone = "123";
    ab->SetContactInfoByID(contact, eSetPhoneNum, phone);
    unsigned group = 0;
    ab->AddEmptyContact(group, 2);
    unsigned c = static_cast<unsigned>(contact);
    int added = 0;
    ab->addContactToGroup(group, c, added);
    addUser("Corp", "corp@example.org", "C");
    // This contact has the same address as the corporate user. The user is what counts, so row 2
    // is refused and Shadow keeps its name even when overwriting.
    addContact("Shadow", "corp@example.org");

    auto r = request({{1, {"李四", "old@example.org", "", "", "note"}}, {2, {"X", "corp@example.org"}}},
                     eImportOverwrite);
    Failures failures;
    ASSERT_TRUE(ab->importRoster(r, failures));
    EXPECT_EQ(r.importedCount, 1u);
    EXPECT_EQ(failures, Failures({{"X", eImportCorporate}}));
    EXPECT_EQ(field(contact, eSetContactName), "李四");
    EXPECT_EQ(field(contact, eSetShortPinyin), "LS");
    EXPECT_EQ(field(contact, eSetMark), "note");
    EXPECT_EQ(field(contact, eSetPhoneNum), ""); // not in the file: emptied
    EXPECT_TRUE(deptIds(contact).empty());       // keeps its own folders
    unsigned count = 0;
    ab->QueryGroupAllContact(group, count);
    // The contact keeps its id when overwritten, so its place in the group survives.
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(scalar("SELECT count(*) FROM CContactInfoTb WHERE ContactName='Shadow'"), 1);
}

TEST_F(RosterFile, ImportEdges)
{
    // No address column: every named row is added, unnamed ones fail.
    sImportRostrTag names;
    names.fieldColumns = {{"ContactName", 0}, {"Mark", 5}};
    // Mark is mapped to column 5, past the end of these rows, and reads as empty. With no address
    // to compare, the two rows named A are both added.
    names.rows = {{1, {"A"}}, {2, {"A"}}, {3, {""}}};
    names.folderId = folder();
    Failures failures;
    ASSERT_TRUE(ab->importRoster(names, failures));
    EXPECT_EQ(names.importedCount, 2u);
    EXPECT_EQ(failures.size(), 1u);

    // A first address with no other address column mapped.
    sImportRostrTag single;
    single.fieldColumns = {{"ContactName", 0}, {"ContactMailAddress", 1}};
    single.rows = {{1, {"n", ""}}};
    single.folderId = folder();
    failures.clear();
    ASSERT_TRUE(ab->importRoster(single, failures));
    EXPECT_EQ(failures, Failures({{"n", eImportNoAddress}}));

    // Not a local folder: nothing happens.
    int accountFolder = 0;
    int exists = 0;
    ab->addAccountInfo("acc", 1, accountFolder, exists);
    // No folder, an account's folder and an unknown id are refused before any row is looked at, so
    // no row is listed as failed.
    for (int target : {-1, accountFolder, 9999}) {
        auto r = request({{1, {"x", "x@example.org"}}});
        r.folderId = target;
        failures.clear();
        EXPECT_FALSE(ab->importRoster(r, failures));
        EXPECT_EQ(r.importedCount, 0u);
        EXPECT_TRUE(failures.empty());
    }
}

// An export or import that ends early, on any road, leaves no transaction
// behind: another thread can write (against one left open, its write would
// fail once the database's busy wait ran out).
TEST_F(RosterFile, EveryEndLeavesTheBookWritable)
{
    addContact("Bob", "bob@example.org", folder());
    // Adds an empty contact from a second thread and waits for it, so ok is set before it is
    // returned.
    auto writesAtOnce = [this] {
        bool ok = false;
        std::thread other([&] {
            unsigned id = 0;
            ok = ab->AddEmptyContact(id, 1);
        });
        other.join();
        return ok;
    };

    QVector<QString> rows;
    EXPECT_FALSE(ab->getLocalABContantByFolderid(folder(), rows, {"NoSuchField"}));
    EXPECT_TRUE(writesAtOnce()) << "export with nothing chosen";

    Failures failures;
    auto missing = request({{1, {"x", "x@example.org"}}});
    missing.folderId = 9999;
    EXPECT_FALSE(ab->importRoster(missing, failures));
    EXPECT_TRUE(writesAtOnce()) << "import into no folder";

    // Rows too large for a database held at its present size.
    const std::string big(200000, 'x');
    auto full = request({{1, {"a", "a@example.org", "", "", big}}, {2, {"b", "b@example.org", "", "", big}}});
    db().setSizeLimit(1);
    // The import is all or nothing: when a write fails, neither row stays in the book and no
    // failures are listed.
    EXPECT_FALSE(ab->importRoster(full, failures));
    // The limit is lifted before the next check, whose own write would otherwise lack room.
    db().setSizeLimit(0);
    EXPECT_TRUE(writesAtOnce()) << "import ended by a failed write";
    EXPECT_EQ(scalar("SELECT count(*) FROM CContactInfoTb WHERE ContactName IN ('a', 'b')"), 0);
    EXPECT_TRUE(failures.empty());
}

// The core's own mail database has the same file name and table names with
// other columns: beside it the layer stays closed and leaves the file alone.
#include "tamsin/CDBMailList.h"
#include "tamsin/CTamsin.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The foreign file must exist in the working directory before getInstance(), because creating the
// singleton already tries to open the database. The block ends before the snapshot, so the other
// database object is destroyed by then.
TEST(TamsinLibForeignFileTest, OtherMailStoreIsNotOpenedNorChanged)
{
    testsupport::TempDir dir;
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    {
        sqlstore::Options o(dir.file("tamsin.fdb"));
        o.schema = "CREATE TABLE CMailInfo(uDbMailUid INTEGER PRIMARY KEY AUTOINCREMENT, sMailUid TEXT,"
                   " cMailTime INTEGER, iDelFalg INTEGER, iReceiveStatus INTEGER, uFolderID INTEGER);"
                   "CREATE TABLE CMailFolderInfo(uFolderId INTEGER PRIMARY KEY AUTOINCREMENT, uParentId INTEGER);"
                   "INSERT INTO CMailInfo(sMailUid) VALUES('kept');";
        sqlstore::Database other(o);
        ASSERT_EQ(other.open(), sqlstore::OpenResult::Created);
    }
    const std::string before = bytes(dir.file("tamsin.fdb"));
    // Two failed reads would both give "" and pass the last comparison, so the snapshot must hold
    // something.
    ASSERT_FALSE(before.empty());

    CTamsin *db = CTamsin::getInstance();
    EXPECT_FALSE(db->isDbOpen());
    EXPECT_EQ(db->getDB(), nullptr);
    CMailInfo m;
    m.uDbMailUid = 1;
    EXPECT_EQ(db->addMail(m), -3);
    CDBMailList list;
    MAIL_SORT_TYPE sort{};
    EXPECT_FALSE(list.QueryCurretMailFolderSortType(1, sort));
    // An explicit second attempt must be refused as well, and the byte comparison after it covers
    // all the calls above.
    EXPECT_FALSE(db->openDataBase());

    EXPECT_EQ(bytes(dir.file("tamsin.fdb")), before);
}

} // namespace

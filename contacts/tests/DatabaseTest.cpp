/*
 * Checks what opening the address book does with the files it finds: none, a good one, an
 * unreadable one with or without a backup, and a folder where no file can be made. The tests that
 * replace files do so between stop() and start(), while the database is closed, and then look at
 * the data through ab and at the files in the current folder. An unreadable file must never be
 * overwritten or deleted, because it may hold the user's only copy.
 */
#include "ABFixture.h"

#include <QDir>
#include <QFile>

namespace {

// A file that cannot be opened gives an empty array, so comparing it with the expected bytes fails
// instead of passing unnoticed.
QByteArray readAll(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because the ASSERT macros need that. A failure here leaves only this helper, not
// the test that called it.
void writeAll(const std::string &path, const QByteArray &bytes)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The text lacks the header that every SQLite database starts with, so SQLite rejects the file as
// not being a database.
const QByteArray kGarbage = QByteArray("this is no address book, but the user's bytes\n").repeated(100);

} // namespace

class AddressBookDb : public ABFixture {
protected:
    QStringList asideFiles() const
    {
        return QDir(QDir::currentPath()).entryList({"mailABDb_unreadable_*.fdb"}, QDir::Files);
    }
    // SQLite keeps the limit in pages, hence the product. The limit belongs to the connection and
    // is not saved in the file, so it has to be set at every opening, also after a restore. The
    // expected 314572800 bytes are 300 * 1024 * 1024.
    long long sizeLimit()
    {
        return scalar("PRAGMA max_page_count") * scalar("PRAGMA page_size");
    }
    unsigned contactCount()
    {
        unsigned count = 0;
        EXPECT_TRUE(ab->GetAllLocalContact(count));
        return count;
    }
};

TEST_F(AddressBookDb, FreshStartCreatesFileWithLimit)
{
    EXPECT_TRUE(QFile::exists("mailABDb.fdb"));
    EXPECT_FALSE(CAddressBookDB::getInstance()->usedBackup());
    EXPECT_EQ(sizeLimit(), 314572800);
    EXPECT_EQ(CAddressBookDB::getInstance(), CAddressBookDB::getInstance());
}

TEST_F(AddressBookDb, RestartFindsEverything)
{
    const int contact = addContact("张三", "zs@example.org", 1);
    unsigned folder = 0;
    ASSERT_TRUE(ab->CreateNewFloder(folder));
    restart();
    EXPECT_EQ(field(contact, eSetMailAddress), "zs@example.org");
    EXPECT_EQ(field(contact, eSetShortPinyin), "ZS");
    QVector<int> folders;
    EXPECT_TRUE(ab->getAllFolderid(folders, 1));
    // Folder 1 is the default folder that every new database has, and the created one follows it.
    EXPECT_EQ(folders, QVector<int>({1, static_cast<int>(folder)}));
}

TEST_F(AddressBookDb, UnreadableFileIsMovedAsideAndBackupRestored)
{
    addContact("备份", "backup@example.org");
    stop();
    ASSERT_TRUE(QFile::copy("mailABDb.fdb", "mailABDb_Backup.fdb"));
    writeAll(file("mailABDb.fdb"), kGarbage);

    start();
    EXPECT_TRUE(CAddressBookDB::getInstance()->usedBackup());
    EXPECT_EQ(contactCount(), 1u);
    // The backup has become the live database, so no file is left under its name.
    EXPECT_FALSE(QFile::exists("mailABDb_Backup.fdb"));
    EXPECT_EQ(sizeLimit(), 314572800);
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(file(aside[0].toStdString())), kGarbage); // nothing of the user's is lost
}

TEST_F(AddressBookDb, UnreadableFileWithoutBackupStartsEmpty)
{
    addContact("lost", "lost@example.org");
    stop();
    writeAll(file("mailABDb.fdb"), kGarbage);

    start();
    EXPECT_EQ(contactCount(), 0u);
    std::string name;
    EXPECT_TRUE(ab->GetFolderNameByID(1, name));
    EXPECT_EQ(name, "未分组");
    EXPECT_EQ(sizeLimit(), 314572800);
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(readAll(file(asideFiles()[0].toStdString())), kGarbage);
}

TEST_F(AddressBookDb, UnreadableBackupIsKeptAsideToo)
{
    stop();
    writeAll(file("mailABDb.fdb"), kGarbage);
    // The extra word makes the two files differ. Both must end up aside under names of their own,
    // so the second move may not replace the first.
    writeAll(file("mailABDb_Backup.fdb"), kGarbage + "backup");

    start();
    EXPECT_EQ(contactCount(), 0u);
    EXPECT_EQ(asideFiles().size(), 2);
}

// With no usable database every operation fails instead of touching anything.
TEST_F(AddressBookDb, OperationsFailWithoutDatabase)
{
    stop();
    // A current folder that no longer exists: no database can be made there.
    ASSERT_TRUE(QDir().mkdir("gone"));
    ASSERT_TRUE(QDir::setCurrent("gone"));
    ASSERT_TRUE(QDir().rmdir(QDir::currentPath()));
    start();
    EXPECT_FALSE(CAddressBookDB::getInstance()->isDbOpen());

    unsigned id = 0;
    // The 7 shows that a failed count leaves the caller's value alone.
    unsigned count = 7;
    EXPECT_FALSE(ab->AddEmptyContact(id, 1));
    EXPECT_FALSE(ab->GetAllLocalContact(count));
    EXPECT_EQ(count, 7u);
    CContactInfoTb group;
    group.ContactName = "g";
    std::list<CContactInfoTb> members;
    // The calls with int results have their own codes for a missing database: 3 here and -1 for
    // AlterContact.
    EXPECT_EQ(ab->AddGroupInfo(group, members), 3);
    EXPECT_EQ(ab->AlterContact(group), -1);
    std::vector<int> ids;
    EXPECT_FALSE(ab->getContactidByindex_wirteMail("a", ids));
}

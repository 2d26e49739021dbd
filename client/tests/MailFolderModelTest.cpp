// The folder tree model over a seeded store: its roles for each kind of
// folder, the look-ups by folder id and Qt's model checks.
#include "FolderTreeFixture.h"

#include <QAbstractItemModelTester>

namespace {

using M = MailFolderModel;

class MailFolderModelTest : public FolderTreeFixture {};

// Makes rows the model itself never hands out (the root, "no folder", a
// second column).
class ForgedRows : public MailFolderModel {
public:
    ForgedRows() : MailFolderModel(nullptr) {}
    QModelIndex forge(int row, int column, int id) const { return createIndex(row, column, quintptr(id)); }
};

} // namespace

TEST_F(MailFolderModelTest, RolesOfEachKindOfFolder)
{
    struct Row {
        const char *name;
        int folder;
        bool leaf, account, user, system, inSystem, usual, trash, spam, showUnread;
        int unread, mails;
    };
    const Row rows[] = {
        // name       folder    leaf   acct   user   sys    inSys  usual  trash  spam   show   unread mails
        {"account", imap, false, true, false, false, false, false, false, false, false, 0, 0},
        {"inbox", inbox, false, false, false, true, true, false, false, false, true, 1, 2},
        {"drafts", drafts, true, false, false, true, true, false, false, false, false, 1, 1},
        {"sent", sent, true, false, false, true, true, false, false, false, true, 0, 0},
        {"deleted", trash, true, false, false, true, true, false, true, false, true, 0, 0},
        {"spam", spam, true, false, false, true, true, false, false, true, true, 0, 0},
        {"user below account", projects, false, false, true, false, false, false, false, false, true, 1, 1},
        {"user three deep", quarter, true, false, true, false, false, false, false, false, true, 0, 0},
        {"user below inbox", receipts, true, false, true, false, true, false, false, false, true, 0, 0},
        {"usual", usual, true, false, false, false, false, true, false, false, true, 0, 0},
        {"pop inbox", popInbox, true, false, false, true, true, false, false, false, true, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const QModelIndex i = rowOf(r.folder);
        ASSERT_TRUE(i.isValid());
        EXPECT_EQ(i.data(M::FolderIdRole).toInt(), r.folder);
        EXPECT_EQ(i.data(Qt::DisplayRole).toString(), IMailFolder::Instance()->shownName(r.folder));
        EXPECT_FALSE(i.data(Qt::DisplayRole).toString().isEmpty());
        EXPECT_EQ(i.data(M::IsLeafFolderRole).toBool(), r.leaf);
        EXPECT_EQ(i.data(M::IsAccountFolderRole).toBool(), r.account);
        EXPECT_EQ(i.data(M::IsUserFolderRole).toBool(), r.user);
        EXPECT_EQ(i.data(M::IsSystemFolderRole).toBool(), r.system);
        EXPECT_EQ(i.data(M::InSystemSubtreeRole).toBool(), r.inSystem);
        EXPECT_EQ(i.data(M::IsUsualFolderRole).toBool(), r.usual);
        EXPECT_EQ(i.data(M::IsTrashRole).toBool(), r.trash);
        EXPECT_FALSE(i.data(M::IsDeletedFolderRole).toBool());
        EXPECT_EQ(i.data(M::IsSpamRole).toBool(), r.spam);
        EXPECT_EQ(i.data(M::ShowUnreadRole).toBool(), r.showUnread);
        EXPECT_EQ(i.data(M::UnreadCountRole).toInt(), r.unread);
        EXPECT_EQ(i.data(M::MailCountRole).toInt(), r.mails);
        // Roles 257 to 259 and any unknown role answer nothing.
        for (int unknown : {Qt::UserRole + 1, Qt::UserRole + 2, Qt::UserRole + 3, Qt::UserRole + 40, int(Qt::ToolTipRole)})
            EXPECT_FALSE(i.data(unknown).isValid()) << unknown;
    }
    EXPECT_EQ(rowOf(projects).data().toString(), QStringLiteral("Projects"));
    EXPECT_FALSE(M::instance()->data(QModelIndex(), M::FolderIdRole).isValid());
}

TEST_F(MailFolderModelTest, ShapeFollowsTheStore)
{
    M *model = M::instance();
    const ForgedRows forged;
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data(M::FolderIdRole).toInt(), imap);
    EXPECT_EQ(model->index(1, 0).data(M::FolderIdRole).toInt(), pop);
    EXPECT_FALSE(model->index(2, 0).isValid());
    EXPECT_FALSE(model->index(0, 1).isValid());
    EXPECT_EQ(model->columnCount(), 1);

    const QModelIndex account = model->index(0, 0);
    EXPECT_EQ(model->rowCount(account), 7); // five system folders, Projects, Usual
    // Column 1 has no children, whatever the row.
    EXPECT_EQ(model->rowCount(forged.forge(0, 1, imap)), 0);
    EXPECT_FALSE(model->parent(account).isValid());
    EXPECT_EQ(model->parent(rowOf(quarter)), rowOf(year));
    EXPECT_EQ(model->parent(rowOf(inbox)), account);

    // A folder added to the store is there at the next question.
    const int later = addFolder(projects, "Later");
    EXPECT_TRUE(rowOf(later).isValid());
    EXPECT_EQ(model->rowCount(rowOf(projects)), 2);
}

TEST_F(MailFolderModelTest, LookUpsByFolderId)
{
    M *model = M::instance();
    const ForgedRows forged;
    for (int id : {1, -1}) {
        EXPECT_FALSE(M::folderIndex(id).isValid()) << id;
        EXPECT_FALSE(M::accountIndex(id).isValid()) << id;
        EXPECT_FALSE(model->findFolder(id).isValid()) << id;
        // Forged rows of the root and of "no folder" answer no role.
        EXPECT_FALSE(forged.forge(0, 0, id).data(M::FolderIdRole).isValid()) << id;
        EXPECT_FALSE(forged.forge(0, 0, id).data(Qt::DisplayRole).isValid()) << id;
    }
    EXPECT_EQ(M::folderIndex(imap), model->index(0, 0));
    EXPECT_EQ(M::folderIndex(pop), model->index(1, 0));
    EXPECT_EQ(M::accountIndex(popInbox), model->index(1, 0));
    EXPECT_EQ(M::accountIndex(quarter), model->index(0, 0));
    EXPECT_EQ(M::firstLevelFolder(quarter), imap);
    EXPECT_EQ(model->findFolder(quarter, rowOf(projects)), rowOf(quarter));
    EXPECT_FALSE(model->findFolder(quarter, rowOf(inbox)).isValid()); // not below the inbox
    EXPECT_FALSE(M::folderIndex(999999).isValid());
}

TEST_F(MailFolderModelTest, PassesQtModelChecks)
{
    QAbstractItemModelTester tester(M::instance(), QAbstractItemModelTester::FailureReportingMode::Warning);
    // The tester walks the whole tree at construction; a second pass over
    // a grown tree.
    addFolder(quarter, "Deeper");
    QAbstractItemModelTester again(M::instance(), QAbstractItemModelTester::FailureReportingMode::Warning);
}

TEST_F(MailFolderModelTest, OperationsReachTheStore)
{
    M::markAllRead(rowOf(inbox));
    EXPECT_EQ(rowOf(inbox).data(M::UnreadCountRole).toInt(), 0);
    M::clearFolder(rowOf(projects));
    EXPECT_EQ(rowOf(projects).data(M::MailCountRole).toInt(), 0);
    EXPECT_EQ(rowOf(trash).data(M::MailCountRole).toInt(), 1);
    M::completelyClearFolder(rowOf(trash));
    EXPECT_EQ(rowOf(trash).data(M::MailCountRole).toInt(), 0);
}

// The folder tree's context menus and folder actions in both editions.
#include "FolderTreeFixture.h"
#include "UDiskEditionTest.h"

#include "browse/MailFolder.h"

#include "basewidgets/Action.h"

#include <QAction>
#include <QMenu>

namespace {

// Checks that the folder tree offers and performs what each edition allows: the menu texts for
// each kind of folder, the signals behind an account's entries, and marking a folder read. The
// fixture builds a new tree over the base fixture's folders for each test. Expectations are given
// as pairs, desktop value first, from which ForEdition takes the one for the edition compiled in.
class UDiskEditionFolderTree : public FolderTreeFixture {
protected:
    void SetUp() override
    {
        FolderTreeFixture::SetUp();
        tree = std::make_unique<MailFolder>();
    }
    void TearDown() override
    {
        // The tree goes before the base fixture is torn down, the reverse of SetUp; left to the
        // member's destructor, it would outlive that teardown.
        tree.reset();
        FolderTreeFixture::TearDown();
    }

    std::unique_ptr<MailFolder> tree;
};

} // namespace

TEST_F(UDiskEditionFolderTree, ContextMenusByKindOfFolder)
{
    const struct {
        const char *name;
        int folder;
        QStringList desktop;
        QStringList udisk;
    } rows[] = {
        {"IMAP account", imap, {"receive mail", "New folder", "account setting"}, {"receive mail", "account setting"}},
        {"POP3 account", pop, {"receive mail", "New folder", "account setting"}, {"receive mail", "account setting"}},
        {"inbox", inbox, {"Mark all readed", "Import mail"}, {}},
        {"deleted mail", trash, {"Mark all readed", "Import mail"}, {}},
        {"user folder", projects, {"New folder", "Rename", "Delete", "|", "Mark all readed", "Import mail"}, {}},
        {"user folder three deep", quarter, {"New folder", "Rename", "Delete", "|", "Mark all readed", "Import mail"},
         {}},
        {"user folder in the inbox", receipts, {"New folder", "Rename", "Delete", "|", "Mark all readed", "Import mail"},
         {}},
        {"usual folder", usual, {}, {}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        std::unique_ptr<QMenu> menu = tree->contextMenu(rowOf(r.folder));
        EXPECT_EQ(MenuTexts(*menu), ForEdition(r.desktop, r.udisk));
    }

    // The account's two entries reach the tool bar's commands in both editions.
    int receives = 0;
    int settings = 0;
    QObject::connect(tree.get(), &MailFolder::sigReceiveMail, [&] { ++receives; });
    QObject::connect(tree.get(), &MailFolder::sigAccountSetting, [&] { ++settings; });
    std::unique_ptr<QMenu> menu = tree->contextMenu(rowOf(pop));
    // Position finds the entries in both editions: "New folder", which only the desktop has, lies
    // between the first and the last.
    menu->actions().first()->trigger();
    menu->actions().last()->trigger();
    EXPECT_EQ(receives, 1);
    EXPECT_EQ(settings, 1);
}

TEST_F(UDiskEditionFolderTree, MarkAllReadIsNoActionOfTheEdition)
{
    EXPECT_EQ(Action(ActionMarkFolderRead)->text(), ForEdition(QStringLiteral("Mark all readed"), QString()));
    // Triggered anyway (the tool bar's hidden button), it marks nothing in the edition.
    tree->setCurrentIndex(rowOf(inbox));
    const int unread = rowOf(inbox).data(MailFolderModel::UnreadCountRole).toInt();
    // With nothing unread, both editions would end at 0 and the last check could not tell them
    // apart.
    ASSERT_GT(unread, 0);
    Action(ActionMarkFolderRead)->trigger();
    folders.waitWorkers();
    // The desktop edition marks them; the edition's count must stay as it is.
    waitFor([&] { return rowOf(inbox).data(MailFolderModel::UnreadCountRole).toInt() != unread; },
            ForEdition(testsupport::kHangLimitMs, 500));
    EXPECT_EQ(rowOf(inbox).data(MailFolderModel::UnreadCountRole).toInt(), ForEdition(0, unread));
}

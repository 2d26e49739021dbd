// The mail list's context menu in both editions, by row and selection.
#include "MailListTestFixture.h"
#include "ShellFakes.h"
#include "UDiskEditionTest.h"

#include "browse/MailListModel.h"
#include "browse/MailListView.h"
#include "browse/MailReaderWindow.h"
#include "compose/MailWriterWindow.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <memory>

namespace {

// Builds one list view over freshly seeded mails for each test. The seeding and show(96) come
// before the view is created, and the view goes away before the base fixture is torn down, so it
// does not outlive the data it displays.
class UDiskEditionMailList : public SeededMailList {
protected:
    void SetUp() override
    {
        SeededMailList::SetUp();
        seed();
        show(96);
        view = std::make_unique<MailListView>();
        view->resize(1000, 620);
        view->show();
        settle();
    }
    void TearDown() override
    {
        view.reset();
        MailWriterWindow::closeAll();
        // Objects released with deleteLater() are destroyed only when their DeferredDelete event
        // is delivered; delivering those events here destroys them before the base fixture's
        // teardown.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SeededMailList::TearDown();
    }

    // Flattens a menu to comparable text, keeping separators as "-" so that a missing or doubled
    // one also fails the comparison.
    static QStringList Texts(const QMenu &menu)
    {
        QStringList out;
        for (QAction *action : menu.actions())
            out << (action->isSeparator() ? QStringLiteral("-") : action->text().trimmed());
        return out;
    }

    std::unique_ptr<MailListView> view;
};

} // namespace

// Rows (newest first): today 3, 2, 1, 0; yesterday 6, 5, 4. seeded[3] is
// unread, seeded[4] read and starred, seeded[6] read.
TEST_F(UDiskEditionMailList, ContextMenuByRowAndSelection)
{
    const QStringList replies = {"reply", "reply all", "forward", "edit again", "-"};
    const QStringList rule = {"Create rule from this mail", "-"};
    const QStringList deletes = {"delete", "completely delete"};
    // The mark entries follow the selected mails' state: mail 4, read and starred, yields "Mark
    // UnReaded" and "Cancel Star", while the pair 3 and 6, of which 3 is unread, yields "Mark
    // Readed". Entries for a single mail, such as the replies, drop out once two are selected.
    const struct {
        const char *name;
        int mailRow; // -1: the first group's row
        // Positions in the seeded list, not mail ids; the loop translates them before selecting.
        std::vector<int> selected;
        QStringList desktop;
        QStringList udisk;
    } rows[] = {
        {"group, nothing selected", -1, {}, {}, {}},
        {"group, one mail selected", -1, {6}, {}, {}},
        {"group, two mails selected", -1, {3, 6},
         QStringList{"Mark Readed", "Mark Star", "-", "move to", "-", "Spam", "Export mail"} + deletes, deletes},
        {"one mail's row", 4, {4},
         replies + rule + QStringList{"Mark UnReaded", "Cancel Star", "-", "move to", "-", "Spam", "Export mail"} + deletes,
         replies + deletes},
        {"a mail's row among two selected", 3, {3, 6},
         QStringList{"Mark Readed", "Mark Star", "-", "move to", "-", "Spam", "Export mail"} + deletes, deletes},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        QSet<int> ids;
        for (int n : r.selected)
            ids.insert(seeded[size_t(n)]);
        view->setSelectedIds(ids);
        const QModelIndex pressed = r.mailRow < 0 ? MailListModel::instance()->index(0, 0)
                                                  : MailListModel::instance()->indexOfId(seeded[size_t(r.mailRow)], 2);
        ASSERT_TRUE(pressed.isValid());
        std::unique_ptr<QMenu> menu = view->contextMenu(pressed);
        // An empty expected list still needs a menu object, because the pointer is dereferenced
        // without a check: contextMenu() has to return an empty menu, not null.
        EXPECT_EQ(Texts(*menu), ForEdition(r.desktop, r.udisk));
    }

    // "edit again" opens the writer for the pressed mail in both editions.
    view->setSelectedIds({seeded[4]});
    std::unique_ptr<QMenu> one = view->contextMenu(MailListModel::instance()->indexOfId(seeded[4], 2));
    // Position 3 follows "reply", "reply all" and "forward"; the index works in both editions
    // because both menus for a single mail begin with the same reply entries.
    one->actions().at(3)->trigger();
    // Stops the test here when no writer opened, since last() on an empty list is undefined.
    ASSERT_FALSE(MailWriterWindow::windows().isEmpty());
    EXPECT_EQ(MailWriterWindow::windows().last()->mailId(), seeded[4]);
    EXPECT_EQ(MailWriterWindow::windows().last()->writeType(), 4);
}

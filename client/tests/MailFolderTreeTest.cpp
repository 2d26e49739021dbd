// The left pane's folder tree over a seeded store: the folder actions'
// states, the context menus, deleting with the neighbour selection, the
// clear questions, the restore of the remembered folder, the delegate's
// drawing and a picture of the pane.
#include "FolderTreeFixture.h"

#include "browse/LeftNavigation.h"
#include "browse/MailFolder.h"
#include "browse/MailFolderDelegate.h"

#include "basewidgets/Action.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/WidgetUtil.h"
#include "testsupport/HangLimit.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using M = MailFolderModel;

// Each test gets its own MailFolder widget over the store that the base fixture seeds. Tests
// change the current index or trigger an action by its number, then read the effect from the
// actions, the model M::instance() and mailList.shownFolder. The model and the actions are reached
// through global accessors, so a test sets up the state it depends on itself.
class MailFolderTree : public FolderTreeFixture {
protected:
    void SetUp() override
    {
        // The base goes first, so the store and the model's data are there when the tree is built.
        FolderTreeFixture::SetUp();
        tree = std::make_unique<MailFolder>();
        tree->resize(260, 600);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the widget goes while everything it was built on still exists.
        tree.reset();
        FolderTreeFixture::TearDown();
    }

    // A failed ASSERT here only returns from this helper. The calling test then goes on with the
    // earlier selection, and the folder id in the message tells which row was not found.
    void select(int folderId)
    {
        const QModelIndex row = rowOf(folderId);
        ASSERT_TRUE(row.isValid()) << folderId;
        tree->setCurrentIndex(row);
    }
    // An invalid index gives an empty QVariant, which toInt() turns into 0, so 0 means that
    // nothing is selected.
    int currentId() const { return tree->currentIndex().data(M::FolderIdRole).toInt(); }

    // The enabled states of actions 12 to 17 and 10, as "1" and "0".
    static std::string states()
    {
        std::string out;
        // The order of this list fixes the position of each digit: the first six stand for 12 to
        // 17 and the last for 10. "0001111", for example, means 12, 13 and 14 are off and 15, 16,
        // 17 and 10 are on.
        for (int action : {12, 13, 14, 15, 16, 17, 10})
            out += Action(action)->isEnabled() ? '1' : '0';
        return out;
    }

    std::unique_ptr<MailFolder> tree;
};

} // namespace

TEST_F(MailFolderTree, ActionsFollowTheSelectedFolder)
{
    struct Row {
        const char *name;
        int folder;         // 0: nothing selected
        const char *states; // 12 new, 13 rename, 14 delete, 15 mark read, 16 clear, 17 import, 10
        const char *spam;
    };
    // The rows named empty differ from the inbox in the digits of 15 and 16: without mails there
    // is nothing to mark or clear, while 17 and 10 stay on. The row without a selection comes
    // last, so that a folder is current when the index is cleared.
    const Row rows[] = {
        {"account", imap, "1000001", "     Spam"},
        {"inbox (one unread of two)", inbox, "0001111", "     Spam"},
        {"drafts (one unread)", drafts, "0001111", "     Spam"},
        {"sent (empty)", sent, "0000011", "     Spam"},
        {"deleted (empty)", trash, "0000011", "     Spam"},
        {"spam (empty)", spam, "0000011", "     Non Spam"},
        {"user folder", projects, "1111111", "     Spam"},
        {"user folder three deep", quarter, "1110011", "     Spam"},
        {"user folder in the inbox", receipts, "0110011", "     Spam"},
        {"usual folder", usual, "1000000", "     Spam"},
        {"nothing", 0, "0000000", nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        if (r.folder) {
            select(r.folder);
            EXPECT_EQ(mailList.shownFolder, r.folder);
        } else {
            // Clearing the current index has to reach the mail list as well, which is then told -1
            // in place of a folder id.
            tree->selectionModel()->clearCurrentIndex();
            EXPECT_EQ(mailList.shownFolder, -1);
        }
        EXPECT_EQ(states(), r.states);
        // With nothing selected the row gives no text for the spam action, so only the enabled
        // states are compared.
        if (r.spam) {
            EXPECT_EQ(Action(ActionSpam)->text(), QString::fromUtf8(r.spam));
        }
    }
}

TEST_F(MailFolderTree, ContextMenusByKindOfFolder)
{
    struct Row {
        const char *name;
        int folder;
        QStringList entries;
    };
    // MenuTexts gives a separator as "|". The usual folder still gets a menu object, but one
    // without entries, because the loop dereferences the pointer for every row.
    const Row rows[] = {
        {"account", imap, {"receive mail", "New folder", "account setting"}},
        {"inbox", inbox, {"Mark all readed", "Import mail"}},
        {"user folder", projects, {"New folder", "Rename", "Delete", "|", "Mark all readed", "Import mail"}},
        {"usual folder", usual, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // contextMenu hands the menu over without showing it, so its entries can be read with no
        // popup and no event loop.
        std::unique_ptr<QMenu> menu = tree->contextMenu(rowOf(r.folder));
        EXPECT_EQ(MenuTexts(*menu), r.entries);
    }

    int receives = 0;
    int settings = 0;
    QObject::connect(tree.get(), &MailFolder::sigReceiveMail, [&] { ++receives; });
    QObject::connect(tree.get(), &MailFolder::sigAccountSetting, [&] { ++settings; });
    std::unique_ptr<QMenu> menu = tree->contextMenu(rowOf(pop));
    // The entries are triggered by position: 0 is "receive mail" and 2 is "account setting", as in
    // the account row above. Inserting an entry before them means changing these numbers too.
    menu->actions().at(0)->trigger();
    menu->actions().at(2)->trigger();
    EXPECT_EQ(receives, 1);
    EXPECT_EQ(settings, 1);
}

TEST_F(MailFolderTree, RightPressShowsTheMenuLeftPressDoesNot)
{
    // The row's rectangle and the mouse events need a tree that has been laid out on screen.
    tree->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get(), testsupport::kHangLimitMs));
    QStringList shown;
    // The timer is armed before the press, because the open menu can hold the press in an event
    // loop of its own. The timer then fires inside that loop, notes the entries and closes the
    // menu, which lets the press return. With no popup open, shown stays as it was.
    auto closeNextMenu = [&] {
        QTimer::singleShot(50, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                shown = MenuTexts(*menu);
                menu->close();
            }
        });
    };
    const QRect inboxRect = tree->visualRect(rowOf(inbox));
    closeNextMenu();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, inboxRect.center());
    // The wait outlasts the 50 ms timer, so the timer has looked for a popup, and found none,
    // before shown is checked. It also keeps this timer from firing during the right press below.
    QTest::qWait(100);
    EXPECT_TRUE(shown.isEmpty());

    closeNextMenu();
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, inboxRect.center());
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, inboxRect.center());
    EXPECT_EQ(shown, (QStringList{"Mark all readed", "Import mail"}));
    // The left click already selected the inbox, so this says that the right press and the closed
    // menu left the selection there.
    EXPECT_EQ(currentId(), inbox);
}

TEST_F(MailFolderTree, DeletingMovesTheSelectionToANeighbour)
{
    // Real deletes on the POP3 account, whose folders live in the store alone.
    const int parent = addFolder(pop, "Parent");
    addFolder(parent, "A");
    addFolder(parent, "B");
    addFolder(parent, "C");
    // The folders were added straight to the store, so the tree must load them again before rowOf
    // can find them.
    tree->resetModel();
    tree->expandAll();
    M *model = M::instance();
    const QModelIndex parentRow = rowOf(parent);
    ASSERT_EQ(model->rowCount(parentRow), 3);
    // The ids are read by row from the model, so the test does not assume in which order it lists
    // A, B and C. Ids also stay usable after the second reset below, which model indexes do not.
    const int middle = model->index(1, 0, parentRow).data(M::FolderIdRole).toInt();
    const int last = model->index(2, 0, parentRow).data(M::FolderIdRole).toInt();
    const int only = addFolder(middle, "Only");
    tree->resetModel();
    tree->expandAll();

    select(last);
    // The last of the siblings has the row before it as its neighbour.
    EXPECT_EQ(tree->neighbourId(), middle);
    Action(ActionDeleteFolder)->trigger();
    // The deletion finishes later, so the test waits until the selection has moved before it asks
    // the store.
    ASSERT_TRUE(waitFor([&] { return currentId() == middle; }));
    EXPECT_FALSE(IMailFolder::Instance()->isExist(last));

    select(only);
    // An only child has no sibling left to go to, so its parent is the neighbour.
    EXPECT_EQ(tree->neighbourId(), middle);
    Action(ActionDeleteFolder)->trigger();
    ASSERT_TRUE(waitFor([&] { return !IMailFolder::Instance()->isExist(only) && currentId() == middle; }));
    EXPECT_EQ(mailList.shownFolder, middle);
}

TEST_F(MailFolderTree, DeleteIsRefusedForAFolderWithSubfoldersOrMail)
{
    // The folder has a mail but no subfolder, so the refusal can only come from the mail. The year
    // folder covers the other reason.
    const int withMail = addFolder(pop, "Kept");
    addMail(withMail, pop, true);
    tree->resetModel();
    struct Row {
        const char *name;
        int folder;
        const char *text;
    };
    const Row rows[] = {
        {"subfolder", year, "Could not delete the folder that included sub folders."},
        {"one mail", withMail, "Please delete the folder in the mail first, then delete this folder."},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        QStringList said;
        // The handler answers OK to the dialogs that open while this row runs and collects the
        // message box texts. Comparing with a list of one text also proves that a single box
        // appeared.
        DialogAnswers answers([&](QDialog *dialog) {
            if (auto *box = qobject_cast<Messagebox *>(dialog))
                said << box->text();
            return int(QMessageBox::Ok);
        });
        select(r.folder);
        Action(ActionDeleteFolder)->trigger();
        EXPECT_EQ(said, QStringList{QString::fromUtf8(r.text)});
        // A delete that was started in spite of the message would run on a worker. Without this
        // wait the folder could still exist at the check and vanish just after it.
        folders.waitWorkers();
        EXPECT_TRUE(IMailFolder::Instance()->isExist(r.folder));
    }
}

TEST_F(MailFolderTree, ClearingAsksByKindOfFolder)
{
    // Spam is seeded empty, and the clear action is off for an empty folder, so it needs a mail
    // before it can be cleared.
    addMail(spam, imap, true);
    struct Row {
        const char *name;
        int folder;
        int answer;
        const char *question;
        int mailsAfter;
    };
    // The order matters: the refused row must leave the inbox's 2 mails in place, because the row
    // after it moves those same mails.
    const Row rows[] = {
        {"spam, for good", spam, QMessageBox::Ok, "Are you sure you want to completely delete all the mails in this folder?", 0},
        {"inbox, refused", inbox, QMessageBox::Cancel,
         "Are you sure you want to delete all the mails in this folder?\nMails will be moved to deleted folder.", 2},
        {"inbox, moved", inbox, QMessageBox::Ok,
         "Are you sure you want to delete all the mails in this folder?\nMails will be moved to deleted folder.", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        QStringList said;
        DialogAnswers answers([&](QDialog *dialog) {
            if (auto *box = qobject_cast<Messagebox *>(dialog)) {
                said << box->text();
                // Cancel is the default button, so pressing Enter without reading the question
                // deletes nothing.
                EXPECT_TRUE(box->button(QMessageBox::Cancel)->isDefault());
            }
            return r.answer;
        });
        select(r.folder);
        Action(ActionClearFolder)->trigger();
        EXPECT_EQ(said, QStringList{QString::fromUtf8(r.question)});
        EXPECT_EQ(rowOf(r.folder).data(M::MailCountRole).toInt(), r.mailsAfter);
    }
    // The count of 2 also shows that the spam mail, deleted for good, did not pass through this
    // folder.
    EXPECT_EQ(rowOf(trash).data(M::MailCountRole).toInt(), 2) << "the inbox's mails went to the deleted folder";
}

TEST_F(MailFolderTree, ImportAsksForMailFilesThroughTheChooser)
{
    // No files are supplied, so the test covers the request to the chooser and not an import after
    // it.
    FileChoices choices(QList<QStringList>{});
    select(projects);
    Action(ActionImportMail)->trigger();
    ASSERT_EQ(choices.asked.size(), 1);
    EXPECT_EQ(choices.asked[0].kind, FileChooserKind::OpenFiles);
    EXPECT_EQ(choices.asked[0].filter, QStringLiteral("mail (*.eml)"));
    EXPECT_EQ(choices.asked[0].caption, QStringLiteral("Select one or more files to import"));
}

TEST_F(MailFolderTree, RestoreSelectsTheRememberedFolderOrTheFirstInbox)
{
    struct Row {
        const char *name;
        QString remembered; // empty: no setting
        int expected;
    };
    // Four kinds of unusable value lead to the first inbox: none at all, an id without a folder,
    // text that is no number, and the root, which is no folder to select.
    const Row rows[] = {
        {"remembered folder", QString::number(quarter), quarter},
        {"remembered folder of the second account", QString::number(popInbox), popInbox},
        {"no setting", QString(), inbox},
        {"a folder that is gone", QStringLiteral("999999"), inbox},
        {"not a number", QStringLiteral("abc"), inbox},
        {"the root", QStringLiteral("1"), inbox},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The settings are emptied for each row, so that a value from the row before cannot decide
        // this one.
        services.settings.clear();
        if (!r.remembered.isEmpty())
            services.settings["MailFolder_CURRENTINDEX"] = r.remembered;
        // Each row needs a new tree, because the restore belongs to the first initAfterShown.
        // Until that call the selection stays empty, even across a reset.
        MailFolder fresh;
        EXPECT_FALSE(fresh.currentIndex().isValid()) << "nothing before the window is shown";
        fresh.resetModel();
        EXPECT_FALSE(fresh.currentIndex().isValid()) << "nor after a reset before it";
        fresh.initAfterShown();
        EXPECT_EQ(fresh.currentIndex().data(M::FolderIdRole).toInt(), r.expected);
        EXPECT_EQ(mailList.shownFolder, r.expected);
    }
}

TEST_F(MailFolderTree, DelegateDrawsUnreadCountsAndAccountRows)
{
    MailFolderDelegate delegate;
    QStyleOptionViewItem option;
    option.font = GetCommonFont();
    option.palette = QApplication::palette();
    option.state = QStyle::State_Enabled;
    const QSize size(240, 30);

    // Orange pixels of the count, and where they are.
    auto draw = [&](int folder, int &orangeLeft) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        option.rect = image.rect();
        delegate.paint(&painter, option, rowOf(folder));
        // The painter must be finished before the image's pixels are read.
        painter.end();
        int orange = 0;
        orangeLeft = size.width();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The count's colour, or anti-aliased towards white.
                if (c.red() > 200 && c.green() > 100 && c.green() < 190 && c.blue() < 120) {
                    ++orange;
                    orangeLeft = std::min(orangeLeft, x);
                }
            }
        return orange;
    };
    int left = 0;
    EXPECT_GT(draw(inbox, left), 0) << "one unread";
    EXPECT_GT(left, size.width() - 40) << "at the right edge";
    EXPECT_EQ(draw(drafts, left), 0) << "the drafts never show their count";
    EXPECT_EQ(draw(sent, left), 0) << "no unread";
    // The unread mail gives a user folder a count, so the drafts' missing count is shown to be an
    // exception.
    addMail(quarter, imap, false);
    EXPECT_GT(draw(quarter, left), 0);

    // Account rows: 40 px high, the account's picture at the left.
    EXPECT_EQ(delegate.sizeHint(option, rowOf(imap)).height(), 40);
    EXPECT_LT(delegate.sizeHint(option, rowOf(inbox)).height(), 40);
    QImage image(QSize(240, 40), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    option.rect = image.rect();
    delegate.paint(&painter, option, rowOf(imap));
    painter.end();
    const QImage picture = AccountPixmap(imap).toImage();
    ASSERT_FALSE(picture.isNull());
    // One colour of the picture is sampled and then looked for along the middle line of the row, y
    // = 20 of 40, in its first 60 pixels. It has to differ from the white fill for a match to mean
    // anything.
    const QColor disc = picture.pixelColor(picture.width() / 2, picture.height() / 4);
    bool found = false;
    for (int x = 0; x < 60 && !found; ++x)
        found = image.pixelColor(x, 20) == disc;
    EXPECT_TRUE(found) << "the account's picture in the left part of the row";
    EXPECT_EQ(MailFolderDelegate::unreadColor(), QColor(QStringLiteral("#FE831C")));
}

TEST_F(MailFolderTree, ScreenshotOfTheLeftPane)
{
    // One unread mail makes a count appear in the picture.
    addMail(quarter, imap, false);
    LeftNavigation pane;
    pane.resize(240, 560);
    pane.mailFolder()->initAfterShown();
    testsupport::shoot(&pane, QStringLiteral("folder-tree"));
}

// Without an account nothing is selected and the actions stay off; the
// account added later gets its inbox selected once the tree is told.
class MailFolderTreeWithoutAccount : public FolderTreeFixture {
protected:
    void SetUp() override
    {
        // Calls AccountsFixture directly and so skips the set-up of FolderTreeFixture, which would
        // bring the seeded accounts. The manager therefore has to be started here.
        AccountsFixture::SetUp();
        manager = startManager();
    }
};

TEST_F(MailFolderTreeWithoutAccount, AnAccountAddedLaterGetsItsInboxSelected)
{
    // All actions are switched on first, so that finding them off later proves the tree did it and
    // they were not merely off from the start.
    for (int action : {10, 12, 13, 14, 15, 16, 17})
        Action(action)->setEnabled(true);
    MailFolder tree;
    tree.initAfterShown();
    EXPECT_EQ(M::instance()->rowCount(), 0);
    EXPECT_FALSE(tree.currentIndex().isValid());
    for (int action : {10, 12, 13, 14, 15, 16, 17})
        EXPECT_FALSE(Action(action)->isEnabled()) << action;

    const int account = store->addAccountFolder("later@example.test", PROTOCOL_POP3);
    configureAccount("later@example.test", "POP", account);
    auto later = startManager();
    // The tree hears of the account only through this message, so the account's folder and
    // settings must be complete before it is posted. The selection follows later, hence the wait
    // below.
    postTreeChanged(1, {account});
    const int laterInbox = systemFolder(account, FOLDER_TYPE_INBOX);
    ASSERT_TRUE(waitFor([&] { return tree.currentIndex().data(M::FolderIdRole).toInt() == laterInbox; }));
    EXPECT_EQ(mailList.shownFolder, laterInbox);
    later.reset();
}

// The folder dialogs over a seeded store: the name rule, when Ok may be
// pressed in each mode, which accounts a picker shows, and the new-folder
// and rename roads from the tree.
#include "FolderTreeFixture.h"

#include "browse/FileDialog.h"
#include "browse/MailFolder.h"
#include "browse/MailFolderView.h"

#include "basewidgets/Action.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using M = MailFolderModel;

// Checks FileDialog and DeleteDialog against the folders seeded by FolderTreeFixture. Most tests
// build a dialog on the stack and drive its widgets directly without running it; the tree test
// instead triggers the shared actions, and a DialogAnswers callback fills in and answers the
// dialogs that open. Tables hold the cases, with a new dialog for each row so that no text or
// current folder carries over. The helpers read the Ok button and move the dialog's tree to a
// folder id, so choose needs a mode that has a tree.
class FolderDialog : public FolderTreeFixture {
protected:
    static bool okEnabled(FileDialog &dialog) { return dialog.button(QMessageBox::Ok)->isEnabled(); }
    static void choose(FileDialog &dialog, int folderId) { dialog.folderView()->setCurrentIndex(rowOf(folderId)); }
};

} // namespace

TEST_F(FolderDialog, NameFieldTakesOnlyShortWordNames)
{
    struct Row {
        const char *typed;
        const char *kept;
    };
    // A refused character is dropped and typing goes on: "a.b-c" loses the dot and the hyphen and
    // keeps "abc". Letters outside ASCII, digits and the underscore are kept.
    const Row rows[] = {
        {"abcdefghijklmno", "abcdefghijklmn"}, // a 15th character is refused
        {"a b", "ab"},
        {"a/b", "ab"},
        {"a.b-c", "abc"},
        {"收件夹", "收件夹"},
        {"Q1_2024", "Q1_2024"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.typed);
        FileDialog dialog(FileDialog::RenameFolder, QModelIndex(), QModelIndex());
        TypeText(dialog.nameEdit(), QString::fromUtf8(r.typed));
        EXPECT_EQ(dialog.nameEdit()->text(), QString::fromUtf8(r.kept));
        EXPECT_EQ(dialog.folderName(), QString::fromUtf8(r.kept));
    }
    FileDialog dialog(FileDialog::RenameFolder, QModelIndex(), QModelIndex());
    // QLineEdit runs no validator on setText, so spaces and a tab can get in here; folderName must
    // then trim both ends.
    dialog.nameEdit()->setText(QStringLiteral("  padded \t"));
    EXPECT_EQ(dialog.folderName(), QStringLiteral("padded"));
}

TEST_F(FolderDialog, OkFollowsTheInputInEveryMode)
{
    const QModelIndex account = M::accountIndex(imap);
    // The steps of a row share one dialog, so text typed in an earlier step is still there in
    // later ones. Within a step the folder is chosen before the name is typed.
    struct Step {
        int choose;        // folder to make current; 0: none
        const char *typed; // null: nothing
        bool ok;
        int selected;
    };
    struct Row {
        const char *name;
        int mode;
        QModelIndex current;
        std::vector<Step> steps;
    };
    // In the first row the inbox is no valid parent, so Ok stays off with "Plans" typed; choosing
    // the account turns it on without retyping, receipts below the inbox turns it off, and
    // projects turns it on again. In the second row the account is accepted as parent at once, but
    // Ok waits for a name. When selecting or moving, the account row itself counts as no folder
    // and gives -1.
    const Row rows[] = {
        {"new folder below the inbox", FileDialog::NewFolder, rowOf(inbox),
         {{0, nullptr, false, -1}, {0, "Plans", false, -1}, {imap, nullptr, true, imap},
          {receipts, nullptr, false, -1}, {projects, nullptr, true, projects}}},
        {"new folder in the account", FileDialog::NewFolder, account,
         {{0, nullptr, false, imap}, {0, "x", true, imap}}},
        {"select folder", FileDialog::SelectFolder, account,
         {{0, nullptr, false, -1}, {quarter, nullptr, true, quarter}, {imap, nullptr, false, -1}}},
        {"copy mail", FileDialog::CopyMail, account, {{0, nullptr, false, -1}, {inbox, nullptr, true, inbox}}},
        {"move mail", FileDialog::MoveMail, account,
         {{0, nullptr, false, -1}, {trash, nullptr, true, trash}, {imap, nullptr, false, -1}}},
        {"move mail without a current row", FileDialog::MoveMail, QModelIndex(), {{0, nullptr, false, -1}}},
        {"rename", FileDialog::RenameFolder, QModelIndex(),
         {{0, nullptr, false, -1}, {0, "n", true, -1}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        FileDialog dialog(r.mode, r.current, account);
        for (const Step &s : r.steps) {
            if (s.choose)
                choose(dialog, s.choose);
            if (s.typed)
                TypeText(dialog.nameEdit(), QString::fromUtf8(s.typed));
            EXPECT_EQ(okEnabled(dialog), s.ok) << s.choose << " " << (s.typed ? s.typed : "");
            EXPECT_EQ(dialog.selectedFolderId(), s.selected) << s.choose;
        }
    }
}

TEST_F(FolderDialog, EachModeShowsItsParts)
{
    struct Row {
        int mode;
        const char *title;
        bool name;
        const char *treeLabel; // null: no tree
    };
    const Row rows[] = {
        {FileDialog::NewFolder, "New Folder", true, "Select Parent Mail Folder:"},
        {FileDialog::SelectFolder, "Select Folder", false, "Select Mail Folder:"},
        {FileDialog::CopyMail, "Copy Mail", false, "Select Copy Mail Folder:"},
        {FileDialog::MoveMail, "Move Mail", false, "Select Move Dest Mail Folder:"},
        {FileDialog::RenameFolder, "Rename Folder", true, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.title);
        FileDialog dialog(r.mode, QModelIndex(), QModelIndex());
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(r.title));
        // findChild also finds hidden widgets, so null means that the dialog has no such part in
        // this mode, not that it is hidden.
        EXPECT_EQ(dialog.findChild<QLineEdit *>("m_nameEdit") != nullptr, r.name);
        EXPECT_EQ(dialog.findChild<MailFolderView *>("m_mailFolder") != nullptr, r.treeLabel != nullptr);
        bool labelled = false;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            labelled = labelled || (r.treeLabel && label->text() == QString::fromUtf8(r.treeLabel));
        EXPECT_EQ(labelled, r.treeLabel != nullptr);
        if (r.name) {
            EXPECT_TRUE(dialog.nameEdit()->text().isEmpty());
        }
    }
    FileDialog rename(FileDialog::RenameFolder, QModelIndex(), QModelIndex());
    EXPECT_EQ(rename.objectName(), QStringLiteral("RenameMailFolder"));
    EXPECT_EQ(rename.folderView(), nullptr);
}

TEST_F(FolderDialog, PickerShowsTheAccountOfItsRoot)
{
    // accountIndex leads from a folder to the row of its account. With the POP3 account (row 1) as
    // root, the IMAP account at row 0 is hidden; the invalid root further down leaves both shown.
    FileDialog second(FileDialog::MoveMail, M::accountIndex(popInbox), M::accountIndex(popInbox));
    MailFolderView *view = second.folderView();
    EXPECT_TRUE(view->isRowHidden(0, QModelIndex())) << "the first account";
    EXPECT_FALSE(view->isRowHidden(1, QModelIndex())) << "the second account stays, with its folders";
    EXPECT_TRUE(view->isExpanded(M::accountIndex(popInbox)));

    FileDialog all(FileDialog::SelectFolder, QModelIndex(), QModelIndex());
    EXPECT_FALSE(all.folderView()->isRowHidden(0, QModelIndex()));
    EXPECT_FALSE(all.folderView()->isRowHidden(1, QModelIndex()));
    all.setCurrentFolder(popInbox);
    EXPECT_EQ(all.selectedFolderId(), popInbox);
    EXPECT_TRUE(all.button(QMessageBox::Ok)->isEnabled());
}

TEST_F(FolderDialog, NewFolderAndRenameFromTheTree)
{
    // The POP3 account: its folders are made and renamed in the store alone.
    MailFolder tree;
    tree.setCurrentIndex(rowOf(popInbox));
    tree.setCurrentIndex(rowOf(pop));
    int dialogs = 0;
    QString nextName = QStringLiteral("Invoices");
    // The callback holds nextName by reference, so changing the string before the rename is enough
    // to type another name. A dialog of another class is cancelled but still counted.
    DialogAnswers answers([&](QDialog *dialog) {
        ++dialogs;
        auto *files = qobject_cast<FileDialog *>(dialog);
        if (!files)
            return int(QMessageBox::Cancel);
        TypeText(files->nameEdit(), nextName);
        return int(QMessageBox::Ok);
    });
    Action(ActionNewFolder)->trigger();
    folders.waitWorkers();
    // The account has five folders before this, so the new one makes six and stands last, at row
    // 5.
    ASSERT_TRUE(waitFor([&] { return M::instance()->rowCount(rowOf(pop)) == 6; }));
    const QModelIndex made = M::instance()->index(5, 0, rowOf(pop));
    EXPECT_EQ(made.data().toString(), QStringLiteral("Invoices"));
    EXPECT_TRUE(made.data(M::IsUserFolderRole).toBool());

    tree.setCurrentIndex(made);
    nextName = QStringLiteral("Bills");
    Action(ActionRenameFolder)->trigger();
    folders.waitWorkers();
    // Each poll finds the row again through its folder id and reads the name the model has by
    // then.
    ASSERT_TRUE(waitFor([&] { return rowOf(made.data(M::FolderIdRole).toInt()).data().toString() == "Bills"; }));
    EXPECT_EQ(answers.seen, (QStringList{"FileDialog", "FileDialog"}));
    EXPECT_EQ(dialogs, 2);
}

TEST_F(FolderDialog, DeleteDialogAsksWhatBecomesOfTheMail)
{
    DeleteDialog dialog(nullptr, QStringLiteral("Projects"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("tip"));
    auto *move = dialog.findChild<QRadioButton *>("m_moveButton");
    auto *remove = dialog.findChild<QRadioButton *>("m_deleteButton");
    ASSERT_NE(move, nullptr);
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(move->isChecked());
    EXPECT_FALSE(remove->isChecked());
    // With Cancel as the default button, Enter does not confirm the deletion unless another button
    // has the focus.
    EXPECT_TRUE(dialog.button(QMessageBox::Cancel)->isDefault());
}

TEST_F(FolderDialog, ScreenshotOfTheNewFolderDialog)
{
    FileDialog dialog(FileDialog::NewFolder, rowOf(projects), M::accountIndex(projects));
    TypeText(dialog.nameEdit(), QStringLiteral("收件夹"));
    testsupport::shoot(&dialog, QStringLiteral("folder-dialog"));
}

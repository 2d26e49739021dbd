// Small slips a person met on the roads from the main window: the folder
// picker's title bar, an account's long name in the attachment manager's
// folder tree, and the USB wizard's drive list with two sticks.
#include "PersonHarmsFixture.h"

#include "browse/AttachmentManageWindow.h"
#include "browse/FileDialog.h"
#include "browse/MailFolderDelegate.h"
#include "browse/MailFolderView.h"
#include "browse/MailToolBar.h"
#include "settings/ADRuleManagerDialog.h"
#include "settings/ADRuleNewDialog.h"
#include "udisk/UDiskSelectListModel.h"

#include "basewidgets/TitleBar.h"
#include "basewidgets/WidgetUtil.h"

#include <QListView>
#include <QScrollBar>

namespace personharms {

// Three tests drive the running program with clicks and check what its windows show, once for each
// interface language. Dialogs are answered through `handlers`, keyed by the dialog's class name: a
// test stores a handler first, then makes the click that brings the dialog up. Handlers nest,
// since one may click a button that opens the next dialog, and each dialog has to be closed from
// its own handler before control comes back to the outer one. Counters and flags captured by the
// handlers tell the test body afterwards which dialogs really appeared.
class PersonHarmsSlips : public PersonHarms {
protected:
    void TearDown() override
    {
        // The environment belongs to the whole process, so a value left here would still be set
        // for the tests that run next.
        unsetenv("ORVANA_TEST_DRIVE_ROOT");
        PersonHarms::TearDown();
    }

    // The picker's title bar shows its title and its close button, and
    // nothing else; the picker is then cancelled.
    void expectPlainTitle(QDialog *dialog, const char *title, const char *step)
    {
        SCOPED_TRACE(step);
        auto *picker = qobject_cast<FileDialog *>(dialog);
        ASSERT_TRUE(picker);
        ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }));
        shoot(picker, step);
        TitleBar *bar = picker->getTitleBar();
        QStringList shown;
        for (QWidget *part : bar->findChildren<QWidget *>()) {
            // Visibility is asked relative to the bar: a part hidden by itself or by a parent
            // inside the bar is skipped, whatever the state of the window around it.
            if (!part->isVisibleTo(bar))
                continue;
            // A label holding a picture is noted as a marker of its own, so a visible icon makes
            // the list differ from the expected two entries; so does a visible label with empty
            // text.
            if (auto *label = qobject_cast<QLabel *>(part))
                shown << (label->pixmap(Qt::ReturnByValue).isNull() ? label->text() : QStringLiteral("<picture>"));
            else if (auto *button = qobject_cast<QAbstractButton *>(part))
                shown << button->text();
        }
        // The comparison is ordered, title first and close button second. `title` must be the
        // untranslated source text, as it is looked up in FileDialog's translations here.
        EXPECT_EQ(shown, QStringList({FileDialog::tr(title), QStringLiteral("×")}));
        click(picker->button(QMessageBox::Cancel));
    }

    // The rule manager, opened from the Setting page; `inside` runs in it.
    void inRuleManager(const std::function<void(ADRuleManagerDialog *)> &inside)
    {
        bool opened = false;
        handlers[QStringLiteral("ADRuleManagerDialog")] = [&](QDialog *dialog) {
            opened = true;
            inside(static_cast<ADRuleManagerDialog *>(dialog));
            // Pressed only after `inside` returns, so dialogs opened by `inside` must be gone by
            // then.
            click(static_cast<ADRuleManagerDialog *>(dialog)->button(QMessageBox::Ok));
        };
        clickTab("settingTab");
        ASSERT_NO_FATAL_FAILURE(click(toolButton("m_filterRuleButton")));
        // Checked without waiting: the handler is expected to have run by the time the click
        // returns.
        EXPECT_TRUE(opened) << "the rule manager did not open";
        clickTab("startTab");
    }
};

TEST_P(PersonHarmsSlips, TheFolderPickersTitleBarShowsItsTitleOnly)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("slipspick"));
    servers.addMessage(account, "INBOX",
                       "From: Pia Picker <pia@example.org>\r\nTo: " + account.address +
                           "\r\nSubject: To be moved\r\nDate: Mon, 7 Dec 2026 09:00:00 +0000\r\n\r\nMove me.\r\n");
    ASSERT_TRUE(receiveUntil([&] { return shownMail(QStringLiteral("To be moved")) != 0; }));
    ASSERT_NO_FATAL_FAILURE(clickMail(shownMail(QStringLiteral("To be moved"))));

    // The tool bar's Move, "move to folder".
    int pickers = 0;
    handlers[QStringLiteral("FileDialog")] = [&](QDialog *dialog) {
        ++pickers;
        expectPlainTitle(dialog, "Move Mail", "slips-picker-move");
    };
    ASSERT_TRUE(testsupport::personChoose(toolButton("m_moveButton"), MailToolBar::tr("move to folder")));
    ASSERT_TRUE(waitUntil([&] { return pickers == 1; })) << "the move picker did not open";

    // The rule manager's folder choice, and the rule editor's.
    handlers[QStringLiteral("FileDialog")] = [&](QDialog *dialog) {
        // The count goes on from the move picker, which was 1: the manager's folder button makes
        // it 2 and the editor's makes it 3, which picks the screenshot's name.
        ++pickers;
        expectPlainTitle(dialog, "Select Folder", pickers == 2 ? "slips-picker-rules" : "slips-picker-rule-editor");
    };
    handlers[QStringLiteral("ADRuleNewDialog")] = [&](QDialog *dialog) {
        auto *editor = static_cast<ADRuleNewDialog *>(dialog);
        click(editor->toFolderButton());
        // Cancelled, so the editor leaves no rule behind.
        click(editor->button(QMessageBox::Cancel));
    };
    ASSERT_NO_FATAL_FAILURE(inRuleManager([&](ADRuleManagerDialog *manager) {
        click(manager->folderButton());
        click(manager->newButton());
    }));
    // One picker from Move, one from the manager and one from the editor; a picker that failed to
    // open or opened twice changes the sum.
    EXPECT_EQ(pickers, 3);
    EXPECT_TRUE(boxTexts.isEmpty()) << boxTexts.join('|').toStdString();
}

TEST_P(PersonHarmsSlips, AccountNameWholeInTheAttachmentManagersTree)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("a-rather-long-account-name-to-read"));
    ASSERT_NO_FATAL_FAILURE(click(toolButton("m_attachmentManageButton")));
    AttachmentManageWindow *manager = window()->toolBar()->attachmentManageWindow();
    ASSERT_TRUE(manager && waitUntil([&] { return manager->isVisible(); }));
    MailFolderView *tree = manager->folderView();
    const QModelIndex accountRow = MailFolderModel::instance()->folderIndex(accountId());
    ASSERT_TRUE(accountRow.isValid());
    const QString name = accountRow.data().toString();
    // The model must hand out the long name in full, or the width measured below would be that of
    // a shorter text and prove nothing.
    ASSERT_TRUE(name.contains(QStringLiteral("a-rather-long-account-name-to-read"))) << name.toStdString();
    shoot(manager, "slips-attachment-manager");

    // The row is drawn with the branch slot, the account's picture and the
    // name in bold: all of it lies inside the tree.
    QFont bold = tree->font();
    // Bold text is usually wider than the tree's normal font, so measuring with the normal one
    // could let a cut name pass.
    bold.setWeight(QFont::Bold);
    const int picture = AccountPixmap(accountId()).width();
    const auto *delegate = static_cast<MailFolderDelegate *>(tree->itemDelegate());
    // With a branch slot of 20, a picture of 16 and a name of 250 pixels, for example, 286 are
    // needed from the row's left edge, and a viewport of 280 would fail.
    const int drawn = delegate->branchWidth() + picture + QFontMetrics(bold).horizontalAdvance(name);
    const QRect row = tree->visualRect(accountRow);
    EXPECT_LE(row.left() + drawn, tree->viewport()->width()) << name.toStdString() << " in " << tree->width();
    // The table beside it keeps most of the window.
    EXPECT_GT(manager->tableView()->width(), manager->width() / 2);
    manager->close();
}

TEST_P(PersonHarmsSlips, TwoSticksFitTheDriveListWithoutAScrollBar)
{
    // The sticks and the configuration file are put in place before the program starts, so they
    // are there whenever it looks for them.
    personreach::standInSticks(QString::fromStdString(temp.path()) + QStringLiteral("/drives"),
                  {QStringLiteral("first stick"), QStringLiteral("second stick")});
    account = servers.newAccount("slipsusb", {}, true);
    personreach::writeFile(QString::fromStdString(programFolder()) + "/config/serverconfig.ini",
              "[General]\nservicedomain=example.test\n");
    ASSERT_NO_FATAL_FAILURE(startWithAccount("slipsusb"));

    bool seen = false;
    handlers[QStringLiteral("UDiskInstallWget")] = [&](QDialog *page) {
        click(page->findChild<QPushButton *>(QStringLiteral("m_pNextStepBtn")));
    };
    handlers[QStringLiteral("DetectionDevicesWget")] = [&](QDialog *page) {
        // Set before the assertions, so a failure further down is not also reported as a page that
        // never opened.
        seen = true;
        auto *list = page->findChild<QListView *>(QStringLiteral("m_pListView"));
        ASSERT_TRUE(list && list->model());
        ASSERT_EQ(list->model()->rowCount(), 2);
        EXPECT_EQ(page->size(), QSize(500, 380));
        shoot(page, "slips-udisk-drives");
        EXPECT_FALSE(list->verticalScrollBar()->isVisible());
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        for (int row = 0; row < 2; ++row) {
            const QRect tile = list->visualRect(list->model()->index(row, 0));
            // Side by side, two tiles take 210 of the page's 500 pixels; stacked, they would need
            // 380, the page's whole height.
            EXPECT_EQ(tile.size(), QSize(105, 190));
            // The whole tile must lie in the viewport, which also catches a tile cut off while no
            // scroll bar is shown.
            EXPECT_TRUE(list->viewport()->rect().contains(tile)) << "tile " << row << " is cut";
        }
        // The second stick is chosen with a click on its tile.
        click(list->viewport(), list->visualRect(list->model()->index(1, 0)).center());
        EXPECT_TRUE(list->model()->index(1, 0).data(UDiskSelectListModel::SelectedRole).toBool());
        // Closing here ends the wizard at the drive list, before any later step.
        click(page->findChild<QPushButton *>(QStringLiteral("closeBtn")));
    };
    clickTab("settingTab");
    ASSERT_NO_FATAL_FAILURE(click(toolButton("m_pExportUDisk")));
    // If an earlier page or a message box stopped the wizard, `seen` stays false and the collected
    // box texts help to say why.
    EXPECT_TRUE(seen) << "the drive page did not open; " << boxTexts.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, PersonHarmsSlips, ::testing::Values("zh_CN", "en"));

} // namespace personharms

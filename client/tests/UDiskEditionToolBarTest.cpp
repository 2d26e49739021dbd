// The main tool bar in both editions: the buttons each page shows, "user
// setting", and where the receive commands lead while the first account is
// a phone-number account that has not logged in.
#include "ShellFakes.h"
#include "UDiskEditionTest.h"

#include "shell/MainWindow.h"
#include "shell/ToolBar.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The object names of the buttons page `index` shows, in layout order.
QStringList VisibleButtons(ToolBar &bar, int index)
{
    // Takes the page by its index, so it can be read whether or not it is the current one.
    QWidget *page = bar.widget(index);
    QStringList names;
    // isVisibleTo(page) asks whether a button would show if its page did, which leaves out the
    // state of the bar and its window. The names come in the order findChildren returns them, and
    // the tests compare that order too.
    for (QPushButton *button : page->findChildren<QPushButton *>())
        if (button->isVisibleTo(page))
            names << button->objectName();
    return names;
}

// bUnverified is what makes this a phone-number account that has not logged in. The address alone
// marks nothing, so a test has to build such an account here and not with MakeAccount.
MailAccount PhoneAccount(int id, const char *address)
{
    MailAccount account = MakeAccount(id, address);
    account.bUnverified = true;
    return account;
}

// Opens the receive menu and triggers its entry `row` (counted without the
// separator).
void ChooseReceiveEntry(ToolBar &bar, int row)
{
    // Queued before the menu is opened, because the entry can only be chosen from inside the event
    // loop that runs while the popup is up. The row is captured by value, as the timer fires
    // outside this function's own statements.
    QTimer::singleShot(0, [row] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // Without an open menu nothing is triggered, and the caller's expectations on dialogs and
        // receives then fail.
        if (!menu)
            return;
        // Separators are dropped first, so row 0 is "all accounts", row 1 the first account and
        // row 2 the second.
        QList<QAction *> entries;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                entries << action;
        // A row past the end gives no action and triggers nothing, instead of reading outside the
        // list.
        QAction *chosen = row < entries.size() ? entries[row] : nullptr;
        // The menu is closed before the action runs, because the action may open a modal dialog,
        // which should not come up while a popup still holds the input.
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    bar.slotDropdownClicked();
}

} // namespace

TEST(UDiskEditionToolBar, EachPageShowsItsButtons)
{
    RecordingServices services;
    // The account list is filled before the bar is made, so the bar finds it whenever it first
    // asks.
    services.accountList = {MakeAccount(3, "first@nimbo.test")};
    ToolBar bar;
    bar.show();
    const struct {
        int page;
        QStringList desktop;
        QStringList udisk;
    } pages[] = {
        {0,
         {"m_receiveMailButton", "m_dropdownButton", "m_writeMailButton", "m_replyButton", "m_replyAllButton",
          "m_forwardButton", "m_deleteButton", "m_completelyDeleteButton", "m_spamButton", "m_readedMarkButton",
          "m_targetStarButton", "m_moveButton", "m_attachmentManageButton"},
         {"m_receiveMailButton", "m_dropdownButton", "m_writeMailButton", "m_replyButton", "m_replyAllButton",
          "m_forwardButton", "m_deleteButton", "m_pDeleteAllButton"}},
        {1,
         {"m_newfolderButton", "m_renameFolderButton", "m_deleteFolderButton", "m_allmarkreadedButton",
          "m_importButton", "m_exportButton"},
         {"m_newfolderButton", "m_renameFolderButton", "m_deleteFolderButton", "m_importButton", "m_exportButton"}},
        {2,
         {"m_updownlayoutButton", "m_onlylistButton", "m_newwindowopenButton"},
         {"m_updownlayoutButton", "m_onlylistButton", "m_newwindowopenButton"}},
        {3,
         {"m_accountSettingButton", "m_systemSettingButton", "m_filterRuleButton", "m_aboutButton",
          "m_checkUpdateButton", "m_pExportUDisk", "m_offlineMigrationButton"},
         {"m_accountSettingButton", "m_aboutButton"}},
    };
    for (const auto &p : pages) {
        bar.setPage(p.page);
        EXPECT_EQ(VisibleButtons(bar, p.page), ForEdition(p.desktop, p.udisk)) << "page " << p.page;
    }
    // The edition has no offline migration at all; its unplaced buttons exist
    // and never show, whichever page is current.
    EXPECT_EQ(bar.findChild<QPushButton *>("m_offlineMigrationButton") != nullptr, !kUDiskEdition);
    EXPECT_EQ(bar.findChild<QPushButton *>("m_filterRuleButton") != nullptr, !kUDiskEdition);
    // What follows looks up buttons that only the edition keeps without placing them, so the
    // desktop program ends here.
    if (!kUDiskEdition)
        return;
    for (int page = 0; page < 4; ++page) {
        bar.setPage(page);
        // These buttons must exist, hence the ASSERT before the pointer is used. Here isVisible()
        // is the right question, since the bar is shown and each page is made current in turn: a
        // stray button would really be on screen.
        for (const char *name : {"m_readedMarkButton", "m_targetStarButton", "m_moveButton", "m_attackmentButton",
                                 "m_ruleButton", "m_attachmentManageButton", "m_pExportUDisk"}) {
            QPushButton *button = bar.findChild<QPushButton *>(QLatin1String(name));
            ASSERT_NE(button, nullptr) << name;
            EXPECT_FALSE(button->isVisible()) << name << " on page " << page;
        }
    }
}

TEST(UDiskEditionToolBar, UserSettingShowsForAPhoneNumberAccountOrNoneInTheEdition)
{
    // Only the edition's answer varies; the desktop edition hides the button in each row. The last
    // row has a phone-number account in second place and still expects it hidden, so it is the
    // first account that decides.
    const struct {
        const char *name;
        std::vector<MailAccount> accounts;
        bool udisk;
    } cases[] = {
        {"no account yet", {}, true},
        {"a phone-number account first", {PhoneAccount(3, "13800000000@nimbo.test"), MakeAccount(5, "b@x.test")}, true},
        {"an account that logged in first", {MakeAccount(3, "a@nimbo.test"), PhoneAccount(5, "1@nimbo.test")}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingServices services;
        services.accountList = c.accounts;
        ToolBar bar;
        bar.show();
        EXPECT_EQ(bar.findChild<QPushButton *>("m_pUserSetting")->isVisible(), ForEdition(false, c.udisk));
    }
}

TEST(UDiskEditionToolBar, ReceiveCommandsOfAPhoneNumberAccountOpenTheNewAccountDialog)
{
    const QStringList guide = {"NewAccountDlg"};
    const struct {
        const char *name;
        bool phoneAccount;
        int entry; // -1 the receive button, else the menu's entry (0 "all accounts")
        QStringList desktopShown;
        // The numbers the fake records for a receive: -2 from the receive button, -1 from "all
        // accounts", otherwise the account's id.
        std::vector<int> desktopReceives;
        QStringList udiskShown;
        // In the edition the second account's entry is expected to receive account 3, the first
        // one, where the desktop edition receives 5. With a phone-number account first, nothing is
        // received and the guide opens instead.
        std::vector<int> udiskReceives;
    } cases[] = {
        {"receive button", false, -1, {}, {-2}, {}, {-2}},
        {"all accounts", false, 0, {}, {-1}, {}, {-1}},
        {"first account's entry", false, 1, {}, {3}, {}, {3}},
        {"second account's entry", false, 2, {}, {5}, {}, {3}},
        {"receive button, phone account", true, -1, {}, {-2}, guide, {}},
        {"all accounts, phone account", true, 0, guide, {}, guide, {}},
        {"first account's entry, phone account", true, 1, {}, {3}, guide, {}},
        {"second account's entry, phone account", true, 2, {}, {5}, guide, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingServices services;
        // Only the first account changes between the two halves of the table. The second stays an
        // ordinary one, so even its entry leads to the guide in the edition because of the account
        // before it.
        services.accountList = {c.phoneAccount ? PhoneAccount(3, "13800000000@nimbo.test") : MakeAccount(3, "a@nimbo.test"),
                                MakeAccount(5, "b@example.test")};
        ToolBar bar;
        bar.show();
        // Installed before the click, so that a dialog opened by the command is answered at once
        // and noted in seen, rather than waiting for a user. Rejected means that no account was
        // added.
        DialogAnswers answers([](QDialog *) { return int(QDialog::Rejected); });
        if (c.entry < 0)
            bar.findChild<QPushButton *>("m_receiveMailButton")->click();
        else
            ChooseReceiveEntry(bar, c.entry);
        EXPECT_EQ(answers.seen, ForEdition(c.desktopShown, c.udiskShown));
        EXPECT_EQ(services.receives, ForEdition(c.desktopReceives, c.udiskReceives));
        // A dialog left without an account keeps "user setting" as it was.
        EXPECT_EQ(bar.findChild<QPushButton *>("m_pUserSetting")->isVisible(), kUDiskEdition && c.phoneAccount);
    }
}

// An account the guide adds has its older mail asked for by the account's folder, not by
// the account's id.
TEST(UDiskEditionToolBar, TheGuideAsksForTheNewAccountsOlderMailByItsFolder)
{
    // The setting is static and outlives the window, so it is made before the window and put back
    // to -1 at the end for the tests that follow.
    MainWindow::setTrayAvailableForTests(1);
    RecordingServices services;
    services.accountList = {PhoneAccount(3, "13800000000@nimbo.test")};
    MainWindow window;
    ToolBar &bar = *window.toolBar();
    window.show();
    // Accepted here, unlike the table test above, because the older mail is asked for only after
    // the guide has added an account.
    DialogAnswers answers([](QDialog *) { return int(QDialog::Accepted); });
    // "All accounts" with a phone-number account first opens the dialog in both editions, as the
    // table above expects, so this test needs no split by edition.
    ChooseReceiveEntry(bar, 0);
    EXPECT_EQ(answers.seen, QStringList{"NewAccountDlg"});
    const std::vector<int> &asked = services.oldAsked;
    // Folder and account id differ by kAccountFolderOffset in the fake, so the two counts tell
    // which was passed. The folder must be asked for exactly once, and the bare id 3 not at all.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 3 + RecordingServices::kAccountFolderOffset), 1);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 3), 0) << "the account's id is no folder";
    MainWindow::setTrayAvailableForTests(-1);
}

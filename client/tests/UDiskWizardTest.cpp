// The USB-disk installation wizard's pages and steps: the agreement, the
// drives over a fake mount and sysfs tree, the accounts as a table over
// account sets, the copy page following posts from a worker thread, and the
// steps handing the copy page what came before it showed.
#include "ShellFakes.h"
#include "UDiskTestHelpers.h"

#include "UDiskFakeTree.h"

#include "udisk/DetectionDevicesWget.h"
#include "udisk/UDiskAccountListModel.h"
#include "udisk/UDiskDloadCopyFile.h"
#include "udisk/UDiskDriverDelegate.h"
#include "udisk/UDiskInstallWget.h"
#include "udisk/UDiskInstallWizard.h"
#include "udisk/UDiskSelectListDelegate.h"
#include "udisk/UDiskSelectListModel.h"
#include "udisk/UDiskSelectUserList.h"
#include "udisk/UDiskUserSelectView.h"

#include "kelvane/NotifyCodes.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/UiLanguage.h"

#include "base/Notify.h"
#include "testsupport/HangLimit.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>
#include <vector>


namespace {

// A post on bus type 6 from a thread of its own, as the core's engine does.
void PostFromThread(int code, void *data)
{
    ::PostFromThread(kNotifyUDisk, code, data);
}

// Note the order: total comes before current, so Progress(3, 12, 250, 40) is step 3 at 12 percent
// with mail 40 of 250. Steps that count no mails leave both at 0. The maximum is fixed at 100, so
// percent can be compared directly with the bar's value.
UDiskMail::UDISK_INSTALL_PARAMS Progress(int step, int percent, int total = 0, int current = 0)
{
    UDiskMail::UDISK_INSTALL_PARAMS p;
    p.step = step;
    p.total = total;
    p.current = current;
    p.maximum = 100;
    p.percent = percent;
    return p;
}

// The installation calls of the wizard's pages and steps, recorded.
struct InstallServices : RecordingServices {
    // The parameters are copied into the list before the hook runs, so they stay readable after
    // the wizard's own object is gone, and a hook finds the call already recorded. The hook is
    // tested first because calling an empty std::function throws.
    void installToDisk(const UDiskMail::UDISK_PARAMS &params) override
    {
        installs.push_back(params);
        if (onInstall)
            onInstall();
    }
    // The flag tells two kinds of cancel apart: the copy page's jump button sends false, the
    // wizard's cancel() sends true.
    void cancelInstall(bool all) override { cancels.push_back(all); }
    std::vector<UDiskMail::UDISK_PARAMS> installs;
    std::vector<bool> cancels;
    std::function<void()> onInstall;
};

} // namespace

// ---- Agreement page

TEST(UDiskWizardAgreement, TickCancelNextAndTheAgreementAddress)
{
    RecordingServices services;
    services.serverSettings["helphost"] = "help.nimbo.test";
    UrlCatcher urls(QStringLiteral("http"));
    {
        // The translation is declared before the page, so the page is destroyed while its language
        // still holds. The block ends both before the next page is built, which the untranslated
        // texts expected further down rely on.
        const UiTranslation chinese(UiLanguage::Chinese);
        UDiskInstallWget page;
        testsupport::shoot(&page, QStringLiteral("udisk-agreement-zh"));
        ExpectWordsWhole(&page, {"m_pTitleLabel", "m_pIntroLabel"});
    }
    UDiskInstallWget page;
    testsupport::shoot(&page, QStringLiteral("udisk-agreement"));
    ExpectWordsWhole(&page, {"m_pTitleLabel", "m_pIntroLabel"});
    EXPECT_EQ(page.size(), QSize(500, 380));
    auto *next = Child<QPushButton>(&page, "m_pNextStepBtn");
    auto *box = Child<QCheckBox>(&page, "m_pCheckBox");
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(next->isEnabled());
    // Two clicks check both directions: unticking must disable "next" and ticking again must
    // enable it. The box starts ticked, so one click alone would show only the first.
    box->click();
    EXPECT_FALSE(next->isEnabled());
    box->click();
    EXPECT_TRUE(next->isEnabled());

    Child<QPushButton>(&page, "m_pUserDealBtn")->click();
    EXPECT_EQ(urls.opened, QList<QUrl>({QUrl("http://help.nimbo.test/statichtml/0/Content/1013.html")}));
    // The host is taken away while the same page stays open. The next press must notice it, so the
    // page has to read the setting at each press and cannot keep the host it found first.
    services.serverSettings.clear();
    {
        QStringList said;
        // This hook lives only in this block, so it has ended before the one for the cancel
        // question is installed. The texts are gathered in a list declared outside the hook and
        // checked after the click has returned.
        DialogAnswers answers([&](QDialog *box) {
            said << static_cast<Messagebox *>(box)->text();
            return int(QMessageBox::Ok);
        });
        Child<QPushButton>(&page, "m_pUserDealBtn")->click();
        EXPECT_EQ(urls.opened.size(), 1) << "no host, no address to open";
        ASSERT_EQ(said.size(), 1) << "a person is told why nothing opens";
        EXPECT_TRUE(said[0].contains("helphost")) << said[0].toStdString();
    }

    // "cancel" asks; only Ok ends the page, with 0.
    QStringList asked;
    // The hook captures this variable by reference, so assigning it later changes the reply to the
    // next question without installing a second hook.
    int answer = QMessageBox::Cancel;
    DialogAnswers answers([&](QDialog *dialog) {
        asked << static_cast<Messagebox *>(dialog)->text();
        return answer;
    });
    // A dialog's result starts at 0, which is also QDialog::Rejected. Setting -1 first makes the
    // difference visible: it must still be -1 after a refused question and 0 only after Ok.
    page.setResult(-1);
    Child<QPushButton>(&page, "m_pCancelBtn")->click();
    EXPECT_EQ(asked, QStringList({"are you sure quit install"}));
    EXPECT_TRUE(page.isVisible());
    EXPECT_EQ(page.result(), -1);
    answer = QMessageBox::Ok;
    Child<QPushButton>(&page, "m_pCancelBtn")->click();
    EXPECT_FALSE(page.isVisible());
    EXPECT_EQ(page.result(), QDialog::Rejected);

    // The first page has already ended as rejected, so "next" gets a page of its own, which must
    // end as accepted.
    UDiskInstallWget again;
    again.show();
    Child<QPushButton>(&again, "m_pNextStepBtn")->click();
    EXPECT_EQ(again.result(), QDialog::Accepted);
}

// ---- Drive page

class UDiskWizardDrives : public ::testing::Test {
protected:
    // The pages find the drive table through this global instance, so it has to be set before a
    // test builds a page. TearDown clears it while the table member still exists, since members
    // are destroyed only after TearDown.
    void SetUp() override { UDiskDriveTable::setInstance(&table); }
    void TearDown() override { UDiskDriveTable::setInstance(nullptr); }

    // The tree must stay declared above the table: members are initialised in this order, and the
    // table is given the path of the tree's root folder.
    FakeTree tree;
    LinuxDriveTable table{tree.root.path()};
};

TEST_F(UDiskWizardDrives, TwoVolumesTwoTilesTheFirstSelected)
{
    // The free and the total space are drawn whole on a tile, in each
    // language a person may see; the name on at most two lines, whole unless
    // its mount point is too long for them (the temporary folders here are).
    const auto expectSizesWhole = [](UDiskSelectListModel *model) {
        // A failed ASSERT returns only from this lambda, not from the test, and it compiles only
        // because the lambda returns nothing. The exact expectations after the loop therefore
        // still run when the row count is wrong.
        ASSERT_EQ(model->rowCount(), 2);
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString name = model->index(row, 0).data(UDiskSelectListModel::NameRole).toString();
            // nameLines() works out the lines, the font they are meant for and whether the whole
            // name fitted. The widths below must be measured with that same font, or the
            // comparison with textWidth() means nothing.
            const UDiskDriverDelegate::NameLines set = UDiskDriverDelegate::nameLines(name);
            EXPECT_LE(set.lines.size(), 2);
            if (set.whole) {
                // Spaces are removed from both sides because a break between two lines may swallow
                // the space it falls on. What remains must match character for character, so no
                // letter may be lost or moved.
                EXPECT_EQ(set.lines.join(QString()).remove(' '), QString(name).remove(' ')) << name.toStdString();
            }
            for (const QString &line : set.lines)
                EXPECT_LE(QFontMetrics(set.font).horizontalAdvance(line), UDiskDriverDelegate::textWidth());
            // Unlike the name, these two texts have no shortened form here: each must fit on a
            // single line, in the font textFont() gives for that very text.
            for (int role : {UDiskSelectListModel::FreeRole, UDiskSelectListModel::TotalRole}) {
                const QString text = model->index(row, 0).data(role).toString();
                EXPECT_LE(QFontMetrics(UDiskDriverDelegate::textFont(text)).horizontalAdvance(text),
                          UDiskDriverDelegate::textWidth())
                    << text.toStdString();
            }
        }
    };
    for (const auto &[language, name] : {std::pair{UiLanguage::Chinese, "udisk-drives-zh"},
                                         std::pair{UiLanguage::English, "udisk-drives-en"}}) {
        const UiTranslation translation(language);
        DetectionDevicesWget page;
        testsupport::shoot(&page, QLatin1String(name));
        expectSizesWhole(page.model());
    }
    // This third page is built outside both translations, since the expectations from here on
    // compare exact texts.
    DetectionDevicesWget page;
    testsupport::shoot(&page, QStringLiteral("udisk-drives"));
    UDiskSelectListModel *model = page.model();
    expectSizesWhole(model);
    const char stick = table.letterOf(tree.stick);
    const char usbDisk = table.letterOf(tree.usbDisk);
    // Both letters must be real before they are compared: selectedDrive() gives 0 when there is no
    // drive, so a letter of 0 could make the later checks agree for the wrong reason.
    ASSERT_NE(stick, 0);
    ASSERT_NE(usbDisk, 0);
    // The labelled stick, then the USB disk without a label: the core's own label.
    EXPECT_EQ(model->index(0, 0).data(UDiskSelectListModel::NameRole).toString(),
              QString::fromStdString("MY DISK (" + tree.stick + ")"));
    EXPECT_EQ(model->index(1, 0).data(UDiskSelectListModel::NameRole).toString(),
              QStringLiteral("Removable disk (") + QString::fromStdString(tree.usbDisk) + ")");
    EXPECT_TRUE(model->index(0, 0).data(UDiskSelectListModel::SelectedRole).toBool());
    EXPECT_FALSE(model->index(1, 0).data(UDiskSelectListModel::SelectedRole).toBool());
    EXPECT_TRUE(model->index(0, 0).data(UDiskSelectListModel::FreeRole).toString().startsWith("free capacity"));
    EXPECT_TRUE(model->index(0, 0).data(UDiskSelectListModel::TotalRole).toString().startsWith("/total capacity"));
    // The model offers no plain display text. The tile's words come from the roles of its own that
    // were read above, so a view without the matching delegate would have no text to draw.
    EXPECT_FALSE(model->index(0, 0).data(Qt::DisplayRole).isValid());
    EXPECT_EQ(page.selectedDrive(), stick);

    auto *view = Child<QListView>(&page, "m_pListView");
    // visualRect() answers in the coordinates of the viewport, so the click goes to the viewport
    // and not to the view. It travels the way a person's click does, through the view to the
    // model, and must move the selection from row 0 to row 1.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(1, 0)).center());
    EXPECT_TRUE(model->index(1, 0).data(UDiskSelectListModel::SelectedRole).toBool());
    EXPECT_FALSE(model->index(0, 0).data(UDiskSelectListModel::SelectedRole).toBool());
    EXPECT_EQ(page.selectedDrive(), usbDisk);

    Child<QPushButton>(&page, "m_pNextStepBtn")->click();
    // This page ends with message box codes, Ok for "next" and No for "previous", where the
    // agreement page ends with Accepted and Rejected. Code that runs the pages must compare each
    // result with the right set.
    EXPECT_EQ(page.result(), QMessageBox::Ok);
    DetectionDevicesWget back;
    back.show();
    Child<QPushButton>(&back, "m_pPreStepBtn")->click();
    EXPECT_EQ(back.result(), QMessageBox::No);
}

// The names of sticks mounted where desktops mount them fit a tile whole,
// on at most two lines.
TEST_F(UDiskWizardDrives, UsualMountNamesAreWholeOnATile)
{
    // The samples mix what makes names hard to lay out: spaces inside the label and the path,
    // Chinese characters, and a volume known only by its number.
    for (const char *name : {"MY DISK (/media/alice/MY DISK)", "KINGSTON (/run/media/bob/KINGSTON)",
                             "可移动磁盘 (/media/wang/U盘)", "Removable disk (/media/zhang/4A1B-2C3D)"}) {
        const UDiskDriverDelegate::NameLines set = UDiskDriverDelegate::nameLines(QString::fromUtf8(name));
        EXPECT_TRUE(set.whole) << name;
        EXPECT_LE(set.lines.size(), 2) << name;
        // Being whole is not enough, because a line could still be wider than the tile. Each line
        // is measured in the font nameLines() chose for this name.
        for (const QString &line : set.lines)
            EXPECT_LE(QFontMetrics(set.font).horizontalAdvance(line), UDiskDriverDelegate::textWidth()) << name;
    }
}

// A name two lines cannot hold keeps its start and the end of where it is
// mounted; pointing at the tile shows the whole name.
TEST_F(UDiskWizardDrives, ANameTooLongForTwoLinesIsShortenedAndShownWholeAsATip)
{
    DetectionDevicesWget page;
    page.show();
    U_STORAGE drive;
    drive.letter = 'Q';
    // The path is 7 + 120 + 12 = 139 characters long, and its middle is one run without a space,
    // so no break between words can make it fit two lines. Its recognisable end is what the
    // shortened name has to keep.
    const std::string mount = "/media/" + std::string(120, 'x') + "/last folder";
    // snprintf() never writes past the array and always ends the text with a zero. A path longer
    // than the field would be cut at its end, and the check for "folder)" below would then fail.
    std::snprintf(drive.name, sizeof drive.name, "%s", mount.c_str());
    std::snprintf(drive.label, sizeof drive.label, "%s", "Archive");
    std::vector<U_STORAGE> drives{drive};
    // The made-up drive goes straight into the model in place of what the page detected, so the
    // test needs no such mount in the tree.
    page.model()->setDrives(drives);
    const QString name = page.model()->index(0, 0).data(UDiskSelectListModel::NameRole).toString();
    const UDiskDriverDelegate::NameLines set = UDiskDriverDelegate::nameLines(name);
    EXPECT_FALSE(set.whole);
    ASSERT_EQ(set.lines.size(), 2);
    // The first line must be an unchanged start of the name. The last one must hold an ellipsis,
    // the character 2026, and still end with the mount point's last word and the closing bracket.
    EXPECT_TRUE(name.startsWith(set.lines.first())) << set.lines.first().toStdString();
    EXPECT_TRUE(set.lines.last().endsWith(QStringLiteral("folder)"))) << set.lines.last().toStdString();
    EXPECT_TRUE(set.lines.last().contains(QChar(0x2026)));

    auto *view = Child<QListView>(&page, "m_pListView");
    auto *delegate = qobject_cast<UDiskDriverDelegate *>(view->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const QPoint at = view->visualRect(page.model()->index(0, 0)).center();
    // A help event carries the position twice, within the viewport and on the screen. Handing it
    // straight to the delegate avoids waiting for the pointer to rest on the tile; true means that
    // the delegate dealt with it.
    QHelpEvent tip(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    EXPECT_TRUE(delegate->helpEvent(&tip, view, QStyleOptionViewItem(), page.model()->index(0, 0)));
    EXPECT_EQ(QToolTip::text(), name);
    // The tip belongs to the whole application, not to this page, so it is taken down here and
    // cannot be mistaken for the tip of a later test.
    QToolTip::hideText();
}

TEST_F(UDiskWizardDrives, NoneShowsTheErrorUntilARedetectionFindsOne)
{
    // The full list is copied before the two volumes are dropped, so that the same drives can come
    // back later in the test.
    const std::vector<std::string> all = tree.lines;
    tree.drop("sdb1");
    tree.drop("sdc1");
    DetectionDevicesWget page;
    testsupport::shoot(&page, QStringLiteral("udisk-drives-none"));
    auto *next = Child<QPushButton>(&page, "m_pNextStepBtn");
    EXPECT_FALSE(next->isEnabled());
    // The page swaps two areas: the drive tiles in the top one and the message in the middle one.
    // Exactly one of them must be visible, so both are checked here and again after the
    // re-detection.
    EXPECT_FALSE(Child<QWidget>(&page, "m_pTopWget")->isVisible());
    EXPECT_TRUE(Child<QWidget>(&page, "m_pMiddleWget")->isVisible());
    EXPECT_EQ(Child<QLabel>(&page, "m_pTipsLab")->text(), "No device, please reDetection");
    EXPECT_EQ(page.selectedDrive(), 0);

    // Assigning the lines changes only the list in memory. The fake mount table has to be written
    // out as well before the detection can find the volumes again.
    tree.lines = all;
    tree.write();
    Child<QPushButton>(&page, "m_pDetectionBtn")->click();
    EXPECT_TRUE(next->isEnabled());
    EXPECT_TRUE(Child<QWidget>(&page, "m_pTopWget")->isVisible());
    EXPECT_FALSE(Child<QWidget>(&page, "m_pMiddleWget")->isVisible());
    EXPECT_EQ(page.model()->rowCount(), 2);
    EXPECT_EQ(page.selectedDrive(), table.letterOf(tree.stick));

    // A later re-detection selects the first drive again, whatever was chosen.
    page.model()->slotIndexClicked(page.model()->index(1, 0));
    Child<QPushButton>(&page, "m_pDetectionBtn")->click();
    EXPECT_EQ(page.selectedDrive(), table.letterOf(tree.stick));
}

// ---- Account page

namespace {

MailAccount Account(int id, const char *address)
{
    return MakeAccount(id, address);
}

// The two flags of each account as parallel lists with one entry per row, so that a whole table
// state can be compared in a single expectation.
struct Rows {
    std::vector<bool> chosen;
    std::vector<bool> login;
};

Rows RowsOf(UDiskAccountListModel *model)
{
    Rows rows;
    for (const UDiskAccountItem &item : model->items()) {
        rows.chosen.push_back(item.chosen);
        rows.login.push_back(item.login);
    }
    return rows;
}

// Presses inside one of a row's two boxes. The box argument is the delegate's own function that
// turns the row's rectangle into that box's rectangle, so the test aims where the delegate places
// it. A failed ASSERT leaves only this helper, and the calling test goes on.
void Press(UDiskUserSelectView *view, int row, QRect (*box)(const QRect &))
{
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    ASSERT_TRUE(rect.isValid()) << row;
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, box(rect).center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, box(rect).center());
}

} // namespace

TEST(UDiskWizardAccounts, LoginAccountAndInstallFollowTheBoxes)
{
    RecordingServices services;
    services.domain = "nimbo.test";
    // Rows 0 to 3 hold the ids 3 to 6. Only rows 1 and 2 match the domain exactly; row 3 differs
    // in one capital letter. Of these four, id 5 alone has stored mail, so row 2 is the one row
    // that can enable "install".
    services.accountList = {Account(3, "other@else.test"), Account(4, "a@nimbo.test"), Account(5, "b@nimbo.test"),
                            Account(6, "c@Nimbo.test")};
    services.withMail = {5};
    UDiskSelectUserList page;
    testsupport::shoot(&page, QStringLiteral("udisk-accounts"));
    UDiskUserSelectView *view = page.listView();
    UDiskAccountListModel *model = view->accountModel();
    auto *install = Child<QPushButton>(&page, "m_pInstallBtn");
    auto *all = Child<QCheckBox>(&page, "m_pSelectAllBox");

    // The first address of the service's domain starts as login account; it
    // has no stored mail yet, so "install" waits.
    EXPECT_EQ(RowsOf(model).login, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(RowsOf(model).chosen, (std::vector<bool>{true, true, true, true}));
    EXPECT_FALSE(install->isEnabled());

    // Unticking it clears its login.
    Press(view, 1, &UDiskSelectListDelegate::chooseBox);
    EXPECT_EQ(RowsOf(model).chosen, (std::vector<bool>{true, false, true, true}));
    // Row 2 could be the login account as well, but the flag does not move there by itself. With
    // no login account "install" stays disabled, although three accounts are still ticked.
    EXPECT_EQ(RowsOf(model).login, (std::vector<bool>{false, false, false, false}));
    EXPECT_FALSE(install->isEnabled());

    // The second service address's login box moves the flag there; it has mail.
    Press(view, 2, &UDiskSelectListDelegate::loginBox);
    EXPECT_EQ(RowsOf(model).login, (std::vector<bool>{false, false, true, false}));
    EXPECT_TRUE(install->isEnabled());

    // Another domain, or the domain in other letters, has no second box.
    Press(view, 0, &UDiskSelectListDelegate::loginBox);
    Press(view, 3, &UDiskSelectListDelegate::loginBox);
    EXPECT_EQ(RowsOf(model).login, (std::vector<bool>{false, false, true, false}));
    // The slot is now called without the mouse, so the model itself has to refuse row 3 and cannot
    // lean on the delegate's missing box. Row 9 lies past the four rows and must be ignored in the
    // same way.
    model->slotSelectLogin(model->index(3, 0));
    model->slotSelectLogin(model->index(9, 0));
    EXPECT_EQ(RowsOf(model).login, (std::vector<bool>{false, false, true, false}));

    // Starting at -1, which is no account's id, shows whether installParams() really filled in the
    // login.
    int login = -1;
    std::vector<UDISK_ACCOUNT> accounts;
    page.installParams(login, accounts, false);
    EXPECT_EQ(login, 5);
    ASSERT_EQ(accounts.size(), 3u);
    // Row 1 was unticked above, so its id 4 is missing and the others keep the order of the rows.
    // The size is asserted first, because the loop would otherwise run past this array if there
    // were more accounts.
    const int ids[] = {3, 5, 6};
    for (size_t i = 0; i < accounts.size(); ++i) {
        EXPECT_EQ(accounts[i].accountId, ids[i]);
        EXPECT_EQ(accounts[i].mailCount, 1000);
        EXPECT_FALSE(accounts[i].online);
    }

    // "mail account" off and on.
    all->click();
    EXPECT_EQ(RowsOf(model).chosen, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(RowsOf(model).login, (std::vector<bool>{false, false, false, false}));
    EXPECT_FALSE(install->isEnabled());
    all->click();
    EXPECT_EQ(RowsOf(model).chosen, (std::vector<bool>{true, true, true, true}));
    // Ticking everything again chooses the login account afresh: the flag returns to row 1, the
    // first service address, and not to row 2 where it was moved by hand. Id 4 has no stored mail,
    // so "install" is disabled once more.
    EXPECT_EQ(RowsOf(model).login, (std::vector<bool>{false, true, false, false}));
    EXPECT_FALSE(install->isEnabled());

    // A press below the rows changes nothing; the buttons end the page.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(15, view->viewport()->height() - 3));
    EXPECT_EQ(RowsOf(model).chosen, (std::vector<bool>{true, true, true, true}));
    Child<QPushButton>(&page, "m_pPreStepBtn")->click();
    // "Previous" ends this page with Save, while the drive page uses No for the same step back.
    EXPECT_EQ(page.result(), QMessageBox::Save);
}

TEST(UDiskWizardAccounts, AccountSets)
{
    // Each case gives the expected login flag per row and whether "install" is enabled. In the
    // refused cases that have accounts, every account has stored mail, so the missing login
    // account alone keeps the button disabled. The last case has no rows and so expects an empty
    // list.
    const struct {
        const char *name;
        QString domain;
        std::vector<MailAccount> accounts;
        std::set<int> withMail;
        std::vector<bool> login;
        bool installable;
    } cases[] = {
        {"one service account with mail", "nimbo.test", {Account(1, "x@nimbo.test")}, {1}, {true}, true},
        {"service account in other letters", "nimbo.test", {Account(1, "x@NIMBO.TEST")}, {1}, {false}, false},
        {"no service account", "nimbo.test", {Account(1, "x@a.test"), Account(2, "y@b.test")}, {1, 2},
         {false, false}, false},
        {"no domain configured", "", {Account(1, "x@nimbo.test")}, {1}, {false}, false},
        {"a subdomain is another", "nimbo.test", {Account(1, "x@sub.nimbo.test")}, {1}, {false}, false},
        {"no account", "nimbo.test", {}, {}, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets fresh services, filled in before the page is built, because the page has
        // its login account and button state ready without ever being shown.
        RecordingServices services;
        services.domain = c.domain;
        services.accountList = c.accounts;
        services.withMail = c.withMail;
        UDiskSelectUserList page;
        EXPECT_EQ(RowsOf(page.listView()->accountModel()).login, c.login);
        EXPECT_EQ(Child<QPushButton>(&page, "m_pInstallBtn")->isEnabled(), c.installable);
    }
}

// ---- Copy page

class UDiskWizardCopy : public ::testing::Test {
protected:
    // The services are declared before the page, so they exist when it is constructed and are
    // destroyed only after it.
    InstallServices services;
    UDiskDloadCopyFile page;

    QString status() { return Child<QLabel>(&page, "m_pGressLab")->text(); }
    // A hidden line counts as no reason, whatever text it still holds. Visibility depends on the
    // window, so a test has to show the page before it asks.
    QString reason()
    {
        QLabel *line = Child<QLabel>(&page, "m_pReasonLab");
        return line->isVisible() ? line->text() : QString();
    }
    // The page keeps one button under the Cancel code and changes only its words, to "finish"
    // after success and "certain" after a failure.
    QString button() { return page.button(QMessageBox::Cancel)->text(); }
    bool shown(const char *name) { return Child<QWidget>(&page, name)->isVisible(); }
    int bar() { return Child<QProgressBar>(&page, "m_pProgressBar")->value(); }

    // The record is taken by value so that a temporary from Progress() can be passed and still has
    // an address to post.
    void post(UDiskMail::UDISK_INSTALL_PARAMS p)
    {
        PostFromThread(kUDiskProgress, &p);
    }
    // A reason travels only with kUDiskInstallFailed. For any other code the data is null and
    // reasonCode is ignored.
    void fail(int code, int reasonCode)
    {
        PostFromThread(code, code == kUDiskInstallFailed ? &reasonCode : nullptr);
    }
};

TEST_F(UDiskWizardCopy, DownloadJumpAndFinish)
{
    page.show();
    EXPECT_EQ(status(), "ready now:");
    EXPECT_FALSE(shown("m_pJumpBtn"));
    // Forty of 250 mails are done. The status shows the pair as it is, and the question asked by
    // the jump button below must name the rest, 250 - 40 = 210.
    post(Progress(3, 12, 250, 40));
    EXPECT_EQ(status(), "current status:(40/250)");
    EXPECT_TRUE(shown("m_pJumpBtn"));
    EXPECT_TRUE(shown("m_pTipsLab"));
    EXPECT_EQ(Child<QLabel>(&page, "m_pProgressLab")->text(), "12%");
    EXPECT_EQ(bar(), 12);
    testsupport::shoot(&page, QStringLiteral("udisk-copy"));

    QStringList asked;
    int answer = QMessageBox::Cancel;
    {
        DialogAnswers answers([&](QDialog *dialog) {
            asked << static_cast<Messagebox *>(dialog)->text();
            return answer;
        });
        Child<QPushButton>(&page, "m_pJumpBtn")->click();
        // Cancel in the question must leave the download alone: no call reaches the services and
        // the button stays, so the second click can ask again.
        EXPECT_TRUE(services.cancels.empty());
        EXPECT_TRUE(shown("m_pJumpBtn"));
        answer = QMessageBox::Ok;
        Child<QPushButton>(&page, "m_pJumpBtn")->click();
    }
    EXPECT_EQ(asked, QStringList({"have 210 mail not download", "have 210 mail not download"}));
    // Two clicks but one entry, since only the confirmed one counts. The value false gives up just
    // the remaining downloads, and the page moves on to installing at once, without waiting for
    // another post.
    EXPECT_EQ(services.cancels, std::vector<bool>{false});
    EXPECT_EQ(status(), "installing udisk now");
    EXPECT_FALSE(shown("m_pJumpBtn"));

    post(Progress(5, 60));
    EXPECT_EQ(status(), "copy yonder data");
    post(Progress(7, 100));
    EXPECT_EQ(status(), "install finish");
    // The finished bar is compared with its own maximum and not with a number, so the check holds
    // whatever range the bar uses.
    EXPECT_EQ(bar(), Child<QProgressBar>(&page, "m_pProgressBar")->maximum());
    EXPECT_FALSE(shown("m_pProgressLab"));
    EXPECT_EQ(button(), "finish");
    // The end stays, whatever comes later.
    fail(kUDiskInstallFailed, UDISK_FAIL_DISK_GONE);
    EXPECT_EQ(status(), "install finish");
}

TEST_F(UDiskWizardCopy, FailuresEndThePageWithTheirLine)
{
    page.show();
    // Progress is posted first so that the bar stands at 40. A bar left at its start could not
    // show whether the failure resets it.
    post(Progress(4, 40));
    fail(kUDiskInstallFailed, UDISK_FAIL_NO_SPACE);
    EXPECT_EQ(reason(), "the disk is full");
    EXPECT_EQ(bar(), 40) << "the bar stays where it was";
    EXPECT_FALSE(shown("m_pProgressLab"));
    EXPECT_EQ(button(), "certain");
    testsupport::shoot(&page, QStringLiteral("udisk-copy-failed"));
    // Later progress does not bring the page back.
    post(Progress(5, 60));
    EXPECT_EQ(status(), "install failed");
    EXPECT_EQ(bar(), 40);
}

TEST(UDiskWizardCopyFailures, EachReasonAndTheSpaceChecks)
{
    // An empty line means that no reason may be visible. The two space checks are posted without a
    // reason code, so their 0 is only a filler: one of them shows no line, the other a line of its
    // own.
    const struct {
        int code;
        int reason;
        const char *line;
    } cases[] = {
        {kUDiskInstallFailed, UDISK_FAIL_OTHER, ""},
        {kUDiskInstallFailed, UDISK_FAIL_NO_SPACE, "the disk is full"},
        {kUDiskInstallFailed, UDISK_FAIL_DISK_GONE, "the disk was removed"},
        {kUDiskInstallFailed, UDISK_FAIL_READ_ONLY, "the disk is read-only"},
        {kUDiskFreeSpaceFailed, 0, ""},
        {kUDiskLowSpace, 0, "capacity have full, should clear data"},
    };
    for (const auto &c : cases) {
        // Code and reason are folded into one number for the trace; the reason is its last digit
        // as long as reasons stay below ten.
        SCOPED_TRACE(c.code * 10 + c.reason);
        InstallServices services;
        // A failure ends the page for good, as the test above shows, so each case needs a new one.
        UDiskDloadCopyFile page;
        page.show();
        // The table is const, but the post takes a plain pointer, so the reason is copied into a
        // variable of its own.
        int reason = c.reason;
        PostFromThread(c.code, c.code == kUDiskInstallFailed ? &reason : nullptr);
        auto *status = Child<QLabel>(&page, "m_pGressLab");
        // The post comes from another thread, so the event loop runs until the status changes. The
        // limit only keeps a post that never arrives from hanging the test.
        EXPECT_TRUE(QTest::qWaitFor([&] { return status->text() == "install failed"; }, testsupport::kHangLimitMs));
        QLabel *line = Child<QLabel>(&page, "m_pReasonLab");
        EXPECT_EQ(line->isVisible() ? line->text() : QString(), QString::fromLatin1(c.line));
        EXPECT_EQ(page.button(QMessageBox::Cancel)->text(), "certain");
        EXPECT_FALSE(Child<QWidget>(&page, "m_pProgressLab")->isVisible());
        if (c.code == kUDiskLowSpace)
            testsupport::shoot(&page, QStringLiteral("udisk-copy-failed-full"));
    }
}

// ---- The steps

TEST(UDiskWizardInstallSteps, InstallParametersAndAFailureBeforeTheCopyPage)
{
    InstallServices services;
    services.domain = "nimbo.test";
    services.accountList = {Account(3, "other@else.test"), Account(4, "a@nimbo.test")};
    services.withMail = {4};
    // The disk goes while the account page is still open: the core reports
    // the failure before the copy page exists.
    services.onInstall = [] {
        int gone = UDISK_FAIL_DISK_GONE;
        PostFromThread(kUDiskInstallFailed, &gone);
    };
    UDiskInstallWizard wizard;
    QString shownStatus, shownReason, shownButton;
    // One hook answers both dialogs and tells the copy page apart by its type. The labels are read
    // inside the hook, while that page is sure to exist; after copyProgress() returns there may be
    // no page left to ask.
    DialogAnswers answers([&](QDialog *dialog) {
        if (auto *copy = qobject_cast<UDiskDloadCopyFile *>(dialog)) {
            shownStatus = Child<QLabel>(copy, "m_pGressLab")->text();
            shownReason = Child<QLabel>(copy, "m_pReasonLab")->text();
            shownButton = copy->button(QMessageBox::Cancel)->text();
            return int(QMessageBox::Cancel);
        }
        return int(QMessageBox::Ok);
    });
    // This step has to come before install(), because the login and the account lists sent to the
    // core are taken from it.
    EXPECT_EQ(wizard.selectAccounts(), QMessageBox::Ok);
    wizard.install('F', 0, false);
    // Running the events here delivers the failure while no copy page exists yet. Without this
    // line the post could still be waiting when copyProgress() opens the page, and the hand-over
    // of an earlier failure would go untested.
    QCoreApplication::processEvents();
    EXPECT_EQ(wizard.copyProgress(), QMessageBox::Cancel);
    EXPECT_EQ(shownStatus, "install failed");
    EXPECT_EQ(shownReason, "the disk was removed");
    EXPECT_EQ(shownButton, "certain");
    EXPECT_EQ(answers.seen, QStringList({"UDiskSelectUserList", "UDiskDloadCopyFile"}));

    ASSERT_EQ(services.installs.size(), 1u);
    const UDiskMail::UDISK_PARAMS &p = services.installs[0];
    EXPECT_EQ(p.drive, 'F');
    EXPECT_EQ(p.backupMode, 0);
    EXPECT_EQ(p.loginAccountId, 4);
    // The page yields one choice of accounts and the wizard sends it in all three lists, so each
    // must hold ids 3 and 4 in row order. The size is asserted before the elements are used.
    for (const auto *list : {&p.capacityAccounts, &p.downloadAccounts, &p.exportAccounts}) {
        ASSERT_EQ(list->size(), 2u);
        EXPECT_EQ((*list)[0].accountId, 3);
        EXPECT_EQ((*list)[1].accountId, 4);
        EXPECT_EQ((*list)[1].mailCount, 1000);
        EXPECT_FALSE((*list)[1].online);
    }
    // Nothing was cancelled before this call, not even by the failure, so the list must hold
    // exactly this one entry.
    wizard.cancel();
    EXPECT_EQ(services.cancels, std::vector<bool>{true});
}


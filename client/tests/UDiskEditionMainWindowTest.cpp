// The main window in both editions: the network events that only the
// USB-disk edition shows, the answer to a refused password, the tray menu
// and the collection of older mail with the disk's space check. (The
// removed disk, which closes writer windows, is UDiskEditionDiskRemovedTest.)
#include "ShellFakes.h"
#include "UDiskEditionTest.h"
#include "UDiskTestHelpers.h"

#include "shell/MainWindow.h"
#include "shell/NumberSelectionDialog.h"
#include "udisk/UDiskCapacityDialog.h"

#include "basewidgets/Messagebox.h"

#include "kelvane/NotifyCodes.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace {

// Forces the tray to count as available for the length of each test and puts the setting back to
// -1 afterwards, as it is static and would carry over. The recording services are a fixture
// member, so each test starts with fresh ones that outlive the windows created in its body.
class UDiskEditionMainWindow : public ::testing::Test {
protected:
    void SetUp() override { MainWindow::setTrayAvailableForTests(1); }
    void TearDown() override { MainWindow::setTrayAvailableForTests(-1); }
    RecordingServices services;
};

// Answers every modal dialog with Ok and records "class" or, for a message
// box, "Messagebox|text".
class RecordedDialogs {
public:
    // The callback holds `this`, so a recorder has to stay where it was constructed; a copy's
    // dialogs would be recorded in the original.
    RecordedDialogs()
        : m_answers([this](QDialog *dialog) {
              if (auto *box = qobject_cast<Messagebox *>(dialog))
                  shown << QStringLiteral("Messagebox|") + box->text();
              else
                  shown << QString::fromLatin1(dialog->metaObject()->className());
              return int(QMessageBox::Ok);
          })
    {
    }
    // Declared before the answers member: members are built in declaration order and destroyed in
    // reverse, so the list exists for as long as the callback can write to it.
    QStringList shown;

private:
    DialogAnswers m_answers;
};

// The visible, modeless message boxes showing `text`.
QList<Messagebox *> ShownBoxes(const QString &text)
{
    QList<Messagebox *> boxes;
    // The application's top-level list also contains hidden windows, hence the visibility test; a
    // box that was dismissed but not deleted must not count.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<Messagebox *>(widget))
            if (box->isVisible() && box->text() == text)
                boxes << box;
    return boxes;
}

} // namespace

TEST_F(UDiskEditionMainWindow, NetworkEventsReachTheUserOnlyInTheEditionAndOnlyOnceShown)
{
    // The network events carry the address of one of these flags as their payload, so both have to
    // stay alive until the last event is handled.
    bool down = false;
    bool up = true;
    const struct {
        const char *name;
        int type;
        int code;
        void *data;
        int failedMails;
        const char *noRemind;
        QStringList shown; // in the edition; the desktop edition shows nothing
        // Counted apart from the dialogs because the retry does not depend on the reminder: with
        // three failed mails and NoRemind "1" no dialog appears, yet one send is still expected.
        int sends;
    } cases[] = {
        {"offline send", kNotifySend, kSendOffline, nullptr, 0, "", {"Messagebox|offline send email"}, 0},
        {"network lost", kNotifyUDisk, kUDiskNetwork, &down, 3, "", {}, 0},
        {"network back, nothing failed", kNotifyUDisk, kUDiskNetwork, &up, 0, "", {}, 0},
        {"network back, three failed", kNotifyUDisk, kUDiskNetwork, &up, 3, "0", {"UDiskSendAllDialog"}, 1},
        {"network back, no reminding", kNotifyUDisk, kUDiskNetwork, &up, 3, "1", {}, 1},
    };
    MainWindow window;
    // The hidden round has to come first, on the same window. It shows that events arriving before
    // the window is shown cause neither a dialog nor a send, in either edition.
    for (bool shownWindow : {false, true}) {
        if (shownWindow)
            window.show();
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (shownWindow ? ", window shown" : ", before the window shows"));
            services.failedMails = c.failedMails;
            // The services are shared by all rounds, so the counter is reset here; otherwise the
            // sends of earlier cases would add up.
            services.failedSends = 0;
            services.settings["NoRemind"] = QLatin1String(c.noRemind);
            // A new recorder for each round starts with an empty list, and it has to exist before
            // the event is posted so that a modal dialog finds its answer.
            RecordedDialogs dialogs;
            PostFromThread(c.type, c.code, c.data);
            const bool reacts = kUDiskEdition && shownWindow;
            EXPECT_EQ(dialogs.shown, reacts ? c.shown : QStringList());
            EXPECT_EQ(services.failedSends, reacts ? c.sends : 0);
        }
    }
}

TEST_F(UDiskEditionMainWindow, LowSpaceTwiceShowsOneBoxTwice)
{
    const QString text = QStringLiteral("capacity have full, should clear data");
    MainWindow window;
    PostFromThread(kNotifyUDisk, kUDiskLowSpace, nullptr);
    EXPECT_TRUE(ShownBoxes(text).isEmpty()) << "not before the window shows";
    window.show();
    PostFromThread(kNotifyUDisk, kUDiskLowSpace, nullptr);
    // The pointers are kept, not just a count, so that the second notice can be matched against
    // this very box.
    const QList<Messagebox *> first = ShownBoxes(text);
    // An ASSERT, since first[0] is read below and would be out of range on an empty list.
    ASSERT_EQ(first.size(), kUDiskEdition ? 1 : 0);
    if (!kUDiskEdition)
        return;
    EXPECT_EQ(first[0]->windowTitle(), "tips");
    // The box has to be hidden before the second notice; left open, it would satisfy the next
    // check even if that notice did nothing.
    first[0]->hide();
    PostFromThread(kNotifyUDisk, kUDiskLowSpace, nullptr);
    // Compares pointers, so a second box with the same text would fail, whether it replaced the
    // first or joined it.
    EXPECT_EQ(ShownBoxes(text), first) << "the same box, shown again";
    first[0]->hide();
}

TEST_F(UDiskEditionMainWindow, RefusedLoginsAndTheRefusedPassword)
{
    services.accountList = {MakeAccount(4, "first@nimbo.test")};
    MainWindow window;
    // Kind 5, the refused password, is the one kind where the editions differ: the desktop asks
    // for a new password, the USB-disk edition shows a notice naming the account. The other six
    // give the same message box in both.
    const struct {
        int kind;
        QString desktop;
        QString udisk;
    } cases[] = {
        {0, "Receive mail fail|Server not existent!", "Receive mail fail|Server not existent!"},
        {1, "Receive mail fail|Timeout!", "Receive mail fail|Timeout!"},
        {2, "Receive mail fail|Server error!", "Receive mail fail|Server error!"},
        {3, "Receive mail fail|account not existent!", "Receive mail fail|account not existent!"},
        {4, "Receive mail fail|account locked!", "Receive mail fail|account locked!"},
        {5, "ReloginDialog", "UDiskPasswdWrongDialog|dear user, you mail first@nimbo.test password is wrong"},
        {6, "Receive mail fail|unknown error!", "Receive mail fail|unknown error!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        QStringList shown;
        DialogAnswers answers([&shown](QDialog *dialog) {
            if (auto *box = qobject_cast<Messagebox *>(dialog)) {
                shown << box->windowTitle() + QLatin1Char('|') + box->text();
                return int(QMessageBox::Ok);
            }
            QString seen = QString::fromLatin1(dialog->metaObject()->className());
            // Only a dialog with this label adds its text. Kind 5 therefore records the bare class
            // name "ReloginDialog" on the desktop, but "UDiskPasswdWrongDialog|" and the sentence
            // with the address in the other edition.
            if (auto *name = dialog->findChild<QLabel *>(QStringLiteral("m_pPasswdWrongLab")))
                seen += QLatin1Char('|') + name->text();
            shown << seen;
            // The desktop's new-password question is left without a password.
            return int(QMessageBox::Cancel);
        });
        // The 4 matches the id of the account set up above, whose address the notice has to show.
        // The data is a local passed by address, so it has to last until the event is handled.
        LoginFailData data{4, c.kind, ""};
        PostFromThread(kNotifyLogin, kLoginRejected, &data);
        EXPECT_EQ(shown, QStringList{ForEdition(c.desktop, c.udisk)});
    }
    // Checked once after all seven kinds, so a save caused by any of them would show here.
    EXPECT_TRUE(services.saved.empty()) << "the stored password is never changed by the notice";
}

TEST_F(UDiskEditionMainWindow, TrayMenuHasNoLockEntryInTheEdition)
{
    MainWindow window;
    QStringList texts;
    for (QAction *action : window.trayMenu()->actions())
        texts << action->text();
    // The whole list is compared in order, so an added or moved entry fails as well as a lock
    // entry in the wrong edition.
    EXPECT_EQ(texts, ForEdition(QStringList{"Show Main Window", "Minimization", "Lock Client", "Quit"},
                                QStringList{"Show Main Window", "Minimization", "Quit"}));
}

TEST_F(UDiskEditionMainWindow, CollectOlderMailWithTheSpaceCheck)
{
    // Scripted replies. In the count dialog Ok keeps the preset choice and All ticks the "all"
    // button first. In the space check Sync calls slotSync() before accepting, while a plain Ok
    // accepts without it, which leads back to the count dialog.
    enum Answer { Ok, All, Cancel, Sync };
    struct Side {
        QStringList shown;
        // Pairs of folder id and number of mails, in the order the collections were requested.
        std::vector<std::pair<int, int>> collected;
        std::vector<int> counted; // mail counts of the space checks
    };
    // With 250 waiting and a limit of 200, Ok collects 100 on the desktop but 200 in the USB-disk
    // edition; All passes -1 on the desktop and the actual 250 in the other. Up to and including
    // the limit, as with 200 of 200, collection starts without a dialog and without a space check.
    const struct {
        const char *name;
        int waiting;
        bool collecting;
        // Kept as text because an empty string is a case of its own: with 30 waiting, the count
        // dialog appears although the number is small, the desktop collects 30 and the USB-disk
        // edition passes 0.
        const char *item28;
        std::vector<Answer> countAnswers;
        std::vector<Answer> capacityAnswers;
        Side desktop;
        Side udisk;
    } cases[] = {
        {"nothing waiting", 0, false, "200", {}, {}, {}, {}},
        {"a collection runs", 5, true, "200", {}, {},
         {{"Messagebox|Is being collected, please wait!"}, {}, {}},
         {{"Messagebox|Is being collected, please wait!"}, {}, {}}},
        {"the limit covers them", 50, false, "200", {}, {}, {{}, {{9, 50}}, {}}, {{}, {{9, 50}}, {}}},
        {"the limit equals them", 200, false, "200", {}, {}, {{}, {{9, 200}}, {}}, {{}, {{9, 200}}, {}}},
        {"count chosen, the disk has room", 250, false, "200", {Ok}, {Sync},
         {{"NumberSelectionDialog"}, {{9, 100}}, {}},
         {{"NumberSelectionDialog", "UDiskCapacityDialog"}, {{9, 200}}, {200}}},
        {"all chosen", 250, false, "200", {All}, {Sync},
         {{"NumberSelectionDialog"}, {{9, -1}}, {}},
         {{"NumberSelectionDialog", "UDiskCapacityDialog"}, {{9, 250}}, {250}}},
        {"space check left without going on: the count again", 250, false, "200", {Ok, Cancel}, {Ok},
         {{"NumberSelectionDialog"}, {{9, 100}}, {}},
         {{"NumberSelectionDialog", "UDiskCapacityDialog", "NumberSelectionDialog"}, {}, {200}}},
        {"space check cancelled", 250, false, "200", {Ok}, {Cancel},
         {{"NumberSelectionDialog"}, {{9, 100}}, {}},
         {{"NumberSelectionDialog", "UDiskCapacityDialog"}, {}, {200}}},
        {"count dialog cancelled", 250, false, "200", {Cancel}, {}, {{"NumberSelectionDialog"}, {}, {}},
         {{"NumberSelectionDialog"}, {}, {}}},
        {"no limit configured", 30, false, "", {Ok}, {Sync},
         {{"NumberSelectionDialog"}, {{9, 30}}, {}},
         {{"NumberSelectionDialog", "UDiskCapacityDialog"}, {{9, 0}}, {0}}},
    };
    services.accountList = {MakeAccount(9, "first@nimbo.test")};
    // One window serves the whole table, so whatever a case leaves behind in it is carried into
    // the next.
    MainWindow window;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        services.oldNumber = c.waiting;
        services.collecting = c.collecting;
        services.items[28] = QLatin1String(c.item28);
        // Both records accumulate in the shared services and have to be emptied, or a case would
        // be compared with its predecessors' collections too.
        services.collected.clear();
        services.counts.clear();
        std::deque<Answer> countAnswers(c.countAnswers.begin(), c.countAnswers.end());
        std::deque<Answer> capacityAnswers(c.capacityAnswers.begin(), c.capacityAnswers.end());
        // An exhausted script answers Cancel, so an unexpected extra dialog ends the exchange
        // instead of looping. For {Ok, Cancel} with {Ok}, the count is accepted, the space check
        // is left without Sync, the count is asked again and cancelled, and nothing is collected.
        auto next = [](std::deque<Answer> &answers) {
            const Answer answer = answers.empty() ? Cancel : answers.front();
            if (!answers.empty())
                answers.pop_front();
            return answer;
        };
        QStringList shown;
        DialogAnswers answers([&](QDialog *dialog) {
            if (auto *box = qobject_cast<Messagebox *>(dialog)) {
                shown << QStringLiteral("Messagebox|") + box->text();
                return int(QMessageBox::Ok);
            }
            // Recorded before the type is examined, so a dialog of an unforeseen class still
            // appears in the list and fails the comparison.
            shown << QString::fromLatin1(dialog->metaObject()->className());
            if (auto *count = qobject_cast<NumberSelectionDialog *>(dialog)) {
                const Answer answer = next(countAnswers);
                // The button has to be checked before the dialog returns, because the returned
                // code is Ok for both choices and does not tell them apart.
                if (answer == All)
                    count->allButton()->setChecked(true);
                return int(answer == Cancel ? QMessageBox::Cancel : QMessageBox::Ok);
            }
            if (auto *capacity = qobject_cast<UDiskCapacityDialog *>(dialog)) {
                const Answer answer = next(capacityAnswers);
                // The slot has to run in addition to the Ok result; the code alone is the same as
                // for leaving the check without going on.
                if (answer == Sync)
                    capacity->slotSync();
                return int(answer == Cancel ? QMessageBox::Cancel : QMessageBox::Ok);
            }
            return 0;
        });
        window.collectOldMail(9);
        const Side &expected = ForEdition(c.desktop, c.udisk);
        EXPECT_EQ(shown, expected.shown);
        EXPECT_EQ(services.collected, expected.collected);
        std::vector<int> counted;
        // Only the mail count of each space check is compared. The "count again" case expects a
        // single 200, since its second count dialog is cancelled before another check.
        for (const auto &count : services.counts)
            counted.push_back(count.count);
        EXPECT_EQ(counted, expected.counted);
        // A folder whose number is known, zero included, must not be left waiting, whatever the
        // user answered.
        EXPECT_FALSE(window.pendingCollectFolders().contains(9));
    }

    // Not known yet: the folder waits for its number in both editions.
    services.oldNumber = -1;
    window.collectOldMail(9);
    // Comes after the table because it leaves folder 9 pending in the same window, which the check
    // at the end of each case rules out.
    EXPECT_TRUE(window.pendingCollectFolders().contains(9));
}

TEST_F(UDiskEditionMainWindow, Screenshot)
{
    if (!kUDiskEdition)
        GTEST_SKIP() << "the desktop edition's window has its own screenshot";
    // Declared ahead of the window, so it is in effect throughout the window's construction and
    // lasts until after its destruction.
    AsTheProgramShows program;
    // Set before the window is constructed, so the account is already there if the window reads
    // the list while being built.
    services.accountList = {MakeAccount(9, "first@nimbo.test")};
    MainWindow window;
    window.resize(1000, 680);
    testsupport::shoot(&window, QStringLiteral("udisk-main-window"));
}

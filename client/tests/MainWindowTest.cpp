// The main window: start without an account, the client lock, the tray,
// closing, the page switch bars, the preview pane, the older-mail offer and
// .eml files.
#include "ShellFakes.h"

#include "browse/MailList.h"
#include "browse/MailListModel.h"
#include "browse/MailListView.h"
#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"
#include "compose/MailWriterWindow.h"
#include "settings/LockoutPwdDialog.h"
#include "settings/NewAccountDlg.h"
#include "settings/SysSettingDialog.h"
#include "shell/MainWindow.h"
#include "shell/ToolBar.h"
#include "shell/NumberSelectionDialog.h"
#include "shell/StartUp.h"

#include "fennwick/CalendarPage.h"
#include "base/Notify.h"
#include "kelvane/NotifyCodes.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/IMailList.h"
#include "store/CTamsin.h"

#include "basewidgets/Action.h"
#include "basewidgets/ComboBox.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/PageNavigation.h"
#include "basewidgets/TextUtil.h"

#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Drives the main window through its methods, shared actions, tray menu and posted events, and
// reads the outcome from recorded service calls, settings and visible windows. Dialogs are
// answered by scripted lambdas that last as long as their scope, so a test can change its answers
// midway. The tray override and the actions are shared by the whole process, so set-up puts them
// into a known state. Some tests process events right after building the window, because part of
// its set-up runs later.
class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainWindow::setTrayAvailableForTests(1);
        // Tests here switch these shared actions off, so both are enabled again before each one;
        // otherwise the result would depend on the order of the tests.
        Action(ActionLock)->setEnabled(true);
        Action(ActionPreview)->setEnabled(true);
    }
    void TearDown() override
    {
        // A window left visible would be found by later tests that walk through all windows, such
        // as the search for the reminder manager.
        for (QWidget *widget : QApplication::topLevelWidgets())
            widget->hide();
        MainWindow::setTrayAvailableForTests(-1);
    }

    // A mail of that size in the program's store (of the test environment).
    int mailOfSize(unsigned size)
    {
        // Called only so that the storage exists before a mail is added; the result is not needed.
        CCMIStorage::getInstance();
        CMailInfo mail;
        mail.uFolderID = 5;
        mail.uMailSize = size;
        const int id = CTamsin::getInstance()->addMail(mail);
        EXPECT_GT(id, 0);
        return id;
    }

    // The tray menu's texts in menu order. Locking shows and hides entries, so with visibleOnly
    // the list tells which state the menu is in.
    QStringList trayTexts(MainWindow &window, bool visibleOnly)
    {
        QStringList texts;
        for (QAction *action : window.trayMenu()->actions())
            if (!visibleOnly || action->isVisible())
                texts << action->text();
        return texts;
    }

    RecordingServices services;
};

// Reports on the first window with that name. A name that is not found counts as not visible, so a
// popup whose window no longer exists gives false as well.
bool visibleNamed(const QString &name)
{
    for (QWindow *window : QGuiApplication::allWindows())
        if (window->objectName() == name)
            return window->isVisible();
    return false;
}

} // namespace

TEST_F(MainWindowFixture, StartWithoutAccountEndsWithMinusOneWhenTheDialogIsRefused)
{
    MainWindow window;
    DialogAnswers answers([](QDialog *) { return QMessageBox::Cancel; });
    // The list has the form of the program's arguments: the first entry is the program itself, so
    // no file is to be opened.
    EXPECT_EQ(StartUp::openMainWindow(&window, {"Orvana"}), -1);
    EXPECT_EQ(answers.seen, QStringList{"NewAccountDlg"});
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(Action(ActionLock)->isEnabled()) << "no lock while there is no account";
}

// An accepted dialog is enough to go on: the recorded account list is still empty, yet the start
// shows the window and returns 0.
TEST_F(MainWindowFixture, StartWithoutAccountShowsTheWindowWhenTheDialogIsAccepted)
{
    MainWindow window;
    DialogAnswers answers([](QDialog *) { return int(QDialog::Accepted); });
    EXPECT_EQ(StartUp::openMainWindow(&window, {"Orvana"}), 0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.hasBeenShown());
}

// With 30 older mails and a limit of 100, an offer would collect them without a question, so the
// empty list shows that none was made.
TEST_F(MainWindowFixture, StartWithAnAccountOffersItsOlderMailOnlyAfterTheFirstAccountDialog)
{
    services.accountList = {MakeAccount(4, "a@example.com")};
    services.oldNumber = 30;
    services.items[28] = "100";
    MainWindow window;
    EXPECT_EQ(StartUp::openMainWindow(&window, {"Orvana"}), 0);
    EXPECT_TRUE(services.collected.empty()) << "an existing account is not offered again";
}

// Refusing the unlock dialog does not end the start: it returns 0, and the program runs on hidden
// and locked.
TEST_F(MainWindowFixture, StartWithLockPasswordLocksAndAsksAtOnce)
{
    services.accountList = {MakeAccount(4, "a@example.com")};
    services.password = "pw";
    MainWindow window;
    DialogAnswers answers([](QDialog *) { return QDialog::Rejected; });
    EXPECT_EQ(StartUp::openMainWindow(&window, {"Orvana"}), 0);
    EXPECT_EQ(answers.seen, QStringList{"LockoutPwdDialog"});
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(services.settings["isLock"], "true");
}

TEST_F(MainWindowFixture, LockHidesEveryWindowAndUnlockShowsThemExceptPopups)
{
    MainWindow window;
    window.show();
    QWidget hiddenBefore;
    hiddenBefore.setObjectName("hiddenBefore");
    // Shown and hidden once so that it has a native window. A widget never shown would have none
    // for the lock and unlock to find.
    hiddenBefore.show();
    hiddenBefore.hide();
    QWidget dialogLike;
    dialogLike.setObjectName("dialogLike");
    dialogLike.show();
    QMenu menu;
    menu.addAction("x");
    // The menu and the list of the combo box are popups with windows of their own. Both are open
    // when the lock comes, and unlocking has to leave them closed.
    menu.popup(QPoint(10, 10));
    QComboBox combo;
    combo.addItems({"a", "b"});
    combo.show();
    combo.showPopup();
    QApplication::processEvents();

    window.lockClient();
    // Goes through the native windows and not the widgets, so that the popups are covered too.
    for (QWindow *w : QGuiApplication::allWindows())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_EQ(services.settings["isLock"], "true");
    EXPECT_EQ(trayTexts(window, true), (QStringList{"Unlock Password", "Quit"}));

    window.unlockClient();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(dialogLike.isVisible());
    EXPECT_TRUE(hiddenBefore.isVisible()) << "windows hidden before the lock come back too";
    EXPECT_FALSE(menu.isVisible());
    // Qt names the window of an unnamed widget after its class, here the private container of a
    // combo box, so this text depends on Qt and not on the program.
    EXPECT_FALSE(visibleNamed("QComboBoxPrivateContainerClassWindow"));
    EXPECT_EQ(services.settings["isLock"], "false");
    EXPECT_EQ(trayTexts(window, true), (QStringList{"Show Main Window", "Minimization", "Lock Client", "Quit"}));
}

// What a click does depends on whether the window has been shown before, whether a password is set
// and whether the lock is on; the steps change one of these at a time.
TEST_F(MainWindowFixture, TrayClicksFollowTheLock)
{
    MainWindow window;
    window.onTrayActivated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(window.isVisible()) << "never shown by main yet";
    // One show and hide marks the window as shown before, so that a click may bring it back from
    // here on.
    window.show();
    window.hide();

    // No password: a single click shows the window even when "isLock" says locked.
    services.settings["isLock"] = "true";
    window.onTrayActivated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window.isVisible());
    {
        DialogAnswers answers([](QDialog *) { return QDialog::Rejected; });
        window.onTrayActivated(QSystemTrayIcon::DoubleClick);
        EXPECT_TRUE(answers.seen.isEmpty()) << "no unlock dialog without a password";
    }

    // Password and lock: a single click does nothing, a double click asks.
    services.password = "pw";
    window.lockClient();
    window.onTrayActivated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(window.isVisible());
    DialogAnswers answers([](QDialog *d) {
        // Mode 1 asks for the password to unlock. Setting a first password uses mode 0, and
        // removing the lock mode 2.
        EXPECT_EQ(static_cast<LockoutPwdDialog *>(d)->mode(), 1);
        return int(QDialog::Accepted);
    });
    window.onTrayActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(answers.seen, QStringList{"LockoutPwdDialog"});
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(services.settings["isLock"], "false");
}

// Asks for the unlock dialog again while the first one is still running. The second call has to
// return without a dialog; otherwise each answer would open the next.
TEST_F(MainWindowFixture, UnlockDialogNeverRunsTwice)
{
    services.password = "pw";
    MainWindow window;
    window.show();
    window.lockClient();
    int nested = 0;
    DialogAnswers answers([&](QDialog *) {
        // The lock action is off while the dialog runs and must be on again after the refusal.
        EXPECT_FALSE(Action(ActionLock)->isEnabled());
        window.showUnlockDialog(); // a second road while the first runs
        ++nested;
        return int(QDialog::Rejected);
    });
    window.showUnlockDialog();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(Action(ActionLock)->isEnabled());
    EXPECT_EQ(services.settings["isLock"], "true") << "cancelled: still locked";
}

// Follows the way from the unlock dialog to the removal of the password, including a refusal that
// leads back. A completed removal also unlocks the client, so the window shows again.
TEST_F(MainWindowFixture, RemoveLockRoad)
{
    services.password = "pw";
    MainWindow window;
    window.show();
    window.lockClient();
    // Unlock dialog -> remove, refused -> unlock dialog again -> remove, accepted.
    std::vector<int> script{LockoutPwdDialog::kRemoveLock, QDialog::Rejected, LockoutPwdDialog::kRemoveLock,
                            QDialog::Accepted, QMessageBox::Ok};
    QStringList modes;
    // Moves on by one for each dialog, so the script and modes run side by side: the five results
    // belong to modes 1, 2, 1, 2 and the closing message.
    size_t step = 0;
    DialogAnswers answers([&](QDialog *d) {
        if (auto *lock = qobject_cast<LockoutPwdDialog *>(d))
            modes << QString::number(lock->mode());
        else if (auto *box = qobject_cast<Messagebox *>(d))
            modes << box->text();
        // Past the end of the script a dialog is refused, so an extra one ends the road and shows
        // up as an additional entry in modes.
        return step < script.size() ? script[step++] : int(QDialog::Rejected);
    });
    window.showUnlockDialog();
    EXPECT_EQ(modes, (QStringList{"1", "2", "1", "2", "Lock code has been removed"}));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(services.settings["isLock"], "false");
}

// Without a password the action opens the dialog in mode 0 to set one, and a refusal leaves the
// client unlocked. With a password it locks directly.
TEST_F(MainWindowFixture, LockActionSetsAPasswordFirstThenLocks)
{
    MainWindow window;
    window.show();
    {
        DialogAnswers answers([](QDialog *d) {
            EXPECT_EQ(static_cast<LockoutPwdDialog *>(d)->mode(), 0);
            return int(QDialog::Rejected);
        });
        Action(ActionLock)->trigger();
        EXPECT_EQ(answers.seen.size(), 1);
        EXPECT_TRUE(window.isVisible()) << "no password set: not locked";
        EXPECT_TRUE(Action(ActionLock)->isEnabled());
    }
    // Set straight in the recorded services, in place of an accepted dialog.
    services.password = "pw";
    Action(ActionLock)->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(Action(ActionLock)->text(), "Unlock Password");
}

// With no tray icon there is nothing to click that would bring the hidden window back, so locking
// has to open the unlock dialog by itself.
TEST_F(MainWindowFixture, WithoutTrayLockingOpensTheUnlockDialogAtOnce)
{
    MainWindow::setTrayAvailableForTests(0);
    services.password = "pw";
    MainWindow window;
    window.show();
    DialogAnswers answers([](QDialog *) { return int(QDialog::Accepted); });
    window.lockClient();
    // Lets events run, since the dialog may open only after lockClient has returned.
    QTest::qWait(20);
    EXPECT_EQ(answers.seen, QStringList{"LockoutPwdDialog"});
    EXPECT_TRUE(window.isVisible());
}

// Three cases: with a tray and no item 2 the window only hides, without a tray closing quits, and
// with item 2 at "true" it quits despite the tray and closes the writer and reader windows too.
TEST_F(MainWindowFixture, ClosingHidesOrQuits)
{
    {
        MainWindow window;
        window.show();
        window.close();
        EXPECT_FALSE(window.isVisible()) << "item 2 absent: hidden to the tray";
        EXPECT_EQ(services.quits, 0);
    }
    {
        MainWindow::setTrayAvailableForTests(0);
        MainWindow window;
        window.show();
        // The event is sent by hand so that its accepted flag can be read afterwards.
        QCloseEvent event;
        QApplication::sendEvent(&window, &event);
        EXPECT_TRUE(event.isAccepted()) << "without a tray closing quits: no program runs on unseen";
        EXPECT_EQ(services.quits, 1);
        // Back to 0, so that the next case can again expect exactly one quit.
        services.quits = 0;
        MainWindow::setTrayAvailableForTests(1);
    }
    {
        services.items[2] = "true";
        MailWriterWindow *writer = MailWriterWindow::createWindow();
        writer->show();
        MailReaderWindow *reader = MailReaderWindow::showMail(42);
        reader->show();
        // These counters run on through the whole process and other tests raise them, so only the
        // difference is checked.
        const int writerCloses = MailWriterWindow::closeAllCalls();
        const int readerCloses = MailReaderWindow::closeAllCalls();
        MainWindow window;
        window.show();
        QCloseEvent event;
        QApplication::sendEvent(&window, &event);
        EXPECT_TRUE(event.isAccepted());
        EXPECT_EQ(services.quits, 1);
        EXPECT_EQ(MailWriterWindow::closeAllCalls(), writerCloses + 1);
        EXPECT_EQ(MailReaderWindow::closeAllCalls(), readerCloses + 1);
        // The windows may be deleted later than they are closed, so events and deferred deletes
        // have to run before the registries are expected to be empty.
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(MailWriterWindow::windows().isEmpty());
        EXPECT_EQ(MailReaderWindow::findWindow(42), nullptr);
    }
}

// Three windows, one after the other, share one settings map, so each block starts from what the
// one before has stored.
TEST_F(MainWindowFixture, TheWindowKeepsItsSizePlaceAndMaximisedState)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    {
        // The first start: most of the screen, centred.
        MainWindow window;
        window.showAtRememberedPlace();
        // At least eight tenths of the free screen: with a width of 1000 the window must be 800
        // wide or more.
        EXPECT_GE(window.width(), room.width() * 8 / 10);
        EXPECT_GE(window.height(), room.height() * 8 / 10);
        EXPECT_TRUE(room.contains(window.geometry()));
        window.setGeometry(room.x() + 30, room.y() + 20, 600, 450);
        QApplication::processEvents();
        // The value holds x, y, width, height and a maximised flag. On a screen whose free area
        // starts at 0,0 it reads 30;20;600;450;0.
        EXPECT_EQ(services.settings.value("MainWindow_GEOMETRY"),
                  QStringLiteral("%1;%2;600;450;0").arg(room.x() + 30).arg(room.y() + 20));
        window.showMaximized();
        QApplication::processEvents();
        // Only the flag is checked here. The fields before it have to keep the normal size and
        // place, because the next block returns to them with showNormal.
        EXPECT_TRUE(services.settings.value("MainWindow_GEOMETRY").endsWith(";1"));
        // To the tray and back: maximised still.
        window.close();
        EXPECT_FALSE(window.isVisible());
        // The first entry of the menu brings the window back, so this line depends on the order of
        // the tray menu.
        emit window.trayMenu()->actions().first()->trigger();
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.isMaximized());
        EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    }
    {
        // The next start: maximised, with the size it had before.
        MainWindow window;
        window.showAtRememberedPlace();
        EXPECT_TRUE(window.isMaximized());
        window.showNormal();
        // The size from before the window was maximised, not that of the whole screen.
        EXPECT_EQ(window.geometry(), QRect(room.x() + 30, room.y() + 20, 600, 450));
    }
    {
        // A place on a screen that is gone: back on this one.
        services.settings["MainWindow_GEOMETRY"] = "50000;40000;600;450;0";
        MainWindow window;
        window.showAtRememberedPlace();
        EXPECT_TRUE(room.contains(window.geometry()));
        EXPECT_FALSE(window.isMaximized());
    }
}

// Takes the pane through several, one and no selected mails, then with the preview off and on
// again. Page 0 of the stack is the reader and page 1 the label.
TEST_F(MainWindowFixture, PreviewFollowsTheSelection)
{
    MainWindow window;
    QApplication::processEvents(); // initAfterShown
    const int one = mailOfSize(1024);
    const int two = mailOfSize(2048);
    const int three = mailOfSize(1024);
    MailListView *view = window.mailList()->mailListView();

    view->setSelectedIds({one, two, three});
    EXPECT_EQ(window.previewStack()->currentIndex(), 1);
    // The sizes 1024, 2048 and 1024 add up to 4096; the expected text goes through the same
    // formatting function, so it does not fix the unit.
    EXPECT_EQ(window.previewLabel()->text(), "You chose 3 mails, a total of " + GetHumanSize(4096) + ".");
    view->setSelectedIds({two});
    EXPECT_EQ(window.previewStack()->currentIndex(), 0);
    EXPECT_EQ(window.mailReader()->mailId(), two);
    view->setSelectedIds({});
    EXPECT_EQ(window.previewStack()->currentIndex(), 1);
    EXPECT_EQ(window.previewLabel()->text(), "");

    // Preview switched off: selections leave the pane alone.
    Action(ActionPreview)->setEnabled(false);
    EXPECT_TRUE(window.previewStack()->isHidden());
    EXPECT_EQ(services.settings["CONFIGFILE_MAIL_PREVIEW"], "false");
    // Loads are counted because a hidden reader must not fetch a mail, which the page of the stack
    // alone would not show.
    const int loads = window.mailReader()->loads();
    view->setSelectedIds({three});
    EXPECT_EQ(window.mailReader()->loads(), loads);
    // Still the label page that the empty selection left; one selected mail would otherwise have
    // switched to page 0.
    EXPECT_EQ(window.previewStack()->currentIndex(), 1);
    Action(ActionPreview)->setEnabled(true);
    EXPECT_FALSE(window.previewStack()->isHidden());
    EXPECT_EQ(window.mailReader()->mailId(), three) << "the preview catches up when switched on";
    EXPECT_EQ(services.settings["CONFIGFILE_MAIL_PREVIEW"], "true");
}

// The mail page and the address book hold a switch bar each; both show the
// page that is current, whichever bar the user clicked.
TEST_F(MainWindowFixture, EverySwitchBarShowsTheCurrentPage)
{
    // The mail page's, the address book's and the calendar's bar, each
    // reading Mail | Contacts | Calendar.
    MainWindow window;
    QApplication::processEvents(); // initAfterShown
    window.calendarPage();  // built after the first paint, which a window never shown lacks
    const QList<PageNavigation *> bars = window.findChildren<PageNavigation *>();
    ASSERT_EQ(bars.size(), 3);
    auto *pages = window.findChild<QStackedWidget *>("m_clientWidget");
    ASSERT_NE(pages, nullptr);
    // Gives the state of one button on each bar, in the order of the list, so a failure shows
    // which bar is out of step.
    const auto checked = [&](const char *button) {
        QStringList states;
        for (PageNavigation *bar : bars)
            states << (bar->findChild<QPushButton *>(button)->isChecked() ? "checked" : "clear");
        return states;
    };
    const QStringList everyBar{"checked", "checked", "checked"};
    const struct {
        const char *button;
        int page;
    } switches[] = {{"addressBookBtn", 1}, {"calendarBtn", 2}, {"mailBtn", 0}};
    // Each of the three bars opens each of the three pages. Mail comes last in the list, so the
    // next bar starts from there and each click changes the page.
    for (PageNavigation *from : bars) {
        for (const auto &to : switches) {
            from->findChild<QPushButton *>(to.button)->click();
            EXPECT_EQ(checked(to.button), everyBar) << to.button;
            EXPECT_EQ(pages->currentIndex(), to.page) << to.button;
        }
    }
    // The calendar's own bar leads back to the mail page.
    bars.last()->findChild<QPushButton *>("calendarBtn")->click();
    EXPECT_EQ(pages->currentWidget(), window.calendarPage());
    // Taken from the page and not from the list, so this click surely comes from the calendar's
    // own bar.
    window.calendarPage()->pageNavigation()->findChild<QPushButton *>("mailBtn")->click();
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(checked("mailBtn"), everyBar) << "back from the calendar by its own bar";
}

// Two things build the calendar page: showing the window, or a reminder that is due. The second
// block never calls show(), so there the notification has to do it.
TEST_F(MainWindowFixture, TheCalendarPageFollowsTheFirstPaintOrADueReminder)
{
    const auto reminderManagerShown = [] {
        // The dialog is recognised by its class name. After a renaming this would return false
        // without a compile error, and only the second block would notice.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && QLatin1String(widget->metaObject()->className()) == "RemindManageDialog")
                return true;
        return false;
    };
    {
        // Not waited for by the start: built once the window is on the
        // screen, its bar on the page shown.
        MainWindow window;
        EXPECT_EQ(window.findChildren<CalendarPage *>().size(), 0);
        window.show();
        // The 30000 milliseconds are an upper limit; the wait ends as soon as the page is there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.findChildren<CalendarPage *>().isEmpty(); }, 30000));
        auto *mail = window.findChildren<CalendarPage *>().first()->pageNavigation()->findChild<QPushButton *>(
            QStringLiteral("mailBtn"));
        ASSERT_NE(mail, nullptr);
        EXPECT_TRUE(mail->isChecked());
        EXPECT_FALSE(reminderManagerShown());
    }
    {
        // A reminder due before the page is there still raises the manager.
        MainWindow window;
        ExecNotify(kNotifyCalendar, kCalendarReminderDue, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(reminderManagerShown, 30000));
        // The reminder and the ordinary way of building the page must not make one each.
        EXPECT_EQ(window.findChildren<CalendarPage *>().size(), 1);
    }
}

TEST_F(MainWindowFixture, PreviewStartsHiddenWhenSwitchedOff)
{
    // Has to be stored before the window exists, as the window reads it while setting itself up.
    services.settings["CONFIGFILE_MAIL_PREVIEW"] = "false";
    MainWindow window;
    QApplication::processEvents();
    EXPECT_TRUE(window.previewStack()->isHidden());
}

// Goes through the possible counts of older mail: 0, not known yet (-1), below the limit in item
// 28 and above it. One window serves throughout, because it keeps the list of folders still to be
// asked about.
TEST_F(MainWindowFixture, CollectOldMail)
{
    MainWindow window;
    services.items[28] = "200";

    services.oldNumber = 0;
    window.collectOldMail(5);
    EXPECT_TRUE(services.collected.empty());

    services.oldNumber = -1;
    window.collectOldMail(5);
    EXPECT_TRUE(window.pendingCollectFolders().contains(5)) << "count not known yet: asked later";
    // Folder 6 was never put on the list, so nothing happens although folder 5 is waiting.
    window.collectOldMailIfPending(6);
    EXPECT_TRUE(services.collected.empty());

    services.oldNumber = 150; // below the limit: no question
    window.collectOldMailIfPending(5);
    EXPECT_FALSE(window.pendingCollectFolders().contains(5));
    ASSERT_EQ(services.collected.size(), 1u);
    EXPECT_EQ(services.collected[0], std::make_pair(5, 150));

    services.oldNumber = 0; // known to be 0: forgotten
    window.collectOldMail(7);
    // For folder 7 the first 0 leaves the list alone, -1 puts the folder on it and the next 0
    // takes it off, so it is not asked about again later.
    services.oldNumber = -1;
    window.collectOldMail(7);
    services.oldNumber = 0;
    window.collectOldMail(7);
    EXPECT_FALSE(window.pendingCollectFolders().contains(7));

    services.collected.clear();
    services.oldNumber = 450; // above the limit: the dialog asks
    {
        DialogAnswers answers([](QDialog *d) {
            auto *dialog = qobject_cast<NumberSelectionDialog *>(d);
            // The third entry of the box stands for 300 mails, which is the first pair in the
            // result below.
            dialog->countBox()->setCurrentIndex(2);
            return int(QMessageBox::Ok);
        });
        window.collectOldMail(5);
        EXPECT_EQ(answers.seen, QStringList{"NumberSelectionDialog"});
    }
    {
        DialogAnswers answers([](QDialog *d) {
            // Choosing all passes -1 as the number and not the 450 that are there.
            qobject_cast<NumberSelectionDialog *>(d)->allButton()->setChecked(true);
            return int(QMessageBox::Ok);
        });
        window.collectOldMail(5);
    }
    {
        DialogAnswers answers([](QDialog *) { return int(QMessageBox::Cancel); });
        window.collectOldMail(5);
    }
    // Three dialogs but two calls: the chosen 300, then all as -1. The cancelled one adds nothing.
    EXPECT_EQ(services.collected, (std::vector<std::pair<int, int>>{{5, 300}, {5, -1}}));

    services.collected.clear();
    services.collecting = true; // running: only the box
    DialogAnswers answers([](QDialog *d) {
        EXPECT_EQ(qobject_cast<Messagebox *>(d)->text(), "Is being collected, please wait!");
        return int(QMessageBox::Ok);
    });
    window.collectOldMail(5);
    EXPECT_EQ(answers.seen, QStringList{"Messagebox"});
    EXPECT_TRUE(services.collected.empty());
}

// Opens a missing file, one that the core refuses, one that it takes, and that same file again
// while its window is open and after it has closed.
TEST_F(MainWindowFixture, OpeningEmlFiles)
{
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("note.eml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Subject: hi\r\n\r\nbody\r\n");
    file.close();

    MainWindow window;
    window.show();
    {
        // The capture covers both calls. The first must leave the message out, so finding it
        // afterwards can only be due to the second.
        testsupport::LogCapture log;
        window.openArguments({"Orvana"});
        EXPECT_EQ(log.text().find("does not exist"), std::string::npos) << "a start without a file logs nothing";
        window.openArguments({"Orvana", path + ".missing"});
        EXPECT_NE(log.text().find("does not exist"), std::string::npos);
    }
    EXPECT_TRUE(services.opened.isEmpty()) << "a missing file only logs";
    EXPECT_TRUE(window.isVisible());

    services.emlId = -1; // the core cannot take it: a new mail with it attached
    // False tells that no reader was opened; the file still reaches the user as an attachment of a
    // new mail.
    EXPECT_FALSE(window.onOpenExternalFile(path));
    ASSERT_FALSE(MailWriterWindow::windows().isEmpty());
    EXPECT_EQ(MailWriterWindow::windows().last()->attachments(), QStringList{path});
    MailWriterWindow::closeAll();

    services.emlId = 77;
    window.openArguments({"Orvana", path});
    MailReaderWindow *reader = MailReaderWindow::findWindow(77);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->isVisible());
    EXPECT_TRUE(window.isVisible()) << "closing the mail must leave a window of the program";

    // The same file again, by another road to it: its one window comes forward.
    const int windowsBefore = MailReaderWindow::windows().size();
    const int opensBefore = services.opened.size();
    // Minimised so that the check below can tell whether the second opening really brings the
    // window forward.
    reader->showMinimized();
    // A file read again would now get 78, so a window for 78 would show that the open one was not
    // recognised.
    services.emlId = 78;
    // The extra /./ gives the same file another spelling, which a plain comparison of the two
    // strings would take for a different file.
    EXPECT_TRUE(window.onOpenExternalFile(QString::fromStdString(dir.path()) + QStringLiteral("/./note.eml")));
    EXPECT_EQ(MailReaderWindow::windows().size(), windowsBefore);
    EXPECT_EQ(services.opened.size(), opensBefore) << "the file is not read into the store twice";
    EXPECT_EQ(MailReaderWindow::findWindow(78), nullptr);
    EXPECT_TRUE(reader->isVisible());
    EXPECT_FALSE(reader->isMinimized());
    reader->close();
    // The reader has to be really gone before the file can count as closed, so its deferred delete
    // runs first.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.onOpenExternalFile(path));
    EXPECT_NE(MailReaderWindow::findWindow(78), nullptr) << "once closed, the file opens anew";
    MailReaderWindow::closeAll();
}

// With nothing selected a reply still opens a writer, with mail id 0 and type 1; forwarding opens
// one with type 3.
TEST_F(MainWindowFixture, RepliesUseTheFirstSelectedMail)
{
    MainWindow window;
    emit window.toolBar()->sigRespondTriggered();
    ASSERT_FALSE(MailWriterWindow::windows().isEmpty());
    EXPECT_EQ(MailWriterWindow::windows().last()->mailId(), 0);
    EXPECT_EQ(MailWriterWindow::windows().last()->writeType(), 1);
    window.mailList()->mailListView()->setSelectedIds({9, 12});
    emit window.toolBar()->sigForwardTriggered();
    // The selected ids come as a set, so the expected one is read from its first element and not
    // written down as 9 or 12.
    EXPECT_EQ(MailWriterWindow::windows().last()->mailId(),
              *window.mailList()->mailListView()->selectedIds().constBegin())
        << "the first in the set's order";
    EXPECT_EQ(MailWriterWindow::windows().last()->writeType(), 3);
    MailWriterWindow::closeAll();
}

// Fills the store with enough variety for a picture of the window. Besides the picture it checks
// that the twelve mails are counted and that the list has drawn something.
TEST_F(MainWindowFixture, Screenshot)
{
    // An inbox of a dozen mails over the last weeks, shown grouped by date.
    CCMIStorage *store = CCMIStorage::getInstance();
    const int account = store->addAccountFolder("someone@example.com", PROTOCOL_POP3);
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(account), FOLDER_TYPE_INBOX);
    ASSERT_GT(inbox, 0);
    const char *const subjects[] = {"项目进度周报", "Quarterly report", "会议纪要", "Re: 出差报销流程"};
    const char *const senders[] = {"王伟 <wang.wei@example.com>", "Alice Smith <alice@example.org>",
                                   "bob@example.net"};
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < 12; ++i) {
        CMailInfo mail;
        mail.uFolderID = static_cast<unsigned>(inbox);
        mail.uAccountFolderID = static_cast<unsigned>(account);
        // Four subjects and three senders taken in turn give twelve different pairs, so no pair
        // repeats among the twelve mails.
        mail.sSubject = std::string(subjects[i % 4]) + " " + std::to_string(i);
        mail.sSender = senders[i % 3];
        // Each mail is a day and a half older than the one before: 129600 seconds for i = 1, and
        // 1425600, or 16.5 days, for i = 11. The multiplication comes first because 3 / 2 in whole
        // numbers would give one day.
        mail.cMailTime = sqlstore::DateTime(static_cast<std::int32_t>(now - i * 3 * 86400 / 2));
        mail.uMailSize = static_cast<unsigned>(2000 + i * 7000);
        // Status, star and attachment follow different remainders, so the rows mix them: mail 5
        // has status 1 and a star but no attachment.
        mail.iMailStatus = i % 3 == 0 ? 0 : 1;
        mail.uMailStar = i % 4 == 1;
        mail.uHaveAttach = i % 5 == 2;
        CTamsin::getInstance()->addMail(mail);
    }
    ASSERT_TRUE(store->setFolderSortType(static_cast<unsigned>(inbox), 96));
    // The account gets the id of its folder in the store, so the recorded account list and the
    // stored mails agree.
    services.accountList = {MakeAccount(account, "someone@example.com")};
    MainWindow window;
    window.resize(1000, 680);
    window.show();
    IMailList::instance()->setCurrentMailFolder(inbox);
    QApplication::processEvents();
    // A second pass, because the first may post events that are left over when it returns, and the
    // list has to be filled before the picture is taken.
    QApplication::processEvents();
    EXPECT_EQ(IMailList::instance()->totalMailNumber(), 12);
    testsupport::shoot(&window, QStringLiteral("main-window"));
    const QImage list = window.mailList()->mailListView()->grab().toImage();
    EXPECT_FALSE(testsupport::holdsOneColour(list)) << "the list shows its rows";
}

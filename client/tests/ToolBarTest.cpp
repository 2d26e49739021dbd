// The main tool bar: buttons that follow the shared actions, the view-mode
// start from the settings, the receive menu, the hover coupling of the split
// receive button and the backup command.
#include "ShellFakes.h"

#include "shell/ToolBar.h"

#include "basewidgets/Action.h"
#include "basewidgets/Messagebox.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Finds a button by its object name. A missing one is noted as a failure but the test goes on with
// a null pointer, so a caller that wants to stop has to assert on the result itself.
QPushButton *Button(ToolBar &bar, const char *name)
{
    auto *button = bar.findChild<QPushButton *>(QLatin1String(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
}

} // namespace

TEST(MainToolBar, ButtonsFollowTheirSharedActions)
{
    RecordingServices services;
    ToolBar bar;
    // Pairs of a button's object name and the action it follows. Two buttons,
    // m_completelyDeleteButton and m_pDeleteAllButton, share one action, so they go grey together.
    const std::pair<const char *, ActionType_e> followers[] = {
        {"m_replyButton", ActionReply},
        {"m_replyAllButton", ActionReplyAll},
        {"m_forwardButton", ActionForward},
        {"m_deleteButton", ActionDeleteMails},
        {"m_completelyDeleteButton", ActionCompletelyDelete},
        {"m_spamButton", ActionSpam},
        {"m_readedMarkButton", ActionMarkRead},
        {"m_targetStarButton", ActionStar},
        {"m_moveButton", ActionMoveMails},
        {"m_pDeleteAllButton", ActionCompletelyDelete},
        {"m_ruleButton", ActionRules},
        {"m_newfolderButton", ActionNewFolder},
        {"m_renameFolderButton", ActionRenameFolder},
        {"m_deleteFolderButton", ActionDeleteFolder},
        {"m_allmarkreadedButton", ActionMarkFolderRead},
        {"m_importButton", ActionImportMail},
        {"m_exportButton", ActionExportMails},
        {"m_newwindowopenButton", ActionOpenMail},
    };
    for (const auto &entry : followers) {
        QPushButton *button = Button(bar, entry.first);
        ASSERT_NE(button, nullptr);
        // The actions live outside the bar and may come in either state, so each is switched off
        // and on again and the button is checked after both steps.
        Action(entry.second)->setEnabled(false);
        EXPECT_FALSE(button->isEnabled()) << entry.first;
        Action(entry.second)->setEnabled(true);
        EXPECT_TRUE(button->isEnabled()) << entry.first;
    }
    // Buttons without an action stay enabled whatever the actions do.
    for (int action = 0; action <= 20; ++action)
        Action(action)->setEnabled(false);
    for (const char *name : {"m_receiveMailButton", "m_writeMailButton", "m_updownlayoutButton",
                             "m_accountSettingButton", "m_offlineMigrationButton", "m_pExportUDisk"})
        EXPECT_TRUE(Button(bar, name)->isEnabled()) << name;
    // The actions outlive this bar. Left disabled, they would grey out the buttons of bars that
    // later tests build.
    for (int action = 0; action <= 20; ++action)
        Action(action)->setEnabled(true);
}

TEST(MainToolBar, SpamButtonTakesTheActionTextTrimmedAndTriggersIt)
{
    RecordingServices services;
    ToolBar bar;
    // The action's text carries five leading spaces; the button must show it without them.
    Action(ActionSpam, QStringLiteral("     Not Spam"));
    EXPECT_EQ(Button(bar, "m_spamButton")->text(), "Not Spam");

    QSignalSpy triggered(Action(ActionSpam), &QAction::triggered);
    // Presets a value that the click has to drop: after the button was used, the action's data is
    // an invalid variant and not 3 any more.
    Action(ActionMarkRead)->setData(3);
    QSignalSpy marked(Action(ActionMarkRead), &QAction::triggered);
    Button(bar, "m_spamButton")->click();
    Button(bar, "m_readedMarkButton")->click();
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_EQ(marked.count(), 1);
    EXPECT_FALSE(Action(ActionMarkRead)->data().isValid());
}

TEST(MainToolBar, ReplyButtonsEmitTheirSignalsAndPagesStopAtFour)
{
    RecordingServices services;
    ToolBar bar;
    QSignalSpy reply(&bar, &ToolBar::sigRespondTriggered);
    QSignalSpy replyAll(&bar, &ToolBar::sigRespondAllTriggered);
    QSignalSpy forward(&bar, &ToolBar::sigForwardTriggered);
    Button(bar, "m_replyButton")->click();
    Button(bar, "m_replyAllButton")->click();
    // Reply-all is clicked twice so that its count of 2 differs from the single clicks of its
    // neighbours. Crossed signals between it and either of them would show.
    Button(bar, "m_replyAllButton")->click();
    Button(bar, "m_forwardButton")->click();
    EXPECT_EQ(reply.count(), 1);
    EXPECT_EQ(replyAll.count(), 2);
    EXPECT_EQ(forward.count(), 1);

    ASSERT_EQ(bar.count(), 4);
    EXPECT_EQ(bar.currentIndex(), 0);
    bar.setPage(2);
    EXPECT_EQ(bar.currentIndex(), 2);
    // With four pages the valid indexes are 0 to 3. Anything outside leaves the current page
    // alone, so the bar stays on 2 and neither wraps nor goes back to 0.
    for (int index : {4, 5, -1}) {
        bar.setPage(index);
        EXPECT_EQ(bar.currentIndex(), 2) << index;
    }
}

// Only the exact lower-case text "false" starts with the bare list. "False", an empty value and
// "true" all start with the preview.
TEST(MainToolBar, PreviewSettingFalseStartsWithOnlyList)
{
    struct Case {
        const char *value;
        bool onlyList;
    };
    for (const Case &c : {Case{"false", true}, Case{"False", false}, Case{"", false}, Case{"true", false}}) {
        RecordingServices services;
        // The setting must be in place before the bar is built, as the bar takes its start state
        // from it then.
        services.settings[QStringLiteral("CONFIGFILE_MAIL_PREVIEW")] = QLatin1String(c.value);
        // The action is shared between the rounds, so it is enabled again first. Otherwise the
        // disabled state from the "false" case could carry over into the next.
        Action(ActionPreview)->setEnabled(true);
        ToolBar bar;
        EXPECT_EQ(Button(bar, "m_onlylistButton")->isChecked(), c.onlyList) << c.value;
        EXPECT_EQ(Button(bar, "m_updownlayoutButton")->isChecked(), !c.onlyList) << c.value;
        EXPECT_EQ(Action(ActionPreview)->isEnabled(), !c.onlyList) << c.value;
    }
    // Here no setting is stored at all. The two buttons then switch the preview action and exclude
    // each other.
    RecordingServices services;
    ToolBar bar;
    Button(bar, "m_onlylistButton")->click();
    EXPECT_FALSE(Action(ActionPreview)->isEnabled());
    Button(bar, "m_updownlayoutButton")->click();
    EXPECT_TRUE(Action(ActionPreview)->isEnabled());
    EXPECT_FALSE(Button(bar, "m_onlylistButton")->isChecked());
}

// Opens the receive menu and returns its entries' texts ("|" for a separator).
static QStringList ReceiveMenuTexts(ToolBar &bar)
{
    QStringList texts;
    // The timer is set before the menu opens because the slot returns only after the menu has
    // closed. The lambda runs inside the menu's own event loop, reads the entries and closes the
    // menu, which lets the slot return. If no popup is active, the list stays empty and the
    // caller's comparison fails.
    QTimer::singleShot(0, [&texts] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        texts = MenuTexts(*menu);
        menu->close();
    });
    bar.slotDropdownClicked();
    return texts;
}

TEST(MainToolBar, ReceiveMenuListsEachAccountAfterFiveSpaces)
{
    RecordingServices services;
    ToolBar bar;
    bar.show();
    EXPECT_EQ(ReceiveMenuTexts(bar), QStringList({"Receive for all accounts", "|"}));

    // An address of 92 characters, 80 plus the 12 of "@example.org", must appear in full and not
    // shortened.
    const std::string longAddress = std::string(80, 'x') + "@example.org";
    // The accounts change while the bar already exists, so the second call shows that the menu is
    // filled anew when it opens.
    services.accountList = {MakeAccount(3, "ann@example.org"), MakeAccount(9, longAddress.c_str())};
    EXPECT_EQ(ReceiveMenuTexts(bar),
              QStringList({"Receive for all accounts", "|", "     ann@example.org",
                           "     " + QString::fromStdString(longAddress)}));
}

TEST(MainToolBar, HoveringReceiveMailLightsTheArrow)
{
    RecordingServices services;
    ToolBar bar;
    QPushButton *receive = Button(bar, "m_receiveMailButton");
    QPushButton *arrow = Button(bar, "m_dropdownButton");
    // The arrow's light is its checked state, and a button that is not checkable would ignore
    // setChecked.
    ASSERT_TRUE(arrow->isCheckable());
    QEvent enter(QEvent::HoverEnter);
    QEvent leave(QEvent::HoverLeave);
    // sendEvent delivers before it returns, so the arrow can be checked at once without running
    // the event loop.
    QApplication::sendEvent(receive, &enter);
    EXPECT_TRUE(arrow->isChecked());
    QApplication::sendEvent(receive, &leave);
    EXPECT_FALSE(arrow->isChecked());
    // Other widgets' hovers do not touch it.
    QApplication::sendEvent(Button(bar, "m_writeMailButton"), &enter);
    EXPECT_FALSE(arrow->isChecked());
}

TEST(MainToolBar, OfflineMigrationQuitsOnlyWhenTheBackupProgramStarted)
{
    RecordingServices services;
    ToolBar bar;
    QPushButton *migrate = Button(bar, "m_offlineMigrationButton");
    {
        // The function given here answers the dialogs opened while this object lives, and `seen`
        // lists their class names. Cancelling the question must end the command: one box, no quit.
        DialogAnswers answers([](QDialog *) { return int(QMessageBox::Cancel); });
        migrate->click();
        EXPECT_EQ(answers.seen, QStringList({"Messagebox"}));
        EXPECT_EQ(services.quits, 0);
    }
    {
        // The test program's folder holds no backup program: an error, no quit.
        QStringList texts;
        DialogAnswers answers([&texts](QDialog *dialog) {
            // Records each box as its kind, a colon and its text, so the expectations below can
            // tell the question (kind 0) from the error (kind 4).
            if (auto *box = qobject_cast<Messagebox *>(dialog))
                texts << QString::number(box->boxKind()) + QLatin1Char(':') + box->text();
            return int(QMessageBox::Ok);
        });
        migrate->click();
        // Asserted and not merely expected, since the next lines index both entries.
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(texts[0], "0:Need to exit the client to continue the process");
        EXPECT_TRUE(texts[1].startsWith("4:")) << texts[1].toStdString();
        EXPECT_EQ(services.quits, 0);
    }
    {
        // A backup program that starts: the client quits without an error box.
        QFile program(QCoreApplication::applicationDirPath() + QStringLiteral("/hollin"));
        // Puts a small script under the name the command looks for in the test program's own
        // folder. It has to be closed before it is started: Linux refuses to execute a file that
        // is still open for writing.
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\nexit 0\n");
        program.close();
        // setPermissions replaces the whole set, so reading and writing are named along with
        // executing. The shell must be able to read the script to run it.
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        DialogAnswers answers([](QDialog *) { return int(QMessageBox::Ok); });
        migrate->click();
        // Removed again at once, as the block above relies on a folder without a backup program,
        // in later runs too.
        program.remove();
        EXPECT_EQ(answers.seen, QStringList({"Messagebox"}));
        EXPECT_EQ(services.quits, 1);
    }
}

TEST(MainToolBar, FilterRulesOpensTheRuleManager)
{
    RecordingServices services;
    ToolBar bar;
    QPushButton *rules = Button(bar, "m_filterRuleButton");
    ASSERT_NE(rules, nullptr);
    // The button sits on the last page. isVisible is true only when its page is the current one
    // and the bar itself is shown.
    bar.setPage(3);
    bar.show();
    EXPECT_TRUE(rules->isVisible());
    DialogAnswers answers([](QDialog *) { return int(QMessageBox::Ok); });
    rules->click();
    EXPECT_EQ(answers.seen, QStringList({"ADRuleManagerDialog"}));
}

TEST(MainToolBar, ScreenshotsOfTheFourPages)
{
    // As the program shows them: with their pictures and its translation.
    RecordingServices services;
    // The translation below is loaded from the resources, so they have to be registered first.
    InitShellResources();
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/rs/zh_CN.qm")));
    // Installed before the bar is built so that its labels come out translated. The inner block
    // destroys the bar before the translator is taken away again.
    QCoreApplication::installTranslator(&translator);
    {
        ToolBar bar;
        bar.resize(900, 69);
        for (int page = 0; page < 4; ++page) {
            bar.setPage(page);
            testsupport::shoot(&bar, QStringLiteral("toolbar-page%1").arg(page));
        }
    }
    QCoreApplication::removeTranslator(&translator);
}

TEST(MainToolBar, EveryLabelFitsItsButton)
{
    // In the source texts (the longer ones) and in the translation: no label
    // is cut short; a long one widens its button.
    RecordingServices services;
    InitShellResources();
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/rs/zh_CN.qm")));
    for (bool translated : {false, true}) {
        if (translated)
            QCoreApplication::installTranslator(&translator);
        ToolBar bar;
        // Wide enough for buttons to grow with their labels; a narrow bar could squeeze them.
        bar.resize(1400, 69);
        for (int page = 0; page < 4; ++page) {
            bar.setPage(page);
            bar.show();
            // Lets the layout of the newly chosen page take effect. Before that the widths
            // measured below could be stale.
            QApplication::processEvents();
            for (QPushButton *button : bar.currentWidget()->findChildren<QPushButton *>()) {
                if (!button->isVisible() || button->text().isEmpty())
                    continue;
                // The pictures stand above the text, or at its left on the
                // half-height buttons (22 pixels); 3 pixels at each end.
                const int room = button->width() - (button->height() < 30 ? 22 + 3 : 6);
                // A button 80 pixels wide leaves 74 for its label, or 55 when it is less than 30
                // high and has its picture at the left.
                EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), room)
                    << button->objectName().toStdString() << " " << button->text().toStdString() << " page " << page;
            }
        }
        if (translated)
            QCoreApplication::removeTranslator(&translator);
    }
}

namespace {

// Wizard steps whose dialog results a test presets (taken in order, the
// last one repeated) and whose calls it records.
struct RecordingWizard : UDiskWizardSteps {
    // Puts itself in place as the tool bar's wizard steps, and the destructor takes it out again.
    // The slot is static and holds one object, so two of these must not live at the same time.
    RecordingWizard() { ToolBar::setUDiskWizardSteps(this); }
    ~RecordingWizard() override { ToolBar::setUDiskWizardSteps(nullptr); }

    // Takes the result for this call and counts the call. With {No, Ok} the first call gives No,
    // the second and all later ones Ok. The list must not be empty, as size() - 1 would wrap
    // around.
    static int next(std::vector<int> &results, int &calls)
    {
        const int result = results[std::min(size_t(calls), results.size() - 1)];
        ++calls;
        return result;
    }
    bool serviceAccountExists() override { return serviceAccount; }
    void stopAllWork() override { ++stops; }
    int agreement() override { return next(agreementResults, agreements); }
    // The drive is set whatever the result is, so an install is expected to report 'F'.
    int selectDrive(char &drive) override
    {
        drive = 'F';
        return next(driveResults, drives);
    }
    bool clientOnDisk(char) override { return history; }
    int selectAccounts() override { return next(accountResults, accountLists); }
    bool online() override { return isOnline; }
    void install(char drive, int mode, bool online) override { installs.push_back({drive, mode, online}); }
    int copyProgress() override { return copyResult; }
    void cancel() override { ++cancels; }

    struct Install {
        char drive;
        int mode;
        bool online;
    };
    // The defaults describe the smooth course: an account exists, nothing is on the disk yet, the
    // machine is online and every step is accepted. A test changes only what it is about.
    bool serviceAccount = true;
    bool history = false;
    bool isOnline = true;
    std::vector<int> agreementResults{QDialog::Accepted};
    std::vector<int> driveResults{QMessageBox::Ok};
    std::vector<int> accountResults{QMessageBox::Ok};
    int copyResult = QMessageBox::Ok;
    int stops = 0, agreements = 0, drives = 0, accountLists = 0, cancels = 0;
    std::vector<Install> installs;
};

} // namespace

TEST(MainToolBarUDisk, WithoutAnAccountOfTheServiceOnlyAddingOneIsOffered)
{
    RecordingServices services;
    ToolBar bar;
    // Cancel and Ok answer the same box. Only Ok may lead to a further dialog, and neither may
    // start a wizard step.
    for (int answer : {int(QMessageBox::Cancel), int(QMessageBox::Ok)}) {
        RecordingWizard wizard;
        wizard.serviceAccount = false;
        QStringList texts;
        DialogAnswers answers([&texts, answer](QDialog *dialog) {
            if (auto *box = qobject_cast<Messagebox *>(dialog)) {
                texts << QString::number(box->boxKind()) + QLatin1Char(':') + box->text() + QLatin1Char(':') +
                             box->button(QMessageBox::Ok)->text();
                return answer;
            }
            // Any other dialog is closed with 0, so the one that follows Ok ends at once and does
            // not block the test.
            return 0;
        });
        Button(bar, "m_pExportUDisk")->click();
        EXPECT_EQ(texts, QStringList({"2:now havn't Nimbo mail account:add account"}));
        // With Ok a second dialog is seen. As `texts` still holds a single entry, that dialog is
        // not another message box.
        EXPECT_EQ(answers.seen.size(), answer == QMessageBox::Ok ? 2 : 1);
        EXPECT_EQ(wizard.agreements + wizard.stops + wizard.drives, 0);
        EXPECT_TRUE(wizard.installs.empty());
    }
}

TEST(MainToolBarUDisk, BranchesOfTheWizard)
{
    struct Case {
        const char *name;
        std::vector<int> agreement, drive, accounts;
        bool history;
        int historyAnswer;  // what the history question returns (0: closed)
        bool online;
        int copy;
        // What the wizard must have done: the number of calls of each step, and the mode given to
        // the install, or -1 where none is expected.
        int agreements, drives, accountLists, installs, mode, cancels;
    };
    const int Acc = QDialog::Accepted, Ok = QMessageBox::Ok, No = QMessageBox::No, Save = QMessageBox::Save,
              Cancel = QMessageBox::Cancel;
    // No from the drive step goes back to the agreement, so {No, Ok} gives two agreements and two
    // drive choices. Save from the accounts goes back only to the drives: one agreement, two
    // drives, two account lists. The install mode is 2 on a disk without a client, 0 when the
    // history question is answered Ok and 1 when it is answered Save. Closing that question ends
    // the wizard before the accounts are listed.
    const Case cases[] = {
        {"plain install", {Acc}, {Ok}, {Ok}, false, 0, true, Ok, 1, 1, 1, 1, 2, 0},
        {"agreement refused", {0}, {Ok}, {Ok}, false, 0, true, Ok, 1, 0, 0, 0, -1, 0},
        {"last step on drives", {Acc}, {No, Ok}, {Ok}, false, 0, true, Ok, 2, 2, 1, 1, 2, 0},
        {"last step on accounts", {Acc}, {Ok}, {Save, Ok}, false, 0, true, Ok, 1, 2, 2, 1, 2, 0},
        {"history kept", {Acc}, {Ok}, {Ok}, true, Ok, true, Ok, 1, 1, 1, 1, 0, 0},
        {"history covered", {Acc}, {Ok}, {Ok}, true, Save, true, Ok, 1, 1, 1, 1, 1, 0},
        {"history question closed", {Acc}, {Ok}, {Ok}, true, 0, true, Ok, 1, 1, 0, 0, -1, 0},
        {"copy cancelled", {Acc}, {Ok}, {Ok}, false, 0, true, Cancel, 1, 1, 1, 1, 2, 1},
        {"accounts cancelled", {Acc}, {Ok}, {Cancel}, false, 0, true, Ok, 1, 1, 1, 0, -1, 0},
    };
    RecordingServices services;
    ToolBar bar;
    for (const Case &c : cases) {
        RecordingWizard wizard;
        wizard.agreementResults = c.agreement;
        wizard.driveResults = c.drive;
        wizard.accountResults = c.accounts;
        wizard.history = c.history;
        wizard.isOnline = c.online;
        wizard.copyResult = c.copy;
        // Gives the same answer to any dialog, which in these cases is meant for the history
        // question.
        DialogAnswers answers([&c](QDialog *) { return c.historyAnswer; });
        bar.slotInstallUDisk();
        EXPECT_EQ(wizard.agreements, c.agreements) << c.name;
        // Running work is stopped once for each pass through the agreement, so going back stops it
        // again and a refused agreement has stopped it too.
        EXPECT_EQ(wizard.stops, c.agreements) << c.name;
        EXPECT_EQ(wizard.drives, c.drives) << c.name;
        EXPECT_EQ(wizard.accountLists, c.accountLists) << c.name;
        ASSERT_EQ(int(wizard.installs.size()), c.installs) << c.name;
        if (c.installs) {
            EXPECT_EQ(wizard.installs[0].drive, 'F') << c.name;
            EXPECT_EQ(wizard.installs[0].mode, c.mode) << c.name;
        }
        // cancel() belongs to a copy that has begun. Giving up at the accounts does not call it,
        // as nothing was installed by then.
        EXPECT_EQ(wizard.cancels, c.cancels) << c.name;
    }
}

// Being offline does not end the wizard. One box says so, and after Ok the install still runs and
// is told that there is no connection.
TEST(MainToolBarUDisk, OfflineInstallWarnsAndGoesOn)
{
    RecordingServices services;
    ToolBar bar;
    RecordingWizard wizard;
    wizard.isOnline = false;
    QStringList texts;
    DialogAnswers answers([&texts](QDialog *dialog) {
        if (auto *box = qobject_cast<Messagebox *>(dialog))
            texts << box->text();
        return int(QMessageBox::Ok);
    });
    bar.slotInstallUDisk();
    EXPECT_EQ(texts, QStringList({"current off line"}));
    ASSERT_EQ(wizard.installs.size(), 1u);
    EXPECT_FALSE(wizard.installs[0].online);
}

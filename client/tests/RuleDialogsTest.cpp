// The filter-rule manager and editor over a seeded temporary store with two
// accounts and the real rule engine; the folder dialog is answered through
// the dialog hook.

#include "FolderTreeFixture.h"

#include "settings/ADRuleManagerDialog.h"
#include "settings/ADRuleNewDialog.h"
#include "browse/FileDialog.h"

#include "kelvane/IFilterRule.h"
#include "kelvane/IMail.h"
#include "store/MailSchema.h"

#include "addressbook/WTipsWidget.h"
#include "basewidgets/ComboBox.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/TextUtil.h"
#include "testsupport/OldRowsOfNames.h"

#include <sqlstore/Database.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTranslator>

#include <atomic>

namespace {

// Builds a rule that tests the sender alone and moves to a folder. The sequence number keeps its
// default, since saving numbers the rules by their place in the list.
FilterRuleData rule(int account, const QString &name, const QString &sender, int folder)
{
    FilterRuleData r;
    r.accountId = account;
    r.name = name;
    r.enableSender = true;
    r.senderRule = sender;
    r.moveFolderId = folder;
    r.hasMove = true;
    return r;
}

// Mail-list reloads (3,1) posted by anyone.
struct ListReloads {
    // The object registers itself as the context of the callback, so it must stay at one address
    // while it is registered. The destructor takes out the same pair of handler and context, and
    // no later notification reaches a dead counter.
    ListReloads() { AddNotify(kNotifyMailList, &ListReloads::onNotify, this); }
    ~ListReloads() { DeleteNotify(&ListReloads::onNotify, this); }
    static void onNotify(int code, void *, void *context)
    {
        if (code == kMailListChanged)
            ++static_cast<ListReloads *>(context)->count;
    }
    // Atomic because rules run on the engine's thread, so a notification may be counted there
    // while the test polls the value.
    std::atomic<int> count{0};
};

// Helpers shared by the manager and editor tests. The stored rules are read through the engine and
// the mails through the database, so a check against them sees what was really saved and not what
// a dialog still holds in memory.
class RuleDialogs : public FolderTreeFixture {
protected:
    QList<FilterRuleData> stored(int account)
    {
        QList<FilterRuleData> rules;
        IFilterRule::getInstance()->all(account, rules);
        return rules;
    }

    QStringList storedNames(int account)
    {
        QStringList names;
        for (const FilterRuleData &r : stored(account))
            names << r.name;
        return names;
    }

    void store(int account, const QStringList &names)
    {
        QList<FilterRuleData> rules;
        for (const QString &name : names)
            rules << rule(account, name, name + "@x.test", inbox);
        ASSERT_EQ(IFilterRule::getInstance()->save(account, rules), 0);
    }

    // Column 1 holds the rule's name as a table item. Column 0 holds a check box as a cell widget,
    // which enableBox() fetches instead.
    static QStringList tableNames(ADRuleManagerDialog &dialog)
    {
        QStringList names;
        for (int row = 0; row < dialog.ruleTable()->rowCount(); ++row)
            names << dialog.ruleTable()->item(row, 1)->text();
        return names;
    }

    static QCheckBox *enableBox(ADRuleManagerDialog &dialog, int row)
    {
        return qobject_cast<QCheckBox *>(dialog.ruleTable()->cellWidget(row, 0));
    }

    // The mail belongs to the IMAP account whatever folder is given. The failed check is not
    // fatal, as a function that returns a value cannot use ASSERT.
    int mailFrom(int folder, const std::string &sender)
    {
        CMailInfo mail;
        mail.uFolderID = static_cast<unsigned>(folder);
        mail.uLastFolderID = mail.uFolderID;
        mail.uAccountFolderID = static_cast<unsigned>(imap);
        mail.sSender = sender;
        mail.sSubject = "s";
        mail.cMailTime = sqlstore::DateTime(1000);
        const int id = db->addMail(mail);
        EXPECT_GT(id, 0);
        return id;
    }

    std::vector<int> mailsIn(int folder)
    {
        std::vector<int> ids;
        db->getMailsInFolder(static_cast<unsigned>(folder), ids);
        return ids;
    }

    // Runs `step` while every editor that opens gets `fill` and Ok.
    static void withEditor(const std::function<void(ADRuleNewDialog &)> &fill, const std::function<void()> &step)
    {
        // The editor is filled before it is answered, as if a user had typed and then pressed Ok.
        // Other dialogs, such as a message box, get Ok as well. The hook ends with this function,
        // so whatever opens the editor must do so within the step.
        DialogAnswers answers([&fill](QDialog *d) {
            if (auto *editor = qobject_cast<ADRuleNewDialog *>(d)) {
                fill(*editor);
                return int(QMessageBox::Ok);
            }
            return int(QMessageBox::Ok);
        });
        step();
    }
};

} // namespace

TEST_F(RuleDialogs, AnAccountWithoutRulesShowsNothingToActOn)
{
    // The account shown in the mail list decides which account the manager opens on. Tests that
    // leave this alone start on the IMAP account.
    mailList.shown = pop;
    ADRuleManagerDialog dialog;
    EXPECT_EQ(dialog.accountCombo()->currentText(), "pop@example.test");
    EXPECT_EQ(dialog.ruleTable()->rowCount(), 0);
    for (QPushButton *b : {dialog.editButton(), dialog.deleteButton(), dialog.upButton(), dialog.downButton()})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(dialog.newButton()->isEnabled());
    EXPECT_TRUE(dialog.descriptionEdit()->toPlainText().isEmpty());
    EXPECT_EQ(dialog.execFolder(), popInbox);
    EXPECT_EQ(dialog.folderEdit()->text(), QStringLiteral("Inbox")) << "the inbox by its shown name";
}

TEST_F(RuleDialogs, AnAccountWithRulesOpensOnTheFirstRule)
{
    store(imap, {"one", "two"});
    ADRuleManagerDialog dialog;
    EXPECT_EQ(dialog.accountCombo()->currentText(), "imap@example.test");
    EXPECT_EQ(tableNames(dialog), QStringList({"one", "two"}));
    EXPECT_EQ(dialog.ruleTable()->currentRow(), 0);
    EXPECT_TRUE(dialog.editButton()->isEnabled());
    EXPECT_TRUE(dialog.deleteButton()->isEnabled());
    // The first row cannot move up, while the second rule below it leaves room to move down.
    EXPECT_FALSE(dialog.upButton()->isEnabled());
    EXPECT_TRUE(dialog.downButton()->isEnabled());
    // The description breaks its lines with "\r\n", but a text edit gives its plain text back with
    // "\n".
    EXPECT_EQ(dialog.descriptionEdit()->toPlainText(), stored(imap)[0].description().replace("\r\n", "\n"));
}

TEST_F(RuleDialogs, EditsLiveUntilTheDialogGoesWhicheverButtonClosedIt)
{
    // Five rules let two rows that are not neighbours be deleted and still leave three to untick
    // and move. The other account gets one rule, to show that its list survives the visit.
    store(imap, {"r1", "r2", "r3", "r4", "r5"});
    store(pop, {"p1"});
    {
        // The inner scope matters: the edits are saved when the dialog is destroyed, so the stored
        // rules are read after the closing brace.
        ADRuleManagerDialog dialog;
        // Rows 1 and 3 of five.
        dialog.ruleTable()->clearSelection();
        // Rows are added through the selection model because setCurrentCell() would replace the
        // selection. The opening selection on row 0 has to be cleared first, or r1 would be
        // deleted too.
        dialog.ruleTable()->selectionModel()->select(dialog.ruleTable()->model()->index(1, 1),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        dialog.ruleTable()->selectionModel()->select(dialog.ruleTable()->model()->index(3, 1),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // With two rows selected there is no single rule for the button to edit, while deleting
        // works on the whole selection.
        EXPECT_FALSE(dialog.editButton()->isEnabled());
        EXPECT_TRUE(dialog.deleteButton()->isEnabled());
        QStringList asked;
        {
            DialogAnswers answers([&asked](QDialog *d) {
                asked << static_cast<Messagebox *>(d)->text();
                return int(QMessageBox::Ok);
            });
            dialog.deleteButton()->click();
        }
        // One question covers both rows.
        EXPECT_EQ(asked, QStringList{"Are you sure you want to delete it?"});
        // Rows 1 and 3 were r2 and r4. Removing row 1 first shifts r4 up to row 2, so a deletion
        // that went on with the old index 3 would take r5 instead.
        EXPECT_EQ(tableNames(dialog), QStringList({"r1", "r3", "r5"}));

        // An enable box changes only its rule.
        enableBox(dialog, 1)->setChecked(false);
        // Row 1 is r3 after the deletion, so this also shows that the boxes are tied to the rules'
        // new places.
        EXPECT_FALSE(dialog.shownRules()[1].enable);
        EXPECT_TRUE(dialog.shownRules()[0].enable && dialog.shownRules()[2].enable);

        // The other account and back: the edits stay, the folder follows the account.
        dialog.accountCombo()->setCurrentIndex(1);
        // Index 0 is the IMAP account and index 1 the POP account.
        EXPECT_EQ(tableNames(dialog), QStringList{"p1"});
        EXPECT_EQ(dialog.execFolder(), popInbox);
        dialog.accountCombo()->setCurrentIndex(0);
        EXPECT_EQ(tableNames(dialog), QStringList({"r1", "r3", "r5"}));
        EXPECT_EQ(dialog.execFolder(), inbox);
        EXPECT_FALSE(enableBox(dialog, 1)->isChecked());

        // Shift at the ends does nothing; in between it moves the rule.
        dialog.ruleTable()->setCurrentCell(0, 1);
        // The rule is already at the top, so the click must leave the order alone.
        dialog.upButton()->click();
        EXPECT_EQ(tableNames(dialog), QStringList({"r1", "r3", "r5"}));
        dialog.downButton()->click();
        EXPECT_EQ(tableNames(dialog), QStringList({"r3", "r1", "r5"}));
        // The selection follows r1 to its new row, so a further click would move the same rule
        // again.
        EXPECT_EQ(dialog.ruleTable()->currentRow(), 1);
        dialog.ruleTable()->setCurrentCell(2, 1);
        EXPECT_FALSE(dialog.downButton()->isEnabled());
        // Clicking a disabled button does nothing in Qt, so the order must stay the same.
        dialog.downButton()->click();
        EXPECT_EQ(tableNames(dialog), QStringList({"r3", "r1", "r5"}));
        dialog.button(QMessageBox::Cancel)->click();
    }
    const QList<FilterRuleData> rules = stored(imap);
    ASSERT_EQ(rules.size(), 3);
    EXPECT_EQ(storedNames(imap), QStringList({"r3", "r1", "r5"})) << "Cancel saves all the same";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rules[i].seqNum, i + 1);
    EXPECT_FALSE(rules[0].enable) << "r3, unticked before it moved";
    EXPECT_TRUE(rules[1].enable);
    EXPECT_EQ(storedNames(pop), QStringList{"p1"});
}

TEST_F(RuleDialogs, NewAndEditGoThroughTheEditor)
{
    store(imap, {"first", "second"});
    ADRuleManagerDialog dialog;
    withEditor(
        [](ADRuleNewDialog &editor) {
            // The name and one ticked condition with text are the least the editor accepts;
            // without them Ok would show a tip instead of closing.
            editor.nameEdit()->setText("added");
            editor.subjectBox()->setChecked(true);
            editor.subjectEdit()->setText("invoice");
        },
        [&] { dialog.newButton()->click(); });
    // A new rule goes to the end of the list, behind the stored ones.
    EXPECT_EQ(tableNames(dialog), QStringList({"first", "second", "added"}));
    EXPECT_EQ(dialog.ruleTable()->currentRow(), 0) << "the selection stays";
    EXPECT_TRUE(dialog.shownRules()[2].enable);
    // The test never sets the account in the editor; the rule takes that of the manager's current
    // list.
    EXPECT_EQ(dialog.shownRules()[2].accountId, imap);

    // A double click with several rows selected edits the current row.
    dialog.ruleTable()->setCurrentCell(1, 1);
    // Row 1 stays the current one while rows 1 and 2 are both selected, the state in which the
    // current row and the selection disagree.
    dialog.ruleTable()->selectionModel()->select(dialog.ruleTable()->model()->index(2, 1),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QString editedName;
    withEditor(
        [&editedName](ADRuleNewDialog &editor) {
            editedName = editor.nameEdit()->text();
            editor.nameEdit()->setText("renamed");
        },
        [&] { emit dialog.ruleTable()->cellDoubleClicked(1, 1); });
    EXPECT_EQ(editedName, "second");
    EXPECT_EQ(tableNames(dialog), QStringList({"first", "renamed", "added"}));
}

TEST_F(RuleDialogs, ImmediateExecutionMovesTheMatchingMailOnTheEnginesThread)
{
    // One mail matches the rule and one does not, so a run that moved the whole inbox would fail
    // below.
    const int fromBoss = mailFrom(inbox, "boss@corp.test");
    const int other = mailFrom(inbox, "friend@home.test");
    QList<FilterRuleData> rules{rule(imap, "boss", "boss@corp.test", projects)};
    ASSERT_EQ(IFilterRule::getInstance()->save(imap, rules), 0);
    // Registered before the button is clicked, so a notification from a fast run is not missed.
    ListReloads reloads;
    ADRuleManagerDialog dialog;
    ASSERT_EQ(dialog.execFolder(), inbox);
    dialog.execButton()->click();
    // The click only starts the run, so the test polls the target folder until the mail turns up
    // there.
    ASSERT_TRUE(waitFor([&] {
        const std::vector<int> moved = mailsIn(projects);
        return std::find(moved.begin(), moved.end(), fromBoss) != moved.end();
    }));
    const std::vector<int> left = mailsIn(inbox);
    EXPECT_NE(std::find(left.begin(), left.end(), other), left.end());
    // Waited for separately, since the notification may arrive after the move can already be seen
    // in the database.
    EXPECT_TRUE(waitFor([&] { return reloads.count > 0; }));
    EXPECT_TRUE(dialog.newButton()->isEnabled()) << "the dialog stays usable";
}

TEST_F(RuleDialogs, TheFolderButtonTakesTheChosenFolderOfTheAccount)
{
    ADRuleManagerDialog dialog;
    DialogAnswers answers([this](QDialog *d) {
        auto *folders = qobject_cast<FileDialog *>(d);
        // An unexpected dialog is cancelled instead of being cast, and the check of the seen names
        // then reports it.
        if (!folders)
            return int(QMessageBox::Cancel);
        folders->setCurrentFolder(year);
        return int(QMessageBox::Ok);
    });
    dialog.folderButton()->click();
    EXPECT_EQ(answers.seen, QStringList{"FileDialog"});
    EXPECT_EQ(dialog.execFolder(), year);
    EXPECT_EQ(dialog.folderEdit()->text(), "2024");
}

// A list the engine could not read is never saved back over the stored rules.
TEST_F(RuleDialogs, RulesThatCouldNotBeReadAreLeftAsStored)
{
    store(imap, {"kept1", "kept2"});
    store(pop, {"kept3"});
    // A lambda without a return value, since ASSERT needs a void function. A failure in here ends
    // the lambda and not the test.
    auto exec = [](const char *sql) {
        sqlstore::Transaction tx = GetDataBase()->write();
        ASSERT_TRUE(tx.exec(sql));
        ASSERT_TRUE(tx.commit());
    };
    // With the table renamed, the engine cannot read the rules while the dialog is being built.
    exec("ALTER TABLE CRuleInfo RENAME TO CRuleInfoAway");
    {
        ADRuleManagerDialog dialog;
        // The table comes back before the dialog is destroyed, so a save at that point would
        // succeed and replace the stored rules with the empty list shown. Left renamed, the save
        // would fail anyway and the test would prove nothing.
        exec("ALTER TABLE CRuleInfoAway RENAME TO CRuleInfo");
        EXPECT_EQ(dialog.ruleTable()->rowCount(), 0);
    }
    EXPECT_EQ(storedNames(imap), QStringList({"kept1", "kept2"}));
    EXPECT_EQ(storedNames(pop), QStringList{"kept3"});
}

TEST_F(RuleDialogs, AnAccountRemovedMeanwhileNeverHandsItsRulesToAnother)
{
    store(imap, {"imap rule"});
    store(pop, {"pop rule"});
    {
        ADRuleManagerDialog dialog;
        // The account goes while the dialog still holds its rules, which are saved at the closing
        // brace. If lists were matched by position, POP would have moved up into the first place
        // and received "imap rule".
        ASSERT_EQ(manager->Delete(imap), 0);
    }
    EXPECT_EQ(storedNames(pop), QStringList{"pop rule"});
}

TEST_F(RuleDialogs, WithoutAnAccountOnlyOkAndCancelAct)
{
    ASSERT_EQ(manager->Delete(imap), 0);
    ASSERT_EQ(manager->Delete(pop), 0);
    ADRuleManagerDialog dialog;
    EXPECT_EQ(dialog.accountCombo()->count(), 0);
    EXPECT_EQ(dialog.ruleTable()->rowCount(), 0);
    // Each of these buttons needs an account to work on, the folder and execute buttons included.
    for (QPushButton *b : {dialog.newButton(), dialog.editButton(), dialog.deleteButton(), dialog.upButton(),
                           dialog.downButton(), dialog.folderButton(), dialog.execButton()})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(dialog.button(QMessageBox::Ok)->isEnabled());
}

TEST_F(RuleDialogs, ManagerScreenshot)
{
    // The names are there for the picture; the test compares nothing in the dialog.
    store(imap, {"Boss to projects", "Newsletters", "Large attachments"});
    ADRuleManagerDialog dialog;
    testsupport::shoot(&dialog, "rule-manager");
}

// ---- The editor ----------------------------------------------------------------------

TEST_F(RuleDialogs, ANewRuleStartsWithTheDefaults)
{
    mailList.shown = pop;
    ADRuleNewDialog editor;
    EXPECT_EQ(editor.accountId(), pop) << "the mail list's account";
    EXPECT_TRUE(editor.anyButton()->isChecked());
    EXPECT_TRUE(editor.moveButton()->isChecked());
    // Moving is the default operation and needs a target, so the folder box is ticked and locked.
    EXPECT_TRUE(editor.toFolderBox()->isChecked());
    EXPECT_FALSE(editor.toFolderBox()->isEnabled());
    EXPECT_EQ(editor.targetFolder(), popInbox);
    EXPECT_EQ(editor.toFolderEdit()->text(), QStringLiteral("Inbox"));
    // An id that belongs to no account, as when the mail list shows nothing usable. It must be set
    // before the second editor is built, because the default account is taken then.
    mailList.shown = 4711;
    ADRuleNewDialog unknown;
    EXPECT_EQ(unknown.accountId(), imap) << "no such account: the first one";
}

TEST_F(RuleDialogs, OkShowsTheFirstFailingTipUnderItsField)
{
    ADRuleNewDialog editor;
    editor.show();
    // The cases build on each other and must stay in this order: each step repairs the field the
    // previous tip complained about and breaks the next one. So every Ok gets exactly one check
    // further, from the name through the conditions to the size.
    const struct {
        const char *name;
        std::function<void()> step;
        // The widget whose lower left corner the tip must touch; for a missing condition it is the
        // "all" button, as no single field is at fault.
        QWidget *under;
        const char *tip;
    } cases[] = {
        {"no name", [] {}, editor.nameEdit(), "it must be no empty"},
        {"no condition", [&] { editor.nameEdit()->setText("n"); }, editor.allButton(),
         "select one condition at least"},
        {"no sender", [&] { editor.senderBox()->setChecked(true); }, editor.senderEdit(), "please input sender"},
        {"no recipient",
         [&] {
             editor.senderEdit()->setText("a");
             editor.recipientBox()->setChecked(true);
         },
         editor.recipientEdit(), "please input recipients"},
        {"no subject",
         [&] {
             editor.recipientEdit()->setText("b");
             editor.subjectBox()->setChecked(true);
         },
         editor.subjectEdit(), "please input subject"},
        {"no size",
         [&] {
             editor.subjectEdit()->setText("c");
             editor.sizeBox()->setChecked(true);
         },
         editor.sizeEdit(), "please input size"},
        {"size past 32 bits", [&] { editor.sizeEdit()->setText("4294967296"); }, editor.sizeEdit(),
         "the size is too large"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.step();
        editor.button(QMessageBox::Ok)->click();
        EXPECT_TRUE(editor.isVisible()) << "the dialog stays";
        EXPECT_TRUE(editor.tipsWidget()->isVisible());
        EXPECT_EQ(editor.tipsWidget()->text(), c.tip);
        // The tip is placed in screen coordinates, with its top left corner at the lower left
        // corner of the field.
        EXPECT_EQ(editor.tipsWidget()->pos(), c.under->mapToGlobal(QPoint(0, c.under->height())));
        // Hidden before the next case, so that a visible tip there is a new one and not left over
        // from this case.
        editor.slotHideTipsWidget();
    }
    // 4294967295 is 2^32 - 1, the largest value an unsigned 32-bit size can hold. The case above
    // used the next number, 4294967296, which would wrap to 0.
    editor.sizeEdit()->setText("4294967295");
    editor.button(QMessageBox::Ok)->click();
    EXPECT_EQ(editor.result(), QMessageBox::Ok);
    EXPECT_EQ(editor.ruleData().size, 4294967295u);
}

TEST_F(RuleDialogs, TheOperationDecidesTheFolderAndHistoryControls)
{
    ADRuleNewDialog editor;
    // Ticked first, so that the change to deleting has something to undo.
    editor.historyBox()->setChecked(true);
    editor.deleteButton()->setChecked(true);
    EXPECT_FALSE(editor.historyBox()->isChecked());
    EXPECT_FALSE(editor.historyBox()->isEnabled());
    EXPECT_FALSE(editor.toFolderButton()->isEnabled());
    EXPECT_FALSE(editor.toFolderBox()->isChecked());
    // 1 stands for deleting and 0 for moving.
    EXPECT_EQ(editor.ruleData().resultType, 1);
    // Going back restores the locked folder box, but not the history tick that deleting took away:
    // the user has to ask for that again.
    editor.moveButton()->setChecked(true);
    EXPECT_TRUE(editor.historyBox()->isEnabled());
    EXPECT_FALSE(editor.historyBox()->isChecked()) << "history stays unticked";
    EXPECT_TRUE(editor.toFolderButton()->isEnabled());
    EXPECT_TRUE(editor.toFolderBox()->isChecked());
    EXPECT_FALSE(editor.toFolderBox()->isEnabled());
    EXPECT_EQ(editor.ruleData().resultType, 0);
}

TEST_F(RuleDialogs, FocusTicksAndUnticksTheConditions)
{
    ADRuleNewDialog editor;
    editor.show();
    // Focus changes reach the fields only in an active window.
    QApplication::setActiveWindow(&editor);
    const struct {
        QLineEdit *edit;
        QCheckBox *box;
        const char *text;
        // Whether the box is still ticked after the focus has left the field. The two rows of
        // three blanks differ on purpose: the sender counts them as text, the recipient does not.
        bool keptTicked;
    } cases[] = {
        {editor.senderEdit(), editor.senderBox(), "", false},
        {editor.senderEdit(), editor.senderBox(), "   ", true},
        {editor.recipientEdit(), editor.recipientBox(), "   ", false},
        {editor.subjectEdit(), editor.subjectBox(), "x", true},
        {editor.sizeEdit(), editor.sizeBox(), "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edit->objectName().toStdString() + "/" + c.text);
        // Cleared first, so the tick seen below comes from the focus and not from the case before.
        c.box->setChecked(false);
        c.edit->setText(c.text);
        c.edit->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(c.box->isChecked());
        // Moving to the name field takes the focus away, which is when the editor decides whether
        // the condition stays.
        editor.nameEdit()->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(c.box->isChecked(), c.keptTicked);
    }
    // Spaces keep the sender ticked, but Ok then asks for a sender.
    editor.nameEdit()->setText("n");
    // Leaving the field and pressing Ok judge blanks differently: the first keeps the tick, the
    // second treats the sender as missing.
    editor.senderEdit()->setText("  ");
    editor.senderBox()->setChecked(true);
    editor.button(QMessageBox::Ok)->click();
    EXPECT_EQ(editor.tipsWidget()->text(), "please input sender");
}

TEST_F(RuleDialogs, ARuleLoadedAndReadBackKeepsEveryField)
{
    FilterRuleData in;
    // The test touches no control for this value or for the sequence number, so the editor has to
    // carry both from the loaded rule to the one it returns.
    in.reserved = 77;
    in.accountId = pop;
    in.name = "every field";
    in.enable = false;
    in.seqNum = 9;
    in.senderRule = "a@x.test;b@x.test";
    in.recipientRule = "c@x.test";
    in.subjectRule = "offer";
    in.size = 123;
    in.sizeLess = true;
    in.enableSender = true;
    // Unticked although its text is set: the text must come back all the same, so that switching a
    // condition off does not lose it.
    in.enableRecipient = false;
    in.enableSubject = true;
    in.enableSize = true;
    // 0 means that all conditions must hold, 1 that any one is enough.
    in.ruleType = 0;
    in.resultType = 0;
    in.moveFolderId = year;
    in.hasMove = true;
    in.execHistory = true;
    ADRuleNewDialog editor;
    editor.setRuleData(in);
    EXPECT_TRUE(editor.allButton()->isChecked());
    EXPECT_EQ(editor.toFolderEdit()->text(), "2024");
    const FilterRuleData out = editor.ruleData();
    EXPECT_EQ(out.reserved, 77);
    EXPECT_EQ(out.accountId, pop);
    EXPECT_EQ(out.name, in.name);
    EXPECT_FALSE(out.enable);
    EXPECT_EQ(out.seqNum, 9);
    EXPECT_EQ(out.senderRule, in.senderRule);
    EXPECT_EQ(out.recipientRule, in.recipientRule);
    EXPECT_EQ(out.subjectRule, in.subjectRule);
    EXPECT_EQ(out.size, 123u);
    EXPECT_TRUE(out.sizeLess);
    EXPECT_TRUE(out.enableSender && !out.enableRecipient && out.enableSubject && out.enableSize);
    EXPECT_EQ(out.ruleType, 0);
    EXPECT_EQ(out.resultType, 0);
    EXPECT_EQ(out.moveFolderId, year);
    EXPECT_TRUE(out.hasMove && out.execHistory);

    in.ruleType = 1;
    in.resultType = 1;
    // The same editor is loaded a second time, so the earlier choices must be replaced and not
    // merely added to.
    editor.setRuleData(in);
    EXPECT_TRUE(editor.anyButton()->isChecked());
    EXPECT_TRUE(editor.deleteButton()->isChecked());
    EXPECT_EQ(editor.ruleData().ruleType, 1);
    EXPECT_EQ(editor.ruleData().resultType, 1);
}

TEST_F(RuleDialogs, AFolderChoiceTheDialogRefusesKeepsTheTarget)
{
    ADRuleNewDialog editor;
    editor.setAccountId(imap);
    {
        DialogAnswers answers([this](QDialog *d) {
            // Sets a first valid target, different from the default, so that the two attempts
            // below have something to keep.
            static_cast<FileDialog *>(d)->setCurrentFolder(quarter);
            return int(QMessageBox::Ok);
        });
        editor.toFolderButton()->click();
    }
    EXPECT_EQ(editor.targetFolder(), quarter);
    EXPECT_EQ(editor.toFolderEdit()->text(), "Q1");
    {
        // The account row may not be picked: the dialog answers -1.
        DialogAnswers answers([this](QDialog *d) {
            // Ok alone is not enough to change the target: the dialog's own answer of -1 must not
            // be stored as a folder.
            static_cast<FileDialog *>(d)->setCurrentFolder(imap);
            return int(QMessageBox::Ok);
        });
        editor.toFolderButton()->click();
    }
    EXPECT_EQ(editor.targetFolder(), quarter);
    EXPECT_EQ(editor.ruleData().moveFolderId, quarter);
    {
        DialogAnswers answers([this](QDialog *d) {
            // The reverse case: the folder could be picked, but the dialog is cancelled.
            static_cast<FileDialog *>(d)->setCurrentFolder(year);
            return int(QMessageBox::Cancel);
        });
        editor.toFolderButton()->click();
    }
    EXPECT_EQ(editor.targetFolder(), quarter);
}

TEST_F(RuleDialogs, ARuleFromAMailTakesItsSenderAndSubject)
{
    const int mail = mailFrom(inbox, "Boss <boss@corp.test>");
    ADRuleNewDialog editor;
    editor.setMailId(mail);
    const QString sender = IMail::instance()->Sender(mail);
    EXPECT_EQ(editor.nameEdit()->text(), "sender contain" + sender);
    EXPECT_TRUE(editor.senderBox()->isChecked());
    EXPECT_EQ(editor.senderEdit()->text(), sender);
    EXPECT_TRUE(editor.subjectBox()->isChecked());
    EXPECT_EQ(editor.subjectEdit()->text(), "s");
    // Taking over a mail fills in conditions and a name but leaves the operation and its target
    // folder alone.
    EXPECT_EQ(editor.targetFolder(), inbox) << "the defaults stay";
}

// A rule made from a mail whose stored sender's name holds a '<' with no
// blank before it, in the form of each build: the keyword names the address
// the row meant; a row that stays whole gives no sender keyword at all.
class OldRowsOfNamesWithBracketsRuleEditor : public RuleDialogs {};

TEST_F(OldRowsOfNamesWithBracketsRuleEditor, ARuleFromAMailNamesTheAddressTheRowMeant)
{
    for (const testsupport::OldNameRow &row : testsupport::OldRowsOfNames("own@x.example")) {
        SCOPED_TRACE(row.build + ": " + row.stored);
        ADRuleNewDialog editor;
        // Every row gets its own mail and a new editor, so a keyword or tick from one row cannot
        // hide a missing one in the next.
        editor.setMailId(mailFrom(inbox, row.stored));
        const QString keyword = editor.senderEdit()->text();
        // An empty address marks a row that stays whole. The sender box must then be unticked, as
        // a ticked one without text would make Ok refuse the rule.
        EXPECT_EQ(editor.senderBox()->isChecked(), !row.address.empty());
        if (row.address.empty()) {
            EXPECT_TRUE(keyword.isEmpty()) << keyword.toStdString();
        } else {
            // Address and name are parsed back out of the keyword, so the check does not depend on
            // how the two are joined.
            EXPECT_EQ(MailAddress(keyword).toStdString(), row.address);
            EXPECT_EQ(MailAddressName(keyword).toStdString(), row.name);
        }
        EXPECT_TRUE(editor.subjectBox()->isChecked());
    }
}

TEST_F(RuleDialogs, EditorScreenshot)
{
    // As the program shows it: with its translation.
    InitShellResources();
    QTranslator translator;
    // Checked before the translator is installed, so a failed load leaves the test without
    // changing the application's texts.
    ASSERT_TRUE(translator.load(QStringLiteral(":/rs/zh_CN.qm")));
    // Installed before the editor is built, so that texts looked up during its construction are
    // already translated.
    QCoreApplication::installTranslator(&translator);
    ADRuleNewDialog editor;
    editor.nameEdit()->setText("Invoices");
    editor.subjectBox()->setChecked(true);
    editor.subjectEdit()->setText("invoice;bill");
    testsupport::shoot(&editor, "rule-editor");
    // The translator applies to the whole application, and other tests compare English texts such
    // as "please input sender", so it must not stay installed.
    QCoreApplication::removeTranslator(&translator);
}

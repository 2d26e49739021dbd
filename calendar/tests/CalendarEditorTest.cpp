// The calendar editor and the calendar detail dialog: buttons by mode,
// input limits, colours, the registry, titles, saving and closing with
// changes; their pictures.
#include "BoxAnswers.h"
#include "FakeCalendar.h"

#include "dialog/CalendarDetail.h"
#include "dialog/NewCalendarDialog.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/TitleBar.h"

#include "testsupport/EventLoop.h"
#include "testsupport/Screenshot.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using testsupport::spin;

namespace {
// Deletes what closed with WA_DeleteOnClose: the deletion waits for an event
// loop, which processEvents() outside one does not count as.
void flushDeletes()
{
    // A null receiver means the pending deletions of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

namespace {

// Gives each test a small store with two branches: container 10 > group 12 > calendar 13, and
// account 20 > group 21 > calendar 22. The calendars' colours differ only in the case of their
// letters, which the colour tests depend on.
class FennwickTreeEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        calendar.addCalendar(10, QString(), LocalCalendarContainer, QStringLiteral("Local"));
        calendar.addCalendar(12, QString(), LocalCalendarGroup, QStringLiteral("Home"));
        calendar.addCalendar(13, QStringLiteral("#ff6666"), LocalCalendar, QStringLiteral("Family"))->description =
            QStringLiteral("Birthdays");
        calendar.addCalendar(20, QString(), AccountCalendarNode, QStringLiteral("alice@nimbo.cn"));
        calendar.addCalendar(21, QString(), SyncCalendarGroup, QStringLiteral("Team"));
        calendar.addCalendar(22, QStringLiteral("#FF6666"), SyncCalendar, QStringLiteral("Shared"));
        // Entry 0 lists the top nodes, as 0 is the id of the invisible root.
        calendar.children[0] = {10, 20};
        calendar.children[10] = {12};
        calendar.children[12] = {13};
        calendar.children[20] = {21};
        calendar.children[21] = {22};
    }
    void TearDown() override
    {
        // The hook is removed before the dialogs go, so answers set by a test do not reach into
        // the next one.
        SetDialogHook({});
        // A dialog left open would stay in the registry, and open() in a later test could return
        // it instead of a fresh editor.
        for (NewCalendarDialog *dialog : NewCalendarDialog::dialogs())
            delete dialog;
        spin(10);
    }

    // Finds the field by its object name, so renaming it in the dialog makes this return null and
    // the tests that use it fail.
    static QLineEdit *nameEdit(QWidget *dialog)
    {
        return dialog->findChild<QLineEdit *>(QStringLiteral("m_calendarNameLineEdit"));
    }
    static QTextEdit *describeEdit(QWidget *dialog)
    {
        return dialog->findChild<QTextEdit *>(QStringLiteral("m_describeTextEdit"));
    }
    static QPushButton *button(QWidget *dialog, const char *name)
    {
        return dialog->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // The object name of the ticked colour box, empty when none is ticked.
    static QString tickedColour(QWidget *dialog)
    {
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            if (box->isChecked())
                return box->objectName();
        return QString();
    }
    static QString title(Dialog *dialog)
    {
        return dialog->getTitleBar()->findChild<QLabel *>(QStringLiteral("leftTitle"))->text();
    }

    FakeCalendar calendar;
};

} // namespace

// Follows a new calendar from the empty form to the saved call, then checks that an editor comes
// up with the stored values. The new mode shows okBtn and the edit mode saveBtn, never both.
TEST_F(FennwickTreeEditor, SaveButtonsByModeWaitForAName)
{
    NewCalendarDialog *created = NewCalendarDialog::open(12, NewCalendarDialog::NewMode);
    QPushButton *ok = button(created, "okBtn");
    EXPECT_TRUE(ok->isVisible());
    EXPECT_FALSE(button(created, "saveBtn")->isVisible());
    EXPECT_FALSE(ok->isEnabled());
    // Spaces alone do not count as a name, so the button stays off.
    QTest::keyClicks(nameEdit(created), QStringLiteral("   "));
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(nameEdit(created), QStringLiteral("Work"));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(QStringLiteral("royalblue"), tickedColour(created));
    created->findChild<QCheckBox *>(QStringLiteral("green"))->click();
    calendar.clearCalls();
    ok->click();
    // One of the four spaces separates the fields and the other three are those typed before
    // "Work": the name is saved as typed, not trimmed.
    EXPECT_EQ(QStringList{QStringLiteral("addCalendar    Work #50B74C")}, calendar.calls());
    // The dialog has closed by now, but its deletion waits for flushDeletes or an event loop, so
    // the record can still be read.
    EXPECT_EQ(12, created->record()->parentId);
    EXPECT_FALSE(created->isVisible());

    NewCalendarDialog *edited = NewCalendarDialog::open(13, NewCalendarDialog::EditMode);
    EXPECT_FALSE(button(edited, "okBtn")->isVisible());
    EXPECT_TRUE(button(edited, "saveBtn")->isVisible());
    EXPECT_TRUE(button(edited, "saveBtn")->isEnabled());
    EXPECT_EQ(QStringLiteral("Family"), nameEdit(edited)->text());
    EXPECT_EQ(QStringLiteral("Birthdays"), describeEdit(edited)->toPlainText());
    EXPECT_EQ(QStringLiteral("red"), tickedColour(edited)); // "#ff6666", exactly as the box holds it
}

// Covers limits of 10 characters for the name and 200 for the description, for typed, pasted and
// stored text.
TEST_F(FennwickTreeEditor, NameAndDescriptionKeepTheirLimits)
{
    NewCalendarDialog *created = NewCalendarDialog::open(12, NewCalendarDialog::NewMode);
    // Eleven characters are typed and the last, "k", is dropped.
    QTest::keyClicks(nameEdit(created), QStringLiteral("abcdefghijk"));
    EXPECT_EQ(QStringLiteral("abcdefghij"), nameEdit(created)->text());
    // 250 characters in one insertion: the first 200 must remain, that is 150 times "a" and 50
    // times "b", so the excess is cut and the insertion is not refused.
    const QString pasted = QString(150, QLatin1Char('a')) + QString(100, QLatin1Char('b'));
    describeEdit(created)->insertPlainText(pasted);
    EXPECT_EQ(pasted.left(200), describeEdit(created)->toPlainText());

    // A stored name of twelve characters is cut to ten as the form is filled; saving without an
    // edit then sends the short name.
    calendar.calendars[13]->name = QStringLiteral("123456789012");
    NewCalendarDialog *edited = NewCalendarDialog::open(13, NewCalendarDialog::EditMode);
    EXPECT_EQ(QStringLiteral("1234567890"), nameEdit(edited)->text());
    calendar.clearCalls();
    button(edited, "saveBtn")->click();
    EXPECT_EQ(QStringList{QStringLiteral("modifyCalendar 1234567890 #ff6666")}, calendar.calls());
    EXPECT_EQ(13, edited->record()->nodeId);
}

// A colour none of the boxes holds (one the service chose) ticks no box and
// survives a rename; ticking a box replaces it.
TEST_F(FennwickTreeEditor, ForeignColourIsKeptUnlessABoxIsTicked)
{
    // "#FF6666" is the colour of the red box in other letter case. As the boxes are compared
    // exactly, none is ticked, and the save below must send the capitals unchanged.
    NewCalendarDialog *edited = NewCalendarDialog::open(22, NewCalendarDialog::EditMode);
    EXPECT_TRUE(tickedColour(edited).isEmpty());
    nameEdit(edited)->setText(QStringLiteral("Shared 2"));
    calendar.clearCalls();
    button(edited, "saveBtn")->click();
    EXPECT_EQ(QStringList{QStringLiteral("modifyCalendar Shared 2 #FF6666")}, calendar.calls());

    edited = NewCalendarDialog::open(22, NewCalendarDialog::EditMode);
    edited->findChild<QCheckBox *>(QStringLiteral("lilac"))->click();
    calendar.clearCalls();
    button(edited, "saveBtn")->click();
    // The name is "Shared" again and not "Shared 2", so the second form must be filled from the
    // store and not reuse the first one's text.
    EXPECT_EQ(QStringList{QStringLiteral("modifyCalendar Shared #CA9BC9")}, calendar.calls());

    // A calendar the core no longer has: an empty form, "royalblue" ticked.
    NewCalendarDialog *gone = NewCalendarDialog::open(99, NewCalendarDialog::EditMode);
    EXPECT_EQ(QStringLiteral("royalblue"), tickedColour(gone));
    EXPECT_TRUE(nameEdit(gone)->text().isEmpty());
    // With an empty name there is nothing to save, in edit mode as well.
    EXPECT_FALSE(button(gone, "saveBtn")->isEnabled());
}

// Editing is limited to one dialog for each calendar, while new-calendar dialogs may be opened
// side by side, even for the same group.
TEST_F(FennwickTreeEditor, OneEditorPerCalendarAndTitlesNameTheAccount)
{
    NewCalendarDialog *first = NewCalendarDialog::open(13, NewCalendarDialog::EditMode);
    EXPECT_EQ(first, NewCalendarDialog::open(13, NewCalendarDialog::EditMode));
    NewCalendarDialog *newOne = NewCalendarDialog::open(12, NewCalendarDialog::NewMode);
    NewCalendarDialog *newTwo = NewCalendarDialog::open(12, NewCalendarDialog::NewMode);
    EXPECT_NE(newOne, newTwo);
    // One editor for 13 and two new-calendar dialogs for 12; the second open() for 13 added none.
    EXPECT_EQ(3, NewCalendarDialog::dialogs().size());

    EXPECT_EQ(QStringLiteral("edit local calendar"), title(first));
    EXPECT_EQ(QStringLiteral("new local calendar"), title(newOne));
    // Calendar 22 does not hold the address itself: it is the name of node 20, two levels above.
    // From group 21 the same account is one level up.
    EXPECT_EQ(QStringLiteral("edit sync calendar(alice@nimbo.cn)"),
              title(NewCalendarDialog::open(22, NewCalendarDialog::EditMode)));
    EXPECT_EQ(QStringLiteral("new sync calendar(alice@nimbo.cn)"),
              title(NewCalendarDialog::open(21, NewCalendarDialog::NewMode)));

    // The QPointer turns null only when the dialog is really destroyed, so this tells a deleted
    // dialog from a hidden one.
    QPointer<NewCalendarDialog> closing(first);
    NewCalendarDialog::closeFor(13);
    flushDeletes();
    EXPECT_TRUE(closing.isNull());
    // The two title checks opened one dialog each, which made five; closing the editor of 13
    // leaves four.
    EXPECT_EQ(4, NewCalendarDialog::dialogs().size());
}

TEST_F(FennwickTreeEditor, ClosingWithChangesAsksAndKeepsThemUntilSaved)
{
    // Unchanged: closes without a question.
    {
        // No answers are prepared because no question is expected; a box that came up would be
        // recorded in texts.
        BoxAnswers answers({});
        QPointer<NewCalendarDialog> dialog = NewCalendarDialog::open(13, NewCalendarDialog::EditMode);
        dialog->close();
        EXPECT_TRUE(answers.texts.isEmpty());
        flushDeletes();
        EXPECT_TRUE(dialog.isNull());
    }
    // Each case types a name over "Family", closes the dialog and answers the boxes in the order
    // listed. The texts are the boxes expected, stays tells whether the dialog survives, and saves
    // is the number of modifyCalendar calls.
    const struct {
        const char *name;
        QString typed;
        bool sameName;
        QList<QMessageBox::StandardButton> answers;
        QStringList texts;
        bool stays;
        int saves;
    } cases[] = {
        {"cancel", QStringLiteral("Kids"), false, {QMessageBox::Cancel},
         {QStringLiteral("The content had changed,if save?")}, true, 0},
        {"discard", QStringLiteral("Kids"), false, {QMessageBox::Discard},
         {QStringLiteral("The content had changed,if save?")}, false, 0},
        {"save", QStringLiteral("Kids"), false, {QMessageBox::Save},
         {QStringLiteral("The content had changed,if save?")}, false, 1},
        {"save an empty name", QStringLiteral(" "), false, {QMessageBox::Save, QMessageBox::Ok},
         {QStringLiteral("The content had changed,if save?"), QStringLiteral("the calendar name must not empty")}, true, 0},
        // The edits stay: the dialog does not close on a save that did not happen.
        {"save a name in use", QStringLiteral("Kids"), true, {QMessageBox::Save, QMessageBox::Ok},
         {QStringLiteral("The content had changed,if save?"), QStringLiteral("the calendar has existed")}, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the fake report the name as taken or free for this case; it is set each time so
        // that no case inherits the previous value.
        calendar.sameName = c.sameName;
        calendar.clearCalls();
        QPointer<NewCalendarDialog> dialog = NewCalendarDialog::open(13, NewCalendarDialog::EditMode);
        // With the old name selected, the typed text replaces it and is not appended.
        nameEdit(dialog)->selectAll();
        QTest::keyClicks(nameEdit(dialog), c.typed);
        {
            // The prepared answers are in force only inside this block, around the one close()
            // they are meant for.
            BoxAnswers answers(c.answers);
            dialog->close();
            EXPECT_EQ(c.texts, answers.texts);
        }
        // Needed before the check: a closed dialog still exists until its deferred deletion has
        // run, and the pointer would not be null yet.
        flushDeletes();
        EXPECT_EQ(c.stays, !dialog.isNull() && dialog->isVisible());
        EXPECT_EQ(c.saves, calendar.count(QStringLiteral("modifyCalendar")));
        // Only a dialog that stayed gets here. It must still hold the typed text, and it is
        // deleted by hand so that the next case's open(13) starts with a fresh editor.
        if (dialog) {
            EXPECT_EQ(c.typed, nameEdit(dialog)->text());
            delete dialog.data();
        }
    }
}

TEST_F(FennwickTreeEditor, DetailShowsNameAndWrappedExplanation)
{
    CalendarDetail detail;
    // The name contains markup on purpose: the label must hold it unchanged.
    detail.setCalendarName(QStringLiteral("Family <b>"));
    // Long enough to need several lines at the dialog's width, and a mix of Latin and Chinese
    // text, which break at different places.
    const QString explanation = QStringLiteral("Birthdays, school days and holidays of the whole family, "
                                               "kept here so that nobody forgets a present. 生日和假期。")
                                    .repeated(3);
    detail.setExplanation(explanation);
    auto *name = detail.findChild<QLabel *>(QStringLiteral("m_calendarName"));
    auto *text = detail.findChild<QLabel *>(QStringLiteral("m_explanation"));
    // ASSERT ends the test here if a label is missing, before the lines below use the pointer.
    ASSERT_NE(nullptr, name);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(QStringLiteral("Family <b>"), name->text());
    EXPECT_EQ(explanation, text->text());
    // isVisibleTo asks whether the widget would show if the dialog did; isVisible would be false
    // for any child of a dialog not yet shown.
    EXPECT_FALSE(detail.findChild<QWidget *>(QStringLiteral("bottomWidget"))->isVisibleTo(&detail));
    testsupport::shoot(&detail, QStringLiteral("calendar-detail"));
    EXPECT_TRUE(text->wordWrap());
    // More than two line heights proves that the explanation really wrapped, and the next check
    // that it did not run past the right edge.
    EXPECT_GT(text->height(), 2 * text->fontMetrics().height());
    EXPECT_LE(text->geometry().right(), detail.width());
    // Less than two line heights means that the name stayed on one line.
    EXPECT_LT(name->height(), 2 * name->fontMetrics().height());
}

// Takes a picture of the editor filled with calendar 13 and compares nothing itself.
TEST_F(FennwickTreeEditor, Screenshot)
{
    NewCalendarDialog *edited = NewCalendarDialog::open(13, NewCalendarDialog::EditMode);
    testsupport::shoot(edited, QStringLiteral("calendar-editor-dialog"));
}

// The collect-mail count dialog in both editions: its texts, the counts it
// offers and proposes, and the answer for "all".
#include "ShellFakes.h"
#include "UDiskEditionTest.h"

#include "shell/NumberSelectionDialog.h"

#include "basewidgets/ComboBox.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// Reads the offered counts back in the box's own order, so comparing the whole list also catches a
// missing, doubled or misplaced count.
QStringList Items(NumberSelectionDialog &dialog)
{
    QStringList items;
    for (int i = 0; i < dialog.countBox()->count(); ++i)
        items << dialog.countBox()->itemText(i);
    return items;
}

// Finds a label by its full text anywhere below the dialog, since findChildren also descends into
// nested widgets. A sentence that differs by one character counts as absent.
bool HasLabel(QWidget &dialog, const QString &text)
{
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if (label->text() == text)
            return true;
    return false;
}

} // namespace

TEST(UDiskEditionCountDialog, OffersHundredsAndProposesTheConfiguredCount)
{
    struct Side {
        QStringList items;
        QString current;
    };
    // Shared by the rows with 900 and 650 waiting. With 900 the expected offers stop at 600, while
    // with 650 the number itself follows the hundreds.
    const QStringList upTo600 = {"100", "200", "300", "400", "500", "600"};
    const struct {
        const char *name;
        int number;
        // The configured count as stored under 28. It is kept as text so that a row can hold a
        // leading blank, as in " 300".
        const char *item28;
        Side desktop;
        Side udisk;
    } cases[] = {
        {"250 waiting, 200 configured", 250, "200", {{"100", "200", "250"}, "100"}, {{"100", "200", "250"}, "200"}},
        {"900 waiting, 300 configured", 900, "300", {upTo600, "100"}, {upTo600, "300"}},
        {"nothing configured", 250, "", {{"100", "200", "250"}, "100"}, {{"100", "200", "0", "250"}, "0"}},
        {"configured count not offered", 650, "700", {upTo600 + QStringList{"650"}, "100"},
         {upTo600 + QStringList{"700", "650"}, "700"}},
        {"configured count with blanks", 350, " 300", {{"100", "200", "300", "350"}, "100"},
         {{"100", "200", "300", "350"}, "300"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingServices services;
        // An empty item28 leaves entry 28 out of the fake altogether, so that row runs with
        // nothing configured.
        if (*c.item28)
            services.items[28] = QLatin1String(c.item28);
        NumberSelectionDialog dialog(7, c.number);
        // ForEdition returns a reference to one of its arguments. Both sides live in the cases
        // array, so the reference stays valid through the loop body.
        const Side &expected = ForEdition(c.desktop, c.udisk);
        EXPECT_EQ(Items(dialog), expected.items);
        EXPECT_EQ(dialog.countBox()->currentText(), expected.current);
        EXPECT_TRUE(dialog.recentButton()->isChecked());
        // The count must follow the proposed text as a number, down to 0 in the edition's row with
        // nothing configured.
        EXPECT_EQ(dialog.count(), expected.current.toInt());
    }
}

TEST(UDiskEditionCountDialog, TextsAndTheAnswerForAll)
{
    RecordingServices services;
    services.items[28] = "100";
    NumberSelectionDialog dialog(7, 1050);
    const struct {
        const char *what;
        QString actual;
        QString desktop;
        QString udisk;
    } texts[] = {
        {"title", dialog.windowTitle(), "Collect Mail", "inline sync"},
        {"Ok", dialog.button(QMessageBox::Ok)->text(), "OK", "next step"},
        {"all", dialog.allButton()->text(), "Collect All", "sync All"},
        {"recent", dialog.recentButton()->text(), "Collect Recently", "sync Recently"},
    };
    for (const auto &t : texts)
        EXPECT_EQ(t.actual, ForEdition(t.desktop, t.udisk)) << t.what;
    // The two sentences are temporaries and ForEdition returns a reference to one of them, so the
    // result is used within the same expression and not kept.
    EXPECT_TRUE(HasLabel(dialog, ForEdition(QStringLiteral("In Inbox 7,there are 1050 mails not received."),
                                            QStringLiteral("In Inbox 7,there are 1050 mails not sync."))));
    EXPECT_EQ(dialog.accountLabel()->text(), "Account 7");

    // Picks another count while "recent" is still checked, which shows that count() follows the
    // box and not the 100 configured above.
    dialog.countBox()->setCurrentText("400");
    EXPECT_EQ(dialog.count(), 400);
    dialog.allButton()->setChecked(true);
    // The edition's space check needs the number, never "all".
    EXPECT_EQ(dialog.count(), ForEdition(-1, 1050));

}

TEST(UDiskEditionCountDialog, Screenshot)
{
    if (!kUDiskEdition)
        GTEST_SKIP() << "the desktop edition's dialog has its own screenshot";
    // Made before the dialog, so the title and the translation are in place when its texts are
    // set. As the first local it is also destroyed last, after the dialog is gone.
    AsTheProgramShows program;
    RecordingServices services;
    services.items[28] = "200";
    NumberSelectionDialog dialog(7, 1050);
    testsupport::shoot(&dialog, QStringLiteral("udisk-count-dialog"));
}

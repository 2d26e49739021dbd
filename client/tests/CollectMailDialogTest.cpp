// The collect-mail dialog: the counts it offers and the answer it gives.
#include "ShellFakes.h"

#include "shell/NumberSelectionDialog.h"

#include "basewidgets/ComboBox.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>

// The number of mails given to the dialog and the exact list of counts it must then offer, in
// order.
struct CountCase {
    int number;
    QStringList items;
};

class CollectMailDialogCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(CollectMailDialogCounts, OffersHundredsUpToSixHundredThenTheNumber)
{
    // Created before the dialog and destroyed after it, so the services are there for the dialog's
    // whole life.
    RecordingServices services;
    const CountCase &c = GetParam();
    NumberSelectionDialog dialog(7, c.number);
    QStringList shown;
    for (int i = 0; i < dialog.countBox()->count(); ++i)
        shown << dialog.countBox()->itemText(i);
    EXPECT_EQ(shown, c.items) << c.number;
    // Without a change the answer is the first item, recently received mail.
    EXPECT_TRUE(dialog.recentButton()->isChecked());
    // For 250 this is 100, the smallest count offered, and not the full number.
    EXPECT_EQ(dialog.count(), c.items.first().toInt());
}

// A number between the hundreds is added at the end: 250 gives 100, 200 and 250. An exact hundred
// adds no item of its own: 100 appears once, and 700 stops at 600. The last argument builds the
// test names, which must be unique, so no number may appear twice.
INSTANTIATE_TEST_SUITE_P(Table, CollectMailDialogCounts,
    ::testing::Values(CountCase{50, {"50"}}, CountCase{100, {"100"}}, CountCase{250, {"100", "200", "250"}},
                      CountCase{650, {"100", "200", "300", "400", "500", "600", "650"}},
                      CountCase{700, {"100", "200", "300", "400", "500", "600"}},
                      CountCase{1050, {"100", "200", "300", "400", "500", "600", "1050"}}),
    [](const ::testing::TestParamInfo<CountCase> &info) { return "Number" + std::to_string(info.param.number); });

TEST(CollectMailDialog, CollectAllAnswersMinusOneWhateverTheBoxShows)
{
    RecordingServices services;
    NumberSelectionDialog dialog(7, 1050);
    // Index 3 is the fourth hundred. Choosing it first shows that the -1 below overrides a real
    // selection.
    dialog.countBox()->setCurrentIndex(3);
    EXPECT_EQ(dialog.count(), 400);
    dialog.allButton()->setChecked(true);
    EXPECT_FALSE(dialog.recentButton()->isChecked());
    EXPECT_EQ(dialog.count(), -1);
}

TEST(CollectMailDialog, NamesTheFolderAndTheAccount)
{
    RecordingServices services;
    NumberSelectionDialog dialog(7, 250);
    const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
    bool text = false;
    // The sentence is compared in full, with both the folder name and the count in it; one
    // matching label is enough.
    for (QLabel *label : labels)
        text = text || label->text() == QStringLiteral("In Inbox 7,there are 250 mails not received.");
    EXPECT_TRUE(text);
    EXPECT_EQ(dialog.accountLabel()->text(), QStringLiteral("Account 7"));
}

TEST(CollectMailDialog, Screenshot)
{
    RecordingServices services;
    NumberSelectionDialog dialog(7, 1050);
    testsupport::shoot(&dialog, QStringLiteral("collect-mail"));
}

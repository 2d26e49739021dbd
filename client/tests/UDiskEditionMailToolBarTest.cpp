// The reader window's tool bar in both editions: the buttons it shows and
// the edition's print button with its drop-down, pressed and chosen as a
// person does through the X server.
#include "ShellFakes.h"
#include "UDiskEditionTest.h"

#include "browse/MailToolBar.h"

#include "basewidgets/Messagebox.h"
#include "testsupport/PersonMenu.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Returns object names, sorted so that the result does not depend on the order in which the bar
// created its children. A child counts as visible only while its ancestors are shown too, so the
// bar has to be shown first.
QStringList visibleButtons(MailToolBar &bar)
{
    QStringList shown;
    for (QPushButton *button : bar.findChildren<QPushButton *>())
        if (button->isVisible())
            shown << button->objectName();
    shown.sort();
    return shown;
}

// Yields null when no child has that name, so a caller that dereferences the result relies on the
// button being built in both editions, even where it is hidden.
QPushButton *button(MailToolBar &bar, const char *name)
{
    return bar.findChild<QPushButton *>(QString::fromLatin1(name));
}

} // namespace

TEST(UDiskEditionReaderToolBar, VisibleButtons)
{
    MailToolBar bar;
    bar.setMailId(-1);
    bar.resize(1000, 69);
    bar.show();
    QStringList desktop = {"m_replyButton",      "m_replyAllButton",    "m_forwardButton",
                           "m_deleteButton",     "m_completelyDeleteButton", "m_spamButton",
                           "m_readedMarkButton", "m_targetStarButton",  "m_moveButton",
                           "m_printPreviewButton"};
    QStringList udisk = {"m_replyButton",  "m_replyAllButton", "m_forwardButton", "m_deleteButton",
                         "m_pDeleteAllButton", "m_printButton",    "m_dropdownButton"};
    // Both expectations are sorted to match the helper's sorted result; without this the readable
    // grouping above would fail the comparison.
    desktop.sort();
    udisk.sort();
    EXPECT_EQ(visibleButtons(bar), ForEdition(desktop, udisk));
    // Only laid-out buttons are drawn inside the bar.
    for (QPushButton *shown : bar.findChildren<QPushButton *>()) {
        if (shown->isVisible()) {
            // geometry() is given in the parent's coordinates and the bar's rect() starts at 0,0,
            // so the two compare directly for buttons placed straight on the bar.
            EXPECT_TRUE(bar.rect().contains(shown->geometry())) << shown->objectName().toStdString();
        }
    }
}

TEST(UDiskEditionReaderToolBar, PrintButtonAndItsDropDown)
{
    MailToolBar bar;
    bar.setMailId(-1);
    bar.resize(1000, 69);
    bar.show();
    // The spies have to be connected before the first press, as they count only signals emitted
    // after their creation.
    QSignalSpy print(&bar, &MailToolBar::sigPrintTriggered);
    QSignalSpy preview(&bar, &MailToolBar::sigPrintPreviewTriggered);
    // The drop-down's entries as they show, then its preview chosen; the
    // other print buttons pressed.
    QStringList popped;
    // Hidden buttons are skipped, so the desktop edition presses just the preview button (print 0,
    // preview 1). The USB-disk edition presses print, then chooses the preview from the drop-down
    // (print 1, preview 1).
    const char *clickable[] = {"m_printButton", "m_dropdownButton", "m_printPreviewButton"};
    for (const char *name : clickable) {
        QPushButton *shown = button(bar, name);
        if (!shown->isVisible())
            continue;
        if (shown->objectName() == QLatin1String("m_dropdownButton")) {
            // The entries are read in a separate step before one is chosen, so a wrong menu shows
            // up in the text comparison as well as in the choice.
            EXPECT_TRUE(testsupport::personReadMenu(shown, &popped));
            EXPECT_TRUE(testsupport::personChoose(shown, MailToolBar::tr("Print Preview")));
        } else {
            EXPECT_TRUE(testsupport::personPress(shown)) << name;
        }
    }

    // The list stays empty in the desktop edition, where the drop-down button is hidden and its
    // branch is not reached.
    EXPECT_EQ(popped, ForEdition(QStringList{}, QStringList{"Quit Print", "Print Preview"}));
    EXPECT_EQ(print.count(), ForEdition(0, 1));
    EXPECT_EQ(preview.count(), 1);
}

TEST(UDiskEditionReaderToolBar, TheLargeCompletelyDeleteAsksFirst)
{
    MailToolBar bar;
    bar.setMailId(-1);
    bar.show();
    QPushButton *large = button(bar, "m_pDeleteAllButton");
    ASSERT_NE(large, nullptr) << "built in both editions";
    if (!large->isVisible())
        return;  // the desktop edition's stays hidden (VisibleButtons)
    // Has to be in place before the click, which opens a modal question that would otherwise wait
    // for a person. Cancel declines the deletion.
    DialogAnswers answers([](QDialog *) { return int(QMessageBox::Cancel); });
    QTest::mouseClick(large, Qt::LeftButton);
    EXPECT_EQ(answers.seen, QStringList{"Messagebox"}) << "the same question as the small button";
}

TEST(UDiskEditionReaderToolBar, Screenshot)
{
    if (!kUDiskEdition)
        GTEST_SKIP() << "the desktop edition's bar is shot with its reader window";
    // Declared before the bar, so it is in effect while the bar is built and is destroyed after
    // it.
    AsTheProgramShows program;
    MailToolBar bar;
    bar.setMailId(-1);
    bar.resize(900, 69);
    testsupport::shoot(&bar, QStringLiteral("udisk-reader-toolbar"));
}

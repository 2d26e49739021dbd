// The writer's tool bar in both editions: the buttons it shows.
#include "ShellFakes.h"
#include "UDiskEditionTest.h"

#include "compose/MailWriterToolBar.h"

#include <QPushButton>

#include <gtest/gtest.h>

// The names are compared unsorted, in findChildren() order, so the order of the bar's children
// matters: the mass button has to come after the five shared ones. The last check tells a hidden
// button from one that was not built.
TEST(UDiskEditionWriterToolBar, MassToSingleOnlyInTheDesktopEdition)
{
    MailWriterToolBar bar;
    bar.resize(900, 60);
    bar.show();
    QStringList shown;
    for (QPushButton *button : bar.findChildren<QPushButton *>())
        if (button->isVisible())
            shown << button->objectName();
    const QStringList both = {"m_saveToolbarBtn", "m_enclosureToolbarBtn", "m_addressorToolbarBtn",
                              "m_addBCCToolbarBtn", "m_contactsToolbarBtn"};
    EXPECT_EQ(shown, ForEdition(both + QStringList{"m_massToolbarBtn"}, both));
    EXPECT_NE(bar.findChild<QPushButton *>("m_massToolbarBtn"), nullptr) << "built in both editions";
}

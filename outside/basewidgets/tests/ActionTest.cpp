/*
 * Checks that Action hands out one shared object per number, from 0 to 27, which also means that a
 * state set in one test is visible in the next.
 */
#include "basewidgets/Action.h"

#include <QAction>
#include <gtest/gtest.h>

TEST(BaseWidgetsAction, SameObjectOnEveryCallAndOnePerNumber)
{
    for (int n = 0; n <= 27; ++n) {
        QAction *first = Action(ActionType_e(n));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Action(ActionType_e(n)), first) << n;
        EXPECT_EQ(Action(n), first) << n;
        if (n > 0) {
            EXPECT_NE(Action(n - 1), first) << n;
        }
    }
}

TEST(BaseWidgetsAction, NewActionIsEnabledWithoutTextOrIcon)
{
    // Holds only while no earlier test in the process has changed action 22.
    QAction *a = Action(22);
    EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(a->text().isEmpty());
    EXPECT_TRUE(a->icon().isNull());
}

TEST(BaseWidgetsAction, TextFormSetsTheTextOfTheSharedAction)
{
    QAction *a = Action(25, QStringLiteral("Lock Client"));
    EXPECT_EQ(a, Action(25));
    EXPECT_EQ(Action(25)->text(), QStringLiteral("Lock Client"));
    a->setEnabled(false);
    EXPECT_FALSE(Action(25)->isEnabled()); // state is shared by every holder
    // Enabled again, as later callers get this same object.
    a->setEnabled(true);
}

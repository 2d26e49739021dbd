// The shared actions as the shell uses them: one object per number, the
// lock action's text and state, the preview switch.
#include "ShellFakes.h"

#include "shell/MainWindow.h"
#include "shell/StartUp.h"

#include "basewidgets/Action.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStackedWidget>
#include <gtest/gtest.h>

// Actions are program-wide objects looked up by number, so whatever one test sets on them is still
// set in the next.
TEST(SharedActions, OneObjectPerNumberForTheWholeProgram)
{
    for (int number : {0, 3, 19, 20, 25, 27}) {
        QAction *first = Action(number);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Action(number), first) << number;
        // Passing a text as well must still find the existing object, not make a second one.
        EXPECT_EQ(Action(number, QStringLiteral("text")), first) << number;
    }
    EXPECT_NE(Action(ActionReply), Action(ActionReplyAll));
}

TEST(SharedActions, LockActionIsNamedByTheWindowAndSitsInTheTrayMenu)
{
    // Declared before the window, so the fake services are installed before it is built and
    // outlive it.
    RecordingServices services;
    MainWindow::setTrayAvailableForTests(1);
    MainWindow window;
    EXPECT_EQ(Action(ActionLock)->text(), "Lock Client");
    EXPECT_TRUE(window.trayMenu()->actions().contains(Action(ActionLock)));
    MainWindow::setTrayAvailableForTests(-1);
}

TEST(SharedActions, LockActionIsOffWhileTheFirstAccountDialogRuns)
{
    RecordingServices services;
    MainWindow::setTrayAvailableForTests(1);
    // Starting from enabled, a disabled state seen in the dialog can't be left over from an
    // earlier test.
    Action(ActionLock)->setEnabled(true);
    MainWindow window;
    bool offMeanwhile = false;
    DialogAnswers answers([&](QDialog *) {
        // The tray menu does not trigger a disabled entry.
        offMeanwhile = !Action(ActionLock)->isEnabled();
        return int(QMessageBox::Cancel);
    });
    EXPECT_EQ(StartUp::openMainWindow(&window, {"Orvana"}), -1);
    // The flag starts false, so this also fails if no dialog ran.
    EXPECT_TRUE(offMeanwhile);
    Action(ActionLock)->setEnabled(true);
    MainWindow::setTrayAvailableForTests(-1);
}

TEST(SharedActions, PreviewActionIsThePreviewSwitch)
{
    RecordingServices services;
    MainWindow window;
    QApplication::processEvents();
    Action(ActionPreview)->setEnabled(false);
    // isHidden() reads the widget's own hidden state; isVisible() would be false throughout, as
    // the window is never shown.
    EXPECT_TRUE(window.previewStack()->isHidden());
    Action(ActionPreview)->setEnabled(true);
    EXPECT_FALSE(window.previewStack()->isHidden());
}

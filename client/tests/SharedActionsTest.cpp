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

TEST(SharedActions, OneObjectPerNumberForTheWholeProgram)
{
    for (int number : {0, 3, 19, 20, 25, 27}) {
        QAction *first = Action(number);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Action(number), first) << number;
        EXPECT_EQ(Action(number, QStringLiteral("text")), first) << number;
    }
    EXPECT_NE(Action(0), Action(1));
}

TEST(SharedActions, LockActionIsNamedByTheWindowAndSitsInTheTrayMenu)
{
    RecordingServices services;
    MainWindow::setTrayAvailableForTests(1);
    MainWindow window;
    EXPECT_EQ(Action(25)->text(), "Lock Client");
    EXPECT_TRUE(window.trayMenu()->actions().contains(Action(25)));
    MainWindow::setTrayAvailableForTests(-1);
}

TEST(SharedActions, LockActionIsOffWhileTheFirstAccountDialogRuns)
{
    RecordingServices services;
    MainWindow::setTrayAvailableForTests(1);
    Action(25)->setEnabled(true);
    MainWindow window;
    bool offMeanwhile = false;
    DialogAnswers answers([&](QDialog *) {
        // The tray menu does not trigger a disabled entry.
        offMeanwhile = !Action(25)->isEnabled();
        return int(QMessageBox::Cancel);
    });
    EXPECT_EQ(StartUp::openMainWindow(&window, {"Orvana"}), -1);
    EXPECT_TRUE(offMeanwhile);
    Action(25)->setEnabled(true);
    MainWindow::setTrayAvailableForTests(-1);
}

TEST(SharedActions, PreviewActionIsThePreviewSwitch)
{
    RecordingServices services;
    MainWindow window;
    QApplication::processEvents();
    Action(19)->setEnabled(false);
    EXPECT_TRUE(window.previewStack()->isHidden());
    Action(19)->setEnabled(true);
    EXPECT_FALSE(window.previewStack()->isHidden());
}

// The task list's title bar in both editions: its text and state icon, its
// buttons, and what a click on the bar does.
#include "ShellFakes.h"
#include "UDiskEditionTest.h"

#include "shell/WorkTitleBar.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Row = RecordingServices::WorkRow;

// The status codes as the rows below use them: 0 finished, 1 running, 2 failed, 3 cancelled.
Row WorkOf(int status)
{
    Row row;
    row.address = "a@nimbo.test";
    row.description = "Receiving";
    row.status = status;
    return row;
}

// A null resource means that the label must hold no picture. Otherwise the pixels are compared
// through QImage, as QPixmap has no comparison of its own.
bool SamePicture(const QPixmap &shown, const char *resource)
{
    if (!resource)
        return shown.isNull();
    // The null check comes first: if the resource could not be loaded, two null images would
    // compare equal and an empty label would pass.
    return !shown.isNull() && shown.toImage() == QPixmap(QLatin1String(resource)).toImage();
}

} // namespace

TEST(UDiskEditionTaskTitle, CountsAndStateIcon)
{
    const char *fulfill = ":/rs/mainframe/icon_fulfill.png";
    const char *warning = ":/rs/mainframe/icon_warning.png";
    const struct {
        const char *name;
        std::vector<Row> work;
        QString udiskText;
        // The expected icon, or nullptr for none. A failure gives the warning, all finished or no
        // task at all gives the fulfilled icon, and a running or cancelled task leaves the label
        // empty.
        const char *udiskIcon;
    } cases[] = {
        {"no task", {}, "0 work , finished0num , fail0num , cancel0num", fulfill},
        {"finished and failed", {WorkOf(0), WorkOf(2)}, "2 work , finished1num , fail1num , cancel0num", warning},
        {"finished and running", {WorkOf(0), WorkOf(1)}, "2 work , finished1num , fail0num , cancel0num", nullptr},
        {"all ended, one cancelled", {WorkOf(0), WorkOf(3)}, "2 work , finished1num , fail0num , cancel1num", nullptr},
        {"all finished", {WorkOf(0), WorkOf(0), WorkOf(0)}, "3 work , finished3num , fail0num , cancel0num", fulfill},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingServices services;
        // Both the tasks and the desktop title are set before the bar is made, since the test
        // reads the bar straight after construction and sends it no update.
        services.work = c.work;
        services.title = "Receiving new mail";
        WorkTitleBar bar(1);
        EXPECT_EQ(bar.textLabel()->text(), ForEdition(QStringLiteral("Receiving new mail"), c.udiskText));
        // The icon label is looked up by name and used without a null check, so this stays within
        // the edition that is expected to have it.
        if (kUDiskEdition) {
            EXPECT_TRUE(SamePicture(bar.findChild<QLabel *>("m_iconLabel")->pixmap(Qt::ReturnByValue), c.udiskIcon));
        }
    }
}

TEST(UDiskEditionTaskTitle, ButtonsAndClicksOnTheBar)
{
    RecordingServices services;
    const struct {
        int mode; // 1: the main window's bar, 0: the task list's
        bool desktopCollapse, desktopExpand, udiskCollapse, udiskExpand;
        const char *udiskLeftClick; // the signal a left click emits in the edition
    } cases[] = {
        {1, false, false, false, true, "expand"},
        {0, true, false, true, false, "collapse"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        WorkTitleBar bar(c.mode);
        bar.resize(600, 34);
        bar.show();
        EXPECT_EQ(bar.collapseButton()->isVisible(), ForEdition(c.desktopCollapse, c.udiskCollapse));
        EXPECT_EQ(bar.expandButton()->isVisible(), ForEdition(c.desktopExpand, c.udiskExpand));

        // The spies count from here on and are not cleared between the clicks. The right click
        // must therefore leave both at 0 for the single left click to give 1.
        QSignalSpy expand(&bar, &WorkTitleBar::sigExpandClicked);
        QSignalSpy collapse(&bar, &WorkTitleBar::sigCollapseClicked);
        // The event goes to the bar itself and not to a button on it. The point lies inside the
        // 600 by 34 size set above.
        QTest::mouseClick(&bar, Qt::RightButton, Qt::NoModifier, QPoint(200, 15));
        EXPECT_EQ(expand.count() + collapse.count(), 0) << "a right click does nothing";
        QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(200, 15));
        // In the desktop edition both flags are false, so a left click is expected to emit neither
        // signal. In the other edition exactly one of them is true.
        const bool udiskExpands = kUDiskEdition && QLatin1String(c.udiskLeftClick) == QLatin1String("expand");
        const bool udiskCollapses = kUDiskEdition && !udiskExpands;
        EXPECT_EQ(expand.count(), udiskExpands ? 1 : 0);
        EXPECT_EQ(collapse.count(), udiskCollapses ? 1 : 0);
    }
}

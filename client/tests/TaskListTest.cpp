// The task list: rows, progress texts, the buttons, the row's stop click,
// refreshes on (4,28) from worker threads, the title bar.
#include "ShellFakes.h"

#include "shell/Work.h"
#include "shell/WorkDelegate.h"
#include "shell/WorkModel.h"
#include "shell/WorkTitleBar.h"

#include "basewidgets/TableView.h"
#include "basewidgets/TextUtil.h"

#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

namespace {

using Row = RecordingServices::WorkRow;

// Sends one work-list notification from a thread of its own and waits for that thread to end, so
// the lambda may use `ids` by reference. The callers then run the event loop for 20 ms before they
// look at the widgets.
void postWorkList(int operation)
{
    NotifyIdList ids;
    ids.operation = operation;
    std::thread worker([&] { ExecNotify(kNotifyWorkList, kWorkListChanged, &ids); });
    worker.join();
}

} // namespace

TEST(TaskList, EmptyListShowsFinish)
{
    // The window takes no argument and still shows this object's rows. Declared first, the
    // recorder is destroyed last and is there for the window's whole life.
    RecordingServices services;
    Work work;
    work.show();
    EXPECT_EQ(work.model()->rowCount(), 0);
    EXPECT_TRUE(work.finishButton()->isVisible());
    EXPECT_FALSE(work.cancelAllButton()->isVisible());
}

// A row with status 1 keeps the cancel button up. Statuses 0 and 3 both count as ended, so the
// second row does not hold back the finish button.
TEST(TaskList, RunningItemOffersCancelAllUntilEverythingEnded)
{
    RecordingServices services;
    services.work = {Row{"a@example.com", "Receiving", 2, 5, " mails", 1}, Row{"b@example.com", "Sent", 1, 1, "", 0}};
    Work work;
    work.show();
    EXPECT_TRUE(work.cancelAllButton()->isVisible());
    EXPECT_FALSE(work.finishButton()->isVisible());
    QTest::mouseClick(work.cancelAllButton(), Qt::LeftButton);
    EXPECT_EQ(services.stopAlls, 1);

    // The click above only records the request, so the test ends the row itself. The window learns
    // of the new status from the notification that follows.
    services.work[0].status = 3;
    postWorkList(4);
    QTest::qWait(20);
    EXPECT_TRUE(work.finishButton()->isVisible());
    EXPECT_FALSE(work.cancelAllButton()->isVisible());
    QTest::mouseClick(work.finishButton(), Qt::LeftButton);
    EXPECT_FALSE(work.isVisible());
}

TEST(TaskList, ProgressTexts)
{
    RecordingServices services;
    services.work = {Row{"a@example.com", "Receiving", 2, 5, " mails", 1},
                     Row{"a@example.com", "Sending", 1536, 10240, "byte", 1},
                     Row{"a@example.com", "Waiting", 0, 0, "byte", 1}};
    WorkModel model;
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.index(0, 0).data().toString(), "a@example.com");
    EXPECT_EQ(model.index(0, 1).data().toString(), "Receiving");
    // The unit is appended as it stands, so " mails" brings its own space: 2 of 5 gives "2/5
    // mails".
    EXPECT_EQ(model.index(0, 2).data().toString(), "2/5 mails");
    // The unit "byte" is not printed. It switches both numbers to the human-readable size format.
    EXPECT_EQ(model.index(1, 2).data().toString(), GetHumanSize(1536) + "/" + GetHumanSize(10240));
    // A total of 0 gives an empty text and not "0/0".
    EXPECT_EQ(model.index(2, 2).data().toString(), "");
    EXPECT_EQ(model.index(1, 2).data(WorkModel::kStatusRole).toInt(), 1);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Progress");
}

// Hovering changes the picture only for status 1, the row that can still be stopped. Statuses 2
// and 3 share the warning picture, and an unknown status such as 7 has none.
TEST(TaskList, StatusIcons)
{
    EXPECT_EQ(WorkDelegate::statusIcon(0, false), ":/rs/mainframe/icon_fulfill.png");
    EXPECT_EQ(WorkDelegate::statusIcon(1, false), ":/rs/mainframe/search-mail_icon_colse_normal.png");
    EXPECT_EQ(WorkDelegate::statusIcon(1, true), ":/rs/mainframe/search-mail_icon_colse_hov.png");
    EXPECT_EQ(WorkDelegate::statusIcon(2, false), ":/rs/mainframe/icon_warning.png");
    EXPECT_EQ(WorkDelegate::statusIcon(3, true), ":/rs/mainframe/icon_warning.png");
    EXPECT_EQ(WorkDelegate::statusIcon(7, false), "");
    // A path can be right and its picture still be absent, so each distinct picture is loaded too.
    // Status 3 is left out as it shares the one of status 2.
    for (int status : {0, 1, 2})
        EXPECT_FALSE(QPixmap(WorkDelegate::statusIcon(status, false)).isNull()) << status;
}

TEST(TaskList, ClickStopsTheRowOnlyWithinTheLast40Pixels)
{
    RecordingServices services;
    services.work = {Row{"a@example.com", "Receiving", 2, 5, "", 1}};
    Work work;
    work.resize(700, 220);
    work.show();
    QApplication::processEvents();
    TableView *view = work.view();
    const QRect cell = view->visualRect(view->model()->index(0, 2));
    // The points are measured from the view's right edge, but the clicks go to the viewport. Its
    // offset within the view has to be subtracted.
    const int viewportX = view->viewport()->mapTo(view, QPoint(0, 0)).x();
    // Within the view's last 40 px, then further left in the same cell.
    const QPoint inside(view->width() - 20 - viewportX, cell.center().y());
    const QPoint outside(view->width() - 60 - viewportX, cell.center().y());
    // Both points must lie in the same cell. Otherwise the first click could be ignored for
    // hitting another cell and not for its distance from the edge.
    ASSERT_TRUE(cell.contains(outside));
    // The real cursor is moved to the clicked point as well, so the event and the cursor position
    // agree whichever of them the click handling reads.
    QCursor::setPos(view->viewport()->mapToGlobal(outside));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, outside);
    EXPECT_TRUE(services.stopped.empty());
    QCursor::setPos(view->viewport()->mapToGlobal(inside));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(services.stopped, std::vector<int>{0});
}

TEST(TaskList, ChangedRepaintsAddedResets)
{
    RecordingServices services;
    Work work;
    // Building the window may already reset the list, so only the difference from this count
    // matters. Operation 4 must add nothing to it, operation 0 exactly one.
    const int resets = work.resets();
    postWorkList(4);
    QTest::qWait(20);
    EXPECT_EQ(work.resets(), resets);
    services.work = {Row{"a@example.com", "Receiving", 0, 0, "", 1}};
    postWorkList(0);
    QTest::qWait(20);
    EXPECT_EQ(work.resets(), resets + 1);
    EXPECT_EQ(work.view()->model()->rowCount(), 1);
}

TEST(TaskList, TitleBarShowsTheLatestDescriptionAndModesTheirButtons)
{
    RecordingServices services;
    // Mode 0 offers the collapse button, mode 1 neither button.
    WorkTitleBar panelBar(0);
    WorkTitleBar collapsed(1);
    panelBar.show();
    collapsed.show();
    EXPECT_TRUE(panelBar.collapseButton()->isVisible());
    EXPECT_FALSE(panelBar.expandButton()->isVisible());
    EXPECT_FALSE(collapsed.collapseButton()->isVisible());
    EXPECT_FALSE(collapsed.expandButton()->isVisible());
    services.title = "Receiving a@example.com";
    postWorkList(4);
    QTest::qWait(20);
    EXPECT_EQ(collapsed.textLabel()->text(), "Receiving a@example.com");
}

// The icon beside the latest item's text says how that item stands.
TEST(TaskList, TitleBarIconFollowsTheLatestItemsStatus)
{
    RecordingServices services;
    WorkTitleBar bar(1);
    bar.show();
    // The cases run on one bar, so each starts from the icon the case before left. The last one
    // goes from the warning back to the fulfilled picture.
    const struct {
        int status;
        const char *icon;  // "" for none
    } cases[] = {{-1, ""},
                 {1, ""},
                 {0, ":/rs/mainframe/icon_fulfill.png"},
                 {2, ":/rs/mainframe/icon_warning.png"},
                 {3, ":/rs/mainframe/icon_warning.png"},
                 {0, ":/rs/mainframe/icon_fulfill.png"}};
    for (const auto &c : cases) {
        // The text differs from the one before it in every round, so a refresh that did not arrive
        // shows up in the text check.
        services.title = "item " + QString::number(c.status);
        services.titleStatus = c.status;
        postWorkList(4);
        QTest::qWait(20);
        // Pixmaps have no comparison by content, so images are compared. A label without a pixmap
        // gives a null image.
        const QImage shown = bar.iconLabel()->pixmap(Qt::ReturnByValue).toImage();
        if (*c.icon)
            EXPECT_EQ(shown, QPixmap(QString::fromLatin1(c.icon)).toImage()) << c.status;
        else
            EXPECT_TRUE(shown.isNull()) << c.status;
        EXPECT_EQ(bar.textLabel()->text(), services.title);
    }
}

// Compares nothing: it draws one row each of status 1, 0 and 2 for a person to look at.
TEST(TaskList, Screenshot)
{
    RecordingServices services;
    services.work = {Row{"someone@example.com", "Receiving new mail", 2, 5, " mails", 1},
                     Row{"someone@example.com", "Mail sent", 20480, 20480, "byte", 0},
                     Row{"other@example.com", "Login failed", 0, 0, "", 2}};
    services.title = "Receiving new mail";
    Work work;
    work.resize(760, 220);
    testsupport::shoot(&work, QStringLiteral("task-list"));
}

/*
 * Drives the title bars, resizable window, navigation and picker widgets with real clicks, drags
 * and setters, then checks signals, sizes and visibility. Inner buttons are reached by object name
 * through findChild, so those names are part of what the tests depend on. Signal spies are
 * attached before the action they count. State carries over from step to step within a test, so a
 * later count or position often rests on earlier clicks.
 */
#include "basewidgets/CustomButton.h"
#include "basewidgets/CustomColor.h"
#include "basewidgets/CustomTable.h"
#include "basewidgets/Dialog.h"
#include "basewidgets/PageNavigation.h"
#include "basewidgets/SearchEdit.h"
#include "basewidgets/StretchWidget.h"
#include "basewidgets/TitleBar.h"
#include "basewidgets/UdishTitleBar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Asks isHidden() rather than isVisible(), because a child of a window that was never shown is not
// visible even when it is meant to appear. A name that finds no child also gives false, so a
// renamed widget would still pass an EXPECT_FALSE.
bool shown(QWidget *parent, const char *name)
{
    QWidget *w = parent->findChild<QWidget *>(name);
    return w && !w->isHidden();
}

} // namespace

TEST(BaseWidgetsTitleBar, FlagValuesChooseWhatShows)
{
    QWidget window;
    // Declared after its parent so that it is destroyed first and leaves the parent's child list.
    // In the other order the window would delete a stack object.
    TitleBar bar(&window, 62, 10);
    const struct {
        int flags;
        bool tabs, maximise, logo, leftTitle;
    } cases[] = {
        {62, false, true, false, true},
        {1017, true, true, true, false},
        {57, false, true, true, false},
        {54, false, false, false, true},
    };
    // One bar runs through the rows in turn, so a new flag must also hide what the previous one
    // showed. 62 and 54 differ by 8 and only the maximise button changes; 1017 and 57 differ by
    // 960 and only the tabs do.
    for (const auto &c : cases) {
        bar.setTitleBarFlag(c.flags);
        EXPECT_EQ(bar.titleBarFlag(), c.flags);
        for (const char *tab : {"startTab", "folderTab", "viewTab", "settingTab"})
            EXPECT_EQ(shown(&bar, tab), c.tabs) << c.flags << tab;
        EXPECT_EQ(shown(&bar, "maxBtn"), c.maximise) << c.flags;
        EXPECT_EQ(shown(&bar, "logoLabel"), c.logo) << c.flags;
        EXPECT_EQ(shown(&bar, "leftTitle"), c.leftTitle) << c.flags;
        EXPECT_TRUE(shown(&bar, "closeBtn")) << c.flags;
    }
}

TEST(BaseWidgetsTitleBar, TabsSignalAndMaximiseStateIsKept)
{
    StretchWidget window;
    TitleBar *bar = new TitleBar(&window, 1017, 10);
    QSignalSpy start(bar, &TitleBar::sigStartClicked);
    QSignalSpy folder(bar, &TitleBar::sigFolderClicked);
    QSignalSpy view(bar, &TitleBar::sigViewClicked);
    QSignalSpy setting(bar, &TitleBar::sigSettingClicked);
    window.resize(500, 300);
    window.show();
    for (const char *tab : {"folderTab", "viewTab", "settingTab", "startTab"})
        bar->findChild<QPushButton *>(tab)->click();
    // Checked after all four clicks, so a count of 1 also shows that no other tab raised this
    // signal.
    EXPECT_EQ(start.count(), 1);
    EXPECT_EQ(folder.count(), 1);
    EXPECT_EQ(view.count(), 1);
    EXPECT_EQ(setting.count(), 1);

    EXPECT_FALSE(bar->isMaximized());
    bar->showMaximized();
    EXPECT_TRUE(bar->isMaximized());
    bar->showNormal();
    EXPECT_FALSE(bar->isMaximized());
    EXPECT_EQ(window.size(), QSize(500, 300));

    bar->setPopuParam(true); // a popup never maximises
    bar->showMaximized();
    EXPECT_FALSE(bar->isMaximized());
    EXPECT_FALSE(shown(bar, "maxBtn"));
}

TEST(BaseWidgetsTitleBar, CloseButtonsCloseTheirWindow)
{
    QWidget window;
    new UdishTitleBar(&window, QString(), true);
    window.show();
    QTest::mouseClick(window.findChild<QPushButton *>("closeBtn"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());

    Dialog dialog(QStringLiteral("t"), QMessageBox::Ok | QMessageBox::Cancel);
    auto *udisk = new UdishTitleBar(&dialog, QStringLiteral("Nimbo udisk"), false);
    udisk->setBtnEnable(false, true);
    EXPECT_FALSE(shown(udisk, "minBtn"));
    EXPECT_TRUE(shown(udisk, "closeBtn"));
    // Set before exec(), which blocks until the dialog ends, so the click has to come from inside
    // that call. Closing by the title bar must then give Cancel.
    SetDialogHook([udisk](QDialog *) { udisk->findChild<QPushButton *>("closeBtn")->click(); });
    EXPECT_EQ(dialog.exec(), int(QMessageBox::Cancel));
    // The hook holds a pointer to the bar, which ends with this test, so it must not stay
    // installed.
    SetDialogHook(nullptr);
}

TEST(BaseWidgetsFrames, StretchWidgetResizesAtItsEdge)
{
    StretchWidget window;
    window.resize(400, 300);
    window.show();
    // Two pixels in from the right and bottom edges of 400x300, so one drag changes both sizes:
    // 400 + 50 and 300 + 20.
    const QPoint corner(398, 298);
    QTest::mousePress(&window, Qt::LeftButton, {}, corner);
    // Built by hand to carry the left button as held, with no button as the cause, as in a real
    // drag.
    QMouseEvent move(QEvent::MouseMove, corner + QPoint(50, 20), window.mapToGlobal(corner + QPoint(50, 20)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, corner + QPoint(50, 20));
    EXPECT_EQ(window.size(), QSize(450, 320));
}

TEST(BaseWidgetsFrames, PageNavigationAndPickers)
{
    PageNavigation nav;
    QSignalSpy mail(&nav, &PageNavigation::sigMailClicked);
    QSignalSpy book(&nav, &PageNavigation::sigAddressBookClicked);
    QSignalSpy calendar(&nav, &PageNavigation::sigCalendarClicked);
    nav.findChild<QPushButton *>("addressBookBtn")->click();
    EXPECT_EQ(book.count(), 1);
    nav.findChild<QPushButton *>("calendarBtn")->click();
    EXPECT_EQ(calendar.count(), 1);
    // Still 1: the calendar click did not raise the address book signal again.
    EXPECT_EQ(book.count(), 1);
    nav.gotoMailPage();
    EXPECT_EQ(mail.count(), 1);
    EXPECT_TRUE(nav.findChild<QPushButton *>("mailBtn")->isChecked());
    // Showing a page checks its button and says nothing.
    nav.showCurrentPage(PageNavigation::Page::Calendar);
    EXPECT_TRUE(nav.findChild<QPushButton *>("calendarBtn")->isChecked());
    nav.showCurrentPage(PageNavigation::Page::Contacts);
    EXPECT_TRUE(nav.findChild<QPushButton *>("addressBookBtn")->isChecked());
    // One signal each from the two clicks and gotoMailPage(); the showCurrentPage() calls add
    // none.
    EXPECT_EQ(mail.count() + book.count() + calendar.count(), 3);

    CustomTable table;
    QSignalSpy created(&table, &CustomTable::sigCreateTable);
    const QPoint cell(4 + 2 * CustomTable::kCell + 5, 4 + 1 * CustomTable::kCell + 5); // third column, second row
    QTest::mouseMove(&table, cell);
    QTest::mouseClick(&table, Qt::LeftButton, {}, cell);
    ASSERT_EQ(created.count(), 1);
    // The signal gives rows first, then columns, counted from 1: second row, third column is 2, 3.
    EXPECT_EQ(created.at(0).at(0).toInt(), 2);
    EXPECT_EQ(created.at(0).at(1).toInt(), 3);

    CustomColor *palette = CustomColor::getInstance();
    EXPECT_EQ(palette, CustomColor::getInstance());
    QSignalSpy picked(palette, &CustomColor::sigSelectColor);
    // This value comes back as the first argument of sigSelectColor, which tells a listener which
    // button the colour is for.
    palette->setBtnType(1);
    palette->show();
    palette->findChild<QPushButton *>("swatch_ff0000")->click();
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toInt(), 1);
    EXPECT_EQ(palette->getColor(), QColor(Qt::red));
    EXPECT_FALSE(palette->isVisible());

    CustomButton colourButton;
    colourButton.setColor(QColor("#3dce3d"));
    EXPECT_EQ(colourButton.getColor(), QColor("#3dce3d"));
    colourButton.setColor(QColor()); // an invalid colour is ignored
    EXPECT_EQ(colourButton.getColor(), QColor("#3dce3d"));

    SearchEdit search(QStringLiteral("Search recive box"));
    EXPECT_EQ(search.placeholderText(), QStringLiteral("Search recive box"));
    QSignalSpy pressed(search.searchButton(), &QPushButton::clicked);
    search.searchButton()->click();
    EXPECT_EQ(pressed.count(), 1);
}

TEST(BaseWidgetsTitleBar, DraggingTheBarMovesTheWindowUnlessMaximised)
{
    StretchWidget window;
    auto *bar = new TitleBar(&window, 62, 10);
    bar->setGeometry(0, 0, 400, 36);
    window.setGeometry(100, 100, 400, 300);
    window.show();
    // Read after show(), since the platform may place the window elsewhere than asked; the drag is
    // checked relative to it.
    const QPoint start = window.pos();
    const QPoint grip(200, 18);
    auto drag = [&](const QPoint &by) {
        QTest::mousePress(bar, Qt::LeftButton, {}, grip);
        // The global position is taken from the grip before the window moves, so it differs from
        // the press by exactly the drag distance.
        QMouseEvent move(QEvent::MouseMove, grip + by, bar->mapToGlobal(grip) + by, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, grip + by);
    };
    drag(QPoint(30, 20));
    EXPECT_EQ(window.pos(), start + QPoint(30, 20));

    bar->showMaximized();
    // Read again because maximising may itself move the window; only the drag must leave it
    // unchanged.
    const QPoint maximised = window.pos();
    drag(QPoint(30, 20));
    EXPECT_EQ(window.pos(), maximised);
}

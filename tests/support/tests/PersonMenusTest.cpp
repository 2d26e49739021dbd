// The tests' roads through buttons and menus as a person takes them, through
// the X server: an entry shown and enabled in the menu its button or a
// right-click opened is chosen once; an entry or a button a person could not
// reach fails the road, and nothing is chosen.
#include "testsupport/PersonMenu.h"

#include "testsupport/EventLoop.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <string>

namespace {

// A window with a button that opens a menu, and a label whose right-click
// opens another; each menu has "Open", "Save" and, after a separator, "Quit".
struct MenuWindow {
    // Returns only once the window is exposed, because the clicks go through the X server and need
    // a window that is really on the screen.
    MenuWindow()
    {
        window.setGeometry(40, 40, 320, 240);
        auto *layout = new QVBoxLayout(&window);
        button = new QPushButton(QStringLiteral("File"), &window);
        button->setObjectName(QStringLiteral("fileButton"));
        // setMenu() does not take ownership; the menu remains a member of this struct.
        button->setMenu(&buttonMenu);
        layout->addWidget(button);
        area = new QLabel(QStringLiteral("right-click here"), &window);
        area->setObjectName(QStringLiteral("area"));
        area->setMinimumHeight(120);
        // With this policy a right-click emits the signal below instead of opening a menu by
        // itself.
        area->setContextMenuPolicy(Qt::CustomContextMenu);
        // The signal gives the point in the label's coordinates while exec() wants it on the
        // screen. exec() runs an event loop of its own, so this handler returns only when the menu
        // has closed.
        QObject::connect(area, &QWidget::customContextMenuRequested,
                         [this](const QPoint &at) { areaMenu.exec(area->mapToGlobal(at)); });
        layout->addWidget(area);
        for (QMenu *menu : {&buttonMenu, &areaMenu}) {
            // Text and shown text differ on purpose: "&Open" is shown as "Open", and what follows
            // the tab in "Save\tCtrl+S" is shown as a shortcut, so a person reads "Save". The
            // object names are in lower case, which keeps them apart from the shown texts.
            menu->addAction(QStringLiteral("&Open"))->setObjectName(QStringLiteral("open"));
            menu->addAction(QStringLiteral("Save\tCtrl+S"))->setObjectName(QStringLiteral("save"));
            menu->addSeparator();
            menu->addAction(QStringLiteral("Quit"))->setObjectName(QStringLiteral("quit"));
        }
        window.show();
        EXPECT_TRUE(testsupport::waitUntil([this] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    }

    // Looks up by object name, so it still finds an entry whose text a case has changed.
    QAction *entry(QMenu &menu, const char *name) { return menu.findChild<QAction *>(QLatin1String(name)); }

    QWidget window;
    QPushButton *button = nullptr;
    QLabel *area = nullptr;
    // The menus have no parent and are declared after the window, so they are destroyed before it.
    QMenu buttonMenu;
    QMenu areaMenu;
};

TEST(PersonMenus, AnEntryIsChosenByItsShownTextOrItsNameFromAButtonOrARightClick)
{
    MenuWindow shown;
    QSignalSpy saved(shown.entry(shown.buttonMenu, "save"), &QAction::triggered);
    QSignalSpy opened(shown.entry(shown.buttonMenu, "open"), &QAction::triggered);
    // Save first, then Open from the same button: the menu must have closed properly after the
    // first choice to be opened again.
    ASSERT_TRUE(testsupport::personChoose(shown.button, QStringLiteral("Save")));
    ASSERT_TRUE(testsupport::personChoose(shown.button, QStringLiteral("Open")));
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_FALSE(shown.buttonMenu.isVisible());

    QSignalSpy quit(shown.entry(shown.areaMenu, "quit"), &QAction::triggered);
    // "quit" is the object name, as the shown text is "Quit"; this is the choice by name, and by
    // right-click.
    ASSERT_TRUE(testsupport::personChoose(shown.area, QStringLiteral("quit"), Qt::RightButton, QPoint(30, 20)));
    EXPECT_EQ(quit.count(), 1);
}

TEST(PersonMenus, AMenuIsReadAsShown)
{
    MenuWindow shown;
    // The separator still has a shown entry on each side, so it stays in the menu and is read as
    // "-", while Save is left out.
    shown.entry(shown.areaMenu, "save")->setVisible(false);
    QStringList entries;
    QImage drawn;
    ASSERT_TRUE(testsupport::personReadMenu(shown.area, &entries, Qt::RightButton, QPoint(30, 20), &drawn));
    EXPECT_EQ(entries, (QStringList{"Open", "-", "Quit"}));
    EXPECT_FALSE(drawn.isNull());
    // The menu may close a little after the call returns, so the test waits for it.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !shown.areaMenu.isVisible(); })) << "Escape closes the menu";
}

// One state in which the road to "Save" must fail. The name ends the test's name, so it must be
// unique and made of letters, digits or underscores.
struct Unreachable {
    const char *name;
    std::function<void(MenuWindow &)> make;
    const char *why; // a part of the failure's text
};

// GoogleTest finds this by its name and the argument's type and prints the case with it; otherwise
// it would print the bytes of the struct.
void PrintTo(const Unreachable &road, std::ostream *out)
{
    *out << road.name;
}

class PersonMenusRefuse : public ::testing::TestWithParam<Unreachable> {};

TEST_P(PersonMenusRefuse, AndChooseNothing)
{
    MenuWindow shown;
    GetParam().make(shown);
    QApplication::processEvents();
    int chosen = 0;
    // Every entry is counted, not only Save, so choosing a wrong one fails the test too.
    for (QAction *action : shown.buttonMenu.actions())
        QObject::connect(action, &QAction::triggered, [&chosen] { ++chosen; });
    const ::testing::AssertionResult result = testsupport::personChoose(shown.button, QStringLiteral("Save"));
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find(GetParam().why), std::string::npos) << result.message();
    EXPECT_EQ(chosen, 0);
    EXPECT_FALSE(shown.buttonMenu.isVisible()) << "a refused road leaves no menu open";
}

// The road always asks for "Save". NoSuchEntry changes only the text to "Keep" and leaves the
// object name "save", which shows that names are compared with their case. HiddenEntry also checks
// that the failure lists what the menu does show.
INSTANTIATE_TEST_SUITE_P(
    , PersonMenusRefuse,
    ::testing::Values(
        Unreachable{"HiddenEntry", [](MenuWindow &w) { w.entry(w.buttonMenu, "save")->setVisible(false); },
                    "entry \"Save\" is not shown (it shows: Open | - | Quit)"},
        Unreachable{"DisabledEntry", [](MenuWindow &w) { w.entry(w.buttonMenu, "save")->setEnabled(false); },
                    "entry \"Save\" is disabled"},
        Unreachable{"NoSuchEntry", [](MenuWindow &w) { w.entry(w.buttonMenu, "save")->setText(QStringLiteral("Keep")); },
                    "holds no entry \"Save\""},
        Unreachable{"HiddenButton", [](MenuWindow &w) { w.button->hide(); }, "fileButton\" is not shown"},
        Unreachable{"DisabledButton", [](MenuWindow &w) { w.button->setEnabled(false); }, "fileButton\" is disabled"},
        Unreachable{"ButtonUnderAnotherWindow",
                    [](MenuWindow &w) {
                        auto *cover = new QLabel(QStringLiteral("another window"));
                        cover->setObjectName(QStringLiteral("cover"));
                        // The cover is a window without a parent, so nothing else would delete it:
                        // closing it does, and the connection below closes it when the test's
                        // window is destroyed.
                        cover->setAttribute(Qt::WA_DeleteOnClose);
                        cover->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
                        // A window is placed in screen coordinates, so the button's corner is
                        // mapped to them first.
                        cover->setGeometry(QRect(w.button->mapToGlobal(QPoint(0, 0)), w.button->size()));
                        cover->show();
                        QObject::connect(&w.window, &QObject::destroyed, cover, &QWidget::close);
                        // Until the cover is found at its place on the screen, a click could still
                        // reach the button.
                        testsupport::waitUntil([cover] { return QApplication::widgetAt(cover->geometry().center()) == cover; });
                    },
                    "covered on the screen by QLabel \"cover\""},
        Unreachable{"ButtonWithoutAMenu", [](MenuWindow &w) { w.button->setMenu(nullptr); }, "no menu opened"}),
    [](const ::testing::TestParamInfo<Unreachable> &info) { return std::string(info.param.name); });

TEST(PersonMenus, APressReachesAShownButtonOnlyAndHasRunOnReturn)
{
    MenuWindow shown;
    // A button with a menu opens it when pressed; without one, the press is a plain click that can
    // be counted.
    shown.button->setMenu(nullptr);
    int pressed = 0;
    QObject::connect(shown.button, &QPushButton::clicked, [&pressed] { ++pressed; });
    ASSERT_TRUE(testsupport::personPress(shown.button));
    EXPECT_EQ(pressed, 1) << "the click has been handled when the press returns";
    shown.button->hide();
    const ::testing::AssertionResult hidden = testsupport::personPress(shown.button);
    EXPECT_FALSE(hidden);
    EXPECT_NE(std::string(hidden.message()).find("is not shown"), std::string::npos) << hidden.message();
    // Still the one click from before: the refused press added none.
    EXPECT_EQ(pressed, 1);
}

} // namespace

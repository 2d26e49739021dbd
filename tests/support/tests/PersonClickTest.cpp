// The tests' click as a person gives it: a control a person cannot see or use
// fails the test and is not clicked; one they can is clicked once, through
// whatever lies under the pointer.
#include "testsupport/PersonClick.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A window with a bar of three buttons, the last of them the one clicked.
struct ButtonBar {
    // Shows the window and handles the pending events, so that the layout has placed the buttons
    // before a case reads their geometry.
    ButtonBar()
    {
        window.setGeometry(0, 0, 300, 200);
        auto *layout = new QVBoxLayout(&window);
        bar = new QWidget(&window);
        auto *row = new QVBoxLayout(bar);
        for (const char *name : {"mailBtn", "addressBookBtn", "calendarBtn"}) {
            auto *button = new QPushButton(QString::fromLatin1(name), bar);
            button->setObjectName(QLatin1String(name));
            row->addWidget(button);
        }
        layout->addWidget(bar);
        calendar = bar->findChild<QPushButton *>(QStringLiteral("calendarBtn"));
        window.show();
        QApplication::processEvents();
    }
    // Parent of the bar and, through it, of the buttons: it deletes them, and the two pointers
    // below own nothing.
    QWidget window;
    QWidget *bar = nullptr;
    QPushButton *calendar = nullptr;
};

// One state in which the button must be refused. The name becomes part of the test's name, so it
// must be unique and made of letters, digits or underscores.
struct Unclickable {
    const char *name;
    std::function<void(ButtonBar &)> make;
    const char *why; // a part of the failure's text
};

class PersonClickRefuses : public ::testing::TestWithParam<Unclickable> {};

// A refusal has two sides, both checked here: the result is a failure that tells the right reason,
// and the button gave no clicked signal.
TEST_P(PersonClickRefuses, AndDoesNotClick)
{
    ButtonBar shown;
    GetParam().make(shown);
    // Lets the change made by the case, such as a hidden bar or a new dialog, take effect before
    // the click is tried.
    QApplication::processEvents();
    QSignalSpy clicked(shown.calendar, &QPushButton::clicked);
    const ::testing::AssertionResult result = testsupport::personClick(shown.calendar);
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find(GetParam().why), std::string::npos) << result.message();
    EXPECT_EQ(clicked.count(), 0);
}

// With the empty prefix the tests are named like PersonClickRefuses.AndDoesNotClick/Hidden. The
// two cases on the bar show that the state of a parent counts as well: the button itself is
// neither hidden nor disabled by its own setting.
INSTANTIATE_TEST_SUITE_P(
    , PersonClickRefuses,
    ::testing::Values(
        Unclickable{"Hidden", [](ButtonBar &b) { b.calendar->hide(); }, "calendarBtn\" is not shown"},
        Unclickable{"InAHiddenBar", [](ButtonBar &b) { b.bar->hide(); }, "is not shown"},
        Unclickable{"Disabled", [](ButtonBar &b) { b.calendar->setEnabled(false); }, "is disabled"},
        Unclickable{"InADisabledBar", [](ButtonBar &b) { b.bar->setEnabled(false); }, "is disabled"},
        Unclickable{"CoveredByASibling",
                    [](ButtonBar &b) {
                        // Made last, the label lies above its siblings. It shares the button's
                        // parent, so the button's geometry fits it unchanged, and it stays out of
                        // the layout, which would move it elsewhere.
                        auto *cover = new QLabel(QStringLiteral("cover"), b.bar);
                        cover->setObjectName(QStringLiteral("cover"));
                        cover->setGeometry(b.calendar->geometry());
                        // A child added to a parent already on screen stays hidden until it is
                        // shown itself.
                        cover->show();
                    },
                    "covered by QLabel \"cover\""},
        Unclickable{"UnderAModalDialog",
                    [](ButtonBar &b) {
                        auto *dialog = new QDialog(&b.window);
                        dialog->setObjectName(QStringLiteral("question"));
                        // Set before show(), as a change of modality has no effect on a visible
                        // window. Unlike exec(), show() returns at once, so the case can go on to
                        // the click.
                        dialog->setModal(true);
                        dialog->show();
                    },
                    "blocked by the modal QDialog \"question\""}),
    [](const ::testing::TestParamInfo<Unclickable> &info) { return std::string(info.param.name); });

TEST(PersonClick, NoControlFails)
{
    // A null control, such as a failed findChild gives, must come back as a failed result and not
    // as a crash.
    EXPECT_FALSE(testsupport::personClick(nullptr));
}

TEST(PersonClick, ShownControlIsClickedOnce)
{
    ButtonBar shown;
    QSignalSpy clicked(shown.calendar, &QPushButton::clicked);
    ASSERT_TRUE(testsupport::personClick(shown.calendar));
    EXPECT_EQ(clicked.count(), 1);
}

// A label on the button takes the press where it lies and, ignoring it,
// leaves it to the button, as the window system's click would.
TEST(PersonClick, ReachesTheControlThroughAChildOfIt)
{
    ButtonBar shown;
    auto *caption = new QLabel(QStringLiteral("Calendar"), shown.calendar);
    // The caption is a child of the button, so its position counts from the button's own corner:
    // rect(), not geometry().
    caption->setGeometry(shown.calendar->rect());
    caption->show();
    QSignalSpy clicked(shown.calendar, &QPushButton::clicked);
    ASSERT_TRUE(testsupport::personClick(shown.calendar));
    EXPECT_EQ(clicked.count(), 1);
}

TEST(PersonClick, ScrolledIntoViewIsClicked)
{
    QScrollArea area;
    area.resize(200, 100);
    // Needs no parent here, since setWidget() hands it to the scroll area, which deletes it.
    auto *content = new QWidget;
    content->resize(180, 600);
    auto *far = new QPushButton(QStringLiteral("far"), content);
    // The button spans 500 to 530 of a content 600 high, while the area shows less than the first
    // 100. It is visible by Qt's flags yet out of sight, so the first click must be refused, and
    // the same button must be clickable after scrolling.
    far->setGeometry(10, 500, 100, 30);
    area.setWidget(content);
    area.show();
    QApplication::processEvents();
    QSignalSpy clicked(far, &QPushButton::clicked);
    EXPECT_FALSE(testsupport::personClick(far)) << "out of view below the area's edge";
    area.ensureWidgetVisible(far);
    QApplication::processEvents();
    ASSERT_TRUE(testsupport::personClick(far));
    EXPECT_EQ(clicked.count(), 1);
}

} // namespace

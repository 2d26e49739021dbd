/*
 * Runs dialogs without a user: a hook set through SetDialogHook receives the dialog during exec
 * and clicks, closes or finishes it, and the tests check what exec returns. HookGuard ties a hook
 * to a scope, and clicking builds the common hook that presses a button found by its object name.
 * Tests that use show instead look at the widgets directly: the button row, the style sheet and
 * visibility.
 */
#include "basewidgets/Dialog.h"
#include "basewidgets/ListDialog.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/TitleBar.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Installs a hook for one test and removes it afterwards, so no other test
// sees its dialogs answered.
class HookGuard {
public:
    explicit HookGuard(DialogHook hook) { SetDialogHook(std::move(hook)); }
    // This clears the hook instead of restoring an earlier one, so guards must follow one another
    // and not be nested.
    ~HookGuard() { SetDialogHook(nullptr); }
};

// A hook that clicks the button of that object name in every dialog.
DialogHook clicking(const char *name, QList<QString> *seenTitles = nullptr)
{
    // Both pointers are captured as they are, so the name and the title list must outlive the
    // hook.
    return [name, seenTitles](QDialog *dialog) {
        if (seenTitles)
            seenTitles->append(dialog->windowTitle());
        QPushButton *b = dialog->findChild<QPushButton *>(name);
        // On a missing button this returns from the lambda before the click could use a null
        // pointer; ASSERT_NE needs the lambda to return void for that.
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    };
}

} // namespace

TEST(BaseWidgetsDialog, EachButtonEndsExecWithItsValue)
{
    // The plain numbers are the values of the QMessageBox buttons, such as 1024 for Ok and 4194304
    // for Cancel, so the test pins exec's result as a bare int.
    const struct {
        const char *name;
        int value;
    } cases[] = {
        {"okBtn", 1024}, {"saveBtn", 2048}, {"cancelBtn", 4194304}, {"noBtn", 65536}, {"applyBtn", QMessageBox::Apply},
    };
    for (const auto &c : cases) {
        HookGuard hook(clicking(c.name));
        // All five buttons are present in every round, so a result can only match if the clicked
        // button supplied it.
        Dialog dialog(QStringLiteral("Buttons"),
                      QMessageBox::Ok | QMessageBox::Save | QMessageBox::Cancel | QMessageBox::No | QMessageBox::Apply);
        EXPECT_EQ(dialog.exec(), c.value) << c.name;
    }
}

TEST(BaseWidgetsDialog, ButtonRowHoldsOnlyTheButtonsAskedFor)
{
    // The third argument names the default button; choosing Cancel shows that Ok does not become
    // the default by itself.
    Dialog okCancel(QStringLiteral("t"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    QWidget *row = okCancel.findChild<QWidget *>("bottomWidget");
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->findChild<QPushButton *>("okBtn"), nullptr);
    EXPECT_NE(row->findChild<QPushButton *>("cancelBtn"), nullptr);
    EXPECT_EQ(row->findChild<QPushButton *>("saveBtn"), nullptr);
    EXPECT_TRUE(okCancel.button(QMessageBox::Cancel)->isDefault());
    EXPECT_FALSE(okCancel.button(QMessageBox::Ok)->isDefault());
    EXPECT_NE(okCancel.findChild<QWidget *>("m_middleWidget"), nullptr);
    EXPECT_EQ(okCancel.contentWidget(), okCancel.findChild<QWidget *>("m_middleWidget"));

    Dialog none(QStringLiteral("t"), QMessageBox::NoButton);
    // isVisible() is true only once the ancestors are shown as well, so each dialog is shown
    // before its row is checked. The row widget exists even without buttons and then stays hidden.
    none.show();
    EXPECT_FALSE(none.findChild<QWidget *>("bottomWidget")->isVisible());
    okCancel.show();
    EXPECT_TRUE(row->isVisible());
}

TEST(BaseWidgetsDialog, SetBtnTextRelabelsAndTitleBarShowsTheTitle)
{
    Dialog dialog(QStringLiteral("New Rule"), QMessageBox::Ok | QMessageBox::Save);
    dialog.setBtnText(QMessageBox::Ok, QStringLiteral("jump"));
    dialog.setBtnText(QMessageBox::Save, QStringLiteral("cover"));
    dialog.setBtnText(QMessageBox::Cancel, QStringLiteral("ignored: no such button"));
    EXPECT_EQ(dialog.findChild<QPushButton *>("okBtn")->text(), QStringLiteral("jump"));
    EXPECT_EQ(dialog.findChild<QPushButton *>("saveBtn")->text(), QStringLiteral("cover"));
    ASSERT_NE(dialog.getTitleBar(), nullptr);
    EXPECT_EQ(dialog.getTitleBar()->findChild<QLabel *>("leftTitle")->text(), QStringLiteral("New Rule"));
}

TEST(BaseWidgetsDialog, DoneValueComesBackAndRewiredButtonsAreHonoured)
{
    {
        // The value given to done comes back unchanged even though 1 is none of the button values.
        HookGuard hook([](QDialog *d) { d->done(1); });
        Dialog dialog(QStringLiteral("t"));
        EXPECT_EQ(dialog.exec(), 1);
    }
    {
        // A subclass that validates first takes the Ok button over.
        Dialog dialog(QStringLiteral("t"));
        QPushButton *ok = dialog.findChild<QPushButton *>("okBtn");
        // This drops the connections already made to the button's signals, so that the built-in
        // handler cannot end the dialog with the Ok value. It has to come before the connect
        // below, or the new connection would be dropped too.
        ok->disconnect();
        QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(7); });
        HookGuard hook(clicking("okBtn"));
        EXPECT_EQ(dialog.exec(), 7);
    }
}

TEST(BaseWidgetsDialog, ClosingGivesCancelWhenTheDialogHasIt)
{
    {
        HookGuard hook([](QDialog *d) { d->close(); });
        Dialog dialog(QStringLiteral("t"), QMessageBox::Ok | QMessageBox::Cancel);
        // Closing the window counts as Cancel because this dialog has that button.
        EXPECT_EQ(dialog.exec(), int(QMessageBox::Cancel));
    }
    {
        HookGuard hook([](QDialog *d) { QTest::keyClick(d, Qt::Key_Escape); });
        Dialog dialog(QStringLiteral("t"), QMessageBox::Ok);
        // With Ok as the only button there is no Cancel to report, and 0 equals
        // QMessageBox::NoButton.
        EXPECT_EQ(dialog.exec(), 0); // never mistaken for Ok
    }
}

// A subclass replaces the dialog's style sheet before it is shown; the new
// rules reach the content, the button row and the dialog itself.
TEST(BaseWidgetsDialog, ASubclassStyleSheetReachesTheWholeDialog)
{
    Dialog dialog(QStringLiteral("Sheet"), QMessageBox::Ok);
    auto *label = new QLabel(QStringLiteral("text"), dialog.contentWidget());
    label->setObjectName(QStringLiteral("label"));
    dialog.setStyleSheet(QStringLiteral("QLabel#label { color: #ff0000; }"
                                        "QWidget#bottomWidget { background: #00ff00; }"));
    dialog.show();
    // Pending events are handled first, so that styling and layout have settled before colours are
    // read.
    QApplication::processEvents();
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0xff, 0, 0));
    const QImage picture = dialog.grab().toImage();
    // The sampled point is three pixels above the bottom edge at half the width, where the button
    // row's background shows.
    EXPECT_EQ(QColor(picture.pixel(dialog.width() / 2, dialog.height() - 3)), QColor(0, 0xff, 0));
}

TEST(BaseWidgetsMessagebox, StaticsAnsweredThroughTheHook)
{
    // Declared outside both blocks, so the list outlives the two guards and collects the titles in
    // call order.
    QList<QString> titles;
    {
        HookGuard hook(clicking("okBtn", &titles));
        EXPECT_EQ(Messagebox::information(QStringLiteral("info"), QStringLiteral("text")), QMessageBox::Ok);
        EXPECT_EQ(Messagebox::critical(QStringLiteral("critical"), QStringLiteral("text")), QMessageBox::Ok);
    }
    {
        HookGuard hook(clicking("cancelBtn", &titles));
        EXPECT_EQ(Messagebox::question(QStringLiteral("question"), QStringLiteral("Completely delete?"),
                                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel),
                  QMessageBox::Cancel);
        EXPECT_EQ(Messagebox::warning(QStringLiteral("warning"), QStringLiteral("text"),
                                      QMessageBox::Ok | QMessageBox::Cancel),
                  QMessageBox::Cancel);
    }
    EXPECT_EQ(titles, (QList<QString>{"info", "critical", "question", "warning"}));
}

TEST(BaseWidgetsMessagebox, ObjectFormRelabelsAndShowsWithoutBlocking)
{
    Messagebox box(2, QStringLiteral("tips"), QStringLiteral("now havn't Nimbo mail account"),
                   QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    // Only the label changes: a click on the relabelled button still ends exec with the value of
    // Ok, 1024.
    box.setBtnText(QMessageBox::Ok, QStringLiteral("add account"));
    EXPECT_EQ(box.text(), QStringLiteral("now havn't Nimbo mail account"));
    EXPECT_EQ(box.boxKind(), 2);
    {
        HookGuard hook(clicking("okBtn"));
        EXPECT_EQ(box.exec(), 1024);
    }
    Messagebox capacity(3, QStringLiteral("tips"), QStringLiteral("capacity have full"), QMessageBox::Ok,
                        QMessageBox::Ok);
    // show returns at once, so no hook is needed to answer this box.
    capacity.show();
    EXPECT_TRUE(capacity.isVisible());
    EXPECT_FALSE(capacity.isModal()); // the main window stays usable
    capacity.show(); // shown again on a later event: still the one box
    EXPECT_TRUE(capacity.isVisible());
}

TEST(BaseWidgetsListDialog, ClickAcceptsWithThatItemCurrent)
{
    ListDialog list;
    list.addItems({"2021", "2022", "2023"});
    HookGuard hook([](QDialog *d) {
        auto *view = d->findChild<QListWidget *>();
        QListWidgetItem *item = view->item(2);
        // The click goes to the viewport because visualItemRect gives viewport coordinates and the
        // items are not widgets.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
    });
    // The 1 is QDialog::Accepted; the clicked item must still be readable after exec has returned.
    EXPECT_EQ(list.exec(), 1);
    ASSERT_NE(list.currentItem(), nullptr);
    EXPECT_EQ(list.currentItem()->text(), QStringLiteral("2023"));
}

// "change path" as a person uses it, in both languages: hollin's window, the button pressed
// through the X server, the real folder dialog with the options the program asks it for
// (folders only, links not resolved), a folder typed into it and chosen with Return, and the
// window showing the folder as chosen: one reached through a link keeps the link's path. A
// cancelled dialog keeps the folder shown before.

#include "HollinWindowFixture.h"

#include "SelectPathDlg.h"

#include "basewidgets/UiLanguage.h"
#include "testsupport/EventLoop.h"
#include "testsupport/PersonMenu.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <functional>

// Xlib's macros clash with Qt's names: after every Qt header.
#include "testsupport/XKeyboard.h"

namespace {

using hollintest::HollinWindowTest;
using hollintest::screenshot;

// What the folder dialog showed a person.
struct DialogSeen {
    bool opened = false;
    QString title;
    QString startFolder;
    bool foldersOnly = false;
    bool linksKept = false;
};

class HollinChangePath : public HollinWindowTest, public ::testing::WithParamInterface<const char *> {
protected:
    UiLanguage language() const
    {
        return ChooseUiLanguage(QStringList(), QString::fromLatin1(GetParam()));
    }

    // Presses "change path" and, once the folder dialog is on the screen, notes what it
    // shows and lets `answer` work it as a person would (keys into it).
    ::testing::AssertionResult changePath(SelectPathDlg &window, DialogSeen &seen,
                                          const std::function<void(QFileDialog *)> &answer)
    {
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->windowHandle() || !dialog->windowHandle()->isExposed())
                return;
            poll.stop();
            seen.opened = true;
            seen.title = dialog->windowTitle();
            seen.startFolder = dialog->directory().absolutePath();
            seen.foldersOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
            seen.linksKept = dialog->testOption(QFileDialog::DontResolveSymlinks);
            answer(dialog);
        });
        poll.start();
        return testsupport::personPress(window.findChild<QPushButton *>(QStringLiteral("m_pSelectBtn")));
    }

    XKeyboard keyboard;
};

TEST_P(HollinChangePath, APersonChoosesAFolderInTheRealDialog)
{
    initHollinTranslations();
    const UiTranslation translation(language());
    ASSERT_TRUE(translation.problem().isEmpty()) << translation.problem().toStdString();
    const QString name = QString::fromLatin1(GetParam());
    ASSERT_TRUE(keyboard.display());

    // A folder and a link to it, beside the proposed volume.
    const QString real = QString::fromStdString(root.file("backups/real"));
    const QString link = QString::fromStdString(root.file("backups/link"));
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, link));

    SelectPathDlg window;
    window.show();
    auto *shown = window.findChild<QLineEdit *>(QStringLiteral("m_pLineEdit"));
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->text(), target);

    DialogSeen seen;
    bool typed = false;
    ASSERT_TRUE(changePath(window, seen, [&](QFileDialog *dialog) {
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(field);
        // The press on the name field gives the dialog the keyboard, as a window manager does.
        ASSERT_TRUE(testsupport::personPress(field));
        keyboard.type(link.toStdString());
        ASSERT_TRUE(testsupport::waitUntil([&] { return field->text() == link; })) << field->text().toStdString();
        EXPECT_TRUE(screenshot(*dialog, "hollin-change-path-dialog-" + name));
        keyboard.press(XK_Return);
        typed = true;
    }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !QApplication::activeModalWidget(); }));
    ASSERT_TRUE(seen.opened) << "no folder dialog opened";
    ASSERT_TRUE(typed);
    EXPECT_EQ(seen.title, SelectPathDlg::tr("Open Directory"));
    EXPECT_EQ(seen.startFolder, QDir::homePath()) << "never among the program's files";
    EXPECT_TRUE(seen.foldersOnly);
    EXPECT_TRUE(seen.linksKept);
    EXPECT_EQ(shown->text(), link) << "the folder as the person chose it, not the one it links to";
    EXPECT_TRUE(screenshot(window, "hollin-change-path-chosen-" + name));

    // Cancelled: the folder shown stays.
    DialogSeen again;
    ASSERT_TRUE(changePath(window, again, [&](QFileDialog *dialog) {
        ASSERT_TRUE(testsupport::personPress(dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))));
        keyboard.press(XK_Escape);
    }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(again.opened);
    EXPECT_EQ(shown->text(), link);
}

INSTANTIATE_TEST_SUITE_P(Languages, HollinChangePath, ::testing::Values("zh_CN", "en"));

} // namespace

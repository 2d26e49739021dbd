// The system settings window and its signature editor over a real core in a
// temporary program folder; the palette, the link dialog, the table picker
// and the lock dialogs are answered through their seams.

#include "AccountDialogFixture.h"

#include "compose/CustomTextEdit.h"
#include "services/ShellServices.h"
#include "settings/LockoutPwdDialog.h"
#include "settings/RichTextEdit.h"
#include "settings/SysSettingDialog.h"

#include "kelvane/CConfigMgr.h"

#include "basewidgets/ComboBox.h"
#include "basewidgets/CustomColor.h"
#include "basewidgets/CustomTable.h"
#include "basewidgets/HyperLinksDialog.h"
#include "basewidgets/UiLanguage.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextList>
#include <QTextTable>

namespace {

// Works the settings window and the signature editor through their own widgets, then compares what
// the widgets show with what the configuration holds. The window is a single shared instance: a
// test that needs it built anew closes it, delivers the pending deletions and only then asks for
// instance() again. Signature editors are plain local objects that take their default format from
// the configuration when built. Modal dialogs are answered by a DialogAnswers object that must be
// in scope before the click that opens them. The configuration, the installed shell services, the
// palette and the image chooser are state outside the widgets, so the tests set them before use.
CConfigMgr *config()
{
    return CConfigMgr::instance();
}

QString item(CConfigMgr::SET_ITEM number)
{
    return config()->get(number);
}

// The core's own services, but for the desktop's tray.
class TrayServices : public ShellServices {
public:
    // Installs itself for as long as it lives. The destructor installs null without looking at
    // which object is current, so an old instance has to be gone before a new one is built.
    explicit TrayServices(bool tray) : m_tray(tray) { install(this); }
    ~TrayServices() override { install(nullptr); }
    bool systemTrayAvailable() override { return m_tray; }

private:
    // Fixed at construction; a test that wants the other answer replaces the whole object.
    bool m_tray;
};

// Holds the window's tests: two accounts, a tray that is reported as present, and no window left
// over from one test to the next.
class SettingsWindow : public AccountDialogFixture {
protected:
    void SetUp() override
    {
        AccountDialogFixture::SetUp();
        startWithTwoAccounts();
    }
    void TearDown() override
    {
        // The window goes before the base fixture takes down what it was built on.
        SysSettingDialog::closeInstance();
        // No event loop runs here, so deletions put off with deleteLater() happen only when they
        // are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AccountDialogFixture::TearDown();
    }

    static QPushButton *button(SysSettingDialog *d, const char *name)
    {
        return d->findChild<QPushButton *>(QLatin1String(name));
    }

    // Whether each section's heading is whole in sight once its tab is clicked.
    static QString cutHeadings(SysSettingDialog *dialog)
    {
        // Collects the names of the headings that are cut, parted by spaces; an empty result means
        // that all four are whole. The dialog must be shown first, and the fourth tab is left
        // current.
        QStringList cut;
        QWidget *viewport = dialog->scrollArea()->viewport();
        const char *headings[] = {"m_commonLabel", "m_letterWriteLabel", "m_signLabel", "m_advancedLabel"};
        for (int tab = 0; tab < 4; ++tab) {
            // A real click both emits tabBarClicked and changes the current tab. setCurrentIndex
            // does not emit that signal, so both steps are made by hand.
            emit dialog->tabBar()->tabBarClicked(tab);
            dialog->tabBar()->setCurrentIndex(tab);
            auto *heading = dialog->findChild<QLabel *>(QLatin1String(headings[tab]));
            // The heading's rectangle in viewport coordinates. It has to lie inside completely: a
            // heading with one row of pixels scrolled off counts as cut.
            const QRect shown(heading->mapTo(viewport, QPoint(0, 0)), heading->size());
            if (!viewport->rect().contains(shown))
                cut << QLatin1String(headings[tab]);
        }
        return cut.join(QLatin1Char(' '));
    }

    // Made with the fixture object, so it is installed before SetUp() runs and before a window can
    // ask for the tray.
    std::unique_ptr<TrayServices> tray = std::make_unique<TrayServices>(true);
};

// Starts the core without the window; each test builds the editors it needs.
class SignatureEditor : public AccountDialogFixture {
protected:
    void SetUp() override
    {
        AccountDialogFixture::SetUp();
        start();
    }

    // textCursor() returns a copy: formats set through it change the document, but moving it does
    // not move the editor's own cursor.
    static QTextCursor cursorOf(RichTextEdit &editor) { return editor.textEdit()->textCursor(); }
    static QPushButton *tool(RichTextEdit &editor, const char *name)
    {
        return editor.findChild<QPushButton *>(QLatin1String(name));
    }
    // The index counts from zero in the menu's action list, where a separator takes a place too.
    // Adding or moving an entry therefore shifts the numbers the tests use.
    static QAction *action(RichTextEdit &editor, const char *menu, int index)
    {
        return editor.findChild<QMenu *>(QLatin1String(menu))->actions().at(index);
    }
};

} // namespace

// First reads the defaults from the widgets, then presses OK and expects the same values in the
// configuration, so that showing a default and storing it cannot drift apart.
TEST_F(SettingsWindow, AnEmptyConfigurationShowsTheDefaultsAndOkStoresThem)
{
    SysSettingDialog *dialog = SysSettingDialog::instance();
    EXPECT_TRUE(dialog->minimizeToTray()->isChecked());
    EXPECT_TRUE(dialog->popupRemind()->isChecked());
    EXPECT_TRUE(dialog->playSound()->isChecked());
    EXPECT_EQ(dialog->fontSizeBox()->currentText(), "12");
    EXPECT_EQ(dialog->colorName(), "#000000");
    EXPECT_TRUE(dialog->autoRefer()->isChecked());
    EXPECT_TRUE(dialog->englishPrefix()->isChecked());
    EXPECT_TRUE(dialog->autoSaveDraft()->isChecked());
    EXPECT_EQ(dialog->spacingEdit()->text(), "5");
    EXPECT_TRUE(dialog->useSign()->isChecked());
    EXPECT_EQ(dialog->accountBox()->currentText(), "first@known.test");
    EXPECT_EQ(dialog->signEdit()->toPlainText(), "first@known.test");
    EXPECT_FALSE(dialog->lockBox()->isChecked());
    EXPECT_FALSE(dialog->changeLockButton()->isEnabled());
    // The family the box really shows depends on the fonts of the machine, so the expected value
    // is taken from the box and not written out.
    const QString family = dialog->fontBox()->currentFont().family();

    button(dialog, "okBtn")->click();
    const struct {
        CConfigMgr::SET_ITEM number;
        QString value;
    } stored[] = {
        {CConfigMgr::SET_DEFAULT_CLIENT, "true"}, {CConfigMgr::SET_AUTO_START, "false"},
        {CConfigMgr::SET_CLOSE_MAIN_WINDOW, "false"}, {CConfigMgr::SET_POPUP_REMIND, "true"},
        {CConfigMgr::SET_PLAY_SOUND, "true"}, {CConfigMgr::SET_FONT_FAMILY, family},
        {CConfigMgr::SET_FONT_SIZE, "12"}, {CConfigMgr::SET_FONT_COLOR, "#000000"},
        {CConfigMgr::SET_QUOTE_ORIGINAL, "true"}, {CConfigMgr::SET_REPLY_PREFIX, "English"},
        {CConfigMgr::SET_AUTO_SAVE_DRAFT, "true"}, {CConfigMgr::SET_AUTO_SAVE_INTERVAL, "5"},
        {CConfigMgr::SET_SIGN_ENABLED, "true"},
    };
    for (const auto &s : stored)
        EXPECT_EQ(item(s.number), s.value) << "item " << s.number;
    // The editor showed only the account's address, and OK stores that as a signature: its content
    // is looked up under the account, and its name is the address too.
    const QString sign = config()->getUserSign(first, CConfigMgr::SET_NEW_MAIL_SIGN_CONTENT);
    EXPECT_TRUE(sign.contains("first@known.test"));
    EXPECT_TRUE(sign.contains("Microsoft YaHei"));
    EXPECT_EQ(config()->getUserSign(first, CConfigMgr::SET_NEW_MAIL_SIGN), "first@known.test");
}

TEST_F(SettingsWindow, TabsScrollToTheirSectionsAndFollowTheScrolling)
{
    SysSettingDialog *dialog = SysSettingDialog::instance();
    dialog->show();
    QScrollBar *bar = dialog->scrollArea()->verticalScrollBar();
    EXPECT_EQ(cutHeadings(dialog).toStdString(), "") << "each tab shows its section's heading whole";
    const char *headings[] = {"m_commonLabel", "m_letterWriteLabel", "m_signLabel", "m_advancedLabel"};
    // The scroll position each tab leads to, kept as the reference points for the scrolling
    // checked further down.
    int tops[4] = {0, 0, 0, 0};
    for (int tab = 0; tab < 4; ++tab) {
        emit dialog->tabBar()->tabBarClicked(tab);
        dialog->tabBar()->setCurrentIndex(tab);
        tops[tab] = bar->value();
        // Measured from the top of the visible area, not of the page, so the same 20 is expected
        // at each tab however far down its section lies.
        const int y = dialog->findChild<QLabel *>(QLatin1String(headings[tab]))
                          ->mapTo(dialog->scrollArea()->viewport(), QPoint(0, 0))
                          .y();
        EXPECT_EQ(y, 20) << tab << ": the heading at the top, below the page's margin";
    }
    EXPECT_EQ(tops[0], 0);
    // Rows run in order on one window. Ten pixels short of the third section's position already
    // selects tab 2, while 20 past the second's stays on tab 1. The last row depends on the one
    // before it: back at 0, the tab is still expected to be 3.
    const struct {
        int value, tab;
    } scrolls[] = {{tops[1] + 20, 1}, {tops[2] - 10, 2}, {tops[3], 3}, {0, 3}};
    for (const auto &s : scrolls) {
        bar->setValue(s.value);
        EXPECT_EQ(dialog->tabBar()->currentIndex(), s.tab) << s.value;
    }
}

TEST_F(SettingsWindow, SignaturesFollowTheAccountAndAClearedEditorKeepsTheStoredOne)
{
    // Two steps: the content is stored under a name, then that name is made the account's
    // signature for new mail. Both come before instance(), so that the window finds them when it
    // loads.
    config()->modifySign("first@known.test", "<p>Stored first</p>");
    config()->setUserSign(first, "first@known.test", CConfigMgr::SET_NEW_MAIL_SIGN);
    SysSettingDialog *dialog = SysSettingDialog::instance();
    EXPECT_TRUE(dialog->signEdit()->toPlainText().contains("Stored first"));
    dialog->signEdit()->clear();
    // Applying an empty editor must not wipe the signature: the configuration still holds the text
    // stored above.
    button(dialog, "applyBtn")->click();
    EXPECT_TRUE(config()->getUserSign(first, CConfigMgr::SET_NEW_MAIL_SIGN_CONTENT).contains("Stored first"));

    dialog->accountBox()->setCurrentIndex(1);
    EXPECT_EQ(dialog->signEdit()->toPlainText(), "second@known.test") << "no signature: the address";
    // click() toggles the box, so this turns signatures off and the click at the end turns them on
    // again. In between, a change of account must not bring text back.
    dialog->useSign()->click();
    EXPECT_TRUE(dialog->signEdit()->toPlainText().isEmpty());
    dialog->accountBox()->setCurrentIndex(0);
    EXPECT_TRUE(dialog->signEdit()->toPlainText().isEmpty()) << "signatures off: cleared";
    dialog->useSign()->click();
    EXPECT_TRUE(dialog->signEdit()->toPlainText().contains("Stored first"));
}

TEST_F(SettingsWindow, RestoreDefaultsResetsOnlyTheWritingStyle)
{
    SysSettingDialog *dialog = SysSettingDialog::instance();
    dialog->fontSizeBox()->setCurrentText("16");
    dialog->popupRemind()->setChecked(false);
    // The palette is one shared object and the window takes its colour only while the type is 2,
    // so the type is set before the colour.
    CustomColor::getInstance()->setBtnType(2);
    CustomColor::getInstance()->selectColor(QColor("#123456"));
    EXPECT_EQ(dialog->colorName(), "#123456");
    dialog->restoreDefaultsButton()->click();
    EXPECT_EQ(dialog->fontSizeBox()->currentText(), "12");
    EXPECT_EQ(dialog->colorName(), "#000000");
    // The reminder lies outside the writing style: switched off above, it has to stay off.
    EXPECT_FALSE(dialog->popupRemind()->isChecked());
}

TEST_F(SettingsWindow, ThePaletteAnswersOnlyTypeTwo)
{
    SysSettingDialog *dialog = SysSettingDialog::instance();
    // The type stays set on the shared palette, so it is given anew before each pick; with 0 or 1
    // the window's colour must stay black.
    for (int type : {0, 1}) {
        CustomColor::getInstance()->setBtnType(type);
        CustomColor::getInstance()->selectColor(QColor("#ff0000"));
        EXPECT_EQ(dialog->colorName(), "#000000") << type;
    }
    CustomColor::getInstance()->setBtnType(2);
    // The type is right this time, so only the invalid colour can be the reason that nothing
    // changes.
    CustomColor::getInstance()->selectColor(QColor());
    EXPECT_EQ(dialog->colorName(), "#000000") << "an invalid colour";
    CustomColor::getInstance()->selectColor(QColor("#00ff00"));
    EXPECT_EQ(dialog->colorName(), "#00ff00");
}

TEST_F(SettingsWindow, TheLockBoxRunsTheLockDialogs)
{
    SysSettingDialog *dialog = SysSettingDialog::instance();
    // The rows are one sequence on one window, each starting from the box the row before left:
    // unchecked, unchecked after the cancel, checked after the accept, checked after the second
    // cancel. Mode 0 is expected when setting the lock and 2 when removing it; reordering the rows
    // breaks them.
    const struct {
        const char *name;
        int answer;
        bool checkedAfter;
        int expectedMode;
        bool warning;
    } cases[] = {
        {"set, cancelled", QDialog::Rejected, false, 0, false},
        {"set, accepted", QDialog::Accepted, true, 0, false},
        {"remove, cancelled", QDialog::Rejected, true, 2, false},
        {"remove, accepted", QDialog::Accepted, false, 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList seen;
        DialogAnswers answers([&](QDialog *d) {
            // A removal that is accepted opens a second dialog. Whatever is not a lock dialog is
            // taken for a Messagebox by an unchecked cast, and its text is recorded after the
            // lock's mode.
            if (auto *lock = qobject_cast<LockoutPwdDialog *>(d)) {
                seen << QString::number(lock->mode());
                return c.answer;
            }
            seen << static_cast<Messagebox *>(d)->text();
            return int(QMessageBox::Ok);
        });
        // click() flips the box before its handlers run, so a cancelled dialog has to lead back to
        // the earlier state.
        dialog->lockBox()->click();
        QStringList expected{QString::number(c.expectedMode)};
        if (c.warning)
            expected << "Lock code has been removed";
        // Compares the whole sequence, so an extra dialog, a missing one or a wrong order fails
        // too.
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(dialog->lockBox()->isChecked(), c.checkedAfter);
        EXPECT_EQ(dialog->changeLockButton()->isEnabled(), c.checkedAfter);
    }
}

TEST_F(SettingsWindow, CancelApplyAndTheSingleton)
{
    SysSettingDialog *dialog = SysSettingDialog::instance();
    dialog->show();
    dialog->spacingEdit()->setText("17");
    button(dialog, "applyBtn")->click();
    EXPECT_TRUE(dialog->isVisible()) << "Apply stays open";
    EXPECT_EQ(item(CConfigMgr::SET_AUTO_SAVE_INTERVAL), "17");
    // Typed but not applied: asking for the instance again returns the same window with the stored
    // 17 in place of the 42.
    dialog->spacingEdit()->setText("42");
    EXPECT_EQ(SysSettingDialog::instance(), dialog) << "one window";
    EXPECT_EQ(dialog->spacingEdit()->text(), "17") << "a second call reloads";
    dialog->spacingEdit()->setText("42");
    button(dialog, "cancelBtn")->click();
    // Delivers the window's deletion, so that the next instance() reads the configuration into a
    // new window and shows what was really stored.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SysSettingDialog *again = SysSettingDialog::instance();
    EXPECT_EQ(again->spacingEdit()->text(), "17") << "Cancel stored nothing";
    // A QPointer turns null once its object is deleted, which tells a deleted window from one that
    // is only hidden.
    QPointer<SysSettingDialog> guard(again);
    SysSettingDialog::closeInstance();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "closeInstance deletes the window";
    EXPECT_NE(SysSettingDialog::instance(), nullptr);
}

TEST_F(SettingsWindow, WithoutATrayClosingQuitsAndThePageSaysSoOnce)
{
    // The reset has to come first. With a plain assignment the new object would install itself,
    // and the old one's destructor would then install null over it.
    tray.reset();
    tray = std::make_unique<TrayServices>(false);
    SysSettingDialog *dialog = SysSettingDialog::instance();
    EXPECT_FALSE(dialog->minimizeToTray()->isEnabled());
    EXPECT_TRUE(dialog->exitProgram()->isChecked()) << "what closing does here";
    // Looks for all labels of that name, not just the first, so that a note added twice is
    // noticed.
    const QList<QLabel *> notes = dialog->findChildren<QLabel *>(QStringLiteral("m_noTrayLabel"));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes.front()->text().contains(QStringLiteral("tray")));
    dialog->show();
    EXPECT_EQ(cutHeadings(dialog).toStdString(), "");
    // The heading check ended on the fourth tab; the picture is wanted of the first.
    emit dialog->tabBar()->tabBarClicked(0);
    dialog->tabBar()->setCurrentIndex(0);
    testsupport::shoot(dialog, QStringLiteral("system-settings-no-tray"));
    // The window is rebuilt to see the other answer about the tray, and the old services object is
    // replaced only after the old window is gone.
    SysSettingDialog::closeInstance();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    tray.reset();
    tray = std::make_unique<TrayServices>(true);
    dialog = SysSettingDialog::instance();
    EXPECT_TRUE(dialog->minimizeToTray()->isEnabled());
    EXPECT_TRUE(dialog->findChildren<QLabel *>(QStringLiteral("m_noTrayLabel")).isEmpty());
}

TEST_F(SettingsWindow, Screenshots)
{
    const char *names[] = {"convention", "write", "signature", "advanced"};
    for (const UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
        // In force until the end of the loop's body, so the window is both built and closed under
        // the same language.
        const UiTranslation translation(language);
        const QString tag = language == UiLanguage::English ? QStringLiteral("") : QStringLiteral("-zh");
        SysSettingDialog *dialog = SysSettingDialog::instance();
        dialog->show();
        EXPECT_EQ(cutHeadings(dialog).toStdString(), "");
        for (int tab = 0; tab < 4; ++tab) {
            emit dialog->tabBar()->tabBarClicked(tab);
            dialog->tabBar()->setCurrentIndex(tab);
            testsupport::shoot(dialog, QStringLiteral("system-settings-%1%2").arg(QLatin1String(names[tab]), tag));
        }
        // Without this, instance() would hand the second language the window built under the
        // first.
        SysSettingDialog::closeInstance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// ---- The signature editor -------------------------------------------------------------

TEST_F(SignatureEditor, NewTextTakesTheDefaultFormat)
{
    {
        // Built while no writing style is stored, so these are the editor's fallbacks. The block
        // ends its life before the configuration changes.
        RichTextEdit editor;
        const QTextCharFormat format = editor.textEdit()->currentCharFormat();
        EXPECT_EQ(format.fontFamily(), "Microsoft YaHei");
        EXPECT_EQ(format.fontPointSize(), 12);
        EXPECT_EQ(format.foreground().color(), QColor("#000000"));
        EXPECT_EQ(editor.findChild<ComboBox *>("m_comboSize")->currentText(), "12");
    }
    config()->set(CConfigMgr::SET_FONT_FAMILY, "DejaVu Serif");
    config()->set(CConfigMgr::SET_FONT_SIZE, "16");
    config()->set(CConfigMgr::SET_FONT_COLOR, "#336699");
    // A new editor is needed here: the stored style is expected in the format that one starts
    // with.
    RichTextEdit editor;
    const QTextCharFormat format = editor.textEdit()->currentCharFormat();
    EXPECT_EQ(format.fontFamily(), "DejaVu Serif");
    EXPECT_EQ(format.fontPointSize(), 16);
    EXPECT_EQ(format.foreground().color(), QColor("#336699"));
}

TEST_F(SignatureEditor, ListButtonsAndTheListStyles)
{
    RichTextEdit editor;
    editor.setPlainText("line");
    tool(editor, "m_bulletListBtn")->click();
    ASSERT_TRUE(cursorOf(editor).currentList());
    EXPECT_EQ(cursorOf(editor).currentList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(cursorOf(editor).currentList()->format().indent(), 1);
    // A second click does not take the line out of its list. The list stays, with an undefined
    // style and no indent, so the tests look at the style and not at whether a list exists.
    tool(editor, "m_bulletListBtn")->click();
    ASSERT_TRUE(cursorOf(editor).currentList());
    EXPECT_EQ(cursorOf(editor).currentList()->format().style(), QTextListFormat::ListStyleUndefined) << "no marker";
    EXPECT_EQ(cursorOf(editor).currentList()->format().indent(), 0);

    RichTextEdit numbered;
    numbered.setPlainText("x");
    tool(numbered, "m_bulletListBtn")->click();
    // The bullet click left a disc list, and the number button acts on that list first: no
    // numbering appears, only the marker goes.
    tool(numbered, "m_numberBulletListBtn")->click();
    EXPECT_EQ(cursorOf(numbered).currentList()->format().style(), QTextListFormat::ListStyleUndefined)
        << "inside a disc list the numbers only take the marker away";

    // Pairs a position in the bullet menu with the format it must give: entry 2, for example,
    // makes a decimal list whose numbers end in ")".
    const struct {
        int action;
        QTextListFormat::Style style;
        const char *suffix;
    } styles[] = {{2, QTextListFormat::ListDecimal, ")"}, {6, QTextListFormat::ListStyleUndefined, "."},
                  {3, QTextListFormat::ListUpperAlpha, "."}};
    for (const auto &s : styles) {
        RichTextEdit list;
        list.setPlainText("y");
        action(list, "m_bulletMenu", s.action)->trigger();
        ASSERT_TRUE(cursorOf(list).currentList()) << s.action;
        EXPECT_EQ(cursorOf(list).currentList()->format().style(), s.style) << s.action;
        // Asks only whether the suffix is ")" on both sides; in the rows with "." a suffix that
        // reads as something else, an empty one included, passes as well.
        EXPECT_EQ(cursorOf(list).currentList()->format().numberSuffix() == ")", QString(s.suffix) == ")") << s.action;
    }
}

TEST_F(SignatureEditor, IndentLeftStopsAtZeroIndentRightHasNoLimit)
{
    RichTextEdit editor;
    editor.setPlainText("text");
    auto indent = [&] { return cursorOf(editor).blockFormat().indent(); };
    auto setIndent = [&](int value) {
        // The cursor is a copy, yet setBlockFormat() through it changes the document's block,
        // which indent() then reads back.
        QTextCursor c = cursorOf(editor);
        QTextBlockFormat f = c.blockFormat();
        f.setIndent(value);
        c.setBlockFormat(f);
    };
    // Action 3 takes one level away and action 4 adds one: 3 becomes 2, and 9 becomes 10, past
    // which no cap is expected.
    const struct {
        int from, action, to;
    } cases[] = {{1, 3, 0}, {3, 3, 2}, {0, 4, 1}, {9, 4, 10}};
    for (const auto &c : cases) {
        setIndent(c.from);
        action(editor, "m_alignMenu", c.action)->trigger();
        EXPECT_EQ(indent(), c.to) << c.from << " by action " << c.action;
    }
}

TEST_F(SignatureEditor, TheFormatPainterKeepsItsFirstCapture)
{
    RichTextEdit editor;
    editor.setPlainText("painted");
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    editor.textEdit()->mergeCurrentCharFormat(bold);
    // Arms the painter with the bold format that is current now.
    tool(editor, "m_formatMatchBtn")->click();
    QTextCharFormat italic;
    italic.setFontWeight(QFont::Normal);
    italic.setFontItalic(true);
    editor.textEdit()->setCurrentCharFormat(italic);
    tool(editor, "m_formatMatchBtn")->click(); // armed already: nothing new
    QString unused;
    // Emitted by hand in place of a selection made with the mouse; this is when the captured
    // format is applied.
    emit editor.textEdit()->sigSelectText(unused);
    // The current format was normal weight and italic just before, so bold can only come from the
    // first capture. The second click must not have replaced it, and one use releases the button.
    EXPECT_EQ(editor.textEdit()->currentCharFormat().fontWeight(), QFont::Bold);
    EXPECT_FALSE(tool(editor, "m_formatMatchBtn")->isChecked());
}

TEST_F(SignatureEditor, TablesLinksAndImagesGoIn)
{
    RichTextEdit editor;
    editor.slotInsertTable(2, 3);
    // A table is a frame of the document, so it shows up among the root frame's children; the cast
    // then tells it from other frames.
    const QList<QTextFrame *> frames = editor.textEdit()->document()->rootFrame()->childFrames();
    ASSERT_EQ(frames.size(), 1);
    auto *table = qobject_cast<QTextTable *>(frames.front());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_EQ(table->format().width(), QTextLength(QTextLength::PercentageLength, 50));
    EXPECT_EQ(table->format().cellPadding(), 0);
    EXPECT_EQ(table->format().cellSpacing(), 0);

    RichTextEdit linked;
    {
        DialogAnswers answers([](QDialog *d) {
            const QList<QLineEdit *> fields = d->findChildren<QLineEdit *>();
            // The fields are told apart by their order alone: the last one found takes the address
            // and the rest take the text.
            for (QLineEdit *field : fields)
                field->setText(field == fields.last() ? "https://example.test/" : "Example");
            return int(QMessageBox::Ok);
        });
        linked.findChild<QPushButton *>("m_insertAnchorBtn")->click();
        EXPECT_EQ(answers.seen, QStringList{"HyperLinksDialog"});
    }
    EXPECT_TRUE(linked.toHtml().contains("href=\"https://example.test/\"")) << linked.toHtml().toStdString();
    {
        DialogAnswers answers([](QDialog *) { return int(QMessageBox::Cancel); });
        // Taken after the first link went in, so the comparison shows that cancelling leaves the
        // existing link alone too.
        const QString before = linked.toHtml();
        linked.findChild<QPushButton *>("m_insertAnchorBtn")->click();
        EXPECT_EQ(linked.toHtml(), before) << "a cancelled link changes nothing";
    }

    // Only the path matters: the test looks for it in the HTML and does not read a picture.
    const QString picture = QString::fromStdString(m_dir.path() + "/sign.png");
    RichTextEdit::setImageChooser([picture] { return picture; });
    RichTextEdit pictured;
    pictured.findChild<QPushButton *>("m_insertImageBtn")->click();
    // An empty path stands for a chooser that was cancelled, so two clicks are expected to leave a
    // single image.
    RichTextEdit::setImageChooser([] { return QString(); });
    pictured.findChild<QPushButton *>("m_insertImageBtn")->click();
    // The chooser belongs to the class, not to one editor, and would otherwise stay in place for
    // later tests.
    RichTextEdit::setImageChooser(nullptr);
    EXPECT_EQ(pictured.toHtml().count("<img"), 1);
    EXPECT_TRUE(pictured.toHtml().contains(picture));
}

// A signature link's typed address, title and text are data: each reads
// back exactly as typed, and none ends an attribute or the element early.
class LinksNameTheirAddressSignature : public SignatureEditor {};

TEST_F(LinksNameTheirAddressSignature, TheLinkKeepsWhatWasTyped)
{
    // Quotes of both kinds, an ampersand and a space: the characters that could end an attribute
    // or be read as an entity. The title and text below add angle brackets.
    const QString address = QStringLiteral("https://example.test/?a=1&b='x'\"y\" z");
    const QString title = QStringLiteral("Tom's \"link\" <b>");
    const QString text = QStringLiteral("<b>Jerry</b> & co's");
    RichTextEdit linked;
    {
        DialogAnswers answers([&](QDialog *d) {
            // Three different values go in, so the fields are found by name; a mix-up between them
            // would show in the lists compared below.
            d->findChild<QLineEdit *>(QStringLiteral("contentEdit"))->setText(text);
            d->findChild<QLineEdit *>(QStringLiteral("titleEdit"))->setText(title);
            d->findChild<QLineEdit *>(QStringLiteral("addressEdit"))->setText(address);
            return int(QMessageBox::Ok);
        });
        linked.findChild<QPushButton *>("m_insertAnchorBtn")->click();
        EXPECT_EQ(answers.seen, QStringList{"HyperLinksDialog"});
    }
    QStringList hrefs, texts, tips;
    // Walks the fragments of the document instead of searching the HTML, so the values are
    // compared as the editor holds them, with no escaping in between. One entry per list also
    // means the link was not split into pieces.
    for (QTextBlock block = linked.textEdit()->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor()) {
                hrefs << it.fragment().charFormat().anchorHref();
                texts << it.fragment().text();
                tips << it.fragment().charFormat().toolTip();
            }
    EXPECT_EQ(hrefs, QStringList{address}) << linked.toHtml().toStdString();
    EXPECT_EQ(texts, QStringList{text});
    EXPECT_EQ(tips, QStringList{title});
}

TEST_F(SignatureEditor, HostOperationsAndTheToolRow)
{
    RichTextEdit editor;
    editor.setPlainText("plain");
    EXPECT_FALSE(editor.isModify());
    // Text put in by the host does not count as a change by the user; the flag goes up only when
    // it is set.
    editor.insertHtml("<b>more</b>");
    EXPECT_FALSE(editor.isModify());
    editor.setModify(true);
    EXPECT_TRUE(editor.isModify());

    // isVisible() is false for the children of a window that is not shown, so the count below
    // needs show() first.
    editor.show();
    editor.hideExtendedTools();
    int shown = 0;
    // Direct children only: widgets nested inside a tool are not counted as tools of their own.
    for (QWidget *child : editor.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child != editor.textEdit() && child->isVisible())
            ++shown;
    EXPECT_EQ(shown, 11);

    QPushButton *align = tool(editor, "m_alignBtn");
    QPushButton *arrow = tool(editor, "m_selectAlignBtn");
    QEvent enter(QEvent::HoverEnter);
    // The button and its arrow light up as one. Entering by the arrow must mark both, and leaving
    // by the button must clear the arrow as well.
    QCoreApplication::sendEvent(arrow, &enter);
    EXPECT_EQ(align->property("type").toString(), "hoverEnter");
    EXPECT_EQ(arrow->property("type").toString(), "hoverEnter");
    QEvent leave(QEvent::HoverLeave);
    QCoreApplication::sendEvent(align, &leave);
    EXPECT_EQ(arrow->property("type").toString(), "hoverLeave");

    const QString before = editor.toHtml();
    // An empty string and a negative number must both be ignored; the HTML from before serves as
    // the proof that no format was touched.
    editor.slotTextSize(QString());
    editor.slotTextSize("-3");
    EXPECT_EQ(editor.toHtml(), before) << "a size that is no positive number";
}

TEST_F(SignatureEditor, Screenshot)
{
    RichTextEdit editor;
    // A fixed size keeps the picture's dimensions independent of the editor's size hint.
    editor.resize(560, 200);
    editor.insertHtml("<p>Best regards,<br><b>Someone</b></p>");
    testsupport::shoot(&editor, "signature-editor");
}

// One language per desktop: every window a person opens speaks the window's
// language only. Each window is opened in Chinese and in English over a
// store whose mails, contacts and rules are ASCII; every text a person reads
// in it (labels, buttons, tabs, headers, items, menus, titles) is collected,
// and the English run fails on a Chinese character or on a source key's slip
// ("SelectAll", a lower-case button), the Chinese run on a source text left
// untranslated or on an English word that is not the fixture's data. Each
// window leaves <name>-en.png and <name>-zh.png.
#include "FakeCalendar.h"
#include "ShellFakes.h"
#include "ShownAccountFixture.h"

#include "browse/AttachmentManageWindow.h"
#include "browse/FileDialog.h"
#include "browse/LeftNavigation.h"
#include "browse/MailFolder.h"
#include "browse/MailFolderModel.h"
#include "browse/MailList.h"
#include "browse/MailListModel.h"
#include "browse/MailListView.h"
#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"
#include "compose/AddressBar.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"
#include "contacts/AddressBook.h"
#include "settings/ADRuleManagerDialog.h"
#include "settings/ADRuleNewDialog.h"
#include "settings/AboutDialog.h"
#include "settings/LockoutPwdDialog.h"
#include "settings/NewAccountDlg.h"
#include "settings/SysSettingDialog.h"
#include "settings/UserSetDlg.h"
#include "shell/MainWindow.h"
#include "shell/PageWiring.h"
#include "shell/ToolBar.h"
#include "udisk/DetectionDevicesWget.h"
#include "udisk/UDiskDloadCopyFile.h"
#include "udisk/UDiskInstallWget.h"
#include "udisk/UDiskSelectUserList.h"

#include "fennwick/CalendarPage.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/FilterRuleData.h"
#include "kelvane/IContactInfo.h"
#include "kelvane/IFilterRule.h"
#include "kelvane/IGroupFolderInfo.h"
#include "kelvane/IMailFolder.h"
#include "kelvane/IMailList.h"

#include "basewidgets/Action.h"
#include "basewidgets/PageNavigation.h"
#include "basewidgets/TitleBar.h"
#include "basewidgets/UiLanguage.h"

#include "testsupport/EventLoop.h"
#include "testsupport/HangLimit.h"
#include "testsupport/PersonClick.h"
#include "testsupport/PersonMenu.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFontComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QWebEngineView>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

// ---- What a person reads ------------------------------------------------

// A text of a window and the kind of widget that shows it; the rules for
// slips apply to the kinds that name a command or a window.
struct Shown {
    // Command marks texts that name an action or a window, and only these must start with a
    // capital in English. Labels and items may hold sentences or data, so that rule passes them
    // by.
    enum Kind { Label, Command, Item };
    // Goes into the fault line and into the key for duplicates, so the same text in two places is
    // reported for both.
    QString where;
    QString text;
    Kind kind;
};

// Tags are dropped before the rules see the text; otherwise a name such as "span" in the markup
// would count as an English word in the Chinese run.
QString Plain(const QString &text)
{
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// The item texts of a model: the display texts and the texts a delegate
// paints from roles of its own, for every row down to a few levels.
void ModelTexts(QAbstractItemModel *model, const QModelIndex &parent, const QString &where, int depth,
                std::vector<Shown> &out)
{
    // The depth starts at 0, so four levels are read at most, and a model that nests without end
    // cannot trap the walk.
    if (!model || depth > 3)
        return;
    // The cap keeps a long model from slowing the test; 200 rows are read at each level.
    const int rows = std::min(model->rowCount(parent), 200);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex index = model->index(row, column, parent);
            // A delegate may paint from custom roles that the display role never shows. Only
            // values stored as strings are taken, so ids, dates and colours kept in these roles do
            // not turn up as texts.
            for (int role = Qt::UserRole; role <= Qt::UserRole + 32; ++role) {
                const QVariant value = index.data(role);
                if (value.type() == QVariant::String)
                    out.push_back({where, value.toString(), Shown::Item});
            }
            const QVariant display = index.data(Qt::DisplayRole);
            if (display.type() == QVariant::String)
                out.push_back({where, display.toString(), Shown::Item});
        }
        // Children are looked up under column 0, where Qt's tree models hang them by convention.
        ModelTexts(model, model->index(row, 0, parent), where, depth + 1, out);
    }
}

// Walks a menu and its submenus, to the same depth as the models. Disabled entries are collected
// too, since a person can read them, while separators and hidden entries are not.
void MenuTexts(QMenu *menu, const QString &where, std::vector<Shown> &out, int depth = 0)
{
    if (!menu || depth > 3)
        return;
    if (!menu->title().isEmpty())
        out.push_back({where, menu->title(), Shown::Command});
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        // For a submenu only the recursion adds a text: its title is the text of the action that
        // opens it, so adding both would say the same twice.
        if (action->menu())
            MenuTexts(action->menu(), where, out, depth + 1);
        else if (!action->text().isEmpty())
            out.push_back({where, action->text(), Shown::Command});
    }
}

// Every text of a window that a person can read now, and the menus it holds.
std::vector<Shown> WindowTexts(QWidget *root, const QString &where)
{
    std::vector<Shown> out;
    if (!root->windowTitle().isEmpty())
        out.push_back({where, root->windowTitle(), Shown::Command});
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    // findChildren leaves out the root itself, which may be a label, a view or another widget with
    // texts of its own.
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        // Comes before the visibility test, because a closed menu is hidden and would be skipped
        // there although a person can open it.
        if (auto *menu = qobject_cast<QMenu *>(w)) {
            MenuTexts(menu, where + QStringLiteral(" menu"), out);
            continue;
        }
        // isVisibleTo asks whether the widget would show if the root did, so pages behind the
        // current one stay out. A web view is left out because its page is not made of widgets.
        if (!w->isVisibleTo(root) || qobject_cast<QWebEngineView *>(w))
            continue;
        // A label in a title bar serves as a window title and is held to the rules for commands.
        const bool inTitleBar = qobject_cast<TitleBar *>(w->parentWidget()) != nullptr;
        // The order of the branches matters where one class derives from another: QFontComboBox is
        // a QComboBox, and QHeaderView is a QAbstractItemView, so the special class must be asked
        // for first. Otherwise font names would be read as items and a header as a list of rows.
        if (auto *label = qobject_cast<QLabel *>(w))
            out.push_back({where, Plain(label->text()), inTitleBar ? Shown::Command : Shown::Label});
        else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            out.push_back({where, button->text(), Shown::Command});
            // A button's menu need not be its child, so it is followed from the button. If it is a
            // child of the window as well, it is read twice, under two places.
            if (auto *push = qobject_cast<QPushButton *>(w))
                MenuTexts(push->menu(), where + QStringLiteral(" button menu"), out);
        } else if (auto *box = qobject_cast<QGroupBox *>(w))
            out.push_back({where, box->title(), Shown::Label});
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            out.push_back({where, edit->placeholderText(), Shown::Label});
        else if (auto *text = qobject_cast<QTextEdit *>(w))
            out.push_back({where, text->toPlainText(), Shown::Label});
        else if (qobject_cast<QFontComboBox *>(w))
            continue; // the desktop's font names
        else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                out.push_back({where, combo->itemText(i), Shown::Item});
        } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                out.push_back({where, tabs->tabText(i), Shown::Command});
        } else if (auto *header = qobject_cast<QHeaderView *>(w)) {
            // A header can exist without a model, which the loop condition catches before anything
            // is asked of it.
            for (int section = 0; header->model() && section < header->count(); ++section)
                if (!header->isSectionHidden(section))
                    out.push_back(
                        {where, header->model()->headerData(section, header->orientation()).toString(), Shown::Command});
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w))
            ModelTexts(view->model(), view->rootIndex(), where, 0, out);
    }
    // Actions attached to the root itself, such as those behind its shortcuts, belong to no child
    // widget and would be missed by the loop above.
    for (QAction *action : root->actions())
        if (!action->text().isEmpty())
            out.push_back({where, action->text(), Shown::Command});
    return out;
}

// The texts too wide for the widget that shows them: a button's label, a
// single-line label or a header section that a person reads cut short.
QStringList CutTexts(QWidget *root, const QString &where)
{
    QStringList cut;
    // The "&" marks are removed before measuring, as they take no room on the screen. Texts of
    // several lines are skipped, because horizontalAdvance would not give the width of their
    // widest line. A text of 120 pixels in a button of 100 is reported as "(120 px in 100, cut)".
    auto check = [&](const QString &text, const QFontMetrics &metrics, int room) {
        const QString plain = QString(text).remove(QLatin1Char('&')).trimmed();
        if (!plain.isEmpty() && !plain.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(plain) > room)
            cut << QStringLiteral("%1: \"%2\" (%3 px in %4, cut)")
                       .arg(where, plain)
                       .arg(metrics.horizontalAdvance(plain))
                       .arg(room);
    };
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(root))
            continue;
        if (auto *button = qobject_cast<QPushButton *>(w)) {
            // A button with an icon shares its width between picture and text, so the full width
            // says nothing about the room for its text. Without an icon the whole width is
            // allowed, margins included, so what is reported is surely cut.
            if (button->icon().isNull())
                check(button->text(), button->fontMetrics(), button->width());
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            // Labels that wrap, hold rich text or show a picture are left out: the width of their
            // text on a single line does not tell whether it fits.
            if (!label->wordWrap() && label->textFormat() != Qt::RichText && !Qt::mightBeRichText(label->text()) &&
                label->pixmap(Qt::ReturnByValue).isNull())
                check(label->text(), label->fontMetrics(), label->contentsRect().width());
        } else if (auto *header = qobject_cast<QHeaderView *>(w)) {
            for (int section = 0; header->model() && section < header->count(); ++section)
                if (!header->isSectionHidden(section) && header->sectionSize(section) > 0)
                    check(header->model()->headerData(section, header->orientation()).toString(),
                          header->fontMetrics(), header->sectionSize(section) - 4);
        }
    }
    return cut;
}

// ---- The rules ------------------------------------------------------------

// Chinese characters and full-width punctuation.
const QRegularExpression &Cjk()
{
    // One such character is enough to fail an English text, be it only a full-width comma (U+FF0C)
    // or an ideographic full stop (U+3002). Curly quotes such as U+201C lie outside the ranges, as
    // English uses them too.
    static const QRegularExpression re(
        QStringLiteral("[\\x{2e80}-\\x{2fdf}\\x{3000}-\\x{303f}\\x{3400}-\\x{9fff}\\x{f900}-\\x{faff}\\x{ff00}-\\x{ffef}]"));
    return re;
}

// A source key's spelling: two words run together ("SelectAll", "keepSend").
const QRegularExpression &JoinedWords()
{
    // Small letters are needed on both sides of the inner capital, so "OpenGL" and "POP3" do not
    // match.
    static const QRegularExpression re(QStringLiteral("\\b[A-Za-z][a-z]+[A-Z][a-z]+\\b"));
    return re;
}

// A number run into a word ("2026Year"); units ("1KB") are shorter.
const QRegularExpression &GluedNumber()
{
    // Three letters must follow the digit, so "3rd" passes as well.
    static const QRegularExpression re(QStringLiteral("\\d[A-Za-z]{3,}"));
    return re;
}

// A list style's sample ("a. b. c.", "i) ii)"), lower-case by nature.
const QRegularExpression &ListMarker()
{
    // The blank after the mark is part of the pattern, which keeps an ordinary lower-case word
    // from passing as a list marker.
    static const QRegularExpression re(QStringLiteral("^[a-z]{1,3}[.)] "));
    return re;
}

// The source texts that have a Chinese translation of their own, as a
// person would read them (without "&" marks and outer blanks).
const std::set<QString> &TranslatedSources()
{
    // Built on the first call and kept for the whole run, so the translation files are parsed once
    // for all windows.
    static const std::set<QString> sources = [] {
        std::set<QString> found;
        const QDir root(QStringLiteral(ORVANA_SOURCE_DIR));
        for (const char *folder : {"client", "middleware", "calendar", "outside/basewidgets", "outside/addressbook"}) {
            QFile file(root.filePath(QString::fromLatin1(folder) + QStringLiteral("/translations/zh_CN.ts")));
            // The check does not stop the reading: a file that cannot be opened fails the test
            // that happens to ask first, and its keys are then missing from the set.
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << folder;
            QXmlStreamReader xml(&file);
            // Lives outside the loop because a message gives its source before its translation;
            // the translation is paired with the source read last.
            QString source;
            while (!xml.atEnd()) {
                xml.readNext();
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("source"))
                    source = xml.readElementText();
                else if (xml.name() == QLatin1String("translation")) {
                    const QString translation = xml.readElementText();
                    const QString key = QString(source).remove(QLatin1Char('&')).trimmed();
                    // Leaves out entries with no translation and those translated by themselves,
                    // such as a protocol name, since their source text is right in the Chinese run
                    // too. Keys of one character are too short to prove anything.
                    if (!translation.isEmpty() && translation != source && key.size() > 1)
                        found.insert(key);
                }
            }
        }
        return found;
    }();
    return sources;
}

// The fixture's data and the protocol names, which are English in both runs.
const std::set<QString> &DataWords()
{
    static const std::set<QString> words = [] {
        std::set<QString> found;
        // The entries are in lower case because Faults lowers a word before looking it up. A word
        // added to the fixture's mails, contacts or rules has to be added here too, or the Chinese
        // run reports it.
        const QString data = QStringLiteral(
            "wang fang example com li lei zora tree adam tree friends quarterly report meeting notes travel plan "
            "hello see attached the numbers for this quarter reports move rule mine local work "
            "imap pop pop3 smtp ssl html tls eml csv qq kb mb gb nimbo orvana http https www test mnt disk "
            "usb pm am iii numbers txt");
        for (const QString &word : data.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            found.insert(word);
        return found;
    }();
    return words;
}

// Addresses, paths and links are not judged as language. A single slash is enough, so a text like
// "1/3" is data as well.
bool IsData(const QString &text)
{
    return text.contains(QLatin1Char('@')) || text.contains(QLatin1Char('/')) || text.contains(QLatin1String("://"));
}

// What breaks the window's language in these texts; one line each.
QStringList Faults(const std::vector<Shown> &texts, UiLanguage language)
{
    // Runs of fewer than three letters are not treated as words, so "OK" or "KB" passes in a
    // Chinese text.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    QStringList faults;
    std::set<QString> reported;
    for (const Shown &shown : texts) {
        const QString text = shown.text.trimmed();
        // insert() reports whether the pair of place and text is new, so a text repeated in a
        // hundred rows gives one line.
        if (text.isEmpty() || !reported.insert(shown.where + QLatin1Char('|') + text).second)
            continue;
        const QString line = shown.where + QStringLiteral(": \"") + text + QLatin1Char('"');
        if (language == UiLanguage::English) {
            // Asked before IsData, so a Chinese character counts even inside a path or an address.
            // The tests are chained, so a text gets one fault at most, the first that applies.
            if (text.contains(Cjk()))
                faults << line + QStringLiteral(" (Chinese)");
            else if (!IsData(text) && (text.contains(JoinedWords()) || text.contains(GluedNumber())))
                faults << line + QStringLiteral(" (a source key)");
            else if (shown.kind == Shown::Command && text.at(0).isLower() && !IsData(text) &&
                     !text.contains(ListMarker()))
                faults << line + QStringLiteral(" (lower-case beside capitalised labels)");
            continue;
        }
        // Brought to the same form as the keys of TranslatedSources; "&Save " and "Save" would
        // otherwise not meet.
        const QString key = QString(text).remove(QLatin1Char('&')).trimmed();
        // The whole text is compared before IsData is asked, so that an untranslated source
        // containing a slash is still caught.
        if (TranslatedSources().count(key) > 0) {
            faults << line + QStringLiteral(" (untranslated source key)");
            continue;
        }
        if (IsData(text))
            continue;
        auto words = word.globalMatch(text);
        while (words.hasNext()) {
            // In "Hello from Li Lei" the word "hello" is the fixture's, "from" is not, and the
            // text is reported once; the break skips the rest. "Li" is too short to be looked at.
            const QString w = words.next().captured().toLower();
            if (DataWords().count(w) == 0) {
                faults << line + QStringLiteral(" (English)");
                break;
            }
        }
    }
    return faults;
}

const char *Suffix(UiLanguage language)
{
    return language == UiLanguage::English ? "en" : "zh";
}

// ---- The fixture ----------------------------------------------------------

// A store with one POP3 account of three ASCII mails, a rule and two
// contacts; the windows' language is the test's parameter.
class OneLanguageWindows : public ShownAccountFixture, public ::testing::WithParamInterface<UiLanguage> {
protected:
    void SetUp() override
    {
        ShownAccountFixture::SetUp();
        // Set up before the account, its mails and any window, so that texts fixed at construction
        // are already in the language under test. A problem with it stops the test here instead of
        // flooding it with faults.
        translation = std::make_unique<UiTranslation>(GetParam());
        ASSERT_TRUE(translation->problem().isEmpty()) << translation->problem().toStdString();
        ASSERT_NO_FATAL_FAILURE(startWithAccount("wang.fang@example.com"));
        inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(account), FOLDER_TYPE_INBOX);
        ASSERT_GT(inbox, 0);
        services.password = QStringLiteral("lock");
        // Read from the back by the loop: "Travel plan" is imported first, six days old, then
        // "Meeting notes", three days old, then "Quarterly report" of today. The last assignment
        // therefore leaves the newest mail's id in `opened`.
        const char *const subjects[] = {"Quarterly report", "Meeting notes", "Travel plan"};
        for (int i = 2; i >= 0; --i)
            opened = importDatedMail(subjects[i], i * 3); // the newest, at the top of the list
        WirePages();
    }

    void TearDown() override
    {
        SysSettingDialog::closeInstance();
        MailReaderWindow::closeAll();
        // The writers are picked first and deleted through guards: a writer
        // takes its own top-level children (its pop-ups) with it.
        QList<QPointer<QWidget>> writers;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<MailWriterWindow *>(w))
                writers << w;
        // The guard turns null when a writer has already gone with another one, and deleting null
        // does nothing.
        for (const QPointer<QWidget> &w : writers)
            delete w.data();
        ShownAccountFixture::TearDown();
        // Released last, when the windows closed above no longer need it.
        translation.reset();
    }

    // A mail of today minus `daysAgo`; the newest carries an attachment.
    int importDatedMail(const std::string &subject, int daysAgo)
    {
        // Dates count back from now, so the order and the age of the mails are the same on
        // whatever day the test runs.
        const QDateTime when = QDateTime::currentDateTime().addDays(-daysAgo);
        const std::string body = "<p>Hello,</p><p>see attached the numbers for this quarter.</p>\r\n";
        std::string text = "From: Li Lei <li.lei@example.com>\r\nTo: wang.fang@example.com\r\nSubject: " + subject +
                           "\r\nDate: " + when.toString(Qt::RFC2822Date).toStdString() + "\r\nMIME-Version: 1.0\r\n";
        // The header block so far ends in a line break, so the content type joins it as the next
        // header and the empty line after it starts the body. Only the mail of today becomes
        // multipart, which gives the store exactly one attachment.
        if (daysAgo == 0)
            text += "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n"
                    "Content-Type: text/html; charset=utf-8\r\n\r\n" + body +
                    "--b1\r\nContent-Type: text/plain; name=\"numbers.txt\"\r\n"
                    "Content-Disposition: attachment; filename=\"numbers.txt\"\r\n\r\n1 2 3\r\n--b1--\r\n";
        else
            text += "Content-Type: text/html; charset=utf-8\r\n\r\n" + body;
        return importMail(text, inbox);
    }

    // A main window with the inbox shown and a mail open.
    void showMainWindow(MainWindow &window) { showMailOpen(window, QSize(1100, 860), inbox, opened); }

    // Where the open mail's row shows in the list.
    QRect shownRow(MailListView *view) const
    {
        // The row is found by the mail's id and not by its position, so grouping or sorting does
        // not matter.
        const QModelIndex index = MailListModel::instance()->indexOfId(opened, MailListModel::SubjectSection);
        // Scrolling comes before the rectangle is taken, since it moves the row; a click at the
        // old place would hit another mail or nothing.
        view->scrollTo(index);
        const QRect row = view->visualRect(index);
        EXPECT_TRUE(view->viewport()->rect().contains(row.center())) << "the open mail's row is out of sight";
        return row;
    }

    // Reads a window, leaves its picture and keeps its faults.
    void check(QWidget *window, const QString &name, std::vector<Shown> more = {})
    {
        QApplication::processEvents(); // a layout asked for settles, as a person sees it
        // `more` adds texts that are gone by now, such as those of menus opened and closed before
        // the call, so they are judged together with the window.
        std::vector<Shown> texts = WindowTexts(window, name);
        texts.insert(texts.end(), more.begin(), more.end());
        // An empty collection has no faults and would pass unnoticed; fewer than three texts means
        // that the reading itself failed.
        EXPECT_GE(texts.size(), 3u) << name.toStdString() << ": nothing read";
        testsupport::saveShot(window->grab().toImage(), name + QLatin1Char('-') + QLatin1String(Suffix(GetParam())));
        // Faults are gathered and not asserted here, so one run names the slips of all its
        // windows. A test must therefore end in expectNoFaults(), or they are lost.
        faults << Faults(texts, GetParam()) << CutTexts(window, name);
    }

    // Runs `open`, which opens a modal dialog of class T; `inside` sees it
    // while it runs, then it is closed.
    template <typename T>
    void whileOpen(const std::function<void()> &open, const std::function<void(T *)> &inside)
    {
        // Tells a dialog that was read from one that never came; without it a button that opens
        // nothing would let the test pass.
        bool seen = false;
        DialogAnswers answers([&](QDialog *dialog) {
            if (auto *wanted = qobject_cast<T *>(dialog); wanted && !seen) {
                // Set before `inside` runs, because `inside` may open dialogs and run events
                // itself; the flag makes sure it is entered only once.
                seen = true;
                QApplication::processEvents();
                inside(wanted);
            }
            // Whatever dialog is handed in, wanted or not, is answered with Rejected, so nothing
            // it offers is carried out.
            return int(QDialog::Rejected);
        });
        // Returns only when the modal dialog has been closed, so `seen` and the captured
        // references are still alive while the handler uses them.
        open();
        EXPECT_TRUE(seen) << T::staticMetaObject.className() << " did not open";
    }

    void expectNoFaults() const { EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString(); }

    std::unique_ptr<UiTranslation> translation;
    int inbox = 0;
    // The id of the newest mail, the one shown in the reader and used for the menus and the rule.
    int opened = 0;
    QStringList faults;
};

// Looks a button up by object name, which is the same in both languages, unlike its text. A
// missing one is reported here by name and returned as null.
QPushButton *Button(QWidget *root, const char *name)
{
    auto *button = root->findChild<QPushButton *>(QLatin1String(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
}

} // namespace

// googletest finds this by the namespace of its argument, so it stands outside the unnamed
// namespace. A failure then names the language instead of printing a raw value.
void PrintTo(UiLanguage language, std::ostream *out)
{
    *out << (language == UiLanguage::English ? "English" : "Chinese");
}

// ---- The windows ------------------------------------------------------------

TEST_P(OneLanguageWindows, MainWindowWithAListAndAMail)
{
    MainWindow window;
    showMainWindow(window);
    std::vector<Shown> menus;
    ToolBar *bar = window.toolBar();
    // WindowTexts sees only what is visible, so pages 1 to 3 have to be brought up one after the
    // other. Page 0 is put back afterwards and read with the whole window.
    for (int page = 1; page < 4; ++page) {
        bar->setPage(page);
        QApplication::processEvents();
        const std::vector<Shown> shown = WindowTexts(bar, QStringLiteral("tool bar page %1").arg(page));
        menus.insert(menus.end(), shown.begin(), shown.end());
    }
    bar->setPage(0);
    // The list's menu on a mail and the folder tree's on the inbox, as a
    // right-click opens them.
    MailListView *view = window.mailList()->mailListView();
    const QRect row = shownRow(view);
    EXPECT_TRUE(testsupport::personLookAtMenu(
        view->viewport(), [&](QMenu *menu) { MenuTexts(menu, QStringLiteral("mail list menu"), menus); },
        Qt::RightButton, row.center()));
    MailFolder *tree = window.findChild<MailFolder *>();
    ASSERT_NE(tree, nullptr);
    // Relies on the inbox being the tree's current folder, as showMainWindow leaves it.
    const QRect inboxRow = tree->visualRect(tree->currentIndex());
    EXPECT_TRUE(testsupport::personLookAtMenu(
        tree->viewport(), [&](QMenu *menu) { MenuTexts(menu, QStringLiteral("folder tree menu"), menus); },
        Qt::RightButton, inboxRow.center()));
    // The menus have closed again by now; their texts, gathered above, are passed along to be
    // judged with the window.
    check(&window, QStringLiteral("main-window"), menus);
    check(window.mailReader(), QStringLiteral("reader-pane"));

    // Sorted by size the list groups by the core's size bands.
    QHeaderView *header = view->header();
    // Clicks ten pixels inside the section, because its very edge is where a header is dragged to
    // resize.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(MailListModel::SizeSection) + 10, header->height() / 2));
    // The new order may take a moment to arrive. It is there when the model has one top row, the
    // size band, with the three mails as its children.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return view->model()->rowCount() == 1 && view->model()->rowCount(view->model()->index(0, 0)) == 3; }))
        << "one size band of three mails";
    faults << Faults(WindowTexts(view, QStringLiteral("mail list by size")), GetParam());
    expectNoFaults();
}

TEST_P(OneLanguageWindows, ReaderWindowAndWriter)
{
    MainWindow window;
    showMainWindow(window);
    MailListView *view = window.mailList()->mailListView();
    const QRect row = shownRow(view);
    ASSERT_TRUE(testsupport::personClick(view->viewport(), Qt::LeftButton, row.center()));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    MailReaderWindow *reader = MailReaderWindow::findWindow(opened);
    ASSERT_NE(reader, nullptr) << "a double click opens the mail in a window";
    // The count is asked first because wait() only notices signals sent after it starts; a body
    // shown just before it would otherwise cost the whole time limit.
    QSignalSpy shown(reader->findChild<MailReader *>(), &MailReader::sigBodyShown);
    ASSERT_TRUE(shown.count() > 0 || shown.wait(testsupport::kHangLimitMs));
    QTest::qWait(100);
    check(reader->window(), QStringLiteral("one-language-reader-window"));

    ASSERT_TRUE(testsupport::personClick(Button(window.toolBar(), "m_writeMailButton")));
    MailWriterWindow *writer = nullptr;
    // The click returns no window, so the writer is picked out of the application's top-level
    // widgets.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<MailWriterWindow *>(w))
            writer = found;
    ASSERT_NE(writer, nullptr);
    // A maximised window would not take the size asked for, so it is made normal first and the
    // picture has the same size in both languages.
    writer->showNormal();
    writer->resize(1000, 760);
    QTest::qWait(200);
    std::vector<Shown> menus;
    if (auto *to = writer->findChild<AddressBar *>()) {
        EXPECT_TRUE(testsupport::personLookAtMenu(
            to->viewport(), [&](QMenu *menu) { MenuTexts(menu, QStringLiteral("writer recipients menu"), menus); },
            Qt::RightButton, QPoint(5, 5)));
    } else {
        ADD_FAILURE() << "no recipient field";
    }
    check(writer, QStringLiteral("one-language-writer"), menus);
    expectNoFaults();
}

TEST_P(OneLanguageWindows, FolderDialogs)
{
    MainWindow window;
    showMainWindow(window);
    ToolBar *bar = window.toolBar();
    // Moving the open mail: the tree of folders to choose from.
    ASSERT_TRUE(Action(ActionMoveMails)->isEnabled()) << "a mail is selected";
    // trigger() does not return before the dialog is closed, so the reading has to happen in the
    // second function, from inside the running dialog.
    whileOpen<FileDialog>([&] { Action(ActionMoveMails)->trigger(); },
                          [&](FileDialog *dialog) { check(dialog, QStringLiteral("one-language-move-mail")); });
    // A new folder in the account's root.
    window.findChild<MailFolder *>()->setCurrentIndex(MailFolderModel::instance()->folderIndex(account));
    QApplication::processEvents();
    // The button is on this page and has to be visible for a person's click. The root was selected
    // before, as the new folder is to go there.
    bar->setPage(1);
    ASSERT_TRUE(Button(bar, "m_newfolderButton")->isEnabled());
    whileOpen<FileDialog>([&] { EXPECT_TRUE(testsupport::personClick(Button(bar, "m_newfolderButton"))); },
                          [&](FileDialog *dialog) { check(dialog, QStringLiteral("one-language-new-folder")); });
    expectNoFaults();
}

TEST_P(OneLanguageWindows, SettingsPagesLockAndAbout)
{
    MainWindow window;
    showMainWindow(window);
    ToolBar *bar = window.toolBar();
    bar->setPage(3);
    ASSERT_TRUE(testsupport::personClick(Button(bar, "m_systemSettingButton")));
    SysSettingDialog *settings = SysSettingDialog::instance();
    ASSERT_TRUE(settings->isVisible());
    auto *tabs = settings->findChild<QTabBar *>(QStringLiteral("m_tabBar"));
    ASSERT_NE(tabs, nullptr);
    for (int tab = 0; tab < tabs->count(); ++tab) {
        // setCurrentIndex emits currentChanged but not tabBarClicked, so the click is announced by
        // hand; code listening to either signal then runs as it would for a person.
        emit tabs->tabBarClicked(tab);
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        check(settings, QStringLiteral("one-language-settings-%1").arg(tab));
    }
    // The signature editor's list styles, as its menu shows them.
    if (auto *bullets = settings->findChild<QMenu *>(QStringLiteral("m_bulletMenu"))) {
        // A menu that was never opened has neither its style nor its final size yet, and a picture
        // taken without these two calls could be cropped. Its texts need no extra step, as
        // WindowTexts reads the menus under the dialog.
        bullets->ensurePolished();
        bullets->adjustSize();
        testsupport::saveShot(bullets->grab().toImage(),
                 QStringLiteral("one-language-list-styles-") + QLatin1String(Suffix(GetParam())));
    } else {
        ADD_FAILURE() << "no list style menu";
    }
    whileOpen<LockoutPwdDialog>([&] { EXPECT_TRUE(testsupport::personClick(Button(settings, "m_changeLockPwdBtn"))); },
                                [&](LockoutPwdDialog *lock) { check(lock, QStringLiteral("one-language-lock")); });
    settings->close();

    whileOpen<AboutDialog>([&] { EXPECT_TRUE(testsupport::personClick(Button(bar, "m_aboutButton"))); },
                           [&](AboutDialog *about) { check(about, QStringLiteral("one-language-about")); });
    expectNoFaults();
}

TEST_P(OneLanguageWindows, AccountDialogs)
{
    MainWindow window;
    showMainWindow(window);
    ToolBar *bar = window.toolBar();
    bar->setPage(3);
    const auto openAccounts = [&] { EXPECT_TRUE(testsupport::personClick(Button(bar, "m_accountSettingButton"))); };
    // The dialogs are nested: the one for a new account is opened and read while the account
    // settings are still running, so both handlers are alive at once. The inner one must be
    // finished before the outer function returns.
    whileOpen<UserSetDlg>(openAccounts, [&](UserSetDlg *accounts) {
        check(accounts, QStringLiteral("one-language-account-settings"));
        const auto addAccount = [&] { EXPECT_TRUE(testsupport::personClick(accounts->addAccountButton())); };
        whileOpen<NewAccountDlg>(addAccount, [&](NewAccountDlg *dialog) {
            check(dialog, QStringLiteral("one-language-new-account"));
            EXPECT_TRUE(testsupport::personClick(dialog->manualButton()));
            // The same dialog is read a second time, as the manual fields only count as visible
            // after the click.
            check(dialog, QStringLiteral("one-language-new-account-manual"));
            // A login that fails at once: nothing listens on the port.
            dialog->addressEdit()->setText(QStringLiteral("nobody@closed.test"));
            dialog->passwordEdit()->setText(QStringLiteral("pw"));
            dialog->incomingServerEdit()->setText(QStringLiteral("127.0.0.1"));
            dialog->incomingPortEdit()->setText(QStringLiteral("1"));
            EXPECT_TRUE(testsupport::personClick(dialog->createButton()));
            // The attempt ends some time after the click, so its code is waited for. ASSERT_TRUE
            // leaves only this inner function when it fails; the dialogs are still closed, and the
            // faults found so far are still reported.
            ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->resultCode() == -11; }));
            check(dialog, QStringLiteral("new-account-failed"));
        });
    });
    expectNoFaults();
}

TEST_P(OneLanguageWindows, RuleDialogs)
{
    FilterRuleData rule;
    rule.accountId = account;
    rule.name = QStringLiteral("Move reports");
    rule.senderRule = QStringLiteral("li.lei@example.com;boss@example.com");
    rule.enableSender = true;
    // The rule moves mails to a folder that exists, the inbox, so its description has a real name
    // to show.
    rule.moveFolderId = inbox;
    // Saved before the window is made, so that the manager has a row to select; 0 stands for
    // success.
    ASSERT_EQ(IFilterRule::getInstance()->save(account, {rule}), 0);
    MainWindow window;
    showMainWindow(window);
    // The manager as "Filter rules" of the setting page opens it, and a new
    // rule from there.
    ToolBar *bar = window.toolBar();
    bar->setPage(3);
    whileOpen<ADRuleManagerDialog>([&] { EXPECT_TRUE(testsupport::personClick(Button(bar, "m_filterRuleButton"))); },
                                   [&](ADRuleManagerDialog *manager) {
                                       // With a row selected the manager also shows what it has to
                                       // say about that rule, which is then read too.
                                       manager->ruleTable()->selectRow(0);
                                       QApplication::processEvents();
                                       check(manager, QStringLiteral("rule-manager"));
                                       whileOpen<ADRuleNewDialog>(
                                           [&] { EXPECT_TRUE(testsupport::personClick(manager->newButton())); },
                                           [&](ADRuleNewDialog *editor) {
                                               check(editor, QStringLiteral("one-language-new-rule"));
                                           });
                                   });
    bar->setPage(0);
    // The editor filled from the open mail, as the list's menu opens it.
    MailListView *view = window.mailList()->mailListView();
    // Taken after the tool bar has gone back to page 0, so the rectangle fits the list as it
    // stands when the click comes.
    const QRect row = shownRow(view);
    whileOpen<ADRuleNewDialog>(
        [&] {
            // The entry is named by a key that is the same in both runs, so the choice does not
            // depend on the language.
            EXPECT_TRUE(testsupport::personChoose(view->viewport(), QStringLiteral("createRuleFromMail"),
                                                  Qt::RightButton, row.center()));
        },
        [&](ADRuleNewDialog *editor) { check(editor, QStringLiteral("one-language-rule-from-mail")); });
    expectNoFaults();
}

TEST_P(OneLanguageWindows, AttachmentManager)
{
    MainWindow window;
    showMainWindow(window);
    ASSERT_TRUE(testsupport::personClick(Button(window.toolBar(), "m_attachmentManageButton")));
    AttachmentManageWindow *manager = window.toolBar()->attachmentManageWindow();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->isVisible());
    // It opens over the main window, not in a corner of the screen.
    EXPECT_LE((manager->frameGeometry().center() - window.frameGeometry().center()).manhattanLength(), 2)
        << "manager at " << manager->x() << "," << manager->y() << " over a main window at " << window.x() << ","
        << window.y();
    // The list may fill after the window is shown, so the row is waited for; it is "numbers.txt"
    // of today's mail, the only attachment in the store.
    ASSERT_TRUE(testsupport::waitUntil([&] { return manager->tableModel()->rowCount() == 1; }))
        << "the inbox's one attachment is not listed";
    check(manager, QStringLiteral("one-language-attachment-manager"));
    manager->close();
    expectNoFaults();
}

TEST_P(OneLanguageWindows, AddressBookPage)
{
    IContactInfo *contacts = IContactInfo::instance();
    IGroupFolderInfo *folders = IGroupFolderInfo::instance();
    unsigned friends = folders->newGroupFolderId();
    folders->setGroupFolderName(friends, QStringLiteral("Friends"));
    // Both contacts are put into the group as well, so the page has a folder and people to show.
    // Their names use words listed in DataWords, or the Chinese run would report them.
    for (const auto &[name, address] : {std::make_pair("Zora Tree", "zora@tree.test"),
                                        std::make_pair("Adam Tree", "adam@tree.test")}) {
        unsigned id = contacts->newContact();
        contacts->setContactName(static_cast<int>(id), QString::fromLatin1(name));
        contacts->setEmail1(static_cast<int>(id), QString::fromLatin1(address));
        contacts->addContactToGroupFolder(friends, id);
    }
    // Called once after the last contact is written, and before the window that will show them
    // exists.
    contacts->needRefresh();
    MainWindow window;
    showMainWindow(window);
    ASSERT_TRUE(testsupport::personClick(
        window.leftNavigation()->pageNavigation()->findChild<QAbstractButton *>(QStringLiteral("addressBookBtn"))));
    QTest::qWait(200);
    check(&window, QStringLiteral("one-language-address-book"));
    expectNoFaults();
}

TEST_P(OneLanguageWindows, CalendarPage)
{
    // Declared before the host, so it is destroyed after it and the page never outlives the
    // calendar data it reads.
    FakeCalendar calendar;
    calendar.addCalendar(10, QString(), LocalCalendarContainer, QStringLiteral("Local"));
    calendar.addCalendar(11, QStringLiteral("#50B74C"), LocalCalendar, QStringLiteral("Mine"));
    // The entries form a tree by id: 0 is the root, which holds container 10, which holds calendar
    // 11.
    calendar.children[0] = {10};
    calendar.children[10] = {11};
    QWidget host;
    // The bar and the page belong to the host, which deletes them; the page keeps to the bar it is
    // given, so the bar is made first.
    auto *bar = new TitleBar(&host, TitleBar::StartTab | TitleBar::ViewTab | TitleBar::CloseButton);
    auto *page = new CalendarPage(*bar, &host);
    // The page starts 40 pixels down to leave room for the title bar: 40 and 700 make up the
    // host's height of 740.
    page->setGeometry(0, 40, 1000, 700);
    host.resize(1000, 740);
    host.show();
    QTest::qWait(100);
    check(&host, QStringLiteral("one-language-calendar"));
    expectNoFaults();
}

TEST_P(OneLanguageWindows, CalendarPageOfTheMainWindow)
{
    MainWindow window;
    showMainWindow(window);
    auto *calendarButton =
        window.leftNavigation()->pageNavigation()->findChild<QAbstractButton *>(QStringLiteral("calendarBtn"));
    ASSERT_NE(calendarButton, nullptr);
    ASSERT_TRUE(testsupport::personClick(calendarButton));
    ASSERT_NE(window.calendarPage(), nullptr);
    ASSERT_TRUE(window.calendarPage()->isVisible());
    // Reads the calendar inside the main window, where its title bar and the navigation around it
    // are the real ones and not those of a bare host.
    check(&window, QStringLiteral("one-language-calendar-page"));
    expectNoFaults();
}

TEST_P(OneLanguageWindows, UsbWizardPages)
{
    // Each wizard page is made on its own, without walking through the wizard, so no drive has to
    // be plugged in to reach the later ones.
    UDiskInstallWget agreement;
    agreement.show();
    check(&agreement, QStringLiteral("one-language-udisk-agreement"));
    DetectionDevicesWget drives;
    drives.show();
    // Gives the page time to settle on what it shows for the drives before it is read.
    QTest::qWait(100);
    check(&drives, QStringLiteral("one-language-udisk-drives"));
    UDiskSelectUserList accounts;
    accounts.show();
    check(&accounts, QStringLiteral("one-language-udisk-accounts"));
    UDiskDloadCopyFile copy;
    copy.show();
    check(&copy, QStringLiteral("one-language-udisk-copy"));
    expectNoFaults();
}

// Every test above runs once per language. The function turns the parameter into the end of the
// test's name, so a single run can be chosen by "en" or "zh" and not by an index; these names must
// be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(, OneLanguageWindows, ::testing::Values(UiLanguage::Chinese, UiLanguage::English),
                         [](const ::testing::TestParamInfo<UiLanguage> &info) {
                             return std::string(info.param == UiLanguage::English ? "en" : "zh");
                         });

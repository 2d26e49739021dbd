// The reader's attachment strip over the real mail facade: which mails fill
// it, its heights and bar, its menu and commands (opening with the desktop,
// with the programs of the XDG associations, saving), the search marks, the
// row painter, and pictures of the reader with the strip. The menu is opened
// by a right-click and its entries chosen as a person does, through the X
// server.
#include "ReaderFixture.h"

#include "browse/AttachmentList.h"
#include "browse/AttachmentListDelegate.h"

#include "basewidgets/LinkPolicy.h"
#include "basewidgets/Messagebox.h"
#include "testsupport/EventLoop.h"
#include "testsupport/PersonMenu.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWheelEvent>

namespace {

// The name goes into the message headers as it stands, while the content is base64-encoded, so the
// content can hold any bytes but the name must stay plain ASCII without quotes or line ends.
struct Part {
    std::string name;
    std::string content;
};

// Builds a multipart/mixed message with CRLF line ends: an HTML body first, then one base64
// attachment for each part in the given order. That order is what ties a part's index to its row
// in the strip. The base64 text is one unwrapped line, which suits the short contents used here.
std::string withAttachments(const std::vector<Part> &parts)
{
    std::string text = "From: Alice <alice@example.com>\r\nTo: bob@x.com\r\nSubject: Files\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                       "--b1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>see the files</p>\r\n";
    for (const Part &p : parts)
        text += "--b1\r\nContent-Type: application/octet-stream; name=\"" + p.name +
                "\"\r\nContent-Disposition: attachment; filename=\"" + p.name +
                "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                QByteArray::fromStdString(p.content).toBase64().toStdString() + "\r\n";
    // The closing delimiter ends the multipart. With no parts given it follows the HTML body
    // directly, so the mail has no attachment at all.
    return text + "--b1--\r\n";
}

// Names and contents carry the index from zero: numbered(2) gives "quarterly-report-part-0.txt"
// holding "content 0" and "quarterly-report-part-1.txt" holding "content 1". Contents with a
// one-digit index are 9 bytes long, which the size text checked below depends on.
std::vector<Part> numbered(int count, const std::string &stem = "quarterly-report-part-")
{
    std::vector<Part> parts;
    for (int i = 0; i < count; ++i)
        parts.push_back({stem + std::to_string(i) + ".txt", "content " + std::to_string(i)});
    return parts;
}

// The texts are kept untrimmed, so a comparison also covers the leading spaces of the submenu
// entries.
QStringList texts(QMenu *menu)
{
    QStringList list;
    for (QAction *action : menu->actions())
        list << action->text();
    return list;
}

// Compares trimmed text, because entries can be indented with spaces. The first match wins and a
// missing entry gives nullptr, which callers here dereference without a check.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text().trimmed() == text)
            return action;
    return nullptr;
}

// A file that cannot be opened gives an empty string, the same as an empty file. Tests that need
// to tell the two apart ask QFile::exists().
QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class AttachmentStrip : public MailReaderPane {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the strip is taken from the reader that it
        // provides.
        MailReaderPane::SetUp();
        strip = reader->attachmentList();
        // The portal switch is static and so holds for the whole process. Off, "Open As" leads to
        // the program chooser inside this process, where a test can answer it; TearDown() turns it
        // on again.
        AttachmentList::setPortalAllowed(false);
    }
    void TearDown() override
    {
        // An opener installed by a test captures that test's locals by reference, and they are
        // gone once the test body ends. The empty opener drops those references before anything
        // else can call them.
        SetDesktopOpener(DesktopOpener());
        AttachmentList::setPortalAllowed(true);
        // The mail list model is a singleton, so a search left running would mark attachment names
        // in the next test.
        MailListModel::instance()->clearSearch();
        MailReaderPane::TearDown();
    }

    // Imports the mail, shows it and returns its id, which pathOf() needs later. The short wait
    // lets the event loop run before callers read heights and item rectangles.
    int showWith(const std::vector<Part> &parts)
    {
        const int id = importMail(withAttachments(parts), inbox);
        show(id);
        QTest::qWait(20);
        return id;
    }

    // The first pixel row below the last item, in viewport coordinates. It is y + height because
    // QRect::bottom() is one less: an item at y 30 with height 26 gives 56 here, but bottom() is
    // 55. The strip must hold at least one item.
    int lastBottom() const
    {
        const QRect r = strip->visualItemRect(strip->item(strip->count() - 1));
        return r.y() + r.height();
    }

    // `rows` selected in that order; the point of the last on the strip,
    // where the right-click goes.
    QPoint select(const QList<int> &rows)
    {
        // The old selection is cleared first, so exactly the given rows are selected when the menu
        // opens. For {3, 1} both rows are selected and the click goes to row 1. An empty list
        // selects nothing and points at row 0.
        strip->clearSelection();
        for (int row : rows)
            strip->item(row)->setSelected(true);
        return strip->visualItemRect(strip->item(rows.isEmpty() ? 0 : rows.last())).center();
    }

    // The strip's menu opened by a right-click on the last of `rows` and
    // `entry` chosen in it ("Open with > Viewer One" in its submenu); one
    // menu opens, and none stays.
    ::testing::AssertionResult choose(const QList<int> &rows, const QString &entry)
    {
        // select() is evaluated as an argument, so the selection is in place before the
        // right-click is made. Its point is in viewport coordinates, which is why the viewport and
        // not the strip is the target.
        const ::testing::AssertionResult chosen =
            testsupport::personChoose(strip->viewport(), entry, Qt::RightButton, select(rows));
        // Only checked after a successful choice, so that a failure to choose is reported with its
        // own message.
        if (chosen && QApplication::activePopupWidget())
            return ::testing::AssertionFailure() << "a second menu opened after " << entry.toStdString();
        return chosen;
    }

    // The strip's menu opened by a right-click on the last of `rows`, handed
    // to `look` while it shows, then closed.
    ::testing::AssertionResult look(const QList<int> &rows, const std::function<void(QMenu *)> &at)
    {
        // The menu is only there while the callback runs. Callbacks therefore copy out the texts
        // or states they need and keep no pointer to the menu or its actions.
        return testsupport::personLookAtMenu(strip->viewport(), at, Qt::RightButton, select(rows));
    }

    // The attachment file the facade hands out for a row.
    QString pathOf(int id, int row) { return IMail::instance()->GetAttachment(id, row); }

    // Belongs to the reader; the fixture only borrows it.
    AttachmentList *strip = nullptr;
    // Target folder for the save tests, deleted with its contents when the fixture goes.
    QTemporaryDir out;
};

// Desktop entries and their programs in a folder of the test's own; the
// XDG folders point there while it lives.
class DesktopFixture {
public:
    DesktopFixture()
    {
        // The user's own folder is the test's data folder already.
        for (const char *name : {"XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            m_saved << qMakePair(QByteArray(name), qgetenv(name));
        // The system's folders hold only the type database.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath("system")));
        // The folder must exist before the link is made inside it, as QFile::link() does not
        // create parents.
        QDir().mkpath(dir.filePath("system"));
        // Linking only the mime folder keeps file types recognisable while the desktop entries
        // installed on the machine stay out of sight. Otherwise the menu's list would depend on
        // the computer that runs the test.
        QFile::link(QStringLiteral("/usr/share/mime"), dir.filePath("system/mime"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath("system-config")));
        // This location follows the user's data folder, whose variable is not among the three
        // changed here, so the entries land in the test's own data folder.
        applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        QDir().mkpath(applications);
        QDir().mkpath(dir.filePath("config"));
    }
    // qgetenv() gives a null array for an unset variable and an empty but non-null one for a
    // variable set to nothing. The null check keeps the two apart, so each variable returns to
    // exactly its former state.
    ~DesktopFixture()
    {
        for (const auto &saved : m_saved)
            if (saved.second.isNull())
                qunsetenv(saved.first.constData());
            else
                qputenv(saved.first.constData(), saved.second);
    }
    // A program that writes its argument count and arguments into `<name>.out`.
    QString program(const QString &name)
    {
        // The returned path serves twice: it goes into the Exec line of an entry, and output()
        // derives the result file from it.
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // printf repeats its format for every argument, so a call with a and b writes "2", "a" and
        // "b" on three lines. The text goes to a .tmp file which is then renamed, so a reader
        // waiting for the .out file never sees it half written.
        file.write(QString("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1.tmp' && mv '%1.tmp' '%1.out'\n")
                       .arg(path)
                       .toUtf8());
        // Closing flushes the script, and Linux refuses to execute a file that is still open for
        // writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // The three values are filled in by one arg() call, which does not look for place markers
    // inside inserted text; the field codes in an Exec line therefore come through unchanged. The
    // file is flushed and closed when the QFile goes out of scope.
    void entry(const QString &id, const QString &name, const QString &exec, const QString &types)
    {
        QFile file(applications + "/" + id);
        file.open(QIODevice::WriteOnly);
        file.write(QString("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nMimeType=%3\n")
                       .arg(name, exec, types)
                       .toUtf8());
    }
    // Programs are started separately and finish in their own time, so this waits for the result
    // file. If it never appears the result is empty. The file is not removed afterwards, so a
    // second run of the same program would be answered with the first run's output; each program
    // is read once.
    QString output(const QString &program)
    {
        const QString path = program + ".out";
        testsupport::waitUntil([&] { return QFile::exists(path); });
        return fileText(path);
    }
    QTemporaryDir dir;
    QString applications;

private:
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

} // namespace

TEST_F(AttachmentStrip, HiddenWithoutAttachments)
{
    const int plain = importHtml("", "<p>no files</p>");
    show(plain);
    EXPECT_FALSE(strip->isVisible());
    EXPECT_EQ(strip->count(), 0);
    const int id = showWith(numbered(2));
    EXPECT_TRUE(strip->isVisible());
    // The mail is set again at the end of each round, so every negative id has a filled strip to
    // clear, and the checks after the loop read a refilled one.
    for (int none : {-1, -10}) {
        strip->setMailId(none);
        EXPECT_EQ(strip->count(), 0) << none;
        EXPECT_FALSE(strip->isVisible()) << none;
        strip->setMailId(id);
    }
    EXPECT_EQ(strip->item(1)->text(), "quarterly-report-part-1.txt");
    EXPECT_EQ(strip->item(1)->data(AttachmentList::AttachmentNameRole).toString(), "quarterly-report-part-1.txt");
    // "content 1" is 9 bytes: the size shown is that of the decoded content, not of its base64
    // text.
    EXPECT_EQ(strip->item(1)->data(AttachmentList::AttachmentSizeTextRole).toString(), "9 B");
}

TEST_F(AttachmentStrip, OneRowHasNoBarAndItsContentHeight)
{
    showWith(numbered(1));
    ASSERT_TRUE(strip->isVisible());
    EXPECT_FALSE(strip->collapseBar()->isVisible());
    // Without the bar, the height is the end of the last row plus a margin of 6 pixels.
    EXPECT_EQ(strip->height(), lastBottom() + 6);
    EXPECT_EQ(strip->findChild<QPushButton *>("m_showAttachmentButton")->text(), "Total 1 Attachments");

    // The wheel is the pane's.
    QWheelEvent wheel(QPointF(10, 10), strip->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // The flag starts as true, so the false expected below must come from the handling of the
    // event.
    wheel.setAccepted(true);
    QApplication::sendEvent(strip, &wheel);
    EXPECT_FALSE(wheel.isAccepted());
}

TEST_F(AttachmentStrip, ManyRowsCollapseAndExpandAndEveryMailStartsExpanded)
{
    showWith(numbered(12));
    auto *collapseButton = strip->findChild<QPushButton *>("m_hideAttachmentButton");
    auto *expandButton = strip->findChild<QPushButton *>("m_showAttachmentButton");
    EXPECT_EQ(expandButton->text(), "Total 12 Attachments");
    EXPECT_EQ(collapseButton->text(), "Total 12 Attachments");
    // Read once and used in every height below, so the test does not depend on the bar's own size.
    const int bar = strip->collapseBar()->height();
    // Makes sure that expanding and collapsing can be told apart: with rows ending beyond 78, the
    // expanded height is at least 79 + 6 + bar, or 85 + bar, against 71 + bar when collapsed.
    ASSERT_GT(lastBottom(), 78) << "several rows";
    EXPECT_TRUE(strip->collapseBar()->isVisible());
    EXPECT_TRUE(strip->isExpanded());
    EXPECT_EQ(strip->height(), lastBottom() + 6 + bar);
    // QRect::bottom() is inclusive, so this equality means that the bar ends on the strip's last
    // pixel row.
    EXPECT_EQ(strip->collapseBar()->geometry().bottom(), strip->height() - 1);

    QTest::mouseClick(collapseButton, Qt::LeftButton);
    EXPECT_FALSE(strip->isExpanded());
    // The collapsed height is a fixed 71 pixels above the bar, whatever the number of rows.
    EXPECT_EQ(strip->height(), bar + 71);
    EXPECT_TRUE(expandButton->isVisible());
    EXPECT_FALSE(collapseButton->isVisible());
    testsupport::shoot(reader.get(), "reader-attachments-collapsed");

    QTest::mouseClick(expandButton, Qt::LeftButton);
    EXPECT_EQ(strip->height(), lastBottom() + 6 + bar);

    // Collapsed once more before the next mail is shown, so that the expanded state found
    // afterwards must come from the change of mail.
    QTest::mouseClick(collapseButton, Qt::LeftButton);
    showWith(numbered(11));
    EXPECT_TRUE(strip->isExpanded()) << "a new mail starts expanded";
    EXPECT_EQ(strip->height(), lastBottom() + 6 + bar);
    testsupport::shoot(reader.get(), "reader-attachments");
}

TEST_F(AttachmentStrip, SavingOneSeveralOrAll)
{
    const int id = showWith(numbered(4));
    QStringList offered;
    {
        // Two selected: no opening; Save As gets both into one folder.
        FileChoices choices({{out.filePath("two")}});
        // The scripted choice only names a folder, so the test creates it before it is chosen.
        QDir().mkpath(out.filePath("two"));
        // The states are turned into text while the menu is showing and compared after it has
        // closed. An entry that is disabled gets the suffix " (off)".
        ASSERT_TRUE(look({3, 1}, [&](QMenu *m) {
            for (const char *name : {"open", "Open with"})
                offered << (entry(m, name)->isEnabled() ? QString(name) : QString(name) + " (off)");
        }));
        EXPECT_EQ(offered, (QStringList{"open (off)", "Open with (off)"}));
        ASSERT_TRUE(choose({3, 1}, "Save As"));
        // Two files but a single question: a folder is asked for once, not a name for each file.
        ASSERT_EQ(choices.asked.size(), 1);
        EXPECT_EQ(choices.asked[0].kind, FileChooserKind::Directory);
        // entryList() sorts by name, so part 1 comes before part 3 although row 3 was selected
        // first.
        EXPECT_EQ(QDir(out.filePath("two")).entryList(QDir::Files),
                  (QStringList{"quarterly-report-part-1.txt", "quarterly-report-part-3.txt"}));
        EXPECT_EQ(fileText(out.filePath("two/quarterly-report-part-3.txt")), "content 3");
    }
    {
        FileChoices choices({{out.filePath("one.txt")}});
        ASSERT_TRUE(choose({2}, "Save As"));
        ASSERT_EQ(choices.asked.size(), 1);
        // One selected row asks for a file name instead of a folder, and the content goes to the
        // chosen name: "one.txt" receives what was attached as part 2.
        EXPECT_EQ(choices.asked[0].kind, FileChooserKind::SaveFile);
        EXPECT_EQ(fileText(out.filePath("one.txt")), "content 2");
    }
    {
        FileChoices choices({{out.filePath("all")}});
        QDir().mkpath(out.filePath("all"));
        // Only row 2 is selected, yet all four files are expected: this command does not depend on
        // the selection.
        ASSERT_TRUE(choose({2}, "Save All Attachment"));
        EXPECT_EQ(QDir(out.filePath("all")).entryList(QDir::Files).size(), 4);
        EXPECT_EQ(fileText(out.filePath("all/quarterly-report-part-0.txt")), "content 0");
    }
    {
        // A cancel changes nothing.
        FileChoices choices({});
        // With no scripted path the file question counts as cancelled. That it was asked is
        // checked as well, so the missing file is not simply a menu entry that did nothing.
        ASSERT_TRUE(choose({0}, "Save As"));
        EXPECT_EQ(choices.asked.size(), 1);
        EXPECT_FALSE(QFile::exists(out.filePath("quarterly-report-part-0.txt")));
    }
    // The facade still hands out the attachment after the saves and the cancel.
    EXPECT_FALSE(pathOf(id, 0).isEmpty());
}

TEST_F(AttachmentStrip, OpenWithOffersTheAssociatedPrograms)
{
    DesktopFixture desktop;
    const QString one = desktop.program("viewer-one");
    const QString two = desktop.program("viewer-two");
    desktop.entry("one.desktop", "Viewer One", one + " %f", "text/plain;");
    // The quotes belong to the Exec syntax and must not reach the program. %U asks for URLs, so
    // this viewer gets a file URL where the first one gets a path.
    desktop.entry("two.desktop", "Viewer Two", "\"" + two + "\" --view %U", "text/plain;");
    // Right type, but its program does not exist, so this entry must not be offered.
    desktop.entry("gone.desktop", "Gone", desktop.dir.filePath("no-such-program") + " %f", "text/plain;");
    // The program exists, but the type does not match a text file.
    desktop.entry("other.desktop", "Pictures", one + " %f", "image/png;");
    // Shell quoting and field codes: words, never a command line.
    const QString three = desktop.program("viewer-three");
    // Single quotes have no meaning in an Exec line, so 'touch and the marker path with its
    // trailing quote are two plain words. The double-quoted part is one word, %% becomes a percent
    // sign and %f the path; %F then adds nothing.
    desktop.entry("three.desktop", "Viewer Three",
                  three + " -c 'touch " + desktop.dir.filePath("marker") + "' \"$(touch " +
                      desktop.dir.filePath("marker2") + ")\" %% %f %F",
                  "text/plain;");
    const int id = showWith({{"notes.txt", "the notes"}, {"README", "no suffix"}});

    QStringList entries;
    // Copies the submenu's texts while the menu is open; the same reader serves both mails' rows
    // below.
    const auto readOpenWith = [&](QMenu *m) { entries = texts(entry(m, "Open with")->menu()); };
    ASSERT_TRUE(look({0}, readOpenWith));
    const QString six = "      ";
    // The programs come in name order with "Open As" last. "Gone" and "Pictures" are absent, and
    // the six leading spaces are part of the entry text.
    EXPECT_EQ(entries, (QStringList{six + "Viewer One", six + "Viewer Three", six + "Viewer Two", six + "Open As"}));
    const QString path = pathOf(id, 0);
    ASSERT_TRUE(choose({0}, "Open with > Viewer One"));
    EXPECT_EQ(desktop.output(one), "1\n" + path + "\n");
    ASSERT_TRUE(choose({0}, "Open with > Viewer Two"));
    // Two arguments: the option and the URL form of the same path.
    EXPECT_EQ(desktop.output(two), "2\n--view\n" + QUrl::fromLocalFile(path).toString() + "\n");
    ASSERT_TRUE(choose({0}, "Open with > Viewer Three"));
    // Six arguments: -c, 'touch, the first marker path with its closing quote, the whole $(touch
    // ...) word, the percent sign and the attachment's path.
    EXPECT_EQ(desktop.output(three), "6\n-c\n'touch\n" + desktop.dir.filePath("marker") + "'\n$(touch " +
                                         desktop.dir.filePath("marker2") + ")\n%\n" + path + "\n");
    // Checked after the program's output has arrived, so it has run by now. A shell reading the
    // line would have created one of the markers.
    EXPECT_FALSE(QFile::exists(desktop.dir.filePath("marker")));
    EXPECT_FALSE(QFile::exists(desktop.dir.filePath("marker2")));

    // A name without suffix: only the chooser.
    ASSERT_TRUE(look({1}, readOpenWith));
    EXPECT_EQ(entries, QStringList{six + "Open As"});
}

TEST_F(AttachmentStrip, OpeningAsksFirstForPrograms)
{
    DesktopFixture desktop;
    const QString program = desktop.program("chosen");
    desktop.entry("chosen.desktop", "Chosen Viewer", program + " %f", "text/plain;");
    const int id = showWith({{"letter.txt", "hello"}, {"install.sh", "#!/bin/sh\necho hi\n"}});
    QList<QUrl> opened;
    // Records the URL and reports success, so no real program starts. The opener keeps references
    // to this test's locals until TearDown() replaces it.
    SetDesktopOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    QStringList asked;
    // Captured by reference below, so a later assignment changes how the next question is
    // answered.
    int answer = QMessageBox::Cancel;
    DialogAnswers answers([&](QDialog *dialog) {
        asked << dialog->objectName();
        // The chooser is always accepted, apart from the answer variable. It lists one program
        // because the fixture holds one entry.
        if (dialog->objectName() == "openAsDialog") {
            auto *list = dialog->findChild<QListWidget *>("applicationList");
            EXPECT_EQ(list->count(), 1);
            return int(QMessageBox::Ok);
        }
        return answer;
    });
    // A document opens without a question.
    const QPoint letter = strip->visualItemRect(strip->item(0)).center();
    // A real double click begins with a plain click. Together they must open the letter once, not
    // twice.
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, Qt::NoModifier, letter);
    QTest::mouseDClick(strip->viewport(), Qt::LeftButton, Qt::NoModifier, letter);
    ASSERT_EQ(opened.size(), 1) << asked.join(",").toStdString() << " " << strip->selectedItems().size() << " " << letter.x() << "," << letter.y() << " " << strip->isVisible();
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(pathOf(id, 0)));
    EXPECT_TRUE(asked.isEmpty());
    // A script, through the menu's "open": asked first; Cancel opens
    // nothing, Ok opens it.
    ASSERT_TRUE(choose({1}, "open"));
    // One question and still only the letter opened: the cancel stopped the script.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(opened.size(), 1);
    answer = QMessageBox::Ok;
    ASSERT_TRUE(choose({1}, "open"));
    EXPECT_EQ(opened.size(), 2);

    // "Open As" without a desktop portal: the chooser of installed programs.
    asked.clear();
    ASSERT_TRUE(choose({0}, "Open with > Open As"));
    EXPECT_EQ(asked, QStringList{"openAsDialog"});
    EXPECT_EQ(desktop.output(program), "1\n" + pathOf(id, 0) + "\n");
}

TEST_F(AttachmentStrip, SearchTermsMarkTheNamesAtOnce)
{
    showWith(numbered(3));
    const struct {
        SearchScope_e scope;
        QStringList keys;
    } cases[] = {{SEARCH_ATTACHMENT, {"part-1"}}, {SEARCH_ALL, {"part-1"}}, {SEARCH_SUBJECT, {}}};
    // The subject search comes last on purpose: the names are marked by then, so its empty list
    // shows that marks are also removed. The mail is not shown again between the searches, so the
    // strip has to follow the model by itself.
    for (const auto &c : cases) {
        MailListModel::instance()->search({{"part-1", c.scope}});
        for (int row = 0; row < strip->count(); ++row)
            EXPECT_EQ(strip->item(row)->data(AttachmentList::AttachmentKeysRole).toStringList(), c.keys) << c.scope;
    }
    // Here the search is running before the mail is shown, the reverse of the order in the loop.
    MailListModel::instance()->search({{"part", SEARCH_ATTACHMENT}});
    showWith(numbered(2));
    EXPECT_EQ(strip->item(0)->data(AttachmentList::AttachmentKeysRole).toStringList(), QStringList{"part"})
        << "a new mail takes the running search";
}

TEST_F(AttachmentStrip, DelegatePaintsItsColoursAndLimitsItsWidth)
{
    // Row 1 has a name of 204 characters, long enough to reach the width limit checked at the end.
    showWith({{"a.txt", "x"}, {std::string(200, 'n') + ".txt", "y"}});
    AttachmentListDelegate delegate(strip);
    QStyleOptionViewItem option;
    option.initFrom(strip);
    option.rect = QRect(0, 0, 160, 26);
    const struct {
        QStyle::State state;
        const char *fill;
    } cases[] = {{QStyle::State_Selected, "#2e94d1"}, {QStyle::State_MouseOver, "#ebf5fd"}, {QStyle::State_None, "#f2f3f7"}};
    for (const auto &c : cases) {
        QImage image(160, 26, QImage::Format_RGB32);
        // Black is none of the expected fills, so pixels that the delegate leaves alone can be
        // recognised.
        image.fill(Qt::black);
        option.state = c.state | QStyle::State_Enabled;
        QPainter painter(&image);
        delegate.paint(&painter, option, strip->model()->index(0, 0));
        // Painting is finished before the pixels are read.
        painter.end();
        // The row is 160 wide with 8 pixels left free, so the fill covers x 0 to 151: x 150 is
        // inside and x 155 outside.
        EXPECT_EQ(image.pixelColor(150, 12).name(), c.fill) << c.fill;
        EXPECT_EQ(image.pixelColor(155, 12), QColor(Qt::black)) << "8 pixels kept free at the right";
        if (c.state == QStyle::State_MouseOver) {
            // Under the mouse the row also has a border, found here near its top edge.
            EXPECT_EQ(image.pixelColor(100, 1).name(), "#9fcded");
        }
    }
    const QSize shortRow = delegate.sizeHint(option, strip->model()->index(0, 0));
    EXPECT_EQ(shortRow.height(), 26);
    // The measured text is the name, four spaces and the size; 52 pixels are added for everything
    // around it.
    EXPECT_EQ(shortRow.width(), option.fontMetrics.horizontalAdvance("a.txt    1 B") + 52);
    // The long name does not widen the row beyond the strip's width less 70 pixels.
    EXPECT_EQ(delegate.sizeHint(option, strip->model()->index(1, 0)).width(), strip->width() - 70);
}

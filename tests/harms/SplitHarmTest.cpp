// The first split of the main window shows both a page of the list and a
// page of a mail: on a 1280x900 screen at least 7 rows of the list and 12 lines of the
// body, on a 1920x1080 screen 12 rows and 20 lines; the split a person then
// sets stays when the window changes size. Each screen is an Xvfb of that
// size, on which this program runs the check on that screen.
#include "PersonHarmsFixture.h"

#include "browse/MailReader.h"

#include "basewidgets/HtmlView.h"
#include "basewidgets/WebWait.h"

#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>

#include <cstdlib>

namespace personharms {

namespace {

// Names the environment variable that carries a screen's size from the test that starts the runs
// to the run on that screen. The run looks up its limits by it and also holds its real screen
// against it.
const char kScreenVariable[] = "ORVANA_HARMS_SCREEN";

// The size is put into the Xvfb argument, passed on in the variable and compared with the real
// screen as text, so it must stay width, "x", height without blanks. The two numbers are least
// values, not exact ones.
struct Screen {
    const char *size;
    int rows;
    int lines;
};
const Screen kScreens[] = {{"1280x900", 7, 12}, {"1920x1080", 12, 20}};

// Must stay well above the largest count wanted, 20 lines: a shorter text would end before the
// limit and fail the check however high the pane is.
constexpr int kBodyLines = 60;

} // namespace

class PersonHarmsSplit : public PersonHarms {
protected:
    // The rows (mails and the date groups over them) the list shows whole.
    int wholeRows()
    {
        // Asks the view at every pixel of its height which row lies there. The set counts a row
        // once although many pixels hit it, and taking column 0 keeps the count by row.
        QWidget *viewport = listView()->viewport();
        QSet<QModelIndex> rows;
        for (int y = 0; y < viewport->height(); ++y) {
            const QModelIndex index = listView()->indexAt(QPoint(40, y));
            // A row cut off at the top or bottom edge has a rectangle reaching out of the viewport
            // and is not counted.
            if (index.isValid() && viewport->rect().contains(listView()->visualRect(index)))
                rows.insert(index.sibling(index.row(), 0));
        }
        return rows.size();
    }

    // The body's text lines a person sees without scrolling.
    int visibleBodyLines(MailReader *reader)
    {
        QWidget *viewport = reader->scrollArea()->viewport();
        // The height left for the body under whatever stands above it: in a viewport 600 high with
        // the body starting at 180, a line counts when its bottom is at 420 or higher up.
        const int visible = viewport->height() - reader->bodyView()->mapTo(viewport, QPoint(0, 0)).y();
        QVariant lines;
        // Each text node yields one rectangle per line it is laid out on. Keying them by rounded
        // top makes pieces of one line count once: tops of 100.2 and 100.4 both become 100. Blank
        // nodes are skipped.
        const QString script = QStringLiteral(
            "(function(limit){var tops={};var walk=document.createTreeWalker(document.body,NodeFilter.SHOW_TEXT);"
            "var n;while((n=walk.nextNode())){if(!n.textContent.trim())continue;var r=document.createRange();"
            "r.selectNodeContents(n);var rects=r.getClientRects();for(var i=0;i<rects.length;i++)"
            "if(rects[i].bottom<=limit&&rects[i].height>0)tops[Math.round(rects[i].top)]=1;}"
            "return Object.keys(tops).length;})(%1)")
                                   .arg(visible);
        EXPECT_TRUE(WebRunScript(reader->bodyView()->htmlPage(), script, &lines));
        return lines.toInt();
    }

    void seedMails()
    {
        // Thirty rows are more than the 12 wanted at most, so the list cannot run out of mails.
        // The remainder keeps the day between 1 and 27: mail 27 is dated the 1st again.
        for (int i = 0; i < 30; ++i)
            servers.addMessage(account, "INBOX",
                               "From: Ann Older <ann@example.org>\r\nTo: " + account.address + "\r\nSubject: Older note " +
                                   std::to_string(i) + "\r\nDate: " + std::to_string(1 + i % 27) +
                                   " Nov 2026 10:00:00 +0000\r\n\r\nA short note.\r\n");
        std::string body;
        for (int line = 1; line <= kBodyLines; ++line)
            body += "Line " + std::to_string(line) + " of the minutes: who spoke, what was decided.\r\n";
        servers.addMessage(account, "INBOX",
                           "From: Lena Long <lena@example.org>\r\nTo: " + account.address +
                               "\r\nSubject: Minutes of the long meeting\r\nDate: Mon, 7 Dec 2026 09:00:00 +0000\r\n"
                               "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body);
    }
};

// The prefix keeps this test out of a plain run, where the screen has some other size; the test
// below asks for it by name.
TEST_P(PersonHarmsSplit, DISABLED_OnThisScreen)
{
    const char *named = std::getenv(kScreenVariable);
    ASSERT_TRUE(named) << "started by TheFirstSplitShowsRowsAndABodyOnTheUsualScreens";
    const Screen *screen = nullptr;
    for (const Screen &s : kScreens)
        if (QLatin1String(s.size) == QLatin1String(named))
            screen = &s;
    ASSERT_TRUE(screen) << named;
    // Without this check an X server of another size would have its window judged by the wrong
    // limits.
    const QSize size = QGuiApplication::primaryScreen()->size();
    ASSERT_EQ(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), QLatin1String(named));

    keepDefaultPlace = true;
    ASSERT_NO_FATAL_FAILURE(startWithAccount("harmsplit"));
    seedMails();
    ASSERT_TRUE(receiveUntil([&] { return shownMail(QStringLiteral("Minutes of the long meeting")) != 0; }));
    // The long mail may show before the others are in; 30 short mails and this one make 31, and
    // the rows are counted only then.
    ASSERT_TRUE(waitUntil([&] { return IMailList::instance()->totalMailNumber() == 31; }));
    const int mail = shownMail(QStringLiteral("Minutes of the long meeting"));
    ASSERT_NO_FATAL_FAILURE(clickMail(mail));
    MailReader *reader = window()->mailReader();
    // The wait's result is dropped because the count it leaves here is checked below, where a
    // failure also names the window's size. The mail's id is compared first, so the text of
    // another mail is not measured.
    int lines = 0;
    (void)waitUntil([&] { return reader->mailId() == mail && (lines = visibleBodyLines(reader)) >= screen->lines; });
    const std::string at = std::string(named) + ", window " + std::to_string(window()->width()) + "x" +
        std::to_string(window()->height());
    EXPECT_GE(wholeRows(), screen->rows) << at;
    EXPECT_GE(lines, screen->lines) << at;
    shoot(window(), QStringLiteral("split-%1").arg(QLatin1String(named)).toLatin1().constData());

    // The split the person sets wins from then on, also when the window
    // changes size.
    QSplitter *split = window()->listReaderSplitter();
    QWidget *handle = split->handle(1);
    const int list = split->sizes().value(0);
    const QPoint from = handle->mapToGlobal(handle->rect().center());
    // The drag goes in two steps of 40 pixels with the event loop run between them, so the
    // splitter sees press, moves and release one after another. Of the 80 pixels the list must
    // gain more than 60.
    x.moveTo(from.x(), from.y());
    x.button(1, true);
    testsupport::spin(50);
    x.moveTo(from.x(), from.y() + 40);
    testsupport::spin(50);
    x.moveTo(from.x(), from.y() + 80);
    testsupport::spin(50);
    x.button(1, false);
    ASSERT_TRUE(waitUntil([&] { return split->sizes().value(0) > list + 60; })) << "the split did not move";
    const int moved = split->sizes().value(0);
    EXPECT_EQ(ShellServices::instance()->setting(QStringLiteral("MailList_HEIGHT")).toInt(), moved);
    const int column = split->height();
    window()->resize(window()->width(), window()->height() - 60);
    // Waits for the splitter to have shrunk; read earlier, the list's height would be the old one
    // and the check would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return split->height() < column; }));
    EXPECT_EQ(split->sizes().value(0), moved) << "the list keeps the height the person gave it";
}

TEST_P(PersonHarmsSplit, TheFirstSplitShowsRowsAndABodyOnTheUsualScreens)
{
    // The instance's name ends in its index, as in "/0". The last section is put on the other
    // test's name so that the run uses the same language, and the leading star covers the prefix
    // of the suite.
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromLatin1(test->name());
    const QString filter = QStringLiteral("*PersonHarmsSplit.DISABLED_OnThisScreen/") + name.section('/', -1);
    for (const Screen &screen : kScreens) {
        SCOPED_TRACE(screen.size);
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kScreenVariable), QLatin1String(screen.size));
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral("xvfb-run"),
                  {QStringLiteral("-a"), QStringLiteral("-s"),
                   QStringLiteral("-screen 0 %1x24 -nolisten tcp").arg(QLatin1String(screen.size)),
                   QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_also_run_disabled_tests"),
                   QStringLiteral("--gtest_filter=") + filter});
        ASSERT_TRUE(run.waitForStarted());
        ASSERT_TRUE(run.waitForFinished(testsupport::kHangLimitMs)) << "the run on the screen hangs";
        const QByteArray output = run.readAll();
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        // The exit code alone is not enough, since a filter that matches no test can also end with
        // 0.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, PersonHarmsSplit, ::testing::Values("zh_CN", "en"));

} // namespace personharms

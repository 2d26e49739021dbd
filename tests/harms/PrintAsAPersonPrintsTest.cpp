// Printing as a person prints, from the main window over the loopback
// servers, with right-clicks and keys through the X server and no hook of
// the program's set: the reader pane's menu, the mail's own window's tool
// bar and its menu each show the real print preview of a short mail, a mail
// of 3,000 paragraphs and a plain mail of 5 MB, with their pages; "Print to
// File (PDF)" from the preview writes a PDF whose text holds every line in
// order; a large mail shows its progress while it is made ready, and the
// progress dialog's Cancel ends the print. The time from the click to the
// preview is printed for each mail and road (a figure, not a limit).
#include "PrintedAsAPerson.h"

#include "LargeBodyMails.h"

#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"

#include "basewidgets/HtmlView.h"

#include "testsupport/Screenshot.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QTemporaryDir>

#include <fstream>
#include <iostream>

// Last: the fixture brings in Xlib, whose macros clash with Qt's names.
#include "PersonHarmsFixture.h"

namespace personharms {

namespace {

// The three mails of the suite: their subject, message and lines.
struct PrintedMail {
    const char *name;
    std::string subject;
    std::string message;
    QStringList lines;
};

PrintedMail shortMail(const std::string &to)
{
    PrintedMail mail{"3 lines", "Three lines to print", std::string(), {}};
    mail.lines = QStringList{QStringLiteral("The first line of the short mail"),
                             QStringLiteral("第二行：打印这封短邮件"), QStringLiteral("The third and last line")};
    mail.message = "From: Ann Short <ann@example.org>\r\nTo: " + to + "\r\nSubject: " + mail.subject +
                   "\r\nDate: Mon, 7 Dec 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
                   mail.lines.join(QStringLiteral("\r\n")).toStdString() + "\r\n";
    return mail;
}

PrintedMail paragraphsMail(const std::string &to)
{
    PrintedMail mail{"3,000 paragraphs", "Three thousand paragraphs to print", std::string(), {}};
    std::string html = "<html><body>";
    for (int n = 1; n <= 3000; ++n) {
        const QString line = QStringLiteral("Paragraph %1 of the minutes: 第%1段 what was said & decided").arg(n);
        mail.lines << line;
        html += "<p>" + line.toHtmlEscaped().toStdString() + "</p>\r\n";
    }
    html += "</body></html>";
    mail.message = "From: Ben Long <ben@example.org>\r\nTo: " + to + "\r\nSubject: " + mail.subject +
                   "\r\nDate: Mon, 7 Dec 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + html +
                   "\r\n";
    return mail;
}

PrintedMail largeMail()
{
    const largebody::Case &large = largebody::kCases[2];  // plain 5 MB
    PrintedMail mail{"5 MB", large.name, std::string(), {}};
    mail.message = largebody::message(large, &mail.lines);
    return mail;
}

// The roads to the preview a person takes.
enum class Road { PaneMenu, WindowToolBar, WindowMenu };
const char *roadName(Road road)
{
    switch (road) {
    case Road::PaneMenu:
        return "the pane's right-click Print";
    case Road::WindowToolBar:
        return "the mail window's tool bar Print";
    default:
        return "the mail window's right-click Print";
    }
}

std::string machineLoad()
{
    std::ifstream load("/proc/loadavg");
    std::string first;
    load >> first;
    return first;
}

} // namespace

class PrintAsAPersonPrints : public PersonHarms {
protected:
    void TearDown() override
    {
        MailReaderWindow::closeAll();
        PersonHarms::TearDown();
    }

    // The mails on the server and listed; their ids in `ids`.
    void receive(const std::vector<PrintedMail> &mails)
    {
        for (const PrintedMail &mail : mails)
            servers.addMessage(account, "INBOX", mail.message);
        ASSERT_TRUE(receiveUntil([&] {
            for (const PrintedMail &mail : mails)
                if (shownMail(QString::fromStdString(mail.subject)) == 0)
                    return false;
            return true;
        }));
        for (const PrintedMail &mail : mails)
            ids.push_back(shownMail(QString::fromStdString(mail.subject)));
    }

    static bool bodyShown(MailReader *reader, int id)
    {
        return reader->mailId() == id && reader->pending() == 0 &&
               reader->bodyView()->loadStage() == HtmlView::LoadStage::Shown;
    }

    // The mail clicked in the list and shown in the pane.
    void showInPane(int id)
    {
        ASSERT_NO_FATAL_FAILURE(clickMail(id));
        ASSERT_TRUE(waitUntil([&] { return bodyShown(window()->mailReader(), id); })) << "mail " << id;
    }

    // The mail's own window, opened by a double click on its row.
    MailReaderWindow *openWindow(int id)
    {
        const QModelIndex row = MailListModel::instance()->indexOfId(id, 0);
        const QPoint at = rowPoint(listView(), row);
        testsupport::spin(QApplication::doubleClickInterval() + 100);  // not a double click with the last click
        doubleClick(listView()->viewport(), at);
        MailReaderWindow *own = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (own = MailReaderWindow::findWindow(id)) != nullptr; }))
            << "the mail's window never opened";
        if (own) {
            EXPECT_TRUE(waitUntil([&] { return bodyShown(own->reader(), id); }));
        }
        return own;
    }

    // The road taken; the preview it opened (null when none did), waited
    // for as long as it takes, its time printed. A progress dialog that
    // shows meanwhile leaves a picture.
    QPrintPreviewDialog *previewBy(Road road, MailReader *reader, const PrintedMail &mail)
    {
        QWidget *body = reader->bodyView()->inputWidget();
        const QPoint at(40, 40);
        QElapsedTimer clock;
        clock.start();
        switch (road) {
        case Road::WindowToolBar:
            EXPECT_TRUE(testsupport::personPress(reader->window()->findChild<QWidget *>("m_printPreviewButton")));
            break;
        default:
            EXPECT_TRUE(testsupport::personChooseInPage(body, MailReader::tr("Print"), at));
            break;
        }
        // While its progress dialog shows, the print says it is at work: a
        // large mail on a busy machine takes minutes. The hang limit counts
        // from the last time it said so.
        QPrintPreviewDialog *preview = nullptr;
        QDeadlineTimer silent(testsupport::kHangLimitMs);
        while (!(preview = printed::waitForPreviewNow()) && !silent.hasExpired()) {
            if (auto *progress = printed::shownDialog<QProgressDialog>()) {
                silent.setRemainingTime(testsupport::kHangLimitMs);
                if (!progressShot) {
                    // Drawn once it has been shown a moment, if it still is.
                    const QPointer<QProgressDialog> shown(progress);
                    testsupport::spin(300);
                    if (shown && shown->isVisible()) {
                        progressShot = true;
                        shoot(shown, "print-progress");
                    }
                }
            }
            testsupport::spin(10);
        }
        std::cout << "time to the preview: " << mail.name << ", " << roadName(road) << ": " << clock.elapsed()
                  << " ms, " << printed::previewPages(preview) << " pages (" << GetParam() << ", load "
                  << machineLoad() << ")" << std::endl;
        return preview;
    }

    bool english() const { return QLatin1String(GetParam()) == QLatin1String("en"); }

    // The mail `id` shown in the pane and printed by its menu: the preview
    // (its pages in `pages`), then printed from it to a file that holds
    // every line in order (`toFile`), else closed; the pane shows the mail
    // again after.
    void printFromThePane(const PrintedMail &mail, int id, bool toFile, int *pages)
    {
        ASSERT_NO_FATAL_FAILURE(showInPane(id));
        QPrintPreviewDialog *preview = previewBy(Road::PaneMenu, window()->mailReader(), mail);
        ASSERT_NE(preview, nullptr) << mail.name << ": no preview from the pane's menu";
        *pages = printed::previewPages(preview);
        EXPECT_GT(*pages, 0);
        if (mail.lines.size() == 3000)
            shoot(preview, "print-preview");
        if (toFile) {
            const QString pdf = out.filePath(QStringLiteral("%1-%2.pdf").arg(id).arg(QLatin1String(GetParam())));
            ASSERT_TRUE(printed::printPreviewToFile(preview, pdf)) << mail.name;
            EXPECT_EQ(printed::pdfPages(pdf), *pages) << mail.name;
            const QString text = printed::pdfText(pdf);
            EXPECT_TRUE(printed::holdsEveryLineInOrder(text, mail.lines)) << mail.name;
            EXPECT_TRUE(text.contains(QString::fromStdString(mail.subject))) << mail.name << ": no heading";
        } else {
            closePreview(preview);
        }
        // The pane shows its mail again, without the heading.
        EXPECT_TRUE(waitUntil([&] { return bodyShown(window()->mailReader(), id); }));
    }

    // The mail's own window opened from the list and printed by each of
    // `roads`: a preview of `pages` pages (of some where 0), closed; the
    // window shows the mail again after each.
    void printFromTheWindow(const PrintedMail &mail, int id, std::initializer_list<Road> roads, int pages)
    {
        MailReaderWindow *own = openWindow(id);
        ASSERT_NE(own, nullptr);
        for (Road road : roads) {
            QPrintPreviewDialog *preview = previewBy(road, own->reader(), mail);
            ASSERT_NE(preview, nullptr) << mail.name << ": no preview from " << roadName(road);
            if (pages > 0) {
                EXPECT_EQ(printed::previewPages(preview), pages) << mail.name << ", " << roadName(road);
            } else {
                EXPECT_GT(printed::previewPages(preview), 0) << mail.name << ", " << roadName(road);
            }
            closePreview(preview);
            EXPECT_TRUE(waitUntil([&] { return bodyShown(own->reader(), id); }));
        }
        own->close();
        QApplication::processEvents();
    }

    // The preview closed as a person closes it, with Escape.
    void closePreview(QPrintPreviewDialog *preview)
    {
        const QPointer<QPrintPreviewDialog> shown(preview);
        ASSERT_TRUE(waitUntil([&] { return shown && QApplication::activeWindow() == shown; }))
            << "the preview never takes the keys";
        testsupport::personPressKey("Escape");
        EXPECT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); })) << "the preview stays";
    }

    std::vector<int> ids;
    bool progressShot = false;
    QTemporaryDir out;
};

TEST_P(PrintAsAPersonPrints, EveryRoadShowsThePreviewAndTheFileHoldsEveryLine)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("printing"));
    const std::vector<PrintedMail> mails = {shortMail(account.address), paragraphsMail(account.address)};
    ASSERT_NO_FATAL_FAILURE(receive(mails));
    for (size_t m = 0; m < mails.size(); ++m) {
        int pages = 0;
        ASSERT_NO_FATAL_FAILURE(printFromThePane(mails[m], ids[m], english() || m == 0, &pages));
        ASSERT_NO_FATAL_FAILURE(printFromTheWindow(mails[m], ids[m], {Road::WindowToolBar, Road::WindowMenu}, pages));
    }
}

// The large mail costs minutes by each road on a busy machine: a test for
// each road, so that none comes near the hang limit. The pane's in both
// languages (its progress dialog's picture), the window's in English.
TEST_P(PrintAsAPersonPrints, ALargeMailByThePanesMenu)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("printlarge"));
    ASSERT_NO_FATAL_FAILURE(receive({largeMail()}));
    int pages = 0;
    ASSERT_NO_FATAL_FAILURE(printFromThePane(largeMail(), ids[0], english(), &pages));
}

class PrintAsAPersonPrintsFromTheWindow : public PrintAsAPersonPrints {};

TEST_P(PrintAsAPersonPrintsFromTheWindow, ALargeMailByItsToolBar)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("printlarge"));
    ASSERT_NO_FATAL_FAILURE(receive({largeMail()}));
    ASSERT_NO_FATAL_FAILURE(showInPane(ids[0]));
    ASSERT_NO_FATAL_FAILURE(printFromTheWindow(largeMail(), ids[0], {Road::WindowToolBar}, 0));
}

TEST_P(PrintAsAPersonPrintsFromTheWindow, ALargeMailByItsMenu)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("printlarge"));
    ASSERT_NO_FATAL_FAILURE(receive({largeMail()}));
    ASSERT_NO_FATAL_FAILURE(showInPane(ids[0]));
    ASSERT_NO_FATAL_FAILURE(printFromTheWindow(largeMail(), ids[0], {Road::WindowMenu}, 0));
}

// The progress dialog's Cancel ends the print of the large mail: no preview
// comes, and the pane shows the mail and takes clicks again.
TEST_P(PrintAsAPersonPrints, CancelEndsThePrintOfALargeMail)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("printcancel"));
    ASSERT_NO_FATAL_FAILURE(receive({largeMail()}));
    ASSERT_NO_FATAL_FAILURE(showInPane(ids[0]));
    MailReader *reader = window()->mailReader();
    ASSERT_TRUE(testsupport::personChooseInPage(reader->bodyView()->inputWidget(), MailReader::tr("Print"),
                                                QPoint(40, 40)));
    QPointer<QProgressDialog> progress;
    ASSERT_TRUE(waitUntil([&] { return (progress = printed::shownDialog<QProgressDialog>()) != nullptr; }))
        << "no progress while the large mail is made ready";
    testsupport::spin(300);
    ASSERT_TRUE(progress) << "the progress went before it could be cancelled";
    shoot(progress, "print-progress-cancel");
    QAbstractButton *cancel = progress->findChild<QPushButton *>();
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(testsupport::personPress(cancel));
    EXPECT_TRUE(waitUntil([] { return printed::shownDialog<QProgressDialog>() == nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return bodyShown(reader, ids[0]); }));
    // No preview comes later: the print is over once the page is shown again.
    testsupport::spin(1000);
    EXPECT_EQ(printed::shownDialog<QPrintPreviewDialog>(), nullptr);
    // The pane's menu opens again.
    QStringList entries;
    EXPECT_TRUE(testsupport::personReadPageMenu(reader->bodyView()->inputWidget(), &entries, QPoint(40, 40)));
    EXPECT_TRUE(entries.contains(MailReader::tr("Print"))) << entries.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, PrintAsAPersonPrints, ::testing::Values("en", "zh_CN"));
INSTANTIATE_TEST_SUITE_P(Languages, PrintAsAPersonPrintsFromTheWindow, ::testing::Values("en"));

} // namespace personharms

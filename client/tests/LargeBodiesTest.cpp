// Mails whose body is one large block of text (a log or a digest of a few MB
// sent as plain text, or HTML of one division) shown whole in the reader
// pane and in the window of an .eml file, over the real body road: the store,
// the body thread, the parser, the web view.
#include "LargeBodyMails.h"
#include "ReaderFixture.h"

#include "browse/MailReaderWindow.h"

#include "testsupport/EventLoop.h"
#include "testsupport/Screenshot.h"

#include <QFile>
#include <QRegularExpression>

namespace {

using largebody::kCases;

class LargeBodies : public MailReaderPane {
protected:
    void TearDown() override
    {
        MailReaderWindow::closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MailReaderPane::TearDown();
    }

    static QString whole(MailReader *pane, const QStringList &lines)
    {
        QVariant answer;
        EXPECT_TRUE(WebRunScript(pane->bodyView()->htmlPage(), largebody::wholeCheck(lines), &answer));
        return answer.toString();
    }
};

TEST_F(LargeBodies, ShowWholeInTheReaderPane)
{
    reader->resize(900, 700);
    for (const largebody::Case &c : kCases) {
        QStringList lines;
        const int id = importMail(largebody::message(c, &lines), inbox);
        show(id);
        EXPECT_EQ(reader->pending(), 0) << c.name;
        EXPECT_FALSE(reader->loadingLabel()->isVisible()) << c.name;
        EXPECT_EQ(whole(reader.get(), lines), "whole") << c.name;
        EXPECT_GT(reader->bodyView()->height(), 300) << c.name << ": the body has the pane's room";
        if (c.bytes == largebody::kCases[2].bytes && c.kind == largebody::Kind::Plain)
            testsupport::saveShot(reader->grab().toImage(), QStringLiteral("largebodies_reader_plain5MB"));
    }
}

TEST_F(LargeBodies, ShowWholeInTheWindowOfAnEmlFile)
{
    for (const largebody::Case &c : kCases) {
        QStringList lines;
        const QString path = QString::fromStdString(m_dir.path()) + QStringLiteral("/%1.eml").arg(c.bytes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(largebody::message(c, &lines)));
        file.close();
        const int id = IMail::instance()->openEmlFile(path);
        ASSERT_GT(id, 0) << c.name;
        MailReaderWindow *window = MailReaderWindow::showMail(id);
        ASSERT_NE(window, nullptr);
        window->setFilePath(path);
        QSignalSpy shown(window->reader(), &MailReader::sigBodyShown);
        ASSERT_TRUE(shown.count() > 0 || shown.wait(testsupport::kHangLimitMs)) << c.name;
        EXPECT_EQ(whole(window->reader(), lines), "whole") << c.name;
        if (c.kind == largebody::Kind::OneBlockHtml)
            testsupport::saveShot(window->grab().toImage(), QStringLiteral("largebodies_eml_window_html5MB"));
        window->close();
    }
}

// A large body is laid out part by part as it comes near the screen: its
// first screen shows its first lines, and scrolled to its end the last line
// is drawn on screen, the text between whole and in order.
using LargeMailsAtASmallPaceReader = LargeBodies;

TEST_F(LargeMailsAtASmallPaceReader, ABodyOf5MBIsLaidOutInPartsAndShowsWholeWhereverItIsScrolled)
{
    reader->resize(900, 700);
    const largebody::Case cases[] = {
        largebody::kCases[2],
        {"one-block HTML 5 MB", largebody::Kind::OneBlockHtml, 5 * largebody::kMiB},
        {"many-block HTML 5 MB", largebody::Kind::ManyBlockHtml, 5 * largebody::kMiB},
    };
    for (const largebody::Case &c : cases) {
        QStringList lines;
        show(importMail(largebody::message(c, &lines), inbox));
        HtmlPage *page = reader->bodyView()->htmlPage();
        QVariant answer;
        ASSERT_TRUE(WebRunScript(page, QStringLiteral(
            "[window.orvanaParts ? orvanaParts.list.length : 0, document.body.textContent.replace(/\\s+/g, '')]"),
            &answer));
        const QVariantList found = answer.toList();
        ASSERT_EQ(found.size(), 2) << c.name;
        EXPECT_GT(found[0].toInt(), 10) << c.name;
        EXPECT_TRUE(found[1].toString() == largebody::shownText(lines).remove(QRegularExpression(QStringLiteral("\\s"))))
            << c.name << ": the text is not the body's, whole and in order";
        // Where the line is drawn, relative to the view's top; -1 when not.
        const auto lineTop = [&](const QString &line) {
            QVariant top;
            EXPECT_TRUE(WebRunScript(page, QStringLiteral(
                "(function (line) { var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), n = null;"
                " while (w.nextNode()) if (w.currentNode.nodeValue.indexOf(line) >= 0) n = w.currentNode;"
                " if (!n) return -1; var r = document.createRange(); r.selectNodeContents(n);"
                " var box = r.getBoundingClientRect(); return box.height > 0 ? box.top : -1; })('%1')").arg(line),
                &top));
            return top.toDouble();
        };
        const double first = lineTop(largebody::firstLine());
        EXPECT_GE(first, 0) << c.name;
        EXPECT_LT(first, 700) << c.name << ": the first line is on the first screen";
        ASSERT_TRUE(WebRunScript(page, QStringLiteral("window.scrollTo(0, document.documentElement.scrollHeight); 0"),
                                 &answer));
        // The parts near the end are laid out as they come into view.
        double last = -1;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            WebRunScript(page, QStringLiteral("window.scrollTo(0, document.documentElement.scrollHeight); 0"), &answer);
            last = lineTop(largebody::lastLine());
            return last >= 0 && last < reader->bodyView()->height();
        })) << c.name << ": the last line stands at " << last;
    }
}

} // namespace

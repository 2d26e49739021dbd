// The reader shows the mail whose header it shows, or nothing: a person who
// clicks from a shown mail to one whose body is held back (still on its way
// from the server) never sees the first mail's text under the second's
// header, and a body that takes more than a moment (held back, or a large
// mail) says that it is loading, in the reader pane and in the mail's own
// window. What the screen shows is read back from the X server.
#include "PersonHarmsFixture.h"

#include "LargeBodyMails.h"

#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"

#include "transport/imap/CReadMailThreadMgr.h"

#include "basewidgets/HtmlView.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>

#include <memory>

namespace personharms {

namespace {

// Bodies asked for while it lives are never read: the mail facade of the
// program with body threads that do not start, as a server that has not
// answered yet.
class HeldBodyThreads : public CReadMailThreadMgr {
protected:
    void startThread(unsigned) override {}
};

class HeldBodies : public IMail {
public:
    HeldBodies() : IMail(std::make_unique<HeldBodyThreads>()), m_previous(m_pInstance) { m_pInstance = this; }
    ~HeldBodies() override { m_pInstance = m_previous; }

private:
    IMail *m_previous;
};

// A mail whose body is one block of a single colour with its words on it.
std::string colouredMail(const testservers::Account &to, const std::string &subject, const std::string &colour,
                         const std::string &words)
{
    return "From: Dana Colour <dana@example.org>\r\nTo: " + to.address + "\r\nSubject: " + subject +
           "\r\nDate: Mon, 7 Dec 2026 09:00:00 +0000\r\nMessage-ID: <" + colour + "@example.org>\r\n"
           "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
           "<div style=\"background:" + colour + ";color:#ffffff;height:3000px;font-size:40px\">" + words +
           "</div>\r\n";
}

bool near(QRgb pixel, QRgb colour)
{
    return std::abs(qRed(pixel) - qRed(colour)) < 40 && std::abs(qGreen(pixel) - qGreen(colour)) < 40 &&
           std::abs(qBlue(pixel) - qBlue(colour)) < 40;
}

// How many pixels of `colour` the picture holds (every fourth row and column).
int pixelsOf(const QImage &image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            count += near(image.pixel(x, y), colour) ? 1 : 0;
    return count;
}

constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kBlue = 0xff0000ff;

} // namespace

class ReaderShowsItsOwnMail : public PersonHarms {
protected:
    MailReader *reader() const { return window()->mailReader(); }

    // What the X server shows of the body area of `pane`: the part of its
    // body view that lies in the pane's scroll area.
    static QImage bodyOnScreen(MailReader *pane)
    {
        QWidget *area = pane->scrollArea()->viewport();
        HtmlView *body = pane->bodyView();
        const QRect shown = QRect(area->mapToGlobal(QPoint(0, 0)), area->size())
                                .intersected(QRect(body->mapToGlobal(QPoint(0, 0)), body->size()));
        if (shown.isEmpty())
            return QImage();
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height())
            .toImage();
    }

    static QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

    static bool bodyShown(MailReader *pane, int id)
    {
        return pane->mailId() == id && pane->pending() == 0 && !pane->bodyView()->isCovered();
    }

    // Watches the pane from a click on mail `id` until its body shows: as
    // long as the pane shows that mail's header, the screen never holds the
    // earlier mail's colour in the body area. Returns how often the loading
    // sign was seen; `held` ends the watch early once the sign was seen that
    // often (a body that does not come by itself).
    int watchUntilShown(MailReader *pane, int id, QRgb earlier, const char *step, int held = 0)
    {
        int signs = 0;
        int looks = 0;
        bool shotTaken = false;
        QElapsedTimer sinceLook;
        bool done = false;
        const bool ended = waitUntil([&] {
            if (done)
                return true;
            if (pane->mailId() != id)
                return false;
            // A look at the screen every 50 ms or so leaves the program its
            // time to load (the first look at once).
            if (looks > 0 && sinceLook.isValid() && sinceLook.elapsed() < 50 && !bodyShown(pane, id))
                return false;
            sinceLook.start();
            const QString sign = pane->bodyView()->coverSign();
            // The pane as it stands now (header and body), drawn to the screen.
            pane->repaint();
            const QImage body = bodyOnScreen(pane);
            ++looks;
            EXPECT_EQ(pixelsOf(body, earlier), 0) << step << ": the earlier mail shows under this one's header";
            if (!sign.isEmpty()) {
                ++signs;
                EXPECT_EQ(sign, MailReader::tr("Loading the mail...")) << step;
                EXPECT_TRUE(pane->loadingLabel()->isVisible()) << step;
                if (!shotTaken) {
                    shotTaken = true;
                    testsupport::spin(100);
                    testsupport::saveShot(screen(), shotName(step));
                }
            }
            done = held ? signs >= held : bodyShown(pane, id);
            return done;
        });
        EXPECT_TRUE(ended) << step << ": the body never showed (" << looks << " looks)";
        return signs;
    }

    void expectLanguage(const QString &sign)
    {
        if (QLatin1String(GetParam()) == QLatin1String("zh_CN")) {
            EXPECT_TRUE(sign.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
                << sign.toStdString();
        } else {
            EXPECT_EQ(sign, QStringLiteral("Loading the mail..."));
        }
    }
};

TEST_P(ReaderShowsItsOwnMail, ClickingFromAShownMailNeverShowsItsBodyUnderTheNextMailsHeader)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("ownmail"));
    const largebody::Case &large = largebody::kCases[2];  // plain text of 5 MB
    servers.addMessage(account, "INBOX", colouredMail(account, "Red first", "#ff0000", "FIRST MAIL TEXT"));
    servers.addMessage(account, "INBOX", colouredMail(account, "Blue second", "#0000ff", "SECOND MAIL TEXT"));
    servers.addMessage(account, "INBOX", largebody::message(large));
    int red = 0, blue = 0, log = 0;
    ASSERT_TRUE(receiveUntil([&] {
        red = shownMail(QStringLiteral("Red first"));
        blue = shownMail(QStringLiteral("Blue second"));
        log = shownMail(QString::fromLatin1(large.name));
        return red && blue && log;
    })) << "the mails never came";

    // The first mail shows in its colour.
    ASSERT_NO_FATAL_FAILURE(clickMail(red));
    ASSERT_TRUE(waitUntil([&] { return bodyShown(reader(), red) && pixelsOf(bodyOnScreen(reader()), kRed) > 100; }))
        << "the first mail never showed red";

    // The second one's body is held back: its header shows over a covered
    // body that says it is loading, never over the first mail's page.
    {
        HeldBodies held;
        ASSERT_NO_FATAL_FAILURE(clickMail(blue));
        EXPECT_GT(watchUntilShown(reader(), blue, kRed, "ownmail-held", 20), 0);
        EXPECT_EQ(reader()->pending(), 1);
        expectLanguage(reader()->bodyView()->coverSign());
    }
    // The server answers: the body comes and shows in its own colour.
    QByteArray html;
    QString charset;
    IMail::instance()->htmlText(blue, html, charset);
    watchUntilShown(reader(), blue, kRed, "ownmail-arriving");
    EXPECT_TRUE(waitUntil([&] { return pixelsOf(bodyOnScreen(reader()), kBlue) > 100; }))
        << "the second mail never showed blue";

    // A large mail takes a while: the pane says so and never shows the
    // second mail's page meanwhile.
    ASSERT_NO_FATAL_FAILURE(clickMail(log));
    EXPECT_GT(watchUntilShown(reader(), log, kBlue, "ownmail-large"), 0) << "no loading sign for the large mail";
    EXPECT_EQ(pixelsOf(bodyOnScreen(reader()), kBlue), 0);
    EXPECT_TRUE(waitUntil([&] { return !testsupport::holdsOneColour(bodyOnScreen(reader())); }))
        << "the large mail's text never showed";
    shoot(window(), "ownmail-large-shown");

    // Its own window says so too.
    const QModelIndex row = MailListModel::instance()->indexOfId(log, 0);
    const QRect rect = listView()->visualRect(row);
    const QPoint at(qMin(rect.left() + 60, listView()->viewport()->width() - 20), rect.center().y());
    doubleClick(listView()->viewport(), at);
    MailReaderWindow *mailWindow = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (mailWindow = MailReaderWindow::findWindow(log)) != nullptr; }))
        << "the mail's window never opened";
    int signs = 0;
    bool shotTaken = false;
    EXPECT_TRUE(waitUntil([&] {
        const QString sign = mailWindow->reader()->bodyView()->coverSign();
        if (!sign.isEmpty()) {
            ++signs;
            EXPECT_EQ(sign, MailReader::tr("Loading the mail..."));
            if (!shotTaken && mailWindow->isVisible()) {
                shotTaken = true;
                testsupport::spin(100);
                testsupport::saveShot(screen(), shotName("ownmail-window-loading"));
            }
        }
        return bodyShown(mailWindow->reader(), log);
    })) << "the window's body never showed";
    EXPECT_GT(signs, 0) << "no loading sign in the mail's window";
    EXPECT_TRUE(waitUntil([&] { return !testsupport::holdsOneColour(mailWindow->reader()->bodyView()->grab().toImage()); }))
        << "the window's body never drew the mail";
    shoot(mailWindow, "ownmail-window-shown");
    mailWindow->close();
}

INSTANTIATE_TEST_SUITE_P(Languages, ReaderShowsItsOwnMail, ::testing::Values("zh_CN", "en"));

} // namespace personharms

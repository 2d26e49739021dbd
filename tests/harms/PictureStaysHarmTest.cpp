// A picture stays while any mail names it. A person replies to and forwards mails that show a
// picture, keeps drafts, sends them one after the other, sends while the server is down and
// again, ends the program and starts it, or has it killed in the middle of a send, all through
// the main window against the loopback Dovecot and SMTP sink. On every road: each message the
// sink took carries each of its pictures as a part of the picture's own pixels and names no
// file; each draft opened again and each mail shown again draws its pictures (their natural
// size, their colour on the screen); after the session nothing is left in the temporary picture
// folder that no text names, and after the program's end nothing at all.
#include "PersonHarmsFixture.h"

#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"
#include "compose/AddressBar.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/IMailFolder.h"
#include "store/CMailTextCache.h"

#include "basewidgets/HtmlView.h"
#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/WebWait.h"

#include "testsupport/LoopbackPort.h"

#include <QBuffer>
#include <QClipboard>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace personharms {

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 80;
constexpr QRgb kRedPicture = 0xffd02020;
constexpr QRgb kBluePicture = 0xff2040d0;

// A picture of kWidth by kHeight pixels of one colour, as a PNG file holds it.
QByteArray PicturePng(QRgb colour)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A mail from Bob showing one picture, sent as many mailers do: the picture inline under its
// file name `file`, named by its content id.
std::string PictureMail(const testservers::Account &to, const std::string &subject, const std::string &file,
                        QRgb colour)
{
    const std::string id = QString::fromStdString(subject).toLower().replace(' ', '-').toStdString() + "@example.org";
    return "From: Bob Picture <bob@example.org>\r\nTo: " + to.address + "\r\nSubject: " + subject
           + "\r\nDate: Tue, 8 Dec 2026 09:00:00 +0000\r\nMessage-ID: <" + id
           + ">\r\nMIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"r\"\r\n\r\n"
             "--r\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>"
           + subject + ", with its picture:</p><p><img src=\"cid:" + id
           + "\"></p>\r\n--r\r\nContent-Type: image/png; name=\"" + file
           + "\"\r\nContent-Disposition: inline; filename=\"" + file + "\"\r\nContent-ID: <" + id
           + ">\r\nContent-Transfer-Encoding: base64\r\n\r\n" + PicturePng(colour).toBase64().toStdString()
           + "\r\n--r--\r\n";
}

bool Near(QRgb pixel, QRgb colour)
{
    return std::abs(qRed(pixel) - qRed(colour)) < 40 && std::abs(qGreen(pixel) - qGreen(colour)) < 40
        && std::abs(qBlue(pixel) - qBlue(colour)) < 40;
}

// How many pixels of `colour` the picture holds (every second row and column).
int PixelsOf(const QImage &image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            count += Near(image.pixel(x, y), colour) ? 1 : 0;
    return count;
}

// What the X server shows where `widget` is.
QImage OnScreen(QWidget *widget)
{
    const QRect at(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage();
}

// The temporary picture folder of the program (the MIME work folder).
QString TempImageFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Orvana/TempImage");
}

// The files below the temporary picture folder, lock files aside.
QStringList FilesInTempImage()
{
    QStringList files;
    for (QDirIterator it(TempImageFolder(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = QDir::cleanPath(it.next());
        if (!path.endsWith(QLatin1String(".lock")))
            files << path;
    }
    files.sort();
    return files;
}

// The local files the file URLs of a text name.
QStringList FilesNamedBy(const QString &html)
{
    QStringList files;
    static const QRegularExpression url(QStringLiteral("file://[^\"'<>() ]+"));
    for (auto it = url.globalMatch(html); it.hasNext();)
        files << QDir::cleanPath(QUrl(it.next().captured()).toLocalFile());
    return files;
}

// The pictures a message shows, in the order its HTML shows them: the colour of each, 0 for a
// picture without a part of its own (broken for whoever gets the message).
std::vector<QRgb> PicturesOf(const std::string &message)
{
    IMimeParse *parser = createIMimeParse();
    parser->loadText(message);
    stString html;
    parser->getHtmlText(html, false);
    std::list<stMimePart> parts;
    parser->getInlineParts(parts);
    destroyIMimeParse(parser);
    std::vector<QRgb> colours;
    static const QRegularExpression source(QStringLiteral("<img[^>]*src=\"([^\"]*)\""));
    for (auto it = source.globalMatch(QString::fromStdString(html.text)); it.hasNext();) {
        const QString src = it.next().captured(1);
        QRgb colour = 0;
        for (const stMimePart &part : parts)
            if (src.startsWith(QLatin1String("cid:")) && QString::fromStdString(part.contentId).contains(src.mid(4))) {
                const QImage image = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(part.content)));
                if (image.size() == QSize(kWidth, kHeight))
                    colour = image.pixel(kWidth / 2, kHeight / 2);
            }
        colours.push_back(colour);
    }
    return colours;
}

// The SMTP sink as the account reaches it, through a port of the test's: forwarding, down
// (nothing listens) or hanging (it takes the connection and never answers, a send in the middle).
class SmtpRelay {
public:
    enum Mode { Forward, Down, Hang };

    explicit SmtpRelay(int target) : m_target(target), m_port(testsupport::ClosedLoopbackPort()) { set(Forward); }
    ~SmtpRelay() { stop(); }

    int port() const { return m_port; }
    int connections() const { return m_connections; }
    void set(Mode mode)
    {
        stop();
        if (mode == Down)
            return;
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0) {
            ADD_FAILURE() << "the relay cannot listen on " << m_port;
            ::close(listener);
            return;
        }
        m_stop = false;
        m_thread = std::thread([this, listener, mode] { run(listener, mode); });
    }

private:
    void stop()
    {
        if (!m_thread.joinable())
            return;
        m_stop = true;
        m_thread.join();
    }

    // One thread: it accepts, and copies what each side of each connection sends to the other.
    void run(int listener, Mode mode)
    {
        std::vector<std::pair<int, int>> pairs; // client, server (-1 when hanging)
        while (!m_stop) {
            std::vector<pollfd> polled{{listener, POLLIN, 0}};
            for (const auto &pair : pairs) {
                polled.push_back({pair.first, POLLIN, 0});
                if (pair.second >= 0)
                    polled.push_back({pair.second, POLLIN, 0});
            }
            if (::poll(polled.data(), polled.size(), 50) <= 0)
                continue;
            if (polled[0].revents & POLLIN) {
                const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    ++m_connections;
                    pairs.emplace_back(client, mode == Forward ? connectTarget() : -1);
                }
            }
            for (size_t i = 1; i < polled.size(); ++i) {
                if (!(polled[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                for (auto &pair : pairs) {
                    const bool fromClient = polled[i].fd == pair.first;
                    if (!fromClient && polled[i].fd != pair.second)
                        continue;
                    char buffer[65536];
                    const ssize_t n = ::recv(polled[i].fd, buffer, sizeof buffer, 0);
                    const int to = fromClient ? pair.second : pair.first;
                    if (n <= 0) {
                        ::shutdown(pair.first, SHUT_RDWR);
                        if (pair.second >= 0)
                            ::shutdown(pair.second, SHUT_RDWR);
                    } else if (to >= 0) {
                        ::send(to, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
                    }
                }
            }
        }
        for (const auto &pair : pairs) {
            ::close(pair.first);
            if (pair.second >= 0)
                ::close(pair.second);
        }
        ::close(listener);
    }

    int connectTarget() const
    {
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(m_target));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(server);
            return -1;
        }
        return server;
    }

    int m_target;
    int m_port;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

// What the first run of a road started as a process of its own is told (the road, the folders
// and the account of the test that starts it).
const char kFirstRunRoad[] = "ORVANA_PICTURE_ROAD_FIRST_RUN";
const char kFirstRunRoot[] = "ORVANA_PICTURE_ROAD_ROOT";
const char kFirstRunAccount[] = "ORVANA_PICTURE_ROAD_ACCOUNT";
const char kFirstRunSmtp[] = "ORVANA_PICTURE_ROAD_SMTP";

std::vector<const char *> FirstRunRoads()
{
    static const QByteArray road = qgetenv(kFirstRunRoad);
    if (road.isEmpty())
        return {};
    return {road.constData()};
}

} // namespace

// The roads, one per row; the program speaks English.
class APictureStaysWhileNamedRoads : public PersonHarms {
protected:
    void SetUp() override
    {
        PersonHarms::SetUp();
        setenv("ORVANA_LANG", "en", 1);
        if (const char *root = std::getenv(kFirstRunRoot)) {
            // The first run of a road in a process of its own: the test's folders and account.
            UsePrivateFolders(root);
            setenv("HOME", root, 1);
            const QStringList fields = qEnvironmentVariable(kFirstRunAccount).split(QLatin1Char('\n'));
            if (fields.size() == 3)
                account = {fields[0].toStdString(), fields[1].toStdString(), fields[2].toStdString()};
            outgoingPort = qEnvironmentVariableIntValue(kFirstRunSmtp);
        }
    }

    QString road() const { return QString::fromLatin1(GetParam()); }

    // A mail showing one picture put on the server and received.
    int receive(const std::string &subject, const std::string &file, QRgb colour)
    {
        servers.addMessage(account, "INBOX", PictureMail(account, subject, file, colour));
        int id = 0;
        EXPECT_TRUE(receiveUntil([&] { return (id = shownMail(QString::fromStdString(subject))) != 0; }));
        return id;
    }

    // The mail clicked in the list, and its picture drawn in the reader pane.
    void showMail(int id, QRgb colour, const char *what)
    {
        ASSERT_NO_FATAL_FAILURE(clickMail(id));
        MailReader *pane = window()->mailReader();
        ASSERT_TRUE(waitUntil([&] { return pane->mailId() == id && pane->pending() == 0; })) << what;
        expectDraws(pane->bodyView(), colour, what);
    }

    // Every picture of the view is loaded at its natural size and the screen shows its colour.
    void expectDraws(HtmlView *view, QRgb colour, const char *what)
    {
        QString sizes;
        EXPECT_TRUE(waitUntil([&] {
            QVariant answer;
            if (!WebRunScript(view->htmlPage(),
                              QStringLiteral("Array.from(document.images).map(function (i) { return i.complete ? "
                                             "i.naturalWidth + 'x' + i.naturalHeight : 'loading'; }).join(' ')"),
                              &answer))
                return false;
            sizes = answer.toString();
            return !sizes.isEmpty() && !sizes.contains(QLatin1String("loading"));
        })) << what << ": the pictures never loaded";
        const QString whole = QStringLiteral("%1x%2").arg(kWidth).arg(kHeight);
        EXPECT_EQ(sizes.split(QLatin1Char(' ')), QStringList(whole)) << what << ": " << sizes.toStdString();
        WebRunScript(view->htmlPage(), QStringLiteral("document.images.length && document.images[0].scrollIntoView()"));
        int shown = 0;
        EXPECT_TRUE(waitUntil([&] { return (shown = PixelsOf(OnScreen(view), colour)) > kWidth * kHeight / 8; }))
            << what << ": " << shown << " pixels of the picture's colour on the screen";
        shoot(view->window(), (road().toStdString() + "-" + what).c_str());
    }

    // The writer's Save as draft pressed: the draft's id once it is kept.
    int saveDraft(MailWriterWindow *writer)
    {
        int saved = 0;
        const QMetaObject::Connection note = QObject::connect(
            writer->mailWriter(), &MailWriter::sigDraftSaved, [&](int id, const QString &) { saved = id; });
        click(writer->findChild<QAbstractButton *>(QStringLiteral("m_saveToolbarBtn")));
        EXPECT_TRUE(waitUntil([&] { return saved != 0; })) << "the draft was not saved";
        QObject::disconnect(note);
        return saved;
    }

    // A reply to the mail of `subject`, kept as a draft and its window closed: the draft's id.
    int replyKept(const std::string &subject, QRgb colour)
    {
        MailWriterWindow *writer = pressReplyOn(QString::fromStdString(subject));
        EXPECT_TRUE(writer);
        if (!writer)
            return 0;
        EXPECT_TRUE(waitUntil([&] { return writer->mailWriter()->isBodyLoaded(); }));
        expectDraws(writer->mailWriter()->bodyEditor(), colour, "reply");
        const int draft = saveDraft(writer);
        writer->close();
        EXPECT_TRUE(waitUntil([] { return personreach::shownTopLevel<MailWriterWindow>() == nullptr; }));
        return draft;
    }

    // The drafts folder opened and the draft's row clicked twice: its writer, once its text is in.
    MailWriterWindow *openDraft(int draft)
    {
        const int drafts = CCMIStorage::getInstance()->GetAccountSystemFolderID(static_cast<unsigned>(accountId()),
                                                                                 FOLDER_TYPE_DRAFTS);
        openFolder(drafts);
        // The drafts' list shows their recipients where other folders show the sender: its
        // first column is hidden, and the draft's row is clicked on a shown one.
        int shown = 0;
        while (shown + 1 < MailListModel::SectionCount && listView()->isColumnHidden(shown))
            ++shown;
        QModelIndex row;
        EXPECT_TRUE(waitUntil([&] {
            row = MailListModel::instance()->indexOfId(draft, shown);
            return row.isValid() && listView()->visualRect(row).isValid();
        })) << "draft " << draft << " is not listed";
        listView()->scrollTo(row);
        QApplication::processEvents();
        const QPoint at = rowPoint(listView(), row);
        doubleClick(listView()->viewport(), at);
        MailWriterWindow *writer = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            writer = qobject_cast<MailWriterWindow *>(QApplication::activeWindow());
            return writer && writer->mailWriter()->isBodyLoaded();
        })) << "the draft's writer never opened";
        return writer;
    }

    // Send pressed on the writer; true once its window is gone (the send queued).
    bool send(MailWriterWindow *writer)
    {
        click(writer->findChild<QPushButton *>(QStringLiteral("m_sendBtn")));
        return waitUntil([] { return personreach::shownTopLevel<MailWriterWindow>() == nullptr; });
    }

    // The draft opened again draws its picture and is sent; the sink then holds `sent` messages.
    void openAndSend(int draft, QRgb colour, size_t sent)
    {
        MailWriterWindow *writer = openDraft(draft);
        ASSERT_TRUE(writer);
        expectDraws(writer->mailWriter()->bodyEditor(), colour, "draft opened again");
        ASSERT_TRUE(send(writer)) << "the writer stayed: " << boxTexts.join('|').toStdString();
        ASSERT_TRUE(waitUntil([&] { return servers.deliveriesBy(account).size() >= sent; }))
            << servers.deliveriesBy(account).size() << " of " << sent << " messages sent";
    }

    // Every message the sink took shows the pictures of `expected` (in order) from parts of its
    // own and names no file.
    void expectDelivered(const std::vector<QRgb> &expected)
    {
        const std::vector<testservers::Delivery> sent = servers.deliveriesBy(account);
        ASSERT_EQ(sent.size(), expected.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            SCOPED_TRACE("message " + std::to_string(i));
            const std::vector<QRgb> shown = PicturesOf(sent[i].data);
            ASSERT_EQ(shown.size(), 1u) << sent[i].data.substr(0, 4000);
            EXPECT_TRUE(Near(shown[0], expected[i])) << std::hex << shown[0] << " where " << expected[i];
            EXPECT_EQ(QString::fromStdString(sent[i].data).indexOf(QLatin1String("file:"), 0, Qt::CaseInsensitive), -1)
                << sent[i].data.substr(0, 4000);
        }
    }

    // After the session (no writer open), once the sends ended (their own folders went with
    // them): every file in the temporary picture folder is named by a text the reader keeps or
    // by the text the reader pane shows.
    void expectNothingUnnamed()
    {
        EXPECT_TRUE(waitUntil([] { return FilesInTempImage().filter(QRegularExpression(QStringLiteral("/send-[^/]*/"))).isEmpty(); }))
            << "a send's files stayed after it ended: " << FilesInTempImage().join(' ').toStdString();
        QStringList named = FilesNamedBy(window()->mailReader()->bodyView()->shownHtml());
        for (const QByteArray &text : CMailTextCache::instance()->texts())
            named << FilesNamedBy(QString::fromUtf8(text));
        QStringList unnamed;
        for (const QString &file : FilesInTempImage())
            if (!named.contains(file))
                unnamed << file;
        EXPECT_TRUE(unnamed.isEmpty()) << "left behind that nothing names: " << unnamed.join(' ').toStdString()
                                       << "\nnamed: " << named.join(' ').toStdString();
    }

    // The program ended: nothing is left in the temporary picture folder.
    void endAndExpectNothingLeft()
    {
        program.finish();
        EXPECT_TRUE(FilesInTempImage().isEmpty()) << "left after the program's end: "
                                                  << FilesInTempImage().join(' ').toStdString();
    }

    // The program started again on the same folders, its window up and the inbox shown.
    void startAgain()
    {
        ASSERT_TRUE(program.start({QStringLiteral("Orvana")}));
        window()->setGeometry(0, 0, 1280, 860);
        ASSERT_GT(accountId(), 0);
        const int inbox = IMailFolder::Instance()->inboxID(accountId());
        ASSERT_TRUE(waitUntil([&] { return IMailList::instance()->currentMailFolder() == inbox; }));
    }

    // The road's first run in a process of its own (this test program, filtered to the first
    // run of the road), with the test's folders and account: its exit code, or the process
    // itself when it is to be killed (`waitForEnd` false).
    QProcess *startFirstRun(int smtpPort)
    {
        m_firstRun = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kFirstRunRoad), road());
        env.insert(QLatin1String(kFirstRunRoot), QString::fromStdString(temp.path()));
        env.insert(QLatin1String(kFirstRunAccount), QString::fromStdString(account.login + "\n" + account.password + "\n"
                                                                           + account.address));
        env.insert(QLatin1String(kFirstRunSmtp), QString::number(smtpPort));
        m_firstRun->setProcessEnvironment(env);
        m_firstRun->setProcessChannelMode(QProcess::ForwardedChannels);
        m_firstRun->start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--gtest_filter=FirstRun/APictureStaysWhileNamedFirstRun.*")});
        EXPECT_TRUE(m_firstRun->waitForStarted(testsupport::kHangLimitMs));
        return m_firstRun.get();
    }

    std::unique_ptr<QProcess> m_firstRun;
};

TEST_P(APictureStaysWhileNamedRoads, EveryMessageCarriesItsPicturesAndNothingIsLeftThatNothingNames)
{
    SmtpRelay relay(servers.smtpPort());
    outgoingPort = relay.port();
    const QString which = road();
    if (which == QLatin1String("saved-ended-started") || which == QLatin1String("killed-during-a-send")) {
        // The first run in a process of its own, ended (or killed) before this one starts the program.
        account = servers.newAccount("pictures", {}, true);
        const bool kill = which == QLatin1String("killed-during-a-send");
        QStringList leftByTheKill;
        if (kill)
            relay.set(SmtpRelay::Hang);
        QProcess *first = startFirstRun(relay.port());
        if (kill) {
            ASSERT_TRUE(waitUntil([&] { return relay.connections() > 0 || first->state() == QProcess::NotRunning; },
                                  3 * testsupport::kHangLimitMs))
                << "the first run never began its send";
            ASSERT_EQ(first->state(), QProcess::Running) << "the first run ended before its send";
            first->kill();
            first->waitForFinished(testsupport::kHangLimitMs);
            leftByTheKill = FilesInTempImage();
            EXPECT_FALSE(leftByTheKill.isEmpty()) << "the killed run's pictures";
            relay.set(SmtpRelay::Forward);
        } else {
            ASSERT_TRUE(first->waitForFinished(3 * testsupport::kHangLimitMs));
            ASSERT_EQ(first->exitCode(), 0) << "the first run failed (its output is above)";
            EXPECT_TRUE(FilesInTempImage().isEmpty()) << "left after the first run's end: "
                                                      << FilesInTempImage().join(' ').toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(startAgain());
        for (const QString &file : leftByTheKill)
            EXPECT_FALSE(QFileInfo::exists(file)) << "left by the killed run after the next start: " << file.toStdString();
        int kept = 0;
        const int drafts = CCMIStorage::getInstance()->GetAccountSystemFolderID(static_cast<unsigned>(accountId()),
                                                                                 FOLDER_TYPE_DRAFTS);
        openFolder(drafts);
        ASSERT_TRUE(waitUntil([&] { return (kept = shownMail(QStringLiteral("Re: Kept over the end"))) != 0; }))
            << "no draft of the reply";
        ASSERT_NO_FATAL_FAILURE(openAndSend(kept, kRedPicture, 1));
        ASSERT_NO_FATAL_FAILURE(expectDelivered({kRedPicture}));
        expectNothingUnnamed();
        endAndExpectNothingLeft();
        return;
    }

    ASSERT_NO_FATAL_FAILURE(startWithAccount("pictures"));
    std::vector<QRgb> expected;
    if (which == QLatin1String("two-drafts-one-after-the-other")) {
        const int mail = receive("Two drafts", "pic.png", kRedPicture);
        ASSERT_NO_FATAL_FAILURE(showMail(mail, kRedPicture, "the mail"));
        const int first = replyKept("Two drafts", kRedPicture), second = replyKept("Two drafts", kRedPicture);
        ASSERT_NO_FATAL_FAILURE(openAndSend(first, kRedPicture, 1));
        ASSERT_NO_FATAL_FAILURE(openAndSend(second, kRedPicture, 2));
        expected = {kRedPicture, kRedPicture};
    } else if (which == QLatin1String("reply-sent-then-shown-again")) {
        const int mail = receive("A green one", "green.png", kRedPicture);
        ASSERT_NO_FATAL_FAILURE(showMail(mail, kRedPicture, "the mail"));
        MailWriterWindow *writer = pressReplyOn(QStringLiteral("A green one"));
        ASSERT_TRUE(writer);
        ASSERT_TRUE(waitUntil([&] { return writer->mailWriter()->isBodyLoaded(); }));
        ASSERT_TRUE(send(writer));
        ASSERT_TRUE(waitUntil([&] { return servers.deliveriesBy(account).size() == 1; }));
        const int other = receive("Something else", "other.png", kBluePicture);
        ASSERT_NO_FATAL_FAILURE(showMail(other, kBluePicture, "another mail"));
        ASSERT_NO_FATAL_FAILURE(showMail(mail, kRedPicture, "the mail shown again"));
        expected = {kRedPicture};
    } else if (which == QLatin1String("forward-sent-then-its-window-opened")) {
        const int mail = receive("Pass it on", "pic.png", kRedPicture);
        ASSERT_NO_FATAL_FAILURE(showMail(mail, kRedPicture, "the mail"));
        MailWriterWindow *writer = pressReplyOn(QStringLiteral("Pass it on"), "m_forwardButton");
        ASSERT_TRUE(writer);
        ASSERT_TRUE(waitUntil([&] { return writer->mailWriter()->isBodyLoaded(); }));
        auto *to = writer->findChild<AddressBar *>(QStringLiteral("m_addresseeEdit"));
        ASSERT_TRUE(to);
        ASSERT_NO_FATAL_FAILURE(click(to));
        type("kim@example.org;");
        ASSERT_TRUE(waitUntil([&] { return to->count() > 0 && !to->item(0)->text().isEmpty(); }));
        ASSERT_TRUE(send(writer));
        ASSERT_TRUE(waitUntil([&] { return servers.deliveriesBy(account).size() == 1; }));
        testsupport::spin(QApplication::doubleClickInterval() + 200);
        const QPoint at = rowPoint(listView(), MailListModel::instance()->indexOfId(mail, 0));
        doubleClick(listView()->viewport(), at);
        MailReaderWindow *own = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (own = MailReaderWindow::findWindow(mail)) != nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return own->reader()->mailId() == mail && own->reader()->pending() == 0; }));
        expectDraws(own->reader()->bodyView(), kRedPicture, "the mail's own window");
        own->close();
        expected = {kRedPicture};
    } else if (which == QLatin1String("failed-then-sent-again")) {
        const int mail = receive("Down and up", "pic.png", kRedPicture);
        ASSERT_NO_FATAL_FAILURE(showMail(mail, kRedPicture, "the mail"));
        const int first = replyKept("Down and up", kRedPicture), second = replyKept("Down and up", kRedPicture);
        ASSERT_NO_FATAL_FAILURE(openAndSend(first, kRedPicture, 1));
        relay.set(SmtpRelay::Down);
        MailWriterWindow *writer = openDraft(second);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(send(writer));
        ASSERT_TRUE(waitUntil([&] {
            return CCMIStorage::getInstance()->sendStatus(static_cast<unsigned>(second)) == kSendFailed;
        })) << "the send never failed";
        relay.set(SmtpRelay::Forward);
        ASSERT_NO_FATAL_FAILURE(openAndSend(second, kRedPicture, 2));
        expected = {kRedPicture, kRedPicture};
    } else if (which == QLatin1String("two-mails-pictures-of-one-name")) {
        const int red = receive("The red one", "pic.png", kRedPicture), blue = receive("The blue one", "pic.png", kBluePicture);
        ASSERT_NO_FATAL_FAILURE(showMail(red, kRedPicture, "the red mail"));
        const int toRed = replyKept("The red one", kRedPicture);
        ASSERT_NO_FATAL_FAILURE(openAndSend(toRed, kRedPicture, 1));
        openFolder(IMailFolder::Instance()->inboxID(accountId()));
        ASSERT_NO_FATAL_FAILURE(showMail(blue, kBluePicture, "the blue mail"));
        const int toBlue = replyKept("The blue one", kBluePicture);
        ASSERT_NO_FATAL_FAILURE(openAndSend(toBlue, kBluePicture, 2));
        openFolder(IMailFolder::Instance()->inboxID(accountId()));
        ASSERT_NO_FATAL_FAILURE(showMail(red, kRedPicture, "the red mail shown again"));
        ASSERT_NO_FATAL_FAILURE(showMail(blue, kBluePicture, "the blue mail shown again"));
        expected = {kRedPicture, kBluePicture};
    } else {
        FAIL() << "no such road " << which.toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(expectDelivered(expected));
    expectNothingUnnamed();
    endAndExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Roads, APictureStaysWhileNamedRoads,
                         ::testing::Values("two-drafts-one-after-the-other", "reply-sent-then-shown-again",
                                           "forward-sent-then-its-window-opened", "failed-then-sent-again",
                                           "saved-ended-started", "two-mails-pictures-of-one-name",
                                           "killed-during-a-send"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return QString::fromLatin1(info.param).replace('-', '_').toStdString();
                         });

// The first run of a road that ends the program or is killed, in a process of its own started
// by the road's test: a reply to a picture mail kept as a draft, then the program ended; or
// the reply sent while the server hangs, until the test kills the process.
class APictureStaysWhileNamedFirstRun : public APictureStaysWhileNamedRoads {};

TEST_P(APictureStaysWhileNamedFirstRun, UpToItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("pictures"));
    const int mail = receive("Kept over the end", "pic.png", kRedPicture);
    ASSERT_NO_FATAL_FAILURE(showMail(mail, kRedPicture, "the mail"));
    if (road() == QLatin1String("killed-during-a-send")) {
        MailWriterWindow *writer = pressReplyOn(QStringLiteral("Kept over the end"));
        ASSERT_TRUE(writer);
        ASSERT_TRUE(waitUntil([&] { return writer->mailWriter()->isBodyLoaded(); }));
        ASSERT_TRUE(send(writer));
        waitUntil([] { return false; }, 3 * testsupport::kHangLimitMs); // the test kills this process
        FAIL() << "the first run was never killed";
    }
    replyKept("Kept over the end", kRedPicture);
    endAndExpectNothingLeft();
}

// A picture the send cannot find stops it, with a sentence naming the picture in the window's
// language: a new mail with a pasted picture whose file went before Send. Nothing is sent and
// the writer stays with the mail.
class APictureStaysWhileNamedRefusal : public PersonHarms {};

TEST_P(APictureStaysWhileNamedRefusal, ASendWhosePictureIsGoneStopsAndSaysWhich)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("refusal"));
    ASSERT_NO_FATAL_FAILURE(clickTool("m_writeMailButton"));
    MailWriterWindow *writer = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (writer = personreach::shownTopLevel<MailWriterWindow>()) && writer->mailWriter()->isBodyLoaded();
    }));
    auto *to = writer->findChild<AddressBar *>(QStringLiteral("m_addresseeEdit"));
    ASSERT_TRUE(to);
    ASSERT_NO_FATAL_FAILURE(click(to));
    type("kim@example.org;");
    ASSERT_TRUE(waitUntil([&] { return to->count() > 0 && !to->item(0)->text().isEmpty(); }));
    ASSERT_NO_FATAL_FAILURE(typeInto(writer->findChild<QWidget *>(QStringLiteral("m_subjectEdit")), "A picture"));

    // A picture copied elsewhere, pasted into the text.
    QImage copied(kWidth, kHeight, QImage::Format_RGB32);
    copied.fill(kRedPicture);
    QApplication::clipboard()->setImage(copied);
    QWebViewEdit *editor = writer->mailWriter()->bodyEditor();
    ASSERT_NO_FATAL_FAILURE(click(editor));
    x.press(XK_v, true);
    QString source;
    ASSERT_TRUE(waitUntil([&] {
        QVariant answer;
        WebRunScript(editor->htmlPage(), QStringLiteral("document.images.length ? document.images[0].src : ''"), &answer);
        return !(source = answer.toString()).isEmpty();
    })) << "the picture was not pasted";
    const QString file = QUrl(source).toLocalFile();
    ASSERT_TRUE(QFile::remove(file)) << file.toStdString();

    QString said;
    handlers[QStringLiteral("Messagebox")] = [&](QDialog *box) {
        said = static_cast<Messagebox *>(box)->text();
        shoot(box, "refusal");
        box->done(QMessageBox::Ok);
    };
    click(writer->findChild<QPushButton *>(QStringLiteral("m_sendBtn")));
    ASSERT_TRUE(waitUntil([&] { return !said.isEmpty(); })) << "the send said nothing";
    EXPECT_EQ(said, QCoreApplication::translate("IMailSender",
                                                "The mail was not sent: the picture \"%1\" in it cannot be found. "
                                                "Insert the picture again or take it out, then send the mail again.")
                        .arg(QFileInfo(file).fileName()));
    if (QLatin1String(GetParam()) == QLatin1String("zh_CN")) {
        EXPECT_TRUE(said.contains(QStringLiteral("邮件未发送"))) << said.toStdString();
    }
    EXPECT_EQ(personreach::shownTopLevel<MailWriterWindow>(), writer) << "the writer stays with the mail";
    // Refused before anything was queued: no send of the mail began.
    EXPECT_NE(CCMIStorage::getInstance()->sendStatus(static_cast<unsigned>(writer->mailWriter()->mailId())), kSendSending);
    EXPECT_TRUE(servers.deliveriesBy(account).empty());
    handlers[QStringLiteral("Messagebox")] = [](QDialog *box) { box->done(QMessageBox::Discard); };
    writer->close();
    handlers.erase(QStringLiteral("Messagebox"));
}

INSTANTIATE_TEST_SUITE_P(Languages, APictureStaysWhileNamedRefusal, ::testing::Values("zh_CN", "en"));

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(APictureStaysWhileNamedFirstRun);
INSTANTIATE_TEST_SUITE_P(FirstRun, APictureStaysWhileNamedFirstRun, ::testing::ValuesIn(FirstRunRoads()));

} // namespace personharms

// How long a person waits for a mail with a large body, and whether the
// views keep drawing meanwhile: plain text (the parser makes it one block of
// lines joined by <br>), one-block HTML and many-block HTML (a paragraph for
// each line), each of 1, 2.5 and 5 MB, from the click until the first screen
// of the body is drawn in the reader pane, in the window of an .eml file,
// and in the writers of a reply and a forward (the whole mail quoted). Each
// round takes a mail the core has not read yet, so its store read and parse
// count too.
//
// The first screen, by two rules side by side: the view's load stage is
// Shown (its cover lifted) and WebEngine's widget in the view has painted
// after that (an event, the bench's first rule); and the first frame in
// which the text's first line is drawn, read from the view's own pixels:
// from Shown on, the view is grabbed at each paint of WebEngine's widget
// (and every 20 ms) until the band where the page lays that line out holds
// its ink (pixels far from the band's most common colour). While the writers
// open, a key is typed every 150 ms until 3 s after their first screen; the
// longest stop of drawing is the larger of two stalls from the click on:
// the longest time the page's renderer took to answer a script of nothing
// sent every 50 ms (it draws the page, the caret and the typed text on the
// thread that answers, so while it lays a text out it neither answers nor
// draws), and the longest time between two ticks of a 10 ms timer on the GUI
// thread (the cover and the rest of the window are drawn there). The paints
// of WebEngine's widget in the view are counted too. Whether every typed word
// reached the body, in order and above the quote, is said.
//
// Prints, per case and view, the median, fastest and slowest round and the
// machine's load. A further case, one-block HTML of 5 MB with a leading
// comment, a root rule of great weight and its root's own important display
// style, takes the time of the plain one-block HTML when the hold that keeps
// a large text out of sight while it loads is out of the mail's reach; the
// last, the many-block paragraphs of 5 MB styled by a sheet of the mail's
// own, that of the many-block HTML when the mail's own harmless rules keep
// its text in parts. Then the writers of a small mail whose root carries
// 20,000 attributes, beside those of a plain small mail.
// Needs an X display (WebEngine does not render offscreen):
//
//   xvfb-run -a build/<type>/bench-bin/large_body_bench [rounds] [case] [whole] [rows]
//
// where a case's name starts with `case` ("plain 5", "many-block") when one
// is given ("" for all), "whole" has the views lay a large text out whole,
// not part by part, for the figures beside each other, and "rows" prints
// each round as a line for a program (large_body_beside.sh, which runs the
// bench beside a build of an earlier commit).

#include "LargeBodyMails.h"
#include "WebViewBench.h"

#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"
#include "compose/MailWriter.h"

#include "kelvane/IMail.h"

#include "basewidgets/QWebViewEdit.h"
// The bench also runs built against earlier commits (large_body_beside.sh),
// some of which have no door for page scripts: its own test script then goes
// in through WebEngine's script collection.
#if __has_include("basewidgets/PageScripts.h")
#include "basewidgets/PageScripts.h"
#define ORVANA_BENCH_PAGE_DOOR 1
#else
#include <QJsonDocument>
#include <QWebEngineScriptCollection>
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QWebEnginePage>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWebEngineScript>

#include <algorithm>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kWaitMs = 10 * 60 * 1000;
constexpr int kKeyEveryMs = 150;
constexpr int kTypeAfterShownMs = 3000;

const largebody::Case kBenchCases[] = {
    {"plain 1 MB", largebody::Kind::Plain, largebody::kMiB},
    {"plain 2.5 MB", largebody::Kind::Plain, 5 * largebody::kMiB / 2},
    {"plain 5 MB", largebody::Kind::Plain, 5 * largebody::kMiB},
    {"one-block HTML 1 MB", largebody::Kind::OneBlockHtml, largebody::kMiB},
    {"one-block HTML 2.5 MB", largebody::Kind::OneBlockHtml, 5 * largebody::kMiB / 2},
    {"one-block HTML 5 MB", largebody::Kind::OneBlockHtml, 5 * largebody::kMiB},
    {"many-block HTML 1 MB", largebody::Kind::ManyBlockHtml, largebody::kMiB},
    {"many-block HTML 2.5 MB", largebody::Kind::ManyBlockHtml, 5 * largebody::kMiB / 2},
    {"many-block HTML 5 MB", largebody::Kind::ManyBlockHtml, 5 * largebody::kMiB},
    largebody::kOwnRuleCase,
    largebody::kOwnSheetCase,
};

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Where the page lays the first line out (the tests' PageLines.js), added to
// every document the page makes from now on, and asked for.
void addLineScript(QWebEnginePage *page)
{
#ifdef ORVANA_BENCH_PAGE_DOOR
    AddPageScripts(page, {QStringLiteral(ORVANA_CLIENT_TESTS_DIR "/PageLines.js")});
#else
    QFile file(QStringLiteral(ORVANA_CLIENT_TESTS_DIR "/PageLines.js"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    QWebEngineScript script;
    script.setName(file.fileName());
    script.setSourceCode(QString::fromUtf8(file.readAll()));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    page->scripts().insert(script);
#endif
}

void askLineBox(QWebEnginePage *page, const std::function<void(const QVariant &)> &answer)
{
#ifdef ORVANA_BENCH_PAGE_DOOR
    CallPageFunction(page, "orvanaTestLineBox", {largebody::firstLine()}, answer);
#else
    const QByteArray mark = QJsonDocument(QJsonArray{largebody::firstLine()}).toJson(QJsonDocument::Compact);
    page->runJavaScript(QStringLiteral("orvanaTestLineBox(%1)").arg(QString::fromUtf8(mark.mid(1, mark.size() - 2))),
                        QWebEngineScript::ApplicationWorld, answer);
#endif
}

bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < kWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Watches one view from its click on: when it showed its text, when
// WebEngine's widget in it painted, and how long the GUI thread stood still.
class DrawWatch : public QObject {
public:
    explicit DrawWatch(const QElapsedTimer &clock) : m_clock(clock)
    {
        qApp->installEventFilter(this);
        m_tick.setInterval(10);
        QObject::connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
        m_lastTick = m_clock.elapsed();
        m_tick.start();
    }
    ~DrawWatch() override { qApp->removeEventFilter(this); }

    void watch(HtmlView *view)
    {
        m_view = view;
        // The renderer's stalls: a script of nothing at a time, answered
        // when its thread is free.
        QObject::connect(&m_ping, &QTimer::timeout, this, [this] {
            if (m_pingSent >= 0 || !m_view || !m_view->htmlPage())
                return;
            m_pingSent = m_clock.elapsed();
            const std::weak_ptr<char> alive = m_alive;
            m_view->htmlPage()->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                                              [this, alive](const QVariant &) {
                                                  if (alive.expired() || m_pingSent < 0)
                                                      return;
                                                  m_longestPing = std::max(m_longestPing, m_clock.elapsed() - m_pingSent);
                                                  m_pingSent = -1;
                                              });
        });
        m_ping.start(50);
        if (view->loadStage() == HtmlView::LoadStage::Shown)
            shownNow();
        QObject::connect(view, &HtmlView::loadStageChanged, this, [this](HtmlView::LoadStage stage) {
            if (stage == HtmlView::LoadStage::Shown && m_shown < 0)
                shownNow();
        });
        QObject::connect(&m_look, &QTimer::timeout, this, [this] { look(); });
        m_look.setInterval(20);
    }
    // Ms from the click to the first screen; -1 before it.
    qint64 firstScreen() const { return m_firstScreen; }
    // Ms from the click to the first grab of the view that shows the first
    // line's ink; -1 before it (or when the line is not on the first screen).
    qint64 firstLine() const { return m_firstLine; }
    bool lineSought() const { return m_lineSought; }
    qint64 shown() const { return m_shown; }
    // Longest time the renderer took to answer.
    qint64 longestRendererStall() const { return m_longestPing; }
    qint64 longestTickGap() const { return m_longestTickGap; }
    int frames() const { return m_frames; }
    void stop()
    {
        m_tick.stop();
        m_ping.stop();
        m_look.stop();
        // One still out counts until now.
        if (m_pingSent >= 0)
            m_longestPing = std::max(m_longestPing, m_clock.elapsed() - m_pingSent);
        m_alive.reset();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The paints of the bench's own grabs are not the view's.
        if ((event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) && m_view && !m_grabbing
            && watched->isWidgetType() && m_shown >= 0) {
            auto *widget = static_cast<QWidget *>(watched);
            QWidget *cover = m_view->coverWidget();
            if (widget != m_view && m_view->isAncestorOf(widget) && widget != cover && !cover->isAncestorOf(widget))
                frame();
        }
        return false;
    }

private:
    void frame()
    {
        if (m_firstScreen < 0)
            m_firstScreen = m_clock.elapsed();
        ++m_frames;
        if (m_lineSought && m_firstLine < 0 && !m_lookPending) {
            // Grabbed from the event loop, not inside the paint.
            m_lookPending = true;
            QTimer::singleShot(0, this, [this] {
                m_lookPending = false;
                look();
            });
        }
    }

    // The view showed its text: where the page lays the first line out is
    // asked for, and the view's pixels are read from now on.
    void shownNow()
    {
        m_shown = m_clock.elapsed();
        if (!m_view || !m_view->htmlPage())
            return;
        m_lineSought = true;
        m_look.start();
        const std::weak_ptr<char> alive = m_alive;
        askLineBox(m_view->htmlPage(), [this, alive](const QVariant &box) {
            if (alive.expired())
                return;
            const QVariantList b = box.toList();
            if (b.size() != 4) {
                m_lineSought = false;
                return;
            }
            m_band = QRect(QPoint(int(b[0].toDouble()), int(b[1].toDouble())),
                           QPoint(int(b[2].toDouble()) - 1, int(b[3].toDouble()) - 1));
            for (const auto &seen : m_seen)
                if (m_firstLine < 0 && inked(seen.second))
                    m_firstLine = seen.first;
            m_seen.clear();
        });
    }

    // The view grabbed now: whether the first line's band holds its ink (until
    // the band is known, the grabs wait for it).
    void look()
    {
        if (!m_lineSought || m_firstLine >= 0 || !m_view)
            return;
        const qint64 now = m_clock.elapsed();
        m_grabbing = true;
        const QImage image = m_view->grab().toImage();
        m_grabbing = false;
        if (m_band.isNull()) {
            if (m_seen.size() < 50)
                m_seen.emplace_back(now, image);
            return;
        }
        if (inked(image))
            m_firstLine = now;
        if (m_firstLine >= 0)
            m_look.stop();
    }

    // Letters drawn in the band: enough pixels far from its most common
    // colour (the page's background there).
    bool inked(const QImage &image) const
    {
        const QRect band = m_band.intersected(image.rect());
        if (band.width() < 10 || band.height() < 4)
            return false;
        std::map<QRgb, int> counts;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                ++counts[image.pixel(x, y)];
        const QRgb ground = std::max_element(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
                                return a.second < b.second;
                            })->first;
        int ink = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (std::abs(qRed(p) - qRed(ground)) + std::abs(qGreen(p) - qGreen(ground)) +
                        std::abs(qBlue(p) - qBlue(ground)) > 150)
                    ++ink;
            }
        return ink >= 20;
    }
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_longestTickGap = std::max(m_longestTickGap, now - m_lastTick);
        m_lastTick = now;
    }

    const QElapsedTimer &m_clock;
    QPointer<HtmlView> m_view;
    QTimer m_tick;
    qint64 m_shown = -1;
    qint64 m_firstScreen = -1;
    qint64 m_firstLine = -1;
    bool m_lineSought = false;
    bool m_lookPending = false;
    bool m_grabbing = false;
    QTimer m_look;
    QRect m_band;  // where the first line is laid out, in the view
    std::vector<std::pair<qint64, QImage>> m_seen;  // grabs before the band was known
    QTimer m_ping;
    qint64 m_pingSent = -1;
    qint64 m_longestPing = 0;
    std::shared_ptr<char> m_alive = std::make_shared<char>();
    qint64 m_lastTick = 0;
    qint64 m_longestTickGap = 0;
    int m_frames = 0;
};

// What one view did in one round.
struct Round {
    double firstScreen = -1;  // ms from the click
    double firstLine = -1;    // ms from the click to the first line's ink
    double drawingStop = -1;  // writers: the longest stop of drawing, ms
    std::string note;
};

class Bench {
public:
    Bench(const WebViewBench &views, MailReader *pane) : m_views(views), m_pane(pane) {}

    int importMail(const std::string &text) { return m_views.importMail(text); }

    Round reader(const std::string &text)
    {
        const int id = importMail(text);
        QElapsedTimer clock;
        clock.start();
        DrawWatch watch(clock);
        m_pane->setMailId(id);
        // Watched from the new text on: what the pane showed before counts
        // for nothing.
        laidOutWhole(m_pane->bodyView());
        watch.watch(m_pane->bodyView());
        Round round;
        if (waitFor([&] { return watch.firstScreen() >= 0 && (watch.firstLine() >= 0 || !watch.lineSought()); })) {
            round.firstScreen = double(watch.firstScreen());
            round.firstLine = double(watch.firstLine());
        }
        return round;
    }

    Round emlWindow(const std::string &text)
    {
        const QString path = QString::fromStdString(m_views.folder()) + QStringLiteral("/mail-%1.eml").arg(++m_files);
        QFile file(path);
        Round round;
        if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()))
            return round;
        file.close();
        QElapsedTimer clock;
        clock.start();
        DrawWatch watch(clock);
        const int id = IMail::instance()->openEmlFile(path);
        MailReaderWindow *window = id > 0 ? MailReaderWindow::showMail(id) : nullptr;
        if (!window)
            return round;
        laidOutWhole(window->reader()->bodyView());
        watch.watch(window->reader()->bodyView());
        window->setFilePath(path);
        if (waitFor([&] { return watch.firstScreen() >= 0 && (watch.firstLine() >= 0 || !watch.lineSought()); })) {
            round.firstScreen = double(watch.firstScreen());
            round.firstLine = double(watch.firstLine());
        }
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return round;
    }

    // `type`: the writer's (1 a reply, 3 a forward).
    Round writer(const std::string &text, int type)
    {
        const int id = importMail(text);
        QElapsedTimer clock;
        clock.start();
        DrawWatch watch(clock);
        auto writer = std::make_unique<MailWriter>(id, type);
        const qint64 constructed = clock.elapsed();
        QWebViewEdit *editor = writer->bodyEditor();
        laidOutWhole(editor);
        watch.watch(editor);
        // When the body reached each stage of its load, for where the time goes.
        std::string stages;
        QObject::connect(editor, &HtmlView::loadStageChanged, writer.get(), [&](HtmlView::LoadStage stage) {
            stages += std::string(stages.empty() ? "" : ", ") + HtmlView::loadStageName(stage) + " "
                + std::to_string(clock.elapsed());
        });
        writer->resize(900, 700);
        writer->show();
        writer->activateWindow();
        editor->setFocus();
        // Typed at a person's pace from the click until a while after the
        // first screen.
        const QString typed = QStringLiteral("one two three four five six seven eight nine ten eleven twelve "
                                             "thirteen fourteen fifteen sixteen seventeen eighteen nineteen twenty ")
                                  .repeated(8);
        int next = 0;
        QTimer keys;
        keys.setInterval(kKeyEveryMs);
        QObject::connect(&keys, &QTimer::timeout, writer.get(), [&] {
            if (next < typed.size())
                QTest::keyClick(editor->inputWidget(), typed.at(next++).toLatin1());
        });
        keys.start();
        Round round;
        const bool drawn = waitFor([&] {
            return watch.firstScreen() >= 0 && clock.elapsed() > watch.shown() + kTypeAfterShownMs &&
                   (watch.firstLine() >= 0 || !watch.lineSought());
        });
        keys.stop();
        watch.stop();
        if (drawn) {
            round.firstScreen = double(watch.firstScreen());
            round.firstLine = double(watch.firstLine());
            round.drawingStop = double(std::max(watch.longestRendererStall(), watch.longestTickGap()));
        }
        waitFor([&] { return writer->isBodyLoaded(); });
        bool ok = false;
        const QString body = editor->getPlainText(&ok);
        const QString words = typed.left(next).simplified();
        const int at = body.simplified().indexOf(words);
        round.note = "constructed " + std::to_string(constructed) + ", " + stages + "; " + std::to_string(next)
            + " keys; page paints " + std::to_string(watch.frames()) + "; renderer still at most "
            + std::to_string(watch.longestRendererStall()) + " ms; GUI thread still at most "
            + std::to_string(watch.longestTickGap()) + " ms; typed words "
            + (ok && at >= 0 && at < 40 ? "at the top of the body" : at >= 0 ? "in the body, low" : "MISSING");
        return round;
    }

    // Times the views laying a large text out whole, as they did before
    // they laid it out part by part.
    void setLaysOutWhole(bool whole) { m_whole = whole; }

private:
    // Before the text is laid out: the parts are made when its hold is
    // lifted, after it has been read.
    void laidOutWhole(HtmlView *view) const
    {
        addLineScript(view->htmlPage());
        if (m_whole && view->htmlPage())
            view->htmlPage()->setLaysOutInParts(false);
    }

    bool m_whole = false;
    const WebViewBench &m_views;
    MailReader *m_pane;
    int m_files = 0;
};

// A small mail (131 KB) whose root carries 20,000 attributes: a reply or a
// forward takes them off the root, which should cost what a plain small
// mail's quote costs.
std::string manyRootAttributes()
{
    std::string m = "From: Sam <sam@x.example>\r\nTo: bob@x.com\r\nSubject: root attributes\r\n"
                    "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html";
    for (int n = 0; n < 20000; ++n)
        m += " a" + std::to_string(n) + "=\"x\"";
    return m + "><body><p>the mail's words</p></body></html>\r\n";
}

std::string smallHtml()
{
    return "From: Sam <sam@x.example>\r\nTo: bob@x.com\r\nSubject: plain small\r\n"
           "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
           "<html><body><p>the mail's words</p></body></html>\r\n";
}

// With "rows": each round of each view as a line for a program to read
// (large_body_beside.sh): "row", the case, the view, the ms to the first
// line drawn, the longest stop of drawing (-1: not a writer), the load.
bool rowsWanted = false;

void row(const char *what, const char *view, const Round &r)
{
    if (rowsWanted)
        std::printf("row\t%s\t%s\t%.0f\t%.0f\t%s\n", what, view, r.firstLine, r.drawingStop, loadAverage().c_str());
    std::fflush(stdout);
}

void report(const char *what, const char *view, const std::vector<Round> &rounds)
{
    std::vector<double> first, lines, stops;
    for (const Round &r : rounds) {
        first.push_back(r.firstScreen);
        lines.push_back(r.firstLine);
        stops.push_back(r.drawingStop);
    }
    std::sort(first.begin(), first.end());
    std::sort(lines.begin(), lines.end());
    std::sort(stops.begin(), stops.end());
    if (first.front() < 0) {
        std::printf("%-24s %-8s NOT SHOWN\n", what, view);
        return;
    }
    std::printf("%-24s %-8s first screen median %6.0f ms  min %6.0f  max %6.0f", what, view, first[first.size() / 2],
                first.front(), first.back());
    if (lines.front() >= 0)
        std::printf("  | first line drawn median %6.0f ms  min %6.0f  max %6.0f", lines[lines.size() / 2],
                    lines.front(), lines.back());
    else
        std::printf("  | first line drawn: not seen in every round");
    if (stops.front() >= 0)
        std::printf("  | drawing stop median %5.0f ms  max %5.0f", stops[stops.size() / 2], stops.back());
    std::printf("  (%zu rounds, load %s)\n", first.size(), loadAverage().c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    WebViewBench views;
    if (!views.start(argc, argv, "/tmp/orvana-largebody-XXXXXX"))
        return 1;
    auto pane = std::make_unique<MailReader>();
    pane->resize(900, 700);
    pane->show();
    Bench bench(views, pane.get());
    bool whole = false;
    for (int i = 3; i < argc; ++i) {
        whole = whole || std::string(argv[i]) == "whole";
        rowsWanted = rowsWanted || std::string(argv[i]) == "rows";
    }
    bench.setLaysOutWhole(whole);
    std::printf("large texts laid out %s\n", whole ? "whole" : "part by part");
    std::printf("load before: %s\n", loadAverage().c_str());
    std::vector<largebody::Case> cases(std::begin(kBenchCases), std::end(kBenchCases));
    if (argc > 2 && argv[2][0]) {
        const std::string wanted = argv[2];
        cases.erase(std::remove_if(cases.begin(), cases.end(),
                                   [&](const largebody::Case &c) { return std::string(c.name).rfind(wanted, 0) != 0; }),
                    cases.end());
    }
    for (const largebody::Case &c : cases) {
        const std::string text = largebody::message(c);
        std::vector<Round> reader, eml, reply, forward;
        for (int round = 0; round < rounds; ++round) {
            reader.push_back(bench.reader(text));
            row(c.name, "reader", reader.back());
            eml.push_back(bench.emlWindow(text));
            row(c.name, ".eml", eml.back());
            reply.push_back(bench.writer(text, 1));
            std::printf("%-24s reply: %s\n", c.name, reply.back().note.c_str());
            row(c.name, "reply", reply.back());
            forward.push_back(bench.writer(text, 3));
            std::printf("%-24s forward: %s\n", c.name, forward.back().note.c_str());
            row(c.name, "forward", forward.back());
        }
        report(c.name, "reader", reader);
        report(c.name, ".eml", eml);
        report(c.name, "reply", reply);
        report(c.name, "forward", forward);
    }
    const std::pair<const char *, std::string> small[] = {{"small HTML", smallHtml()},
                                                          {"root of 20,000 attrs", manyRootAttributes()}};
    for (const auto &c : small) {
        if (argc > 2 && std::string(c.first).rfind(argv[2], 0) != 0)
            continue;
        std::vector<Round> reply, forward;
        for (int round = 0; round < rounds; ++round) {
            reply.push_back(bench.writer(c.second, 1));
            std::printf("%-24s reply: %s\n", c.first, reply.back().note.c_str());
            forward.push_back(bench.writer(c.second, 3));
            std::printf("%-24s forward: %s\n", c.first, forward.back().note.c_str());
        }
        report(c.first, "reply", reply);
        report(c.first, "forward", forward);
    }
    pane.reset();
    return 0;
}

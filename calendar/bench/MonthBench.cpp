// Figures of the month page: the median time to lay out and paint a
// 1000 x 700 page holding 2,000 activities over its 42 days (some over
// several days, some empty rows), once over a fake facade and once over the
// real core with a temporary store, and of one resize of the page.
//
//   fennwick_month_bench [rounds]
#include "FakeCalendar.h"
#include "RealCalendar.h"

#include "month/ActionMonthView.h"
#include "month/Month.h"

#include "testsupport/PrivateHomes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

const QDate kShown(2025, 6, 15);
const QDate kFirst(2025, 5, 25);
constexpr int kActivities = 2000;

// Activity i: mostly one-hour ones, every 25th over three days.
void makeActivities(const std::function<void(const QDateTime &, const QDateTime &, const QString &)> &add)
{
    for (int i = 0; i < kActivities; ++i) {
        const QDate day = kFirst.addDays(i % 42);
        const QDateTime start(day, QTime(8 + i % 10, (i * 7) % 60));
        const QDateTime end = i % 25 == 0 ? start.addDays(2) : start.addSecs(3600);
        add(start, end, QStringLiteral("Activity %1 with a subject long enough to be cut").arg(i));
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Lays out and paints the page `rounds` times, then resizes it; prints both.
void measure(const char *name, int rounds)
{
    Month page;
    page.resize(1000, 700);
    page.setDate(kShown);
    page.show();
    QCoreApplication::processEvents();
    QImage image(page.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> layouts;
    for (int round = 0; round < rounds; ++round) {
        layouts.push_back(timed([&] {
            page.view()->reload();
            page.render(&image);
        }));
    }
    std::vector<double> resizes;
    for (int round = 0; round < rounds; ++round) {
        const QSize size = round % 2 ? QSize(1000, 700) : QSize(1200, 860);
        resizes.push_back(timed([&] {
            page.resize(size);
            QCoreApplication::sendPostedEvents();
            QImage resized(page.size(), QImage::Format_ARGB32_Premultiplied);
            page.render(&resized);
        }));
    }
    std::printf("%-10s layout and paint: median %.1f ms   resize: median %.1f ms   (%d rounds)\n", name,
                median(layouts), median(resizes), rounds);
}

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The run's home and XDG folders, where Qt and Mesa keep what they keep per person.
    const QTemporaryDir homes;
    if (homes.isValid())
        testsupport::usePrivateHomes(homes.path());
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::printf("month page 1000 x 700, %d activities over 42 days\n", kActivities);
    {
        FakeCalendar fake;
        fake.recording = false;
        fake.addCalendar(1, QStringLiteral("#2e94d1"));
        makeActivities([&](const QDateTime &start, const QDateTime &end, const QString &subject) {
            fake.addAction(start, end, subject)->remindCount = subject.size() % 2 ? 15 : 0;
        });
        // Empty rows, as the store leaves them above used ones in a span.
        for (int i = 0; i < 42; i += 3)
            fake.days[kFirst.addDays(i)].prepend(QSharedPointer<CalendarActionData>());
        measure("fake", rounds);
    }
    {
        RealCalendar core;
        const int local = core.localCalendar();
        if (!core.ok() || local <= 0) {
            std::fprintf(stderr, "cannot open a calendar store\n");
            return 1;
        }
        makeActivities([&](const QDateTime &start, const QDateTime &end, const QString &subject) {
            auto action = QSharedPointer<CalendarActionData>::create();
            action->calendarId = local;
            action->startTime = start;
            action->endTime = end;
            action->subject = subject;
            core.facade()->addAction(action);
        });
        measure("real core", rounds);
        // What the cells ask of the core in one layout, without widgets.
        std::vector<double> queries;
        for (int round = 0; round < rounds; ++round) {
            queries.push_back(timed([&] {
                ICalendar *calendar = core.facade();
                calendar->setMonthViewRange(kFirst, kFirst.addDays(41));
                for (int i = 0; i < 42; ++i) {
                    const QDate day = kFirst.addDays(i);
                    calendar->holiday(day);
                    calendar->lunarCalendar(day);
                    const auto actions = calendar->allActionsByDate(day);
                    for (int k = 0; k < std::min(3, int(actions.size())); ++k)
                        calendar->actionCalendar(actions.at(k));
                }
            }));
        }
        std::printf("real core  the cells' calls alone: median %.1f ms\n", median(queries));
    }
    return 0;
}

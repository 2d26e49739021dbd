// The program's start on one clock, written to the program log.

#include "shell/StartTimeline.h"

#include "services/OrvanaLog.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <log4cpp/Category.hh>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<const char *, double>> &marks()
{
    static std::vector<std::pair<const char *, double>> steps;
    return steps;
}

double monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void writeMarks()
{
    std::string line;
    char buffer[64];
    for (const auto &step : marks()) {
        std::snprintf(buffer, sizeof buffer, "%s%s %.1f", line.empty() ? "" : ", ", step.first, step.second);
        line += buffer;
    }
    OrvanaLog().info("start timeline: %s", line.c_str());
}

// Waits for a widget's first paint that counts, and marks its step once the
// paint (and the flush to the screen that follows it in the same pass) is
// done.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget *watched, const char *step, bool needsRows)
        : QObject(watched), m_step(step), m_needsRows(needsRows)
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && counts(watched)) {
            m_seen = true;
            watched->removeEventFilter(this);
            const char *step = m_step;
            QTimer::singleShot(0, this, [this, step] {
                StartTimeline::mark(step);
                writeMarks();
                deleteLater();
            });
        }
        return false;
    }

private:
    bool counts(QObject *watched) const
    {
        if (!m_needsRows)
            return true;
        const auto *view = qobject_cast<const QAbstractItemView *>(watched->parent());
        return view && view->model() && view->model()->rowCount() > 0;
    }

    const char *m_step;
    bool m_needsRows;
    bool m_seen = false;
};

} // namespace

void StartTimeline::mark(const char *step)
{
    // A start has a dozen steps; a process that makes many windows (the
    // tests) keeps only its first marks.
    if (marks().size() < 64)
        marks().emplace_back(step, monotonicMs());
}

void StartTimeline::watch(QWidget *window, QWidget *list)
{
    if (window)
        new FirstPaint(window, "shown", false);
    if (list)
        new FirstPaint(list, "list", true);
}

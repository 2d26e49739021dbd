// A program with a widget on Qt's offscreen platform, as the widget tests run, whose paint
// event loses 43 bytes: code of its own that the platform plugin's event dispatcher calls. The
// leak report of the sanitizer build must name that leak, whatever the unwinder's settings, and
// nothing of the plugin's own (LeakReportTest.cpp). Prints "painted" once it painted.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class LosingWidget : public QWidget {
public:
    bool painted = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (painted)
            return;
        painted = true;
        char *volatile lost = new char[43];
        lost[0] = 1;
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool painted = false;
    {
        LosingWidget widget;
        widget.resize(120, 80);
        widget.show();
        app.exec();
        painted = widget.painted;
    }
    // The leak check ends the process without flushing what stdio holds.
    std::puts(painted ? "painted" : "not painted");
    std::fflush(stdout);
    return 0;
}

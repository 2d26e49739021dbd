// The main program: the start shared with the end-to-end walk-through
// (StartUp::Program), around the event loop.
#include "shell/StartTimeline.h"
#include "shell/StartUp.h"

#include "basewidgets/HtmlProfile.h"

#include <QApplication>
#include <QStringList>

namespace {

// The edition's title names its instance marker, its crash reports and its
// window; the switch gives each program its own.
#ifdef ORVANA_UDISK_EDITION
const char kAppTitle[] = "OrvanaUDisk";
#else
const char kAppTitle[] = "Orvana";
#endif

} // namespace

int main(int argc, char *argv[])
{
    StartTimeline::mark("main");
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    StartUp::beforeApplication(QString::fromLatin1(kAppTitle));
    // Qt sees only the program's own path: the user's arguments are ours, and
    // the platform comes from QT_QPA_PLATFORM.
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    StartTimeline::mark("application");

    StartUp::Program program;
    const bool runs = program.start(arguments);
    if (runs) {
        app.exec();
        program.finish();
    }
    KeepOpenGlDriversLoaded();
    return runs ? 0 : program.exitCode();
}

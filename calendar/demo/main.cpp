// fennwick_demo: the calendar page in a window of its own over the real
// calendar core, to try the page as a new user would.
//
//   fennwick_demo [store]   the calendar store to use; by default
//                           "CalendarStore.db" in the user's data folder
#include "DemoWindow.h"

#include "kelvane/ICalendar.h"

#include "db/CalendarDB.h"

#include "basewidgets/UiLanguage.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("fennwick_demo"));
    const UiTranslation translation(ChooseUiLanguage());
    if (!translation.problem().isEmpty())
        std::fprintf(stderr, "fennwick_demo: %s\n", qPrintable(translation.problem()));
    QString store = app.arguments().value(1);
    if (store.isEmpty()) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(folder);
        store = QDir(folder).filePath(QString::fromLatin1(CalendarDB::kFileName));
    }
    if (!CalendarDB::open(store.toStdString())) {
        std::fprintf(stderr, "fennwick_demo: cannot open the calendar store %s\n", qPrintable(store));
        return 1;
    }
    ICalendar::instance(); // the core, its manager and reminder timer, on this thread
    int result = 0;
    {
        DemoWindow window;
        window.show();
        result = app.exec();
    }
    CalendarDB::close();
    return result;
}

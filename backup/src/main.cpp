// hollin: packs the installed client into one self-extracting backup file on
// a chosen volume, then starts the client again.
#include "SelectPathDlg.h"

#include "base/ProgramFolder.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/UiLanguage.h"

#include <QApplication>
#include <QDir>
#include <QFile>

int main(int argc, char *argv[])
{
    // Found beside the program, wherever it was started from; the program
    // folder is the working folder, as in the client (its dialog of the
    // target folder starts in the person's home all the same).
    const QString folder = QString::fromStdString(ProgramFolder());
    QCoreApplication::addLibraryPath(folder + QStringLiteral("/plugins"));
    QApplication app(argc, argv);
    if (!QDir::setCurrent(folder))
        qWarning("hollin: cannot make %s the working folder", qUtf8Printable(folder));

    // The texts the program compiles in, chosen the way the client chooses.
    Q_INIT_RESOURCE(hollin_translations);
    const UiTranslation translation(ChooseUiLanguage());
    if (!translation.problem().isEmpty())
        qWarning("hollin: %s", qUtf8Printable(translation.problem()));

    QString sheet;
    QFile common(QStringLiteral(":/qss/common.qss"));
    if (common.open(QIODevice::ReadOnly))
        sheet = QString::fromLocal8Bit(common.readAll());
    app.setStyleSheet(sheet + ReadAllText(QStringLiteral(":/qss/dialog.qss")));

    SelectPathDlg window;
    window.show();
    return app.exec();
}

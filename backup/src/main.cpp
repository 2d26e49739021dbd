// hollin: packs the installed client into one self-extracting backup file on
// a chosen volume, then starts the client again.
#include "SelectPathDlg.h"

#include "basewidgets/TextUtil.h"

#include <QApplication>
#include <QFile>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QCoreApplication::addLibraryPath(QStringLiteral("./plugins"));
    QApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));

    QTranslator own;
    QTranslator qt;
    if (own.load(QStringLiteral(":/rs/zh_CN.qm")))
        QCoreApplication::installTranslator(&own);
    if (qt.load(QStringLiteral(":/rs/qt_zh_CN.qm")))
        QCoreApplication::installTranslator(&qt);

    QString sheet;
    QFile common(QStringLiteral(":/qss/common.qss"));
    if (common.open(QIODevice::ReadOnly))
        sheet = QString::fromLocal8Bit(common.readAll());
    app.setStyleSheet(sheet + ReadAllText(QStringLiteral(":/qss/dialog.qss")));

    SelectPathDlg window;
    window.show();
    return app.exec();
}

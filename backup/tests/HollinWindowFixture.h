#pragma once
// hollin's windows over the backup fixture: the program's tools named in its
// configuration, one removable volume of `free` bytes as the target, the
// dialogs answered by the test, and the windows' pictures kept.

#include "BackupFixture.h"

#include "basewidgets/Dialog.h"
#include "testsupport/HangLimit.h"
#include "testsupport/Screenshot.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTest>
#include <QWidget>

// The program's texts, compiled into its windows' library.
inline void initHollinTranslations()
{
    Q_INIT_RESOURCE(hollin_translations);
}

namespace hollintest {

// Saves the window's picture under the build's screenshots folder; false
// when every pixel has one colour (a blank window).
inline bool screenshot(QWidget &w, const QString &name)
{
    const QImage image = w.grab().toImage();
    QDir().mkpath(ORVANA_SCREENSHOT_DIR);
    image.save(QStringLiteral(ORVANA_SCREENSHOT_DIR "/%1.png").arg(name));
    return !testsupport::holdsOneColour(image);
}

class HollinWindowTest : public BackupFixture {
protected:
    void SetUp() override
    {
        BackupFixture::SetUp();
        QSettings ini(app + "config/hollin.ini", QSettings::IniFormat);
        ini.setValue("tools/7z", tools.sevenZip);
        ini.setValue("tools/sfx", tools.sfxModule);
        ini.setValue("tools/client", tools.client);
        ini.sync();
        const QString volume = target;
        SetVolumeSource([this, volume] {
            return QList<MountedVolume>{{volume, "/dev/sdz1", free, 1 << 30, free}};
        });
        SetSysRoot(QString::fromStdString(root.file("sys")));
        writeFile(QString::fromStdString(root.file("sys/sys/block/sdz/removable")), "1");
    }
    void TearDown() override
    {
        SetDialogHook({});
        SetVolumeSource(nullptr);
        SetSysRoot(QString());
        BackupFixture::TearDown();
    }
    bool clientStarted()
    {
        return QTest::qWaitFor([&] { return QFile::exists(QString::fromStdString(root.file("started.txt"))); },
                               testsupport::kHangLimitMs);
    }
    qint64 free = 0;
};

} // namespace hollintest

#pragma once
// Pictures of windows for people to look at, in the build folder's
// screenshots/ (the test target defines ORVANA_SCREENSHOT_DIR); each must
// show more than one colour, so a window that draws nothing fails.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

inline bool holdsOneColour(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

// Checks that the picture has more than one colour and saves it as
// "<name>.png".
inline void saveShot(const QImage &image, const QString &name)
{
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    EXPECT_FALSE(holdsOneColour(image)) << name.toStdString();
    const QDir dir(QStringLiteral(ORVANA_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    EXPECT_TRUE(image.save(dir.filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

// Shows `widget`, grabs it and saves "<name>.png" (saveShot).
inline void shoot(QWidget *widget, const QString &name)
{
    widget->show();
    QCoreApplication::processEvents();
    saveShot(widget->grab().toImage(), name);
}

} // namespace testsupport

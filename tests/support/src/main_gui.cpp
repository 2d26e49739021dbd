// gtest main for widget tests. Without any display it falls back to the
// offscreen platform, so the binary also runs where no X server exists.
// Built with ORVANA_TEST_WEB it prepares Qt WebEngine as well: software
// rendering (Xvfb has no GPU), no Chromium sandbox when running as root
// (Chromium refuses that), OpenGL contexts shared before the application,
// and the OpenGL driver kept loaded after the tests for the leak check.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

#ifdef ORVANA_TEST_WEB
#include "basewidgets/HtmlProfile.h"
#endif

int main(int argc, char **argv)
{
    // Run by hand, or to list its tests for CTest, the program has no runtime
    // folder of a session; Qt would make one in the temporary folder and
    // leave it there. It gets one of its own, removed at the end.
    std::unique_ptr<QTemporaryDir> runtime;
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        runtime = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/orvana-runtime-XXXXXX");
        if (runtime->isValid())
            setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()).constData(), 1);
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
#ifdef ORVANA_TEST_WEB
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#ifdef ORVANA_TEST_WEB
    KeepOpenGlDriversLoaded();
#endif
    return result;
}

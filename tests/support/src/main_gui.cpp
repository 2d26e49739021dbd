// gtest main for widget tests. Without any display it falls back to the
// offscreen platform, so the binary also runs where no X server exists.
// Built with ORVANA_TEST_WEB it prepares Qt WebEngine as well: software
// rendering (Xvfb has no GPU), no Chromium sandbox when running as root
// (Chromium refuses that), OpenGL contexts shared before the application.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#ifdef ORVANA_TEST_WEB
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Mesa's OpenGL driver (dri/<name>_dri.so), which the views draw through on
// Xvfb, holds allocations of its own in its globals and is unloaded when the
// application closes its display. The leak checker runs after that and finds
// them held by nothing. Kept loaded to the end, what it holds stays held.
void keepOpenGlDriversLoaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            const char *name = info->dlpi_name;
            const size_t length = std::strlen(name);
            const char suffix[] = "_dri.so";
            if (length > sizeof suffix - 1 && std::strcmp(name + length - (sizeof suffix - 1), suffix) == 0)
                static_cast<std::vector<std::string> *>(data)->emplace_back(name);
            return 0;
        },
        &drivers);
    // Not inside the walk above: it holds the loader's lock.
    for (const std::string &driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace
#endif

int main(int argc, char **argv)
{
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
    keepOpenGlDriversLoaded();
#endif
    return result;
}

// The shared profile of the HTML views, its allowed local pictures and the
// pages it serves.
#include "basewidgets/HtmlProfile.h"
#include "basewidgets/WidgetUtil.h"

#include "HtmlRequestGuard.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>

#include <map>
#include <mutex>

#ifdef __SANITIZE_ADDRESS__
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>
#endif

namespace {

// Registration, the handler's installation, the request guard and the page addresses all take this
// one name; a handler installed under another name would get none of the requests.
const char kScheme[] = "mailpart";
const QString kPagePrefix = QStringLiteral("/page/");

std::mutex s_mutex;  // guards the three below (the IO thread reads the allowed paths)
QStringList s_allowedFolders;
QStringList s_allowedFiles;
std::map<qulonglong, QByteArray> s_pages;
// Starts at 1 because pageNumber() answers 0 for an address that is no page, so 0 must never
// become a key of s_pages.
qulonglong s_nextPage = 1;

void registerScheme()
{
    // Both InitHtmlViews() and HtmlProfile::profile() come here, and the flag lets only the first
    // call register. WebEngine takes custom schemes in when it starts, so this has to run before
    // the first profile exists.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QWebEngineUrlScheme scheme(kScheme);
    // Path syntax has no host part: in "mailpart:/page/7" everything after the colon is the path,
    // which is what pageNumber() parses.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Local: web content may not load it. Local access: its pages may ask
    // for file: pictures, which the guard turns back into its own requests.
    // Secure: plain http content would be mixed content there, blocked twice.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// Works on the profile's settings, which are the defaults of every page made on it; a page's own
// settings can still override them.
void lockDown(QWebEngineSettings *s)
{
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::XSSAuditingEnabled, true);
    s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
    // A request that the guard or the handler refuses then ends as a failed load, without
    // Chromium's own error page in the view.
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    s->setAttribute(QWebEngineSettings::Accelerated2dCanvasEnabled, false);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    s->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    // Text without a family, or with one this computer lacks (mails name the
    // Windows faces), falls back to the interface's face, not to a serif one.
    s->setFontFamily(QWebEngineSettings::StandardFont, GetCommonFont().family());
    s->setFontFamily(QWebEngineSettings::SansSerifFont, GetCommonFont().family());
}

// Expects a file path that is canonical already, and resolves the folder anew at each call, so
// links in either are compared by their targets.
bool isInside(const QString &canonicalFile, const QString &folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // A folder that does not exist resolves to an empty path. Without this return the prefix would
    // become "/" and match every absolute Unix path.
    if (canonicalFolder.isEmpty())
        return false;
    // The closing slash keeps siblings apart: "/a/pics" must not match "/a/pics2/x.png". A root
    // folder ends with one already and gets no second.
    const QString prefix = canonicalFolder.endsWith(QLatin1Char('/')) ? canonicalFolder
                                                                      : canonicalFolder + QLatin1Char('/');
    return canonicalFile.startsWith(prefix);
}

} // namespace

// Qt Quick, which draws WebEngine's pages, keeps compiled shaders in the
// user's cache folder; the views leave no file behind, those included.
static void keepShadersInMemory()
{
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
}

void InitHtmlViews()
{
    registerScheme();
    keepShadersInMemory();
    // Qt honours this attribute only when it is set before the application object exists, so
    // InitHtmlViews() belongs at the start of main().
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// Does nothing unless built with AddressSanitizer. There it pins the Mesa drivers loaded at the
// time of the call, so their code is still mapped when the sanitizer reports at exit. Drivers
// loaded later are not covered, so call it once OpenGL is in use.
void KeepOpenGlDriversLoaded()
{
#ifdef __SANITIZE_ADDRESS__
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            const char *name = info->dlpi_name;
            const size_t length = std::strlen(name);
            // sizeof counts the closing zero too, hence the "- 1": the suffix is 7 characters
            // long. The main program, listed with an empty name, fails the length test.
            const char suffix[] = "_dri.so";
            if (length > sizeof suffix - 1 && std::strcmp(name + length - (sizeof suffix - 1), suffix) == 0)
                static_cast<std::vector<std::string> *>(data)->emplace_back(name);
            // Zero continues the walk; any other value would end it at the first module.
            return 0;
        },
        &drivers);
    // Not inside the walk above: it holds the loader's lock. NOLOAD takes only
    // what is loaded already; NODELETE makes every later dlclose a no-op.
    for (const std::string &driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

const char *HtmlProfile::scheme()
{
    return kScheme;
}

// The cast fails without an application and for one without widgets. Where this is false,
// profile() makes no profile and HtmlView runs without a page.
bool HtmlProfile::isAvailable()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Null where the views are unavailable, so callers must check. The application owns the profile;
// the QPointer turns null when it is deleted, and a later application in the same process gets a
// new one.
QWebEngineProfile *HtmlProfile::profile()
{
    static QPointer<QWebEngineProfile> s_profile;
    if (s_profile || !isAvailable())
        return s_profile;
    // Covers a program that reached this without InitHtmlViews(); it must stay ahead of the
    // constructor below.
    registerScheme();
    keepShadersInMemory();
    // No storage name: off the record, cache and cookies in memory only.
    s_profile = new QWebEngineProfile(QCoreApplication::instance());
    s_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    s_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    s_profile->setSpellCheckEnabled(false);
    lockDown(s_profile->settings());
    // Guard and handler are in place before the profile is handed out, so no page can load without
    // them. As its children they live as long as the profile does.
    s_profile->setUrlRequestInterceptor(new HtmlRequestGuard(s_profile));
    s_profile->installUrlSchemeHandler(kScheme, new HtmlSchemeHandler(s_profile));
    QObject::connect(s_profile, &QWebEngineProfile::downloadRequested,
                     [](QWebEngineDownloadItem *download) { download->cancel(); });
    return s_profile;
}

// Kept as given and resolved at each check, so a folder may be allowed before it exists. Nothing
// removes an entry: it holds until the program ends.
void HtmlProfile::allowFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_allowedFolders.contains(folder))
        s_allowedFolders << folder;
}

void HtmlProfile::allowFile(const QString &path)
{
    // Unlike a folder, a file is resolved right here: one that does not exist yet is ignored, and
    // a link allows the target it has now.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_allowedFiles.contains(canonical))
        s_allowedFiles << canonical;
}

// Judges the resolved path, not the one asked for: "/pics/../other/x.png" becomes "/other/x.png"
// and is not inside "/pics", and a link leading out of an allowed folder fails likewise. Relative
// paths are refused, since their meaning depends on the working directory.
bool HtmlProfile::isAllowedLocalFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isAbsolute())
        return false;
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
        return false;
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_allowedFiles.contains(canonical))
        return true;
    for (const QString &folder : s_allowedFolders)
        if (isInside(canonical, folder))
            return true;
    return false;
}

// Each call takes a new number, even for the same HTML, so an address is never reused. The bytes
// stay in memory until withdraw() gets the returned address.
QUrl HtmlProfile::publish(const QByteArray &html)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    const qulonglong number = s_nextPage++;
    // A null page is stored as a non-null one, because the scheme handler takes a null answer from
    // published() for "not found".
    s_pages[number] = html.isNull() ? QByteArray("") : html;
    QUrl url;
    url.setScheme(QLatin1String(kScheme));
    url.setPath(kPagePrefix + QString::number(number));
    return url;
}

namespace {

// "mailpart:/page/7" gives 7. Another scheme or path, a tail such as "7x", or a number too large
// for the type gives 0.
qulonglong pageNumber(const QUrl &url)
{
    if (url.scheme() != QLatin1String(kScheme) || !url.path().startsWith(kPagePrefix))
        return 0;
    bool ok = false;
    const qulonglong number = url.path().mid(kPagePrefix.size()).toULongLong(&ok);
    return ok ? number : 0;
}

} // namespace

// An address that is unknown or already withdrawn changes nothing. Afterwards a reload of the page
// fails as not found.
void HtmlProfile::withdraw(const QUrl &url)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_pages.erase(pageNumber(url));
}

// Returns a QByteArray that shares the stored bytes by reference count, so the caller may use it
// after the lock is gone and even after a withdraw().
QByteArray HtmlProfile::published(const QUrl &url)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    const auto found = s_pages.find(pageNumber(url));
    return found == s_pages.end() ? QByteArray() : found->second;
}

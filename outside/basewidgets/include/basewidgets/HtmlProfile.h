#pragma once
// The one WebEngine profile of every HTML view (mail bodies, the composer's
// editor): off the record (nothing reaches the disk), page scripts, plugins
// and remote access off, downloads cancelled. Its request guard lets a page
// load only its own content (the "mailpart:" scheme below), data: URLs and
// the program's qrc: resources; file: pictures are answered by the scheme
// only when they lie in an allowed folder or were allowed one by one (the
// canonical path is checked on every request, so ".." and links do not
// lead out). Every other request, remote ones first, is blocked.
//
// GUI thread, except isAllowedLocalFile, which the guard calls on
// WebEngine's IO thread.

#include <QString>
#include <QUrl>

class QWebEngineProfile;

// Call in main() before the QApplication is made: registers the scheme and
// the OpenGL sharing WebEngine needs. Calling it later (before the first
// view) still registers the scheme.
void InitHtmlViews();

// Call at the end of main(), while the application still exists. In a build
// with the address sanitizer it keeps Mesa's OpenGL driver (dri/<name>_dri.so),
// which the views draw through, loaded to the process's end: the driver holds
// allocations in its globals and is unloaded when the application closes its
// display, so the leak check that runs after that would find them held by
// nothing. Does nothing in other builds.
void KeepOpenGlDriversLoaded();

class HtmlProfile {
public:
    // The scheme under which the layer serves pages and local pictures.
    static const char *scheme();

    // Whether WebEngine can run on this platform. It needs OpenGL, which
    // Qt's offscreen platform (the widget tests') lacks, and it ends the
    // process when it cannot start: views then stay blank instead.
    static bool isAvailable();

    // Made on the first call (after InitHtmlViews), lives as long as the
    // application. Null when WebEngine is not available.
    static QWebEngineProfile *profile();

    // Pictures in `folder` and its subfolders may be shown (the MIME
    // library's work folder, where a message's inline pictures are written).
    static void allowFolder(const QString &folder);
    // One local picture may be shown (a picture the user put into a mail).
    static void allowFile(const QString &path);
    // Whether `path` resolves to a file the two calls above allow.
    static bool isAllowedLocalFile(const QString &path);

    // A page's content, served under the returned URL until withdrawn (any
    // size: QWebEnginePage::setHtml refuses more than 2 MB).
    static QUrl publish(const QByteArray &html);
    static void withdraw(const QUrl &url);
    // The served bytes of a published URL (empty when none).
    static QByteArray published(const QUrl &url);
};

#pragma once
// A text shown by a web view of its own, with nothing of the program's: an
// off-the-record profile (nothing written), no frame, script or scheme of
// ours. What another reader of a saved or sent text would draw.

#include "basewidgets/WebWait.h"
#include "testsupport/EventLoop.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <functional>

// Shows `html` (from a file of its own, so no size limit applies) and hands
// the page to `read` once it has loaded and shows at the view's size; false
// where it never loaded. The text loads out of sight and is laid out once
// when the view shows: drawn as it came, the one block of a large body was
// laid out again after every slice of the parser, and 5 MB took minutes.
inline bool ReadInAPlainView(const QString &html, const std::function<void(QWebEnginePage *)> &read)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/plain-XXXXXX.html"));
    if (!file.open() || file.write(html.toUtf8()) < 0 || !file.flush())
        return false;
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    QWebEngineView view;
    view.setPage(&page);
    view.resize(900, 700);
    page.setVisible(false);
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.load(QUrl::fromLocalFile(file.fileName()));
    // As long as the renderer works at it: a large text on a busy machine
    // takes what it takes, and only a load that stopped moving is a hang.
    const auto rendererWork = [&] { return WebRendererTicks(&page); };
    if (!testsupport::waitWhileMoving([&] { return !loaded.isEmpty(); }, rendererWork))
        return false;
    view.show();
    // The page knows it shows, at the view's size.
    const QString shown = QStringLiteral("document.visibilityState === 'visible' && innerWidth === %1 && innerHeight === %2")
                              .arg(view.width())
                              .arg(view.height());
    if (!testsupport::waitWhileMoving(
            [&] {
                QVariant answer;
                return WebRunScript(&page, shown, &answer) && answer.toBool();
            },
            rendererWork))
        return false;
    read(&page);
    return true;
}

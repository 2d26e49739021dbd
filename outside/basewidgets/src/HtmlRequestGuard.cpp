// The profile's guard: what a page of the HTML views may load, and the
// answers of the layer's own scheme.
#include "HtmlRequestGuard.h"

#include "basewidgets/HtmlProfile.h"

#include <QBuffer>
#include <QFile>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>

namespace {

// A picture larger than this is not shown (nothing a mail carries comes near).
constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;

const QString kFilePrefix = QStringLiteral("/file");

void replyWith(QWebEngineUrlRequestJob *job, const QByteArray &contentType, const QByteArray &bytes)
{
    auto *buffer = new QBuffer(job);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    job->reply(contentType, buffer);
}

} // namespace

void HtmlRequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String(HtmlProfile::scheme()) || scheme == QLatin1String("data") ||
        scheme == QLatin1String("qrc"))
        return;
    if (scheme == QLatin1String("file") && url.host().isEmpty() && !url.path().isEmpty()) {
        QUrl local;
        local.setScheme(QLatin1String(HtmlProfile::scheme()));
        local.setPath(kFilePrefix + url.path());
        info.redirect(local);
        return;
    }
    info.block(true);
}

void HtmlSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    const QString path = url.path();
    if (path.startsWith(kFilePrefix + QLatin1Char('/'))) {
        const QString file = path.mid(kFilePrefix.size());
        if (!HtmlProfile::isAllowedLocalFile(file)) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        // Only pictures, told by their content: a page cannot read another
        // kind of file that happens to lie in an allowed folder.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchContent);
        QFile in(file);
        if (!type.name().startsWith(QLatin1String("image/")) || in.size() > kMaxPictureBytes ||
            !in.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        replyWith(job, type.name().toLatin1(), in.readAll());
        return;
    }
    const QByteArray page = HtmlProfile::published(url);
    if (page.isNull()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The byte-order mark makes the page UTF-8 whatever charset its own
    // <meta> claims.
    replyWith(job, QByteArrayLiteral("text/html"), QByteArrayLiteral("\xEF\xBB\xBF") + page);
}

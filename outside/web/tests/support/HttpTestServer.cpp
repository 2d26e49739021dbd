/*
 * Runs a Python HTTP server as a child process and exchanges data with it through files in one
 * folder: routes.json holds the answers to give, and the request and connection logs are read back
 * afresh on each query. Construction writes any certificates, starts the child and returns only
 * once it has reported its port, so url() is usable from then on. Destruction kills the child.
 */
#include "HttpTestServer.h"

#include "testsupport/HangLimit.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <atomic>
#include <csignal>
#include <stdexcept>
#include <sys/types.h>

namespace testsupport {

std::string HttpRequestSeen::header(const char *name) const
{
    // A missing header gives an empty string, the same as an empty value; hasHeader() tells them
    // apart. The lookup is case-sensitive, so `name` must be in lower case.
    return headers.value(QString::fromUtf8(name)).toString().toStdString();
}

bool HttpRequestSeen::hasHeader(const char *name) const
{
    return headers.contains(QString::fromUtf8(name));
}

HttpTestServer::HttpTestServer(const std::string &folder, bool tls)
    : m_folder(folder)
    , m_tls(tls)
{
    if (!tls) {
        start(nullptr);
        return;
    }
    // A name of its own, so that the CAs of several servers can be trusted together.
    static std::atomic<int> made{0};
    // The process id separates test programs running at the same time, the counter the servers
    // within one program.
    const TestCertificates ca("Orvana web test CA " + std::to_string(QCoreApplication::applicationPid()) + "-" +
                              std::to_string(++made));
    writeFile("ca.pem", ca.caCertificate());
    const KeyPair pair = ca.server("localhost");
    start(&pair);
}

HttpTestServer::HttpTestServer(const std::string &folder, const KeyPair &certificate)
    : m_folder(folder)
    , m_tls(true)
{
    start(&certificate);
}

void HttpTestServer::start(const KeyPair *certificate)
{
    // The routes file must be there before the child is given its path.
    writeRoutes();
    QStringList args{QStringLiteral(WEBCLIENT_HTTP_FIXTURE), QString::fromStdString(m_folder + "/routes.json"),
                     QString::fromStdString(m_folder + "/requests.log")};
    if (certificate) {
        writeFile("cert.pem", certificate->certificate);
        writeFile("key.pem", certificate->key);
        args << QStringLiteral("--tls") << QString::fromStdString(m_folder);
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process.waitForStarted(kHangLimitMs))
        throw std::runtime_error("cannot start the HTTP test server");
    // Kept as a plain number so that abort() can be called from another thread without touching
    // QProcess.
    m_pid = m_process.processId();
    while (m_port == 0) {
        // Buffered lines are used up first, because waitForReadyRead waits for new data and would
        // miss a port line that has already arrived.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(kHangLimitMs))
            throw std::runtime_error("the HTTP test server did not start listening");
        const QByteArray line = m_process.readLine().trimmed();
        // "PORT 40123" gives 40123 from its sixth character on; other lines are skipped and the
        // loop goes on.
        if (line.startsWith("PORT "))
            m_port = line.mid(5).toInt();
    }
}

void HttpTestServer::writeFile(const std::string &name, const std::string &text) const
{
    QFile file(QString::fromStdString(m_folder + "/" + name));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0)
        throw std::runtime_error("cannot write " + name + " for the HTTP test server");
}

void HttpTestServer::abort() const
{
    // Signalling pid 0 would hit the test's own process group.
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGKILL);
}

HttpTestServer::~HttpTestServer()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

void HttpTestServer::route(const std::string &path, const QJsonObject &answer)
{
    // An answer already set for the path is replaced, and the whole table is written out again.
    m_routes.insert(QString::fromStdString(path), answer);
    writeRoutes();
}

void HttpTestServer::writeRoutes()
{
    // Renamed into place, so the server never reads half a file.
    QSaveFile file(QString::fromStdString(m_folder + "/routes.json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(m_routes).toJson()) < 0 ||
        !file.commit())
        throw std::runtime_error("cannot write the HTTP test server's routes");
}

std::string HttpTestServer::url(const std::string &path) const
{
    // The TLS address uses the name that the server certificate is issued for.
    return (m_tls ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(m_port) + path;
}

std::string HttpTestServer::caFile() const
{
    return m_folder + "/ca.pem";
}

int HttpTestServer::connections() const
{
    QFile log(QString::fromStdString(m_folder + "/connections.log"));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    // The log has one line per connection; a log that does not exist yet counts as none.
    return static_cast<int>(log.readAll().count('\n'));
}

std::vector<HttpRequestSeen> HttpTestServer::requests() const
{
    std::vector<HttpRequestSeen> seen;
    QFile log(QString::fromStdString(m_folder + "/requests.log"));
    if (!log.open(QIODevice::ReadOnly))
        return seen;
    while (!log.atEnd()) {
        // A blank line, or one the server has only half written, does not parse and yields an
        // empty object, which is skipped.
        const QJsonObject o = QJsonDocument::fromJson(log.readLine()).object();
        if (o.isEmpty())
            continue;
        seen.push_back({o.value("method").toString().toStdString(), o.value("path").toString().toStdString(),
                        o.value("headers").toObject(), o.value("body").toString().toStdString()});
    }
    return seen;
}

} // namespace testsupport

#pragma once
// A scripted HTTP(S) server on 127.0.0.1 for the web-client tests, run as a
// child process (http_fixture.py) for the life of the object.

#include "testsupport/TestCertificates.h"

#include <QJsonObject>
#include <QProcess>

#include <string>
#include <vector>

namespace testsupport {

// A "delay" or "stall" of a route that outlasts every test: the server does
// not answer before the client gives up or is stopped.
inline constexpr int kNeverSeconds = 24 * 3600;

struct HttpRequestSeen {
    std::string method;
    std::string path;
    QJsonObject headers;  // lower-case names
    std::string body;
    std::string header(const char *name) const;
    bool hasHeader(const char *name) const;
};

class HttpTestServer {
public:
    // Keeps its routes, logs and certificates in `folder`. A TLS server
    // has a test CA of its own (caFile()) and its certificate for localhost
    // and 127.0.0.1.
    explicit HttpTestServer(const std::string &folder, bool tls = false);
    // A TLS server with the certificate given (one of CertificateCases, say);
    // caFile() is then not made.
    HttpTestServer(const std::string &folder, const KeyPair &certificate);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;

    // What the server answers on `path` (see http_fixture.py for the keys).
    void route(const std::string &path, const QJsonObject &answer);
    std::string url(const std::string &path) const;
    // The test CA, to be trusted through ORVANA_EXTRA_CA_FILE (TLS servers only).
    std::string caFile() const;
    std::vector<HttpRequestSeen> requests() const;
    // How many connections the server accepted (a TLS one once its handshake succeeded).
    int connections() const;
    // Ends the server at once, from any thread: every connection closes
    // (what ends a client that waits on a stalled answer; see endsUnaided).
    void abort() const;

private:
    void start(const KeyPair *certificate);
    void writeRoutes();
    void writeFile(const std::string &name, const std::string &text) const;

    std::string m_folder;
    bool m_tls;
    int m_port = 0;
    qint64 m_pid = 0;
    QJsonObject m_routes;
    QProcess m_process;
};

} // namespace testsupport

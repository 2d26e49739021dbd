#pragma once
// A scripted HTTP(S) server on 127.0.0.1 for the web-client tests, run as a
// child process (http_fixture.py) for the life of the object.

#include <QJsonObject>
#include <QProcess>

#include <string>
#include <vector>

namespace testsupport {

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
    // The server certificate of a TLS server: made by the test CA for
    // localhost and 127.0.0.1, or one that a client must refuse.
    enum class Certificate { Trusted, OtherCa, OtherHost, Expired };

    // Keeps its routes, logs and certificates in `folder`.
    explicit HttpTestServer(const std::string &folder, bool tls = false,
                            Certificate certificate = Certificate::Trusted);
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

private:
    void writeRoutes();

    std::string m_folder;
    bool m_tls;
    int m_port = 0;
    QJsonObject m_routes;
    QProcess m_process;
};

} // namespace testsupport

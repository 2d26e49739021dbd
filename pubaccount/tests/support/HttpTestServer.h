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
    // Keeps its routes, log and certificate in `folder`.
    explicit HttpTestServer(const std::string &folder, bool tls = false);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;

    // What the server answers on `path` (see http_fixture.py for the keys).
    void route(const std::string &path, const QJsonObject &answer);
    std::string url(const std::string &path) const;
    // The server certificate, to be trusted as a CA (TLS servers only).
    std::string caFile() const;
    std::vector<HttpRequestSeen> requests() const;

private:
    void writeRoutes();

    std::string m_folder;
    bool m_tls;
    int m_port = 0;
    QJsonObject m_routes;
    QProcess m_process;
};

} // namespace testsupport

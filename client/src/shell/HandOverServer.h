#pragma once
// The running instance's side of the single-instance hand-over: a local
// socket, reachable by the user only, on which a second start sends "SHOW"
// or the UTF-8 path of an .eml file, each ended by a zero byte. At most
// kMaxMessage bytes are read from a connection, and only as a path.
//
// sendHandOver is the second start's side; it retries for up to two seconds
// while the running instance is not listening yet.

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

class HandOverServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxMessage = 520;

    explicit HandOverServer(QObject *parent = nullptr);
    ~HandOverServer() override;

    // Removes a stale socket of that name and listens; false on failure.
    bool listen(const QString &name);
    void close();

    // Result: true when the message was delivered.
    static bool sendHandOver(const QString &name, const QByteArray &message, int timeoutMs = 2000);

signals:
    void showRequested();
    void pathReceived(const QString &path);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);

    QLocalServer *m_server;
};

#pragma once
// The running instance's side of the single-instance hand-over: a local
// socket, reachable by the user only, on which a second start sends "SHOW"
// or the UTF-8 path of an .eml file, each ended by a zero byte. At most
// kMaxMessage bytes are read from a connection, and only as a path.
//
// sendHandOver is the second start's side; it retries while the running
// instance is not listening yet, for as long as that instance lives: its
// start (the core first, then the window that listens) may take long on a
// busy machine, and the person who started the program again waits for it.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

class HandOverServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxMessage = 520;
    // How long a second start tries at most to reach an instance that lives
    // but never listens (it failed to): far above any start.
    static constexpr int kGiveUpMs = 120000;

    explicit HandOverServer(QObject *parent = nullptr);
    ~HandOverServer() override;

    // Removes a stale socket of that name and listens; false on failure.
    bool listen(const QString &name);
    void close();

    // Result: true when the message was delivered; false once `receiverLives`
    // says the running instance is gone, or after kGiveUpMs.
    static bool sendHandOver(const QString &name, const QByteArray &message,
                             const std::function<bool()> &receiverLives);

signals:
    void showRequested();
    void pathReceived(const QString &path);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);

    QLocalServer *m_server;
};

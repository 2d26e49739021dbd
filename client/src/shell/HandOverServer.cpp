/*
 * Passes one short message from a second start to the running instance over a local socket.
 * sendHandOver() connects, retrying while nobody listens, and writes the message with a closing
 * zero byte. On the other side onNewConnection() wires up the waiting sockets, and onReadyRead()
 * gathers the bytes in a property of the socket until the zero byte arrives, then emits
 * showRequested() or pathReceived().
 */
#include "shell/HandOverServer.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace {
const char kBuffer[] = "handOverBuffer";
} // namespace

HandOverServer::HandOverServer(QObject *parent) : QObject(parent), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &HandOverServer::onNewConnection);
}

HandOverServer::~HandOverServer() = default;

bool HandOverServer::listen(const QString &name)
{
    // Only the holder of the instance lock gets here, so a socket of this
    // name is left over from an instance that died.
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

void HandOverServer::close()
{
    m_server->close();
}

void HandOverServer::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that came before the connect above may raise no further readyRead, so they are
        // read here.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void HandOverServer::onReadyRead(QLocalSocket *socket)
{
    QByteArray buffer = socket->property(kBuffer).toByteArray();
    // The limit counts the zero byte: 519 bytes of text fit, while 520 bytes without a zero end
    // the connection.
    buffer += socket->read(kMaxMessage - buffer.size());
    const int end = buffer.indexOf('\0');
    if (end < 0) {
        if (buffer.size() >= kMaxMessage) {
            // Too long to be a path the sender may send: dropped unread.
            socket->setProperty(kBuffer, QByteArray());
            socket->abort();
            return;
        }
        socket->setProperty(kBuffer, buffer);
        return;
    }
    socket->setProperty(kBuffer, QByteArray());
    socket->disconnectFromServer();
    const QByteArray message = buffer.left(end);
    if (message == "SHOW")
        emit showRequested();
    else if (!message.isEmpty())
        emit pathReceived(QString::fromUtf8(message));
}

bool HandOverServer::sendHandOver(const QString &name, const QByteArray &message,
                                  const std::function<bool()> &receiverLives)
{
    const QDeadlineTimer deadline(kGiveUpMs);
    QByteArray bytes = message;
    bytes.append('\0');
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(name);
        // Connecting and writing share one deadline, and an expired one still leaves 1 ms for a
        // try.
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            socket.write(bytes);
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
                ;
            const bool written = socket.bytesToWrite() == 0;
            socket.disconnectFromServer();
            return written;
        }
        // Reached when no connection was made; once connected, a failed write is not tried again.
        if (deadline.hasExpired() || !receiverLives())
            return false;
        QThread::msleep(50);
    }
}

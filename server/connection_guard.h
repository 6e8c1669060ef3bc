#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <functional>

class QTcpSocket;

namespace trevalo::server {

struct ConnectionLimits {
    qint64 maxHeadBytes = 16 * 1024;
    // The largest body the request target takes.
    std::function<qint64(const QByteArray &target)> bodyLimit;
    int idleMs = 30000;    // nothing sent for this long closes the connection
    int requestMs = 120000; // a started request must have arrived by then
};

// Reads the head of every request on a connection before the HTTP server
// does (its readyRead slot runs first), so that a body larger than its route
// takes is refused from its declared length before it is read, a body without
// a length (chunked) is refused, and connections that send nothing for a
// while, or take too long over a request, are closed.
class ConnectionGuard : public QObject {
    Q_OBJECT
public:
    ConnectionGuard(QTcpSocket *socket, const ConnectionLimits &limits, QObject *http);

    // The guard of a socket handed over by a GuardedTcpServer.
    static ConnectionGuard *of(QTcpSocket *socket);
    // A reply went out: the connection's idle clock runs again.
    void replied();

private:
    enum class State { Head, Body, Refused };

    void onReadyRead();
    bool startBody(); // false when the head was refused
    void refuse(int status, const QByteArray &code, const QString &message);
    void stopReading();
    void drop(); // closes without an answer
    void onTimeout();
    bool awaitingReply() const;
    void arm();

    QTcpSocket *socket_;
    const ConnectionLimits &limits_;
    QPointer<QObject> http_;
    State state_ = State::Head;
    QByteArray head_;
    qint64 bodyLeft_ = 0;
    int inFlight_ = 0; // complete requests not answered yet
    QElapsedTimer clock_;
    qint64 lastByte_ = 0;
    qint64 requestStart_ = -1;
    QTimer timer_;
};

// A listening socket whose connections go through a ConnectionGuard before
// the HTTP server bound to it gets them.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    GuardedTcpServer(ConnectionLimits limits, QObject *http, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr handle) override;

private:
    ConnectionLimits limits_;
    QObject *http_;
};

} // namespace trevalo::server

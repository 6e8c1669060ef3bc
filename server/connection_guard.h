#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class QTcpSocket;

namespace trevalo::server {

struct ConnectionLimits {
    qint64 maxHeadBytes = 16 * 1024;
    // The largest body the request target takes.
    std::function<qint64(const QByteArray &target)> bodyLimit;
    // Whether a request may send its body: false when its route needs a
    // token and the head carries no valid one.
    std::function<bool(const QByteArray &method, const QByteArray &target, const QByteArray &authorization)> admits;
    // Bodies held at once, in all and per client address.
    qint64 maxBufferedBytes = qint64(128) << 20;
    qint64 maxBufferedBytesPerClient = qint64(24) << 20;
    int idleMs = 30000;    // nothing sent for this long closes the connection
    int requestMs = 120000; // a started request must have arrived by then
};

// The body bytes that requests have declared and not yet been answered for.
struct BodyBudget {
    qint64 total = 0;
    QHash<QString, qint64> perClient;
};

// Reads the head of every request on a connection before the HTTP server
// does (its readyRead slot runs first), so that a body larger than its route
// takes, a body without a valid token on a route that needs one, or a body
// past what the server holds at once (in all or for the client's address) is
// refused from its head before it is read, a body without a length (chunked)
// is refused, and connections that send nothing for a while, or take too
// long over a request, are closed.
class ConnectionGuard : public QObject {
    Q_OBJECT
public:
    ConnectionGuard(QTcpSocket *socket, const ConnectionLimits &limits, std::shared_ptr<BodyBudget> budget,
                    QObject *http);
    ~ConnectionGuard() override;

    // The guard of a socket handed over by a GuardedTcpServer.
    static ConnectionGuard *of(QTcpSocket *socket);
    // A reply went out: the connection's idle clock runs again.
    void replied();

private:
    enum class State { Head, Body, Refused };

    void onReadyRead();
    bool startBody(); // false when the head was refused
    void refuse(int status, const QByteArray &code, const QString &message, qint64 retryAfter = 0);
    bool reserve(qint64 bytes); // false when the body does not fit
    void release(qint64 bytes);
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
    std::shared_ptr<BodyBudget> budget_;
    QString client_;
    std::deque<qint64> reserved_; // body bytes per request not answered yet, in order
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
    std::shared_ptr<BodyBudget> budget_ = std::make_shared<BodyBudget>();
    QObject *http_;
};

} // namespace trevalo::server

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
    // Body bytes held at once (those arrived of requests not answered yet),
    // in all and per client address. A small body is never refused for the
    // total.
    qint64 maxBufferedBytes = qint64(128) << 20;
    qint64 maxBufferedBytesPerClient = qint64(24) << 20;
    int maxConnectionsPerClient = 32; // open at once from one address
    // A body must gain this much each rate window, or all it has left.
    qint64 minBodyBytesPerSecond = 1024;
    int idleMs = 30000;    // nothing sent for this long closes the connection
    int requestMs = 120000; // a started request must have arrived by then
};

// The body bytes that have arrived for requests not answered yet, and the
// connections open per client address.
struct BodyBudget {
    qint64 total = 0;
    QHash<QString, qint64> perClient;
    QHash<QString, int> connections;
};

// Reads the head of every request on a connection before the HTTP server
// does (its readyRead slot runs first), so that a body larger than its route
// takes, or a body without a valid token on a route that needs one, is
// refused from its head before it is read, a body without a length (chunked)
// is refused, a body is refused once what has arrived goes past what the
// server holds at once (in all or for the client's address), and
// connections that send nothing for a while, take too long over a request
// or send a body too slowly are closed.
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
    // Counts the connection for its address; false (and the connection is
    // answered 429 and closed) when the address has too many open.
    bool admitConnection();

private:
    enum class State { Head, Body, Refused };

    void onReadyRead();
    bool startBody(); // false when the head was refused
    void refuse(int status, const QByteArray &code, const QString &message, qint64 retryAfter = 0);
    bool reserve(qint64 bytes); // false (and refused) when the body does not fit
    void release(qint64 bytes);
    void stopReading();
    void drop(); // closes without an answer
    void onTimeout();
    bool awaitingReply() const;
    void arm();
    void startWindow();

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
    bool smallBody_ = false;
    bool counted_ = false; // in budget_->connections
    // The body's current rate window: when it began, what the body had left
    // then, and what arrived since.
    qint64 windowStart_ = 0;
    qint64 windowNeed_ = 0;
    qint64 windowBytes_ = 0;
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

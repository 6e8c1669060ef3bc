#include "connection_guard.h"

#include "http.h"

#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>

namespace trevalo::server {

namespace {

constexpr int kLingerMs = 1000; // a refused request's rest is read and dropped this long
constexpr qint64 kSmallBodyBytes = 64 * 1024; // never refused for the total held
constexpr qint64 kRateWindowMs = 5000;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 401: return "Unauthorized";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

// A JSON error on a connection that closes after it.
QByteArray closingResponse(int status, const QByteArray &code, const QString &message, qint64 retryAfter)
{
    const Reply reply = errorReply(status, code, message);
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
           "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
           (retryAfter > 0 ? "\r\nRetry-After: " + QByteArray::number(retryAfter) : QByteArray()) +
           "\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + reply.body;
}

bool isToken(const QByteArray &name)
{
    static const QByteArray marks("!#$%&'*+-.^_`|~");
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || marks.contains(c);
    });
}

} // namespace

ConnectionGuard::ConnectionGuard(QTcpSocket *socket, const ConnectionLimits &limits,
                                 std::shared_ptr<BodyBudget> budget, QObject *http)
    : QObject(socket), socket_(socket), limits_(limits), http_(http), budget_(std::move(budget)),
      client_(clientOf(socket->peerAddress()))
{
    clock_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ConnectionGuard::onTimeout);
    connect(socket, &QIODevice::readyRead, this, &ConnectionGuard::onReadyRead);
    arm();
}

ConnectionGuard *ConnectionGuard::of(QTcpSocket *socket)
{
    return socket ? socket->findChild<ConnectionGuard *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

ConnectionGuard::~ConnectionGuard()
{
    for (const qint64 bytes : reserved_)
        release(bytes);
    if (counted_) {
        auto found = budget_->connections.find(client_);
        if (found != budget_->connections.end() && --*found <= 0)
            budget_->connections.erase(found);
    }
}

bool ConnectionGuard::admitConnection()
{
    int &open = budget_->connections[client_];
    if (open >= limits_.maxConnectionsPerClient) {
        refuse(429, "too_many_requests", QStringLiteral("this address has too many connections open; try again soon"),
               5);
        return false;
    }
    ++open;
    counted_ = true;
    return true;
}

bool ConnectionGuard::reserve(qint64 bytes)
{
    qint64 &mine = budget_->perClient[client_];
    if (mine + bytes > limits_.maxBufferedBytesPerClient) {
        if (mine == 0)
            budget_->perClient.remove(client_);
        refuse(429, "too_many_requests", QStringLiteral("this address has too many bodies in flight; try again soon"), 5);
        return false;
    }
    if (!smallBody_ && budget_->total + bytes > limits_.maxBufferedBytes) {
        if (mine == 0)
            budget_->perClient.remove(client_);
        refuse(503, "server_busy", QStringLiteral("the server is busy; try again in 5 seconds"), 5);
        return false;
    }
    mine += bytes;
    budget_->total += bytes;
    return true;
}

void ConnectionGuard::release(qint64 bytes)
{
    if (bytes == 0)
        return;
    budget_->total -= bytes;
    auto found = budget_->perClient.find(client_);
    if (found != budget_->perClient.end() && (*found -= bytes) <= 0)
        budget_->perClient.erase(found);
}

void ConnectionGuard::replied()
{
    inFlight_ = std::max(0, inFlight_ - 1);
    if (!reserved_.empty()) {
        release(reserved_.front());
        reserved_.pop_front();
    }
    lastByte_ = clock_.elapsed();
    arm();
}

void ConnectionGuard::onReadyRead()
{
    if (state_ == State::Refused) {
        socket_->readAll(); // dropped unread
        return;
    }
    lastByte_ = clock_.elapsed();
#ifdef TCP_QUICKACK
    // What came is acknowledged at once. A client writes a longer body in
    // parts (Qt's in 16 KB ones) and its last part waits for that
    // acknowledgement, which a local link otherwise delays by about 40 ms.
    // The kernel clears the flag as it goes: set again at each read.
    const int now = 1;
    ::setsockopt(int(socket_->socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &now, sizeof now);
#endif
    const qint64 available = socket_->bytesAvailable();
    qint64 seen = 0;
    while (seen < available) {
        if (state_ == State::Body) {
            // What has arrived is held until the request is answered.
            const qint64 take = std::min(bodyLeft_, available - seen);
            if (!reserve(take))
                return;
            reserved_.back() += take;
            windowBytes_ += take;
            bodyLeft_ -= take;
            seen += take;
            if (bodyLeft_ == 0) {
                state_ = State::Head;
                ++inFlight_;
                requestStart_ = -1;
            }
            continue;
        }
        if (head_.isEmpty())
            requestStart_ = lastByte_;
        // Only as much as a head may hold; the HTTP server reads the bytes
        // themselves after this slot.
        const qint64 room = limits_.maxHeadBytes - head_.size() + 1;
        const QByteArray more = socket_->peek(seen + std::min(available - seen, room)).mid(seen);
        if (more.isEmpty())
            break;
        const qsizetype from = std::max<qsizetype>(0, head_.size() - 3);
        head_ += more;
        const qsizetype end = head_.indexOf("\r\n\r\n", from);
        if (end < 0) {
            if (head_.size() > limits_.maxHeadBytes)
                return refuse(431, "head_too_large", QStringLiteral("the request head is too large"));
            seen += more.size();
            continue;
        }
        const qsizetype headLength = end + 4;
        seen += more.size() - (head_.size() - headLength);
        head_.truncate(headLength);
        if (!startBody())
            return;
        head_.clear();
    }
    arm();
}

bool ConnectionGuard::startBody()
{
    // Strict, so that this head and the HTTP server's reading of it agree:
    // CRLF endings, no folded lines, no blank before a colon. Anything else
    // is not HTTP, and the connection is dropped.
    QList<QByteArray> lines = head_.chopped(2).split('\n');
    lines.removeLast(); // after the last CRLF
    const QList<QByteArray> requestLine = lines.front().chopped(1).split(' ');
    if (requestLine.size() != 3 || requestLine[0].isEmpty() || requestLine[1].isEmpty()) {
        drop();
        return false;
    }
    qint64 length = -1;
    QByteArray authorization;
    for (const QByteArray &raw : lines) {
        if (!raw.endsWith('\r') || raw.count('\r') != 1) {
            drop();
            return false;
        }
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &raw = lines[i];
        const int colon = raw.indexOf(':');
        if (colon <= 0 || !isToken(raw.left(colon))) {
            drop();
            return false;
        }
        const QByteArray name = raw.left(colon).toLower();
        const QByteArray value = raw.mid(colon + 1).chopped(1).trimmed();
        if (name == "transfer-encoding") {
            refuse(411, "length_required", QStringLiteral("a request body needs a Content-Length"));
            return false;
        }
        if (name == "authorization")
            authorization = value;
        if (name != "content-length")
            continue;
        bool ok = value.size() <= 15 && !value.isEmpty() &&
                  std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        const qint64 declared = ok ? value.toLongLong(&ok) : -1;
        if (!ok || (length >= 0 && declared != length)) {
            drop();
            return false;
        }
        length = declared;
    }
    QByteArray target = requestLine[1];
    target.truncate(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    const qint64 limit = limits_.bodyLimit ? limits_.bodyLimit(target) : 0;
    if (length > limit) {
        refuse(413, "too_large", QStringLiteral("the body is larger than %1 bytes").arg(limit));
        return false;
    }
    if (length > 0) {
        // The token is looked at before the body is read, and the body
        // must fit in what the server holds at once.
        if (limits_.admits && !limits_.admits(requestLine[0], target, authorization)) {
            refuse(401, "not_signed_in", QStringLiteral("a valid bearer token is needed"));
            return false;
        }
    }
    // Counted as it arrives.
    reserved_.push_back(0);
    bodyLeft_ = std::max<qint64>(0, length);
    smallBody_ = bodyLeft_ <= kSmallBodyBytes;
    if (bodyLeft_ > 0) {
        state_ = State::Body;
        startWindow();
    } else {
        ++inFlight_;
        requestStart_ = -1;
    }
    return true;
}

void ConnectionGuard::refuse(int status, const QByteArray &code, const QString &message, qint64 retryAfter)
{
    // A body refused on its way is dropped, and no longer held.
    if (state_ == State::Body && !reserved_.empty()) {
        release(reserved_.back());
        reserved_.back() = 0;
    }
    stopReading();
    if (socket_->isTransactionStarted())
        socket_->commitTransaction();
    socket_->readAll();
    socket_->write(closingResponse(status, code, message, retryAfter));
    // The answer goes out and the sending side closes; what the client still
    // sends is read and dropped for a moment, so that it reads the answer
    // before the connection goes.
    auto closeSending = [this] {
        if (socket_->bytesToWrite() == 0 && socket_->socketDescriptor() >= 0)
            ::shutdown(int(socket_->socketDescriptor()), SHUT_WR);
    };
    socket_->flush();
    if (socket_->bytesToWrite() == 0)
        closeSending();
    else
        connect(socket_, &QIODevice::bytesWritten, this, closeSending);
    timer_.start(kLingerMs);
}

void ConnectionGuard::stopReading()
{
    state_ = State::Refused;
    timer_.stop();
    // The HTTP server reads nothing more of this connection.
    if (http_)
        disconnect(socket_, &QIODevice::readyRead, http_, nullptr);
}

void ConnectionGuard::drop()
{
    stopReading();
    socket_->abort();
    // The HTTP server may have let go of a socket it could not parse.
    socket_->deleteLater();
}

void ConnectionGuard::startWindow()
{
    windowStart_ = clock_.elapsed();
    windowNeed_ = std::min(bodyLeft_, limits_.minBodyBytesPerSecond * kRateWindowMs / 1000);
    windowBytes_ = 0;
}

void ConnectionGuard::onTimeout()
{
    if (state_ == State::Refused || awaitingReply())
        return drop(); // a reply this late is not coming
    const qint64 now = clock_.elapsed();
    if (state_ == State::Body && now >= windowStart_ + kRateWindowMs) {
        if (windowBytes_ < windowNeed_)
            return refuse(408, "request_timeout", QStringLiteral("the body arrives too slowly"));
        startWindow();
    }
    if (now < lastByte_ + limits_.idleMs && (requestStart_ < 0 || now < requestStart_ + limits_.requestMs))
        return arm();
    if (state_ == State::Body || !head_.isEmpty())
        return refuse(408, "request_timeout", QStringLiteral("the request did not arrive in time"));
    socket_->disconnectFromHost();
}

bool ConnectionGuard::awaitingReply() const
{
    return inFlight_ > 0 && state_ == State::Head && head_.isEmpty();
}

void ConnectionGuard::arm()
{
    if (state_ == State::Refused)
        return;
    // Waiting for our own reply is no idling; a request limit still holds.
    qint64 deadline = awaitingReply() ? lastByte_ + limits_.requestMs : lastByte_ + limits_.idleMs;
    if (requestStart_ >= 0)
        deadline = std::min(deadline, requestStart_ + limits_.requestMs);
    if (state_ == State::Body)
        deadline = std::min(deadline, windowStart_ + kRateWindowMs);
    timer_.start(int(std::clamp<qint64>(deadline - clock_.elapsed(), 0, std::max(limits_.idleMs, limits_.requestMs))));
}

GuardedTcpServer::GuardedTcpServer(ConnectionLimits limits, QObject *http, QObject *parent)
    : QTcpServer(parent), limits_(std::move(limits)), http_(http)
{
}

void GuardedTcpServer::incomingConnection(qintptr handle)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    // A reply goes out in parts of the socket's buffer: without this, the
    // last part of one larger than a part waits for the client's delayed
    // acknowledgement of the first (about 40 ms), as nginx and others avoid.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Connected to readyRead before the HTTP server is, so it reads first.
    auto *guard = new ConnectionGuard(socket, limits_, budget_, http_);
    // One refused is answered and closed by its guard, and never reaches
    // the HTTP server.
    if (guard->admitConnection())
        addPendingConnection(socket);
}

} // namespace trevalo::server

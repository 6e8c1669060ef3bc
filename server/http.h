#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <atomic>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace trevalo::server {

using Json = nlohmann::ordered_json;

// A refusal that ends a request: its status and a JSON error body. Thrown
// anywhere inside a handler; open transactions roll back on the way out.
class HttpError : public std::runtime_error {
public:
    HttpError(int status, QByteArray code, const QString &message, qint64 retryAfter = 0)
        : std::runtime_error(message.toStdString()), status_(status), code_(std::move(code)), message_(message),
          retryAfter_(retryAfter)
    {
    }
    int status() const { return status_; }
    const QByteArray &code() const { return code_; }
    const QString &message() const { return message_; }
    qint64 retryAfter() const { return retryAfter_; }

private:
    int status_;
    QByteArray code_;
    QString message_;
    qint64 retryAfter_;
};

[[noreturn]] void badRequest(const QString &message);
[[noreturn]] void unauthorized(const QString &message);
[[noreturn]] void forbidden(const QString &message);
[[noreturn]] void notFound(const QString &message);
[[noreturn]] void conflict(const QString &message);
[[noreturn]] void tooLarge(const QString &message);
// 429 with the seconds to wait in Retry-After.
[[noreturn]] void tooManyRequests(qint64 retryAfterSeconds);
// 503: more work waits than the server takes; Retry-After as above.
[[noreturn]] void serverBusy(qint64 retryAfterSeconds);

// Set once a request's connection has closed: its answer has nowhere to go.
// Safe to read on any thread.
using GoneFlag = std::shared_ptr<const std::atomic<bool>>;
inline bool isGone(const GoneFlag &gone) { return gone && gone->load(); }
// Ends a request whose client has left (no answer is sent).
[[noreturn]] void clientGone();

struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=UTF-8";
    qint64 retryAfter = 0; // seconds; sent when positive
    // Answers change with every request unless a route says otherwise.
    QByteArray cacheControl = "no-store";
};

Reply jsonReply(const Json &body, int status = 200);
Reply errorReply(int status, const QByteArray &code, const QString &message);

struct UploadedFile {
    QString field;
    QByteArray content;
};

struct MultipartBody {
    std::vector<std::pair<QString, QString>> fields;
    std::vector<UploadedFile> files;
};

// Text fields of a form or a query: "+" is a blank, "%XX" a byte; the bytes
// must be UTF-8. Throws 400 otherwise.
std::vector<std::pair<QString, QString>> parseUrlEncoded(const QByteArray &text);

// A multipart/form-data body with the boundary of its content type; throws
// 400 when it cannot be read.
MultipartBody parseMultipart(const QByteArray &contentType, const QByteArray &body);

// A client as limits per client key it: an IPv4 address (also one mapped
// into IPv6) or IPv6 loopback as it is, any other IPv6 address as its /64
// network ("2001:db8:1:2::/64").
QString clientOf(const QHostAddress &peer);

// One request as the handlers see it.
class Request {
public:
    QHttpServerRequest::Method method = QHttpServerRequest::Method::Unknown;
    QStringList args; // the decoded path values, in pattern order
    std::vector<std::pair<QString, QString>> query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::optional<qint64> userId; // the token's owner on signed-in routes
    QHostAddress peer;
    GoneFlag gone; // set when the connection closes

    QByteArray header(const QByteArray &name) const;
    // The client's address, the key of limits per client.
    QString client() const;
    std::optional<QString> queryValue(const QString &name) const;

    // The body as one JSON object; 400 when it is anything else.
    Json jsonObject() const;
    std::vector<std::pair<QString, QString>> form() const;
    MultipartBody multipart() const;

    // The signed-in user (signed-in routes only).
    qint64 user() const { return *userId; }
};

enum class Access {
    Public,   // no token looked at
    Optional, // a valid token is used when sent; a bad one is ignored
    SignedIn, // 401 without a valid token
};

enum class BodyLimit {
    Small,  // JSON and form bodies
    Upload, // multipart with files
};

class ReplyQueue;
struct PendingReply;

// Routes of the form "/wp-json/trevalo/v2/getUser/<>" where each "<>" takes
// one path segment, percent-decoded; a value with "/", "\", ".." or a control
// character is refused with 400 before any handler runs.
class Router : public QAbstractHttpServer {
public:
    using Handler = std::function<Reply(Request &)>;
    // A handler that waits (work off the event loop): it gets its own copy
    // of the request, and its reply goes out when it is done.
    using AsyncHandler = std::function<QCoro::Task<Reply>(Request)>;
    using Authenticator = std::function<std::optional<qint64>(const QByteArray &authorization)>;

    Router();

    void add(QHttpServerRequest::Method method, const QString &pattern, Access access, Handler handler,
             BodyLimit limit = BodyLimit::Small);
    void addAsync(QHttpServerRequest::Method method, const QString &pattern, Access access, AsyncHandler handler,
                  BodyLimit limit = BodyLimit::Small);
    void setAuthenticator(Authenticator authenticator) { authenticate_ = std::move(authenticator); }
    void setLimits(qint64 smallBody, qint64 upload)
    {
        smallBodyLimit_ = smallBody;
        uploadLimit_ = upload;
    }
    // Request bodies held in memory at once, in all and per client address.
    void setBufferLimits(qint64 total, qint64 perClient)
    {
        bufferLimit_ = total;
        bufferLimitPerClient_ = perClient;
    }
    // Connections open at once per client address, and the rate below which
    // a body is refused.
    void setConnectionLimits(int perClient, qint64 minBodyBytesPerSecond)
    {
        connectionsPerClient_ = perClient;
        minBodyRate_ = minBodyBytesPerSecond;
    }
    // Connections that send nothing for idleMs, or take longer than
    // requestMs over one request, are closed.
    void setTimeouts(int idleMs, int requestMs)
    {
        idleMs_ = idleMs;
        requestMs_ = requestMs;
    }

    // Listens behind a ConnectionGuard; the port bound, or 0.
    quint16 start(const QHostAddress &address, quint16 port);

    // The largest body a request to this (encoded) path may carry.
    qint64 bodyLimitFor(const QByteArray &path) const;
    // False when the route of this head needs a token and the authorization
    // given is not a valid one.
    bool admits(const QByteArray &method, const QByteArray &path, const QByteArray &authorization) const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QHttpServerRequest::Method method;
        QStringList segments; // "<>" marks a value
        Access access;
        Handler handler;
        AsyncHandler asyncHandler;
        BodyLimit limit;
    };

    bool matches(const Route &route, const QList<QByteArray> &rawSegments) const;
    // The route of a request with the request built for it; nullptr when the
    // request is answered at once (reply).
    const Route *prepare(const QHttpServerRequest &request, Request &out, Reply &reply) const;
    QCoro::Task<> replyLater(AsyncHandler handler, Request request, QPointer<ReplyQueue> queue,
                             std::weak_ptr<PendingReply> pending);

    std::vector<Route> routes_;
    Authenticator authenticate_;
    qint64 smallBodyLimit_ = 1 << 20;
    qint64 uploadLimit_ = 10 << 20;
    qint64 bufferLimit_ = qint64(128) << 20;
    qint64 bufferLimitPerClient_ = qint64(24) << 20;
    int connectionsPerClient_ = 32;
    qint64 minBodyRate_ = 1024;
    int idleMs_ = 30000;
    int requestMs_ = 120000;
};

} // namespace trevalo::server

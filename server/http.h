#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHttpServerRequest>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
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
    HttpError(int status, QByteArray code, const QString &message)
        : std::runtime_error(message.toStdString()), status_(status), code_(std::move(code)), message_(message)
    {
    }
    int status() const { return status_; }
    const QByteArray &code() const { return code_; }
    const QString &message() const { return message_; }

private:
    int status_;
    QByteArray code_;
    QString message_;
};

[[noreturn]] void badRequest(const QString &message);
[[noreturn]] void unauthorized(const QString &message);
[[noreturn]] void forbidden(const QString &message);
[[noreturn]] void notFound(const QString &message);
[[noreturn]] void conflict(const QString &message);
[[noreturn]] void tooLarge(const QString &message);

struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=UTF-8";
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

// One request as the handlers see it.
class Request {
public:
    QHttpServerRequest::Method method = QHttpServerRequest::Method::Unknown;
    QStringList args; // the decoded path values, in pattern order
    std::vector<std::pair<QString, QString>> query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::optional<qint64> userId; // the token's owner on signed-in routes

    QByteArray header(const QByteArray &name) const;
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

// Routes of the form "/wp-json/trevalo/v2/getUser/<>" where each "<>" takes
// one path segment, percent-decoded; a value with "/", "\", ".." or a control
// character is refused with 400 before any handler runs.
class Router : public QAbstractHttpServer {
public:
    using Handler = std::function<Reply(Request &)>;
    using Authenticator = std::function<std::optional<qint64>(const QByteArray &authorization)>;

    Router();

    void add(QHttpServerRequest::Method method, const QString &pattern, Access access, Handler handler,
             BodyLimit limit = BodyLimit::Small);
    void setAuthenticator(Authenticator authenticator) { authenticate_ = std::move(authenticator); }
    void setLimits(qint64 smallBody, qint64 upload)
    {
        smallBodyLimit_ = smallBody;
        uploadLimit_ = upload;
    }

    // The reply to one request (the socket-free part, also used by tests of
    // the dispatch itself).
    Reply dispatch(const QHttpServerRequest &request);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QHttpServerRequest::Method method;
        QStringList segments; // "<>" marks a value
        Access access;
        Handler handler;
        BodyLimit limit;
    };

    std::vector<Route> routes_;
    Authenticator authenticate_;
    qint64 smallBodyLimit_ = 1 << 20;
    qint64 uploadLimit_ = 10 << 20;
};

} // namespace trevalo::server

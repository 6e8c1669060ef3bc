#pragma once

#include "model/json.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace trevalo::http {

enum class Verb { Get, Post, Put, Delete };

// The most a reply body may hold, by what it carries. Past it the reply is
// given up on while it arrives and the request fails with ReplyTooLarge.
inline constexpr qint64 kRecordReplyBytes = qint64(1) << 20;     // a status, a user, an answer to a write
inline constexpr qint64 kListReplyBytes = qint64(32) << 20;      // a page of posts, users or notifications
inline constexpr qint64 kCatalogueReplyBytes = qint64(64) << 20; // a whole catalogue

// A file sent as a multipart file part: its path on disk and the field name.
struct FilePart {
    QString fieldName;
    QString path;
};

struct Request {
    Verb verb = Verb::Get;
    // Already encoded: base URL, path and query.
    QByteArray url;
    // Sent in this order, exactly these.
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    enum class BodyKind { None, Form, Json, JsonText, Multipart } bodyKind = BodyKind::None;
    std::vector<std::pair<QString, QString>> fields; // form and multipart text fields, in order
    std::vector<FilePart> files;                     // multipart file parts, after the text fields
    Json json;                                       // the JSON body
    QByteArray jsonText;                             // the JSON body, already written

    // How long to wait for the reply; defaultReplyLimit() when unset.
    std::optional<std::chrono::milliseconds> timeout;
    // The largest body the reply may have.
    qint64 maxReplyBytes = kRecordReplyBytes;
};

// 30 seconds; tests shorten it.
std::chrono::milliseconds defaultReplyLimit();
void setDefaultReplyLimit(std::chrono::milliseconds limit);

struct Reply {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray retryAfter; // the Retry-After header, as it came

    // The body decoded by the charset of its content type (Latin-1 when it
    // names none).
    QString text() const;
    // The decoded body read as JSON; throws ApiError when it is not JSON or
    // nests deeper than wire::kMaxJsonDepth.
    Json json() const;
    // The body as UTF-8, for a reader of its JSON: as it came when it is
    // UTF-8, else decoded by its charset (text()) and encoded.
    QByteArray utf8() const;
};

// Sends one request. Throws NetworkError when the backend cannot be reached,
// the connection fails or the time limit passes, ReplyTooLarge when the body
// exceeds the request's bound; any HTTP status is a reply.
QCoro::Task<Reply> send(Request request);

// Sends a write whose every failure counts alike: true for status 200 only,
// false for any other status, an unreachable backend or an unreadable file.
QCoro::Task<bool> sendExpectingOk(Request request);

// Percent-encoding of one path segment, query value or form field (UTF-8;
// A-Z a-z 0-9 - . _ ~ stay as they are).
QByteArray encode(const QString &value);

// "?a=1&b=x" from the pairs in order; "" when there are none.
QByteArray query(const std::vector<std::pair<QString, QString>> &parameters);

// The body of a form request.
QByteArray formBody(const std::vector<std::pair<QString, QString>> &fields);

// The file name a multipart part carries: the text after the last "/".
QString fileNameOf(const QString &path);

} // namespace trevalo::http

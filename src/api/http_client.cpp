#include "api/http_client.h"

#include "api/api_error.h"
#include "controller/signal_waiter.h"
#include "model/json_bounded.h"

#include <QCoreApplication>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QUrl>


#include <memory>
#include <utility>

namespace trevalo::http {

namespace {

QNetworkAccessManager *sharedManager = nullptr;
// How far past a reply's bound the network thread may read, so that what
// crosses the bound arrives to be seen.
constexpr qint64 kReadAhead = qint64(1) << 20;
std::chrono::milliseconds replyLimit = std::chrono::seconds(30);

// Runs in the application object's destructor, before it is gone: the
// manager's network thread must never outlive the application.
void dropManager()
{
    delete std::exchange(sharedManager, nullptr);
}

QNetworkAccessManager &manager()
{
    // One manager for the whole run, living on the user-interface thread.
    if (!sharedManager) {
        sharedManager = new QNetworkAccessManager;
        // Never carry the bearer token to another host.
        sharedManager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        qAddPostRoutine(dropManager);
    }
    return *sharedManager;
}

QByteArray headerValueParameter(const QByteArray &headerValue, const QByteArray &name)
{
    for (const QByteArray &part : headerValue.split(';')) {
        const QByteArray trimmed = part.trimmed();
        const qsizetype eq = trimmed.indexOf('=');
        if (eq > 0 && trimmed.left(eq).trimmed().toLower() == name) {
            QByteArray value = trimmed.mid(eq + 1).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

// Quotes are escaped and line breaks dropped, so a file name can never
// break out of its header.
QByteArray quotedFileName(const QString &name)
{
    QByteArray out = name.toUtf8();
    out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + out + '"';
}

QByteArray verbName(Verb verb)
{
    switch (verb) {
    case Verb::Get: return "GET";
    case Verb::Post: return "POST";
    case Verb::Put: return "PUT";
    case Verb::Delete: return "DELETE";
    }
    return "GET";
}

} // namespace

QString Reply::text() const
{
    const QByteArray charset = headerValueParameter(contentType, "charset");
    if (charset.isEmpty())
        return QString::fromLatin1(body);
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        throw ApiError(QStringLiteral("Unsupported character set: %1").arg(QString::fromLatin1(charset)));
    QString decoded = decoder.decode(body);
    if (decoder.hasError())
        throw ApiError(QStringLiteral("The reply is not valid %1 text").arg(QString::fromLatin1(charset)));
    return decoded;
}

QByteArray Reply::utf8() const
{
    // UTF-8 is read as it came: the parser checks it itself.
    const QByteArray charset = headerValueParameter(contentType, "charset").toLower();
    const bool utf8Body = charset == "utf-8" || charset == "utf8";
    return utf8Body ? body : text().toUtf8();
}

Json Reply::json() const
{
    const QByteArray utf8 = this->utf8();
    try {
        return wire::parseBounded<Json>(utf8.constBegin(), utf8.constEnd());
    } catch (const wire::JsonInputError &e) {
        throw ApiError(QStringLiteral("The reply is not JSON: %1").arg(QString::fromUtf8(e.what())));
    }
}

QByteArray encode(const QString &value)
{
    return QUrl::toPercentEncoding(value);
}

QByteArray query(const std::vector<std::pair<QString, QString>> &parameters)
{
    QByteArray out;
    for (const auto &[name, value] : parameters) {
        out += out.isEmpty() ? '?' : '&';
        out += encode(name) + '=' + encode(value);
    }
    return out;
}

QByteArray formBody(const std::vector<std::pair<QString, QString>> &fields)
{
    QByteArray out;
    for (const auto &[name, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += encode(name) + '=' + encode(value);
    }
    return out;
}

QString fileNameOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QCoro::Task<Reply> send(Request request)
{
    const QUrl url = QUrl::fromEncoded(request.url, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        throw NetworkError(QStringLiteral("Invalid backend address: %1").arg(QString::fromUtf8(request.url)));

    QNetworkRequest networkRequest(url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    QByteArray body;
    std::unique_ptr<QHttpMultiPart> multipart;
    switch (request.bodyKind) {
    case Request::BodyKind::None:
        break;
    case Request::BodyKind::Json:
        body = QByteArray::fromStdString(request.json.dump());
        break;
    case Request::BodyKind::JsonText:
        body = std::move(request.jsonText);
        break;
    case Request::BodyKind::Form:
        body = formBody(request.fields);
        if (!networkRequest.hasRawHeader("Content-Type"))
            networkRequest.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
        break;
    case Request::BodyKind::Multipart: {
        multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
        for (const auto &[name, value] : request.fields) {
            QHttpPart part;
            part.setRawHeader("Content-Disposition", "form-data; name=" + quotedFileName(name));
            part.setBody(value.toUtf8());
            multipart->append(part);
        }
        // Every file is read before anything is sent.
        for (const FilePart &file : request.files) {
            QFile input(file.path);
            if (!input.open(QIODevice::ReadOnly))
                throw ApiError(QStringLiteral("Cannot read %1: %2").arg(file.path, input.errorString()));
            QHttpPart part;
            part.setRawHeader("Content-Disposition", "form-data; name=" + quotedFileName(file.fieldName) +
                                                         "; filename=" + quotedFileName(fileNameOf(file.path)));
            part.setRawHeader("Content-Type", "application/octet-stream");
            part.setBody(input.readAll());
            multipart->append(part);
        }
        break;
    }
    }

    QNetworkReply *raw = nullptr;
    QNetworkAccessManager &nam = manager();
    if (multipart)
        raw = nam.sendCustomRequest(networkRequest, verbName(request.verb), multipart.get());
    else if (request.bodyKind == Request::BodyKind::None)
        raw = nam.sendCustomRequest(networkRequest, verbName(request.verb));
    else
        raw = nam.sendCustomRequest(networkRequest, verbName(request.verb), body);
    // The network thread reads the multipart body until it has stopped, which
    // can be after a reply given up on has come back here: the body goes with
    // the reply, never with this frame.
    if (multipart)
        multipart.release()->setParent(raw);
    // The manager goes with the application and takes its replies along.
    QPointer<QNetworkReply> reply(raw);
    const auto release = qScopeGuard([&reply] {
        if (reply)
            reply->deleteLater();
    });

    // A body past the bound is given up on as it arrives, by its declared
    // length or by what has come (decompressed) so far. The network thread
    // reads no more than the bound allows in the meantime: given up on, a
    // reply on a fast connection would otherwise be read to its end before
    // the thread gets to the abort.
    const qint64 maxBytes = request.maxReplyBytes;
    raw->setReadBufferSize(maxBytes + kReadAhead);
    bool tooLarge = false;
    const auto checkSize = [&tooLarge, maxBytes, r = raw] {
        if (tooLarge || r->isFinished())
            return;
        const QVariant declared = r->header(QNetworkRequest::ContentLengthHeader);
        if (r->bytesAvailable() > maxBytes || (declared.isValid() && declared.toLongLong() > maxBytes)) {
            tooLarge = true;
            r->abort();
        }
    };
    // Connections that go with this frame: a late signal reaches nothing here.
    QObject sizeChecks;
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &sizeChecks, checkSize);
    QObject::connect(raw, &QNetworkReply::readyRead, &sizeChecks, checkSize);

    // No request waits for ever. abort() emits finished() at once, from
    // within a size check; the waiter resumes this frame from the event loop.
    const std::chrono::milliseconds limit = request.timeout.value_or(defaultReplyLimit());
    bool timedOut = false;
    if (!reply->isFinished()) {
        const auto finished = co_await nextSignal(raw, &QNetworkReply::finished, limit);
        if (!finished && reply && !reply->isFinished()) {
            timedOut = true;
            reply->abort();
        }
    }

    if (!reply)
        throw NetworkError(QStringLiteral("The request was cancelled"));
    if (timedOut)
        throw NetworkError(QStringLiteral("No reply within %1 seconds").arg(limit.count() / 1000.0));
    if (tooLarge || reply->bytesAvailable() > maxBytes)
        throw ReplyTooLarge(QStringLiteral("The reply is larger than %1 bytes").arg(maxBytes));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw NetworkError(reply->errorString());
    // A success came, but its body broke off (the connection failed, the
    // body could not be decoded): what arrived is not the reply.
    const int code = status.toInt();
    if (code >= 200 && code < 300 && reply->error() != QNetworkReply::NoError)
        throw NetworkError(reply->errorString());

    Reply out;
    out.status = code;
    out.body = reply->readAll();
    out.contentType = reply->rawHeader("Content-Type");
    out.retryAfter = reply->rawHeader("Retry-After");
    co_return out;
}

std::chrono::milliseconds defaultReplyLimit()
{
    return replyLimit;
}

void setDefaultReplyLimit(std::chrono::milliseconds limit)
{
    replyLimit = limit;
}

QCoro::Task<bool> sendExpectingOk(Request request)
{
    try {
        const Reply reply = co_await send(std::move(request));
        co_return reply.status == 200;
    } catch (const std::exception &) {
        co_return false;
    }
}

} // namespace trevalo::http

/*
 * Turns each HTTP request on a connection into one reply, sent in the order the requests arrived.
 * handleRequest() opens a slot in the connection's ReplyQueue, prepare() picks a route and fills
 * the Request, and the handler's Reply goes into the slot, either at once or through the
 * replyLater() coroutine. Refusals are HttpError exceptions thrown at any depth and turned into
 * JSON error replies by failureReply(). Before that stage, start() gives the connection guard
 * callbacks into the same route table, so size and token checks can be made from a request's head
 * alone. The parsers for forms, multipart bodies and JSON refuse malformed input with a 4xx error
 * instead of returning part of it.
 */
#include "http.h"

#include "connection_guard.h"
#include "model/json_bounded.h"

#include <QHttpServerResponder>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <deque>

namespace trevalo::server {

// These helpers do not return, so callers can use a value right after a failed check without an
// else branch. The second argument is the machine-readable "code" of the JSON body, which clients
// may compare; the message is for people.
void badRequest(const QString &message) { throw HttpError(400, "bad_request", message); }
void unauthorized(const QString &message) { throw HttpError(401, "not_signed_in", message); }
void forbidden(const QString &message) { throw HttpError(403, "forbidden", message); }
void notFound(const QString &message) { throw HttpError(404, "not_found", message); }
void conflict(const QString &message) { throw HttpError(409, "conflict", message); }
void tooLarge(const QString &message) { throw HttpError(413, "too_large", message); }
void tooManyRequests(qint64 retryAfterSeconds)
{
    // The wait is passed twice: in the text, and as the number that failureReply() copies into the
    // reply for the Retry-After header.
    throw HttpError(429, "too_many_requests",
                    QStringLiteral("too many attempts; try again in %1 seconds").arg(retryAfterSeconds),
                    retryAfterSeconds);
}

void serverBusy(qint64 retryAfterSeconds)
{
    throw HttpError(503, "server_busy",
                    QStringLiteral("the server is busy; try again in %1 seconds").arg(retryAfterSeconds),
                    retryAfterSeconds);
}

void clientGone()
{
    // This unwinds the handler like any other refusal. ReplyQueue::fill() writes only to a
    // connected socket, so once the connection has closed the 408 is dropped there.
    throw HttpError(408, "client_gone", QStringLiteral("the client left before the answer"));
}

Reply jsonReply(const Json &body, int status)
{
    Reply reply;
    reply.status = status;
    // Compact output with non-ASCII text left as UTF-8. The replace handler puts U+FFFD in place
    // of invalid UTF-8, where the default would throw; errorReply() also runs while another
    // exception is being handled, so a throw here would escape that handler.
    reply.body = QByteArray::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
    return reply;
}

Reply errorReply(int status, const QByteArray &code, const QString &message)
{
    // Each inner list is a pair that starts with a string, which makes the library build an object
    // and not an array. The status is repeated in the body under data.status.
    return jsonReply(Json{{"code", code.toStdString()},
                          {"message", message.toStdString()},
                          {"data", Json{{"status", status}}}},
                     status);
}

namespace {

// Strict UTF-8 decoding: nullopt for bytes that are not UTF-8.
std::optional<QString> utf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error; otherwise the
    // decoder would hold it back and wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() gives a lazy result, and storing it in a QString does the actual conversion.
    // hasError() means something only after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Decodes one name, value or path segment that has already been cut out of its surroundings.
// Callers must split first: decoding earlier would turn an escaped "&", "=" or "/" into a
// separator.
QString decodeComponent(QByteArray encoded, bool plusIsBlank)
{
    // Blanks are put in before percent-decoding so that an escaped plus survives: "a+b%2Bc"
    // becomes "a b+c". In a path "+" is an ordinary character, so prepare() passes false.
    if (plusIsBlank)
        encoded.replace('+', ' ');
    const auto text = utf8(QByteArray::fromPercentEncoding(encoded));
    if (!text)
        badRequest(QStringLiteral("text that is not UTF-8"));
    return *text;
}

// The reply to the exception being handled (call inside a catch block).
Reply failureReply()
{
    try {
        // Rethrows the current exception so that one list of catch clauses serves the callers'
        // catch (...) blocks. The two specific types also derive from std::exception and must stay
        // ahead of it, or refusals would become 500.
        throw;
    } catch (const HttpError &error) {
        Reply reply = errorReply(error.status(), error.code(), error.message());
        reply.retryAfter = error.retryAfter();
        return reply;
    } catch (const Json::exception &error) {
        // A JSON value of another type than the handler expected.
        return errorReply(400, "bad_request", QString::fromUtf8(error.what()));
    } catch (const std::exception &error) {
        // The details go to the log only; the client gets a fixed text, since what() may describe
        // internals.
        qWarning("trevalo-server: request failed: %s", error.what());
        return errorReply(500, "internal_error", QStringLiteral("the request could not be completed"));
    }
}

// Tabs and line breaks count as control characters here too, as does DEL (0x7f).
bool hasControl(const QString &value)
{
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// A parameter of a header value such as 'form-data; name="x"'; nullopt when absent.
std::optional<QByteArray> headerParameter(const QByteArray &value, const QByteArray &name)
{
    // Each pass takes one piece up to the next ";" outside quotes. For 'form-data; name="a;b"' the
    // first piece is 'form-data', which has no "=" and is passed over; in the second the quote
    // comes before the next ";", so the search resumes after the closing quote and the result is
    // 'a;b'.
    int pos = 0;
    while (pos < value.size()) {
        int semi = value.indexOf(';', pos);
        // A quoted value may hold ';'.
        int quote = value.indexOf('"', pos);
        // Only a quote that opens before the next ";" belongs to this piece; a later one is dealt
        // with in its own pass. An unclosed quote makes the whole lookup fail.
        if (quote >= 0 && (semi < 0 || quote < semi)) {
            const int close = value.indexOf('"', quote + 1);
            if (close < 0)
                return std::nullopt;
            semi = value.indexOf(';', close);
        }
        const QByteArray piece = value.mid(pos, semi < 0 ? -1 : semi - pos).trimmed();
        const int eq = piece.indexOf('=');
        if (eq > 0 && piece.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            QByteArray v = piece.mid(eq + 1).trimmed();
            // One pair of surrounding quotes is removed; backslash escapes inside stay as they
            // are.
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
                v = v.mid(1, v.size() - 2);
            return v;
        }
        if (semi < 0)
            break;
        pos = semi + 1;
    }
    return std::nullopt;
}

} // namespace

// Pairs keep their order and duplicates are kept. "a=1&&b&c=x=y" gives (a, "1"), (b, "") and (c,
// "x=y"): empty pairs are skipped, a missing "=" means an empty value, and only the first "="
// separates.
std::vector<std::pair<QString, QString>> parseUrlEncoded(const QByteArray &text)
{
    std::vector<std::pair<QString, QString>> out;
    if (text.isEmpty())
        return out;
    for (const QByteArray &pair : text.split('&')) {
        if (pair.isEmpty())
            continue;
        const int eq = pair.indexOf('=');
        const QByteArray name = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        out.emplace_back(decodeComponent(name, true), decodeComponent(value, true));
    }
    return out;
}

// Walks the body from delimiter to delimiter. At the top of each pass pos is at the "--" of a
// delimiter, and the closing one is the only way to return, so a truncated upload is refused and
// never handed over in part.
MultipartBody parseMultipart(const QByteArray &contentType, const QByteArray &body)
{
    const int semi = contentType.indexOf(';');
    if (contentType.left(semi).trimmed().toLower() != "multipart/form-data")
        throw HttpError(415, "unsupported_media_type", QStringLiteral("expected multipart/form-data"));
    const auto boundary = headerParameter(contentType.mid(semi + 1), "boundary");
    // An empty boundary would leave "--" as the delimiter, which ordinary content can easily
    // contain.
    if (semi < 0 || !boundary || boundary->isEmpty() || boundary->size() > 200)
        badRequest(QStringLiteral("multipart body without a boundary"));

    const QByteArray delimiter = "--" + *boundary;
    MultipartBody out;
    // Anything before the first delimiter is skipped.
    int pos = body.indexOf(delimiter);
    if (pos < 0)
        badRequest(QStringLiteral("multipart body without parts"));
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return out; // the closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            badRequest(QStringLiteral("malformed multipart delimiter"));
        pos += 2;
        const int headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            badRequest(QStringLiteral("malformed multipart part"));
        // The line break before a delimiter belongs to the delimiter, not to the content. Starting
        // right after the blank line lets an empty part match at once, with a content length of 0.
        const int next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            badRequest(QStringLiteral("multipart body without its closing delimiter"));

        std::optional<QByteArray> name;
        bool isFile = false;
        // Splitting at "\n" leaves a "\r" on each line, which trimmed() removes. Other headers,
        // such as a part's own content type, are passed over.
        for (const QByteArray &line : body.mid(pos, headersEnd - pos).split('\n')) {
            const QByteArray header = line.trimmed();
            const int colon = header.indexOf(':');
            if (colon <= 0)
                continue;
            if (header.left(colon).trimmed().compare("content-disposition", Qt::CaseInsensitive) != 0)
                continue;
            const QByteArray value = header.mid(colon + 1);
            name = headerParameter(value, "name");
            // The presence of a filename, even an empty one, is what makes a part a file; the name
            // itself is not kept.
            isFile = headerParameter(value, "filename").has_value();
        }
        if (!name)
            badRequest(QStringLiteral("multipart part without a name"));
        const auto fieldName = utf8(*name);
        if (!fieldName)
            badRequest(QStringLiteral("multipart field name that is not UTF-8"));
        // File content stays as raw bytes, while text fields below must be valid UTF-8. No
        // percent-decoding is applied to either.
        const QByteArray content = body.mid(headersEnd + 4, next - (headersEnd + 4));
        if (isFile) {
            out.files.push_back(UploadedFile{*fieldName, content});
        } else {
            const auto text = utf8(content);
            if (!text)
                badRequest(QStringLiteral("multipart text field that is not UTF-8"));
            out.fields.emplace_back(*fieldName, *text);
        }
        // Steps over the line break so that pos is at the next delimiter again, as the top of the
        // loop expects.
        pos = next + 2;
    }
}

// Header names compare without regard to case, and the first match wins. An absent header and an
// empty one both give an empty array, so callers cannot tell them apart.
QByteArray Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Unlike headers, query names are case-sensitive. For a repeated name the first value counts:
// "page=2&page=5" gives "2".
std::optional<QString> Request::queryValue(const QString &name) const
{
    for (const auto &[key, value] : query) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

Json Request::jsonObject() const
{
    // Bounded while it is read: a body nested too deep or too wide is
    // refused before anything past the bound is built.
    Json parsed;
    try {
        parsed = wire::parseBounded<Json>(body.constBegin(), body.constEnd());
    } catch (const wire::JsonInputError &e) {
        // A body over the bounds gets the parser's reason, so the client can see which limit it
        // met; plain syntax errors share one fixed message.
        if (e.pastBound())
            badRequest(QStringLiteral("the body is refused: %1").arg(QString::fromUtf8(e.what())));
        badRequest(QStringLiteral("the body is not JSON"));
    }
    // Valid JSON of another kind, such as an array or a number, is refused here, so handlers can
    // look up keys straight away.
    if (!parsed.is_object())
        badRequest(QStringLiteral("the body is not a JSON object"));
    return parsed;
}

std::vector<std::pair<QString, QString>> Request::form() const
{
    return parseUrlEncoded(body);
}

MultipartBody Request::multipart() const
{
    return parseMultipart(header("Content-Type"), body);
}

QString clientOf(const QHostAddress &peer)
{
    bool mapped = false;
    // The flag becomes true for a plain IPv4 peer as well as for one mapped into IPv6, so both
    // forms of an address yield the same key on a dual-stack socket.
    const quint32 v4 = peer.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(v4).toString();
    // One IPv6 host may use every address of its /64: the network is the client.
    if (peer.protocol() == QAbstractSocket::IPv6Protocol && !peer.isLoopback()) {
        // Bytes 8 to 15 are the lower 64 bits, the part a host can choose for itself. With them
        // cleared, addresses of one network share a key, and changing address does not bring a
        // fresh allowance.
        Q_IPV6ADDR network = peer.toIPv6Address();
        for (int i = 8; i < 16; ++i)
            network[i] = 0;
        QHostAddress prefix(network);
        // The scope keeps equal link-local prefixes on different interfaces apart.
        prefix.setScopeId(peer.scopeId());
        return prefix.toString() + QStringLiteral("/64");
    }
    return peer.toString();
}

QString Request::client() const
{
    return clientOf(peer);
}

// A reply slot in a connection's order of requests.
struct PendingReply {
    explicit PendingReply(QHttpServerResponder &&r) : responder(std::move(r)) {}
    QHttpServerResponder responder;
    // Empty until the answer is ready; fill() uses this to tell whether the slot may be sent.
    std::optional<Reply> reply;
};

// The replies of one connection, sent in the order of its requests: a reply
// that is ready waits for those before it.
class ReplyQueue : public QObject {
public:
    explicit ReplyQueue(QTcpSocket *socket) : QObject(socket), socket_(socket)
    {
        setObjectName(QLatin1String(kName));
        // The lambda holds its own reference to the flag, not to the queue. Handlers on other
        // threads may keep that flag after the queue is destroyed.
        connect(socket, &QAbstractSocket::disconnected, this, [gone = gone_] { gone->store(true); });
        // A socket that closed before the connect above will not signal again, so its state is
        // read once here.
        if (socket->state() != QAbstractSocket::ConnectedState)
            gone_->store(true);
    }
    // Covers a socket destroyed without a disconnected signal: the queue is its child and goes
    // with it.
    ~ReplyQueue() override { gone_->store(true); }

    GoneFlag gone() const { return gone_; }

    // Gives the socket's one queue, creating it at the first request. The lookup goes by object
    // name because the class has no Q_OBJECT macro for findChild() to match on; the cast relies on
    // no other direct child of the socket using that name.
    static ReplyQueue *of(QTcpSocket *socket)
    {
        auto *queue = socket->findChild<QObject *>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
        return queue ? static_cast<ReplyQueue *>(queue) : new ReplyQueue(socket);
    }

    // Call this once per request, in order of arrival and before any waiting: the position taken
    // here fixes when the reply goes out.
    std::shared_ptr<PendingReply> open(QHttpServerResponder &&responder)
    {
        pending_.push_back(std::make_shared<PendingReply>(std::move(responder)));
        return pending_.back();
    }

    // Stores a reply, then sends the finished run at the front. With requests A and B open,
    // filling B first sends nothing because A is still empty; filling A then sends A and B.
    void fill(const std::shared_ptr<PendingReply> &slot, Reply reply)
    {
        slot->reply = std::move(reply);
        while (!pending_.empty() && pending_.front()->reply) {
            // Taken out of the queue before it is sent, so this local reference keeps the slot
            // alive during the write. Replies for a closed socket are still removed, only not
            // written.
            const std::shared_ptr<PendingReply> first = std::move(pending_.front());
            pending_.pop_front();
            // The client may have gone meanwhile.
            if (socket_->state() == QAbstractSocket::ConnectedState)
                send(first->responder, socket_, *first->reply);
        }
    }

private:
    static constexpr const char *kName = "trevalo-reply-queue";
    static void send(QHttpServerResponder &responder, QTcpSocket *socket, const Reply &reply);

    QTcpSocket *socket_;
    // Oldest request first. The queue owns the slots; replyLater() holds only a weak reference.
    std::deque<std::shared_ptr<PendingReply>> pending_;
    std::shared_ptr<std::atomic<bool>> gone_ = std::make_shared<std::atomic<bool>>(false);
};

Router::Router() = default;

// Routes are tried in the order they were added and the first match wins, so a literal path must
// be added before a "<>" pattern that would also match it. Exactly one of the two handler members
// is set, and handleRequest() chooses by asyncHandler.
void Router::add(QHttpServerRequest::Method method, const QString &pattern, Access access, Handler handler,
                 BodyLimit limit)
{
    routes_.push_back(Route{method, pattern.split(u'/'), access, std::move(handler), {}, limit});
}

void Router::addAsync(QHttpServerRequest::Method method, const QString &pattern, Access access,
                      AsyncHandler handler, BodyLimit limit)
{
    routes_.push_back(Route{method, pattern.split(u'/'), access, {}, std::move(handler), limit});
}

// The numeric limits are copied into the guard's settings here, so changing them later does not
// affect a running server. The callbacks read the routes and the two body limits through this
// object each time.
quint16 Router::start(const QHostAddress &address, quint16 port)
{
    ConnectionLimits limits;
    limits.bodyLimit = [this](const QByteArray &path) { return bodyLimitFor(path); };
    limits.admits = [this](const QByteArray &method, const QByteArray &path, const QByteArray &authorization) {
        return admits(method, path, authorization);
    };
    limits.maxBufferedBytes = bufferLimit_;
    limits.maxBufferedBytesPerClient = bufferLimitPerClient_;
    limits.maxConnectionsPerClient = connectionsPerClient_;
    limits.minBodyBytesPerSecond = minBodyRate_;
    limits.idleMs = idleMs_;
    limits.requestMs = requestMs_;
    auto *server = new GuardedTcpServer(std::move(limits), this);
    if (!server->listen(address, port)) {
        delete server;
        return 0;
    }
    bind(server);
    // Asks the server instead of returning the argument, since port 0 lets the system choose.
    return server->serverPort();
}

// Compares segments while still percent-encoded, so an escaped slash cannot change their number.
// "/a/<>" splits into "", "a" and "<>"; "/a/" therefore matches with an empty value, while "/a"
// does not.
bool Router::matches(const Route &route, const QList<QByteArray> &rawSegments) const
{
    if (route.segments.size() != rawSegments.size())
        return false;
    for (qsizetype i = 0; i < rawSegments.size(); ++i) {
        if (route.segments[i] != QLatin1String("<>") && rawSegments[i] != route.segments[i].toLatin1())
            return false;
    }
    return true;
}

// The method plays no part, so a path with an upload route gets the larger limit for every verb.
// prepare() applies the exact route's limit once the method is known.
qint64 Router::bodyLimitFor(const QByteArray &path) const
{
    const QList<QByteArray> rawSegments = path.split('/');
    for (const Route &route : routes_) {
        if (route.limit == BodyLimit::Upload && matches(route, rawSegments))
            return uploadLimit_;
    }
    return smallBodyLimit_;
}

bool Router::admits(const QByteArray &method, const QByteArray &path, const QByteArray &authorization) const
{
    static const std::pair<const char *, QHttpServerRequest::Method> methods[] = {
        {"GET", QHttpServerRequest::Method::Get},       {"PUT", QHttpServerRequest::Method::Put},
        {"DELETE", QHttpServerRequest::Method::Delete}, {"POST", QHttpServerRequest::Method::Post},
        {"HEAD", QHttpServerRequest::Method::Head},     {"OPTIONS", QHttpServerRequest::Method::Options},
        {"PATCH", QHttpServerRequest::Method::Patch},
    };
    const auto known = std::find_if(std::begin(methods), std::end(methods),
                                    [&method](const auto &m) { return method == m.first; });
    // An unknown verb is let through so that the normal path can answer it; likewise an unmatched
    // route below ends in the 404 or 405 of prepare().
    if (known == std::end(methods) || !authenticate_)
        return true;
    const QList<QByteArray> rawSegments = path.split('/');
    for (const Route &route : routes_) {
        if (route.method != known->second || !matches(route, rawSegments))
            continue;
        // The first route with this verb and path decides, the same choice prepare() makes.
        // Optional routes pass even with a bad token. A token accepted here is checked again in
        // prepare(), which also records its owner.
        return route.access != Access::SignedIn || (!authorization.isEmpty() && authenticate_(authorization));
    }
    return true;
}

const Router::Route *Router::prepare(const QHttpServerRequest &request, Request &req, Reply &reply) const
{
    try {
        // The path is split in encoded form: "/a/b%2Fc" stays three segments, and the slash shows
        // up only when the value is decoded and refused below.
        const QByteArray encodedPath = request.url().path(QUrl::FullyEncoded).toLatin1();
        const QList<QByteArray> rawSegments = encodedPath.split('/');

        // Tells a known path with the wrong verb (405) from an unknown path (404).
        bool pathKnown = false;
        for (const Route &route : routes_) {
            if (!matches(route, rawSegments))
                continue;
            pathKnown = true;
            if (route.method != request.method())
                continue;

            req.method = request.method();
            req.headers = request.headers();
            req.body = request.body();
            req.peer = request.remoteAddress();
            // The guard's limit depends on the path alone, so a small route that shares its path
            // with an upload route is held to its own limit here.
            const qint64 limit = route.limit == BodyLimit::Upload ? uploadLimit_ : smallBodyLimit_;
            if (req.body.size() > limit)
                tooLarge(QStringLiteral("the body is larger than %1 bytes").arg(limit));

            // Path values are decoded once the route is chosen.
            QStringList args;
            for (qsizetype i = 0; i < rawSegments.size(); ++i) {
                if (route.segments[i] != QLatin1String("<>"))
                    continue;
                const QString value = decodeComponent(rawSegments[i], false);
                // The check runs on the decoded value, so escaped forms such as "%2e%2e" are
                // caught as well. A ".." is refused anywhere in the value, not only as a whole
                // segment.
                if (value.contains(u'/') || value.contains(u'\\') || value.contains(QLatin1String("..")) ||
                    hasControl(value))
                    badRequest(QStringLiteral("a path value holds '/', '\\', '..' or a control character"));
                args.append(value);
            }
            req.args = args;
            req.query = parseUrlEncoded(request.url().query(QUrl::FullyEncoded).toLatin1());

            if (route.access != Access::Public && authenticate_) {
                const QByteArray authorization = req.header("Authorization");
                // On an Optional route a missing or bad token simply leaves userId empty; only
                // SignedIn turns that into a 401.
                req.userId = authorization.isEmpty() ? std::nullopt : authenticate_(authorization);
                if (route.access == Access::SignedIn && !req.userId)
                    unauthorized(QStringLiteral("a valid bearer token is needed"));
            }
            // The pointer leads into routes_, so it holds only as long as no route is added.
            return &route;
        }
        if (pathKnown)
            reply = errorReply(405, "method_not_allowed", QStringLiteral("this route does not take that verb"));
        else
            reply = errorReply(404, "no_route", QStringLiteral("no route matches the URL"));
    } catch (...) {
        reply = failureReply();
    }
    return nullptr;
}

bool Router::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    ReplyQueue *queue = ReplyQueue::of(socket);
    // The slot is opened before anything can fail, so error replies keep their place in the order
    // too.
    const std::shared_ptr<PendingReply> pending = queue->open(makeResponder(request, socket));
    Request req;
    req.gone = queue->gone();
    Reply reply;
    const Route *route = prepare(request, req, reply);
    if (route && route->asyncHandler) {
        // The returned task is dropped on purpose: QCoro tasks start at once and carry on without
        // their owner. The handler runs up to its first wait inside this call, and true tells the
        // base class the request is taken.
        replyLater(route->asyncHandler, std::move(req), queue, pending);
        return true;
    }
    if (route) {
        try {
            reply = route->handler(req);
        } catch (...) {
            reply = failureReply();
        }
    }
    queue->fill(pending, std::move(reply));
    return true;
}

// Parameters are taken by value so that they live in the coroutine frame. A reference to the
// route's handler could dangle, and with it the captures the handler uses after a wait.
QCoro::Task<> Router::replyLater(AsyncHandler handler, Request request, QPointer<ReplyQueue> queue,
                                 std::weak_ptr<PendingReply> pending)
{
    Reply reply;
    try {
        reply = co_await handler(std::move(request));
    } catch (...) {
        reply = failureReply();
    }
    // The connection may have gone meanwhile.
    if (const auto slot = pending.lock(); slot && queue)
        queue->fill(slot, std::move(reply));
}

void ReplyQueue::send(QHttpServerResponder &responder, QTcpSocket *socket, const Reply &reply)
{
    const auto status = QHttpServerResponder::StatusCode(reply.status);
    // A positive wait adds the Retry-After header: a refusal with 30 seconds sends "30", and the
    // default 0 sends no such header. The other headers must be kept the same in both branches.
    if (reply.retryAfter > 0) {
        responder.write(reply.body,
                        {{"Content-Type", reply.contentType},
                         {"Retry-After", QByteArray::number(reply.retryAfter)},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Cache-Control", reply.cacheControl}},
                        status);
    } else {
        responder.write(reply.body,
                        {{"Content-Type", reply.contentType},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Cache-Control", reply.cacheControl}},
                        status);
    }
    // Done after the write, since the guard is being told that this request has its answer. A
    // socket without a guard is left alone.
    if (ConnectionGuard *guard = ConnectionGuard::of(socket))
        guard->replied();
}

// Goes through the queue instead of writing directly, so this 404 cannot overtake replies still
// pending on the same connection.
void Router::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    ReplyQueue *queue = ReplyQueue::of(socket);
    queue->fill(queue->open(makeResponder(request, socket)),
                errorReply(404, "no_route", QStringLiteral("no route matches the URL")));
}

} // namespace trevalo::server

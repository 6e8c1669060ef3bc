/*
 * Builds the requests that the backend operations start from and launches notifications in the
 * background. A base request holds the verb, the joined address and the default headers; the
 * static helpers then append a token, an Accept header or a JSON body, and nothing is sent until
 * the result goes to http::send.
 */
#include "api/wordpress_connection.h"

#include "api/api_error.h"
#include "controller/global_variables.h"

namespace trevalo {

WordpressConnection::WordpressConnection(QString baseUrl, QMap<QByteArray, QByteArray> defaultHeaders)
    : baseUrl_(std::move(baseUrl))
    , defaultHeaders_(std::move(defaultHeaders))
{
    // Callers pass paths that begin with "/", so "host/app//" is cut to "host/app" and the join in
    // request() yields one slash.
    while (baseUrl_.endsWith(u'/'))
        baseUrl_.chop(1);
}

http::Request WordpressConnection::request(http::Verb verb, const QByteArray &pathAndQuery) const
{
    http::Request r;
    r.verb = verb;
    r.url = baseUrl_.toUtf8() + pathAndQuery;
    for (auto it = defaultHeaders_.cbegin(); it != defaultHeaders_.cend(); ++it)
        r.headers.emplace_back(it.key(), it.value());
    return r;
}

void WordpressConnection::addBearer(http::Request &request)
{
    // The token is read now: a request built before a new sign-in keeps the old one.
    request.headers.emplace_back("Authorization", "Bearer " + globalToken.toUtf8());
}

void WordpressConnection::addAcceptJson(http::Request &request)
{
    request.headers.emplace_back("Accept", "application/json");
}

void WordpressConnection::setJsonBody(http::Request &request, Json body)
{
    request.headers.emplace_back("Content-Type", "application/json");
    request.bodyKind = http::Request::BodyKind::Json;
    request.json = std::move(body);
}

namespace {

// Parameters are taken by value because this coroutine may outlive its caller; the copied
// connection keeps the awaited member call's object alive.
QCoro::Task<> sendNotification(WordpressConnection connection, QString username, QString title, QString message)
{
    try {
        co_await connection.wpAddNotification(std::move(username), std::move(title), std::move(message));
    } catch (...) {
        // A notification never changes the outcome of what sent it.
    }
}

} // namespace

void WordpressConnection::notifyWithoutWaiting(const QString &username, const QString &title,
                                               const QString &message) const
{
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    sendNotification(*this, username, title, message);
}

} // namespace trevalo

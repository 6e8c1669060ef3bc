/*
 * Plays an HTTP backend on the local machine for tests: it stores what each request carried and
 * answers with replies prepared beforehand. A test queues replies first, lets the client send,
 * then waits for the requests and inspects them. Replies leave the queue in the order they were
 * added, one per request whatever its path or method. Waiting runs the event loop, so server and
 * client can share the test's thread.
 */
#include "support/recording_server.h"

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace trevalo::testing {

QByteArray RecordingServer::Recorded::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    // An absent header and one sent with an empty value look alike here; hasHeader tells them
    // apart.
    return {};
}

bool RecordingServer::Recorded::hasHeader(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

RecordingServer::RecordingServer()
{
    // Port 0 lets the system pick a free port, so servers running at once do not collide.
    port_ = listen(QHostAddress::LocalHost, 0);
}

void RecordingServer::reply(int status, QByteArray body, QByteArray contentType)
{
    queue_.push_back(CannedReply{status, std::move(body), std::move(contentType), 0});
}

bool RecordingServer::waitForRequests(std::size_t n, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (requests_.size() < n && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Counts again after the loop, so a timeout gives false, while requests that came before the
    // call count too.
    return requests_.size() >= n;
}

quint16 RecordingServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close(), since a QTcpServer that no longer listens reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "OTHER";
    }
}

bool RecordingServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Recorded recorded;
    recorded.method = methodName(request.method());
    recorded.target = request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    recorded.headers = request.headers();
    recorded.body = request.body();
    // Stored before any answer, so a delayed request is already visible to waitForRequests.
    requests_.push_back(std::move(recorded));

    CannedReply canned = default_;
    if (!queue_.empty()) {
        canned = std::move(queue_.front());
        queue_.pop_front();
    }
    auto respond = [](QHttpServerResponder &responder, const CannedReply &canned) {
        const auto status = QHttpServerResponder::StatusCode(canned.status);
        if (canned.retryAfter.isEmpty())
            responder.write(canned.body, canned.contentType, status);
        else
            responder.write(canned.body, {{"Content-Type", canned.contentType}, {"Retry-After", canned.retryAfter}},
                            status);
    };
    if (canned.delayMs > 0) {
        // Answer later, unless the client has gone by then.
        QPointer<QTcpSocket> alive(socket);
        // The responder can only be moved; sharing it keeps it alive inside the timer's callback.
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        // Keeps the peak of overlapping delayed requests: two at once leave 2 here, even after
        // waiting_ is back at 0.
        mostWaiting_ = std::max(mostWaiting_, ++waiting_);
        QTimer::singleShot(canned.delayMs, this, [this, alive, responder, canned, respond] {
            --waiting_;
            if (alive && alive->state() == QAbstractSocket::ConnectedState)
                respond(*responder, canned);
        });
        // True means handled, though the answer is still to come; false would make Qt call
        // missingHandler.
        return true;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    respond(responder, canned);
    return true;
}

void RecordingServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

} // namespace trevalo::testing

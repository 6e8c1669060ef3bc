/*
 * Each incoming request is logged, judged once by the policy, and then either cut off or replayed
 * against the target, whose finished reply starts the answer on its way back. The handler returns
 * before the backend has replied, so what the later steps need travels in the lambdas' captures.
 */
#include "support/relay_server.h"
#include "support/recording_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace trevalo::testing {

RelayServer::RelayServer(const QString &target) : target_(QUrl(target))
{
    port_ = listen(QHostAddress::LocalHost, 0);
}

bool RelayServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const QByteArray verb = methodName(request.method());
    QUrl url = request.url();
    requests_.append(verb + ' ' + url.path(QUrl::FullyEncoded).toUtf8());
    const Rule rule = policy_ ? policy_(verb, url) : Rule{};
    if (rule.changes())
        ++changed_;
    // The client may hang up while the backend works or the delay runs; the pointer then turns
    // null and the answer is skipped.
    QPointer<QTcpSocket> alive(socket);
    if (rule.drop) {
        // Closed once the server is done with the request.
        QTimer::singleShot(0, this, [alive] {
            if (alive)
                alive->abort();
        });
        return true;
    }

    url.setScheme(target_.scheme());
    url.setHost(target_.host());
    url.setPort(target_.port());
    QNetworkRequest forward(url);
    for (const auto &[name, value] : request.headers()) {
        // Host would name the relay instead of the target, and the length is worked out again from
        // the body that is sent.
        if (name.compare("host", Qt::CaseInsensitive) != 0 && name.compare("content-length", Qt::CaseInsensitive) != 0)
            forward.setRawHeader(name, value);
    }
    // The responder can be moved but not copied, so shared ownership carries it through both
    // callbacks.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    QNetworkReply *reply = network_.sendCustomRequest(forward, verb, request.body());
    QObject::connect(reply, &QNetworkReply::finished, this, [this, reply, responder, alive, rule] {
        reply->deleteLater();
        Reply answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                     reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
        // The change comes before the delay, so the timer captures the final answer.
        if (rule.alter)
            rule.alter(answer);
        QTimer::singleShot(rule.delayMs, this, [responder, alive, answer] {
            if (alive && alive->state() == QAbstractSocket::ConnectedState)
                responder->write(answer.body, answer.contentType, QHttpServerResponder::StatusCode(answer.status));
        });
    });
    return true;
}

void RelayServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

} // namespace trevalo::testing

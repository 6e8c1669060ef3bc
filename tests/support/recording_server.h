#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHttpServerRequest>
#include <QList>
#include <QPair>
#include <QString>

#include <deque>
#include <vector>

namespace trevalo::testing {

// A request's method as it goes on the wire ("GET", "POST", ...).
QByteArray methodName(QHttpServerRequest::Method method);

// A real HTTP server on 127.0.0.1 that records every request and answers
// with the replies queued for it (200 with an empty JSON object when the
// queue is empty).
class RecordingServer : public QAbstractHttpServer {
public:
    struct Recorded {
        QByteArray method;
        QByteArray target; // path and query as they arrived, still encoded
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The value of a header (case-insensitive name), or a null array.
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
        // The first line: "GET /wp-json/... HTTP/1.1" without the version.
        QByteArray requestLine() const { return method + ' ' + target; }
    };

    struct CannedReply {
        int status = 200;
        QByteArray body = "{}";
        QByteArray contentType = "application/json; charset=UTF-8";
        // Delay before answering, for time-out tests.
        int delayMs = 0;
        // Sent as Retry-After when not empty.
        QByteArray retryAfter;
    };

    RecordingServer();

    quint16 port() const { return port_; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

    void reply(int status, QByteArray body,
               QByteArray contentType = "application/json; charset=UTF-8");
    void reply(CannedReply canned) { queue_.push_back(std::move(canned)); }
    // Answers every later request with this reply once the queue is empty.
    void setDefaultReply(CannedReply canned) { default_ = std::move(canned); }

    const std::vector<Recorded> &requests() const { return requests_; }
    const Recorded &last() const { return requests_.back(); }
    void clear() { requests_.clear(); }

    // The most requests that were ever waiting for a delayed reply at once.
    std::size_t mostWaiting() const { return mostWaiting_; }

    // Waits (running the event loop) until at least n requests arrived.
    bool waitForRequests(std::size_t n, int timeoutMs = 20000);

    // A loopback port where nothing listens.
    static quint16 closedPort();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    quint16 port_ = 0;
    std::vector<Recorded> requests_;
    std::deque<CannedReply> queue_;
    CannedReply default_;
    std::size_t waiting_ = 0;
    std::size_t mostWaiting_ = 0;
};

} // namespace trevalo::testing

#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <functional>

namespace trevalo::testing {

// A real HTTP server on 127.0.0.1 in front of a backend: every request goes
// on to the backend and its reply comes back, unless the policy in force
// says otherwise for that request.
class RelayServer : public QAbstractHttpServer {
public:
    struct Reply {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
    };
    // What becomes of one request; the default passes it on untouched.
    struct Rule {
        bool drop = false;                  // the connection closes unanswered
        int delayMs = 0;                    // the reply is held back this long
        std::function<void(Reply &)> alter; // the reply is changed on its way back

        bool changes() const { return drop || delayMs > 0 || alter; }
    };
    // The rule for a request, by its method ("GET") and its URL.
    using Policy = std::function<Rule(const QByteArray &method, const QUrl &url)>;

    explicit RelayServer(const QString &target);

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    void setPolicy(Policy policy) { policy_ = std::move(policy); }
    // Passes everything on from now on.
    void passAll() { policy_ = {}; }

    // "GET /path" of each request (without the query), in arrival order.
    const QList<QByteArray> &requests() const { return requests_; }
    qsizetype countOf(const QByteArray &methodAndPath) const { return requests_.count(methodAndPath); }
    void clear() { requests_.clear(); }
    // How many requests a rule dropped, held back or changed.
    int changed() const { return changed_; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    QUrl target_;
    quint16 port_ = 0;
    QNetworkAccessManager network_;
    Policy policy_;
    QList<QByteArray> requests_;
    int changed_ = 0;
};

} // namespace trevalo::testing

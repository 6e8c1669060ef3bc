/*
 * Accepts connections on a free loopback port and answers them from a table of routes keyed by
 * path. acceptAll collects bytes until a request head is complete, records it in seen_ and looks
 * up the route: the reply goes out at once, the socket is parked in held_ until release(), or it
 * just stays open. It all runs in signal handlers, so the thread's event loop has to turn while a
 * client waits. A path needs its route before the request arrives, or the answer is 404. Sockets
 * delete themselves on disconnect, hence the QPointers.
 */
#pragma once

// A tiny web host for picture fetches: each path answers as set (a reply, a
// redirect, a held reply released on demand, or a connection that is accepted
// and never answered), over plain HTTP or TLS with a certificate made for it.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace trevalo::testing {

// RGB32 has no transparency, so the picture is one opaque colour. With a lossy format such as JPEG
// the colour read back may differ slightly.
inline QByteArray encodedImage(const QColor &colour, const char *format, QSize size = QSize(8, 8))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 1 x 1 GIF of two frames: red, then blue (each frame's own palette).
inline QByteArray twoFrameGif()
{
    // The lengths are passed explicitly because the data holds zero bytes, where a plain literal
    // would end.
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
    gif += QByteArray("\xFF\x00\x00\x00\x00\x00", 6); // global palette: red, black
    const QByteArray control("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
    const QByteArray pixel("\x02\x02\x44\x01\x00", 5); // one pixel of colour 0
    gif += control + QByteArray("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10) + pixel;
    gif += control + QByteArray("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x80", 10) +
        QByteArray("\x00\x00\xFF\x00\x00\x00", 6) + pixel; // own palette: blue, black
    gif += ';';
    return gif;
}

class PictureHost {
public:
    enum class Mode { Answer, Hold, Stall };
    struct Route {
        int status = 200;
        // With these defaults a route that sets only a body is a 200 reply with a PNG.
        QByteArray contentType = "image/png";
        QByteArray body;
        QByteArray location; // sent as Location when set
        Mode mode = Mode::Answer;
    };
    struct Seen {
        QByteArray path;
        QByteArray head; // request line and headers as they came
    };

    // A TLS host trusts its own certificate process-wide from here on.
    explicit PictureHost(bool tls = false)
    {
        if (tls) {
            auto *server = new QSslServer;
            server->setSslConfiguration(serverTls());
            server_.reset(server);
            // QSslServer queues a socket once its handshake is done and then emits this signal;
            // newConnection comes earlier, when there may be nothing to take yet.
            QObject::connect(server, &QTcpServer::pendingConnectionAvailable, server, [this] { acceptAll(); });
        } else {
            server_ = std::make_unique<QTcpServer>();
            QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] { acceptAll(); });
        }
        // No port is given, so the system picks a free one and url() asks the server for it. Hosts
        // in parallel tests do not collide.
        server_->listen(QHostAddress::LocalHost);
        scheme_ = tls ? "https" : "http";
    }
    ~PictureHost()
    {
        // Ends held and stalled connections too. Entries whose socket is already deleted are null.
        for (const QPointer<QTcpSocket> &socket : open_)
            if (socket)
                socket->abort();
    }

    bool listening() const { return server_->isListening(); }
    QString url(const QByteArray &path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(QLatin1String(scheme_)).arg(server_->serverPort()).arg(QString::fromLatin1(path));
    }
    void route(const QByteArray &path, Route reply) { routes_[path] = std::move(reply); }
    int hits(const QByteArray &path) const
    {
        // Counts each recorded request, including those held, stalled or answered with 404.
        int count = 0;
        for (const Seen &seen : seen_)
            count += seen.path == path;
        return count;
    }
    const std::vector<Seen> &seen() const { return seen_; }
    // Answers the requests held at this path.
    void release(const QByteArray &path)
    {
        // Taken out of the map before answering, so a later request to this path is held afresh.
        // The route is looked up now, so a test may change the reply while requests wait; answer()
        // ignores the mode, so a Hold route sends its body here.
        auto held = std::move(held_[path]);
        held_.erase(path);
        for (const QPointer<QTcpSocket> &socket : held)
            if (socket)
                answer(socket, routes_[path]);
    }

    // The certificate a TLS host presents, trusted by this process's default
    // configuration once a TLS host was made.
    static QSslConfiguration serverTls()
    {
        // Made once per process: every TLS host shares one key and certificate, and the default
        // configuration is extended a single time.
        static std::optional<QSslConfiguration> made;
        if (!made) {
            static QTemporaryDir dir;
            const QString key = dir.filePath(QStringLiteral("key.pem"));
            const QString cert = dir.filePath(QStringLiteral("cert.pem"));
            // Blocks until openssl ends. -nodes leaves the key without a passphrase, so it can be
            // read back below, and the subjectAltName has to match the address in url() for a
            // client's host check to pass.
            QProcess::execute(QStringLiteral("openssl"),
                              {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                               QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                               QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                               QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                               QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
            QFile keyFile(key), certFile(cert);
            keyFile.open(QIODevice::ReadOnly);
            certFile.open(QIODevice::ReadOnly);
            const QSslCertificate certificate(certFile.readAll(), QSsl::Pem);
            QSslConfiguration server = QSslConfiguration::defaultConfiguration();
            server.setLocalCertificate(certificate);
            server.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
            server.setPeerVerifyMode(QSslSocket::VerifyNone);
            QSslConfiguration client = QSslConfiguration::defaultConfiguration();
            client.addCaCertificate(certificate);
            // Only configurations taken from the default after this point include the certificate;
            // a copy taken earlier would refuse the host.
            QSslConfiguration::setDefaultConfiguration(client);
            made = server;
        }
        return *made;
    }

private:
    void acceptAll()
    {
        // One signal may stand for several queued connections, so it drains the queue.
        while (QTcpSocket *socket = server_->nextPendingConnection()) {
            open_.push_back(socket);
            // One buffer per connection, kept alive by the handler that captures it.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                // A head can arrive in several pieces; nothing happens until its closing blank
                // line is there.
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0 || buffer->isEmpty())
                    return;
                const QByteArray head = buffer->left(end);
                buffer->clear();
                const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
                // "GET /a.png HTTP/1.1" gives "/a.png", with any query string still attached.
                // value() returns an empty path for a malformed line instead of failing.
                const QByteArray path = requestLine.value(1);
                // Recorded before the mode is looked at, so a test can see a request that is still
                // waiting.
                seen_.push_back({path, head});
                const Route reply = routes_.count(path) ? routes_[path] : Route{404, "text/plain", "missing"};
                if (reply.mode == Mode::Stall)
                    return;
                if (reply.mode == Mode::Hold) {
                    held_[path].push_back(socket);
                    return;
                }
                answer(socket, reply);
            });
            // The deletion also sets the pointers in open_ and held_ to null, which the loops over
            // them check.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    static void answer(QTcpSocket *socket, const Route &reply)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
        if (!reply.contentType.isEmpty())
            out += "Content-Type: " + reply.contentType + "\r\n";
        if (!reply.location.isEmpty())
            out += "Location: " + reply.location + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        out += reply.body;
        socket->write(out);
        // Closes only after the pending bytes are written, so the body is not cut off.
        socket->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> server_;
    QByteArray scheme_;
    std::map<QByteArray, Route> routes_;
    std::map<QByteArray, std::vector<QPointer<QTcpSocket>>> held_;
    std::vector<QPointer<QTcpSocket>> open_;
    std::vector<Seen> seen_;
};

} // namespace trevalo::testing

/*
 * Serves canned HTTP answers from one blocking loop in run(), which accepts a connection, reads
 * the request head, looks up the path and streams the body piece by piece. The constructor returns
 * once the listen attempt is over, and the destructor raises stop_, which the loops poll between
 * short waits, then joins the thread. The counters are shared with the caller's thread, so they
 * are touched only under mutex_.
 */
#include "support/hostile_backend.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace trevalo::testing {

HostileBackend::HostileBackend(std::map<QByteArray, Answer> answers) : answers_(std::move(answers))
{
    start();
    // Released after a failed listen too, so this cannot hang; port_ then stays 0 and listening()
    // is false.
    ready_.acquire();
}

HostileBackend::~HostileBackend()
{
    stop_ = true;
    wait();
}

HostileBackend::Answer HostileBackend::json(const QByteArray &body, int status)
{
    return Answer{"Content-Type: application/json; charset=UTF-8\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n",
                  body, body.size(), status};
}

qint64 HostileBackend::written(const QByteArray &path) const
{
    QMutexLocker lock(&mutex_);
    const auto it = written_.find(path);
    return it == written_.end() ? 0 : it->second;
}

int HostileBackend::answered(const QByteArray &path) const
{
    QMutexLocker lock(&mutex_);
    const auto it = answered_.find(path);
    return it == answered_.end() ? 0 : it->second;
}

void HostileBackend::add(const QByteArray &path, qint64 written, bool ended)
{
    QMutexLocker lock(&mutex_);
    written_[path] += written;
    if (ended)
        ++answered_[path];
}

void HostileBackend::run()
{
    QTcpServer listener;
    if (listener.listen(QHostAddress::LocalHost, 0))
        port_ = listener.serverPort();
    ready_.release();
    while (port_ && !stop_) {
        if (!listener.waitForNewConnection(50))
            continue;
        std::unique_ptr<QTcpSocket> peer(listener.nextPendingConnection());
        if (!peer)
            continue;
        // A peer that stops reading or never asks is left after a while,
        // so one connection never holds up the next.
        QElapsedTimer idle;
        idle.start();
        const auto connected = [&] {
            return !stop_ && idle.elapsed() < 3000 && peer->state() == QAbstractSocket::ConnectedState;
        };
        QByteArray request;
        // The timer is not restarted here, so the whole head has to arrive within 3 seconds.
        while (connected() && !request.contains("\r\n\r\n")) {
            if (peer->waitForReadyRead(50))
                request += peer->readAll();
        }
        // Dropped without an answer, and not counted in answered().
        if (!request.contains("\r\n\r\n"))
            continue;
        const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
        QByteArray path = line.size() > 1 ? line[1] : QByteArray();
        // "GET /a?x=1 HTTP/1.1" gives "/a", the form used for both the lookup and the counters.
        if (const qsizetype query = path.indexOf('?'); query >= 0)
            path.truncate(query);
        const auto found = answers_.find(path);
        if (found == answers_.end()) {
            peer->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            peer->waitForBytesWritten(1000);
            peer->disconnectFromHost();
            add(path, 0, true);
            continue;
        }
        const Answer &answer = found->second;
        peer->write("HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\nConnection: close\r\n" +
                    answer.headers + "\r\n");
        qint64 sent = 0;
        while (connected() && sent < answer.bodyBytes) {
            // The last piece is cut to fit: a 1000-byte chunk and a 2500-byte body go out as 1000,
            // 1000 and 500.
            const QByteArray piece = answer.chunk.left(answer.bodyBytes - sent);
            peer->write(piece);
            idle.restart();
            while (connected() && peer->bytesToWrite() > 0) {
                // Progress restarts the clock, so a slow reader is kept and only a stall of 3
                // seconds ends the answer.
                if (peer->waitForBytesWritten(50))
                    idle.restart();
            }
            // A piece counts once it has wholly left the socket's buffer; one cut off midway adds
            // nothing.
            if (peer->bytesToWrite() == 0) {
                sent += piece.size();
                add(path, piece.size(), false);
            }
        }
        peer->disconnectFromHost();
        if (peer->state() != QAbstractSocket::UnconnectedState)
            peer->waitForDisconnected(1000);
        add(path, 0, true);
    }
}

} // namespace trevalo::testing

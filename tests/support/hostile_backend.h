#pragma once

#include <QByteArray>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <map>

namespace trevalo::testing {

// A hostile backend on a thread of its own, so that it keeps writing while
// the client under test (in this process or another) reads: each request
// path gets a fixed head and then as much of a body as the client takes, up
// to its size. One connection at a time, closed after each answer. It counts
// what it wrote per path and which paths were asked for.
class HostileBackend : public QThread {
public:
    struct Answer {
        QByteArray headers;  // the header lines after the status line, each ending in CRLF
        QByteArray chunk;    // repeated to make the body
        qint64 bodyBytes = 0;
        int status = 200;
    };

    // Paths not listed are answered 404.
    explicit HostileBackend(std::map<QByteArray, Answer> answers);
    ~HostileBackend() override;

    bool listening() const { return port_ != 0; }
    QByteArray baseUrl() const { return "http://127.0.0.1:" + QByteArray::number(port_); }

    // Body bytes written for the path so far, over all its requests.
    qint64 written(const QByteArray &path) const;
    // How many answers to the path have ended (written whole or cut off).
    int answered(const QByteArray &path) const;

    // A JSON body of a fixed text.
    static Answer json(const QByteArray &body, int status = 200);

protected:
    void run() override;

private:
    void add(const QByteArray &path, qint64 written, bool ended);

    const std::map<QByteArray, Answer> answers_;
    QSemaphore ready_;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    mutable QMutex mutex_;
    std::map<QByteArray, qint64> written_;
    std::map<QByteArray, int> answered_;
};

} // namespace trevalo::testing

#pragma once

#include <QHash>
#include <QString>

#include <deque>

namespace trevalo::server {

// How many events one key may have within a time window.
struct RateRule {
    qint64 limit = 10;
    qint64 windowSeconds = 900;
};

// Events per key (a client address, an account, an e-mail address) over a
// sliding window, in memory, on the server's monotonic clock.
class RateLimiter {
public:
    explicit RateLimiter(RateRule rule = {});

    // Seconds until the key may have another event; 0 when it may now.
    qint64 waitSeconds(const QString &key);
    // Seconds until the key may have `count` more events; the window when
    // it never may.
    qint64 waitSeconds(const QString &key, qint64 count);
    void record(const QString &key);
    void record(const QString &key, qint64 count);
    // Takes back the key's latest event (an attempt that turned out fine).
    void forgetLatest(const QString &key);

private:
    void dropExpired(std::deque<qint64> &times, qint64 now) const;
    void sweep(qint64 now);

    RateRule rule_;
    QHash<QString, std::deque<qint64>> events_;
    int recordsSinceSweep_ = 0;
};

} // namespace trevalo::server

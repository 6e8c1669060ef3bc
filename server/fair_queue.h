#pragma once

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <memory>
#include <optional>

namespace trevalo::server {

// Turns at work on a thread pool of its own, shared fairly between clients:
// a client has at most one turn at a time, clients with waiting work take
// turns in order, at most maxWaiting wait in all and maxPerClient for one
// client. A client with nothing queued (no turn, nothing waiting) goes
// before those that have work queued, and a quarter of the room and one
// thread are kept for such clients.
class FairQueue : public QObject {
public:
    FairQueue(int threads, int maxWaiting, int maxPerClient);
    ~FairQueue() override;

    void setLimits(int maxWaiting, int maxPerClient)
    {
        maxWaiting_ = maxWaiting;
        maxPerClient_ = maxPerClient;
    }
    QThreadPool *pool() { return &pool_; }

    // Ready when the client's turn comes; nullopt when too many wait already.
    // Each turn given is ended with done().
    std::optional<QFuture<void>> wait(const QString &client);
    void done(const QString &client);

    // A turn held until it goes out of scope.
    class Turn {
    public:
        Turn(FairQueue &queue, QString client) : queue_(&queue), client_(std::move(client)) {}
        ~Turn() { queue_->done(client_); }
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;

    private:
        FairQueue *queue_;
        QString client_;
    };

private:
    void next();
    // Gives the first client of `order` that holds no turn its next turn;
    // false when none can have one.
    bool giveTurn(std::deque<QString> &order);

    QThreadPool pool_;
    int maxWaiting_;
    int maxPerClient_;
    int waiting_ = 0;
    int busy_ = 0; // turns given and not done
    QHash<QString, std::deque<std::shared_ptr<QPromise<void>>>> queues_;
    QSet<QString> holding_; // clients with a turn
    std::deque<QString> order_; // clients with waiting work, in turn order
    std::deque<QString> newcomers_; // clients that had nothing queued: served first, latest first
};

} // namespace trevalo::server

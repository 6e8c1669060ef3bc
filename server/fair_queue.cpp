#include "fair_queue.h"

#include <algorithm>

namespace trevalo::server {

FairQueue::FairQueue(int threads, int maxWaiting, int maxPerClient)
    : maxWaiting_(maxWaiting), maxPerClient_(maxPerClient)
{
    pool_.setMaxThreadCount(std::max(1, threads));
}

FairQueue::~FairQueue()
{
    pool_.waitForDone();
}

std::optional<QFuture<void>> FairQueue::wait(const QString &client)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    const auto found = queues_.constFind(client);
    const qsizetype mine = found == queues_.cend() ? 0 : qsizetype(found->size());
    const bool idle = mine == 0 && !holding_.contains(client);
    if (idle && busy_ < pool_.maxThreadCount()) {
        holding_.insert(client);
        ++busy_;
        promise->finish();
        return future;
    }
    // One client never takes more than its share, and clients that have
    // work queued leave room for those that have none.
    if (mine >= maxPerClient_ || waiting_ >= (idle ? maxWaiting_ : maxWaiting_ - maxWaiting_ / 4))
        return std::nullopt;
    auto &queue = queues_[client];
    // The latest newcomer goes first: the clients before it have had work
    // waiting all the while, and an address can be a newcomer only once
    // until its work is done.
    if (idle)
        newcomers_.push_front(client);
    else if (queue.empty())
        order_.push_back(client);
    queue.push_back(std::move(promise));
    ++waiting_;
    return future;
}

void FairQueue::done(const QString &client)
{
    holding_.remove(client);
    --busy_;
    next();
}

bool FairQueue::giveTurn(std::deque<QString> &order)
{
    for (std::size_t looked = 0, count = order.size(); looked < count; ++looked) {
        const QString client = order.front();
        order.pop_front();
        if (holding_.contains(client)) {
            order.push_back(client);
            continue;
        }
        auto found = queues_.find(client);
        std::shared_ptr<QPromise<void>> promise = std::move(found->front());
        found->pop_front();
        --waiting_;
        // Whatever else it has waits its turn with the others.
        if (found->empty())
            queues_.erase(found);
        else
            order_.push_back(client);
        holding_.insert(client);
        ++busy_;
        promise->finish();
        return true;
    }
    return false;
}

void FairQueue::next()
{
    // Newcomers first, then each client in order gets one turn, as long as
    // threads are free; clients with work queued leave one thread to
    // newcomers.
    const int threads = pool_.maxThreadCount();
    const int forQueued = threads > 1 ? threads - 1 : threads;
    while ((busy_ < threads && giveTurn(newcomers_)) || (busy_ < forQueued && giveTurn(order_))) {
    }
}

} // namespace trevalo::server

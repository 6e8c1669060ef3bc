#include "fair_queue.h"

#include <algorithm>

namespace trevalo::server {

FairQueue::FairQueue(int threads, int maxWaiting, int maxWaitingPerClient)
    : maxWaiting_(maxWaiting), maxWaitingPerClient_(maxWaitingPerClient)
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
    if (!holding_.contains(client) && busy_ < pool_.maxThreadCount()) {
        holding_.insert(client);
        ++busy_;
        promise->finish();
        return future;
    }
    if (waiting_ >= maxWaiting_)
        return std::nullopt;
    if (const auto found = queues_.constFind(client);
        found != queues_.constEnd() && qsizetype(found->size()) >= maxWaitingPerClient_)
        return std::nullopt;
    auto &queue = queues_[client];
    if (queue.empty())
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

void FairQueue::next()
{
    // Each client in order gets one turn, as long as threads are free.
    for (std::size_t looked = 0, count = order_.size(); looked < count && busy_ < pool_.maxThreadCount(); ++looked) {
        const QString client = order_.front();
        order_.pop_front();
        if (holding_.contains(client)) {
            order_.push_back(client);
            continue;
        }
        auto found = queues_.find(client);
        std::shared_ptr<QPromise<void>> promise = std::move(found->front());
        found->pop_front();
        --waiting_;
        if (found->empty())
            queues_.erase(found);
        else
            order_.push_back(client);
        holding_.insert(client);
        ++busy_;
        promise->finish();
    }
}

} // namespace trevalo::server

/*
 * Keeps a queue of event times for each key and works out from it how long the key must wait.
 * Asking and recording are separate: waitSeconds() adds no event, so callers must call record()
 * themselves. Both first drop expired times, and record() also sweeps idle keys now and then.
 */
#include "rate_limit.h"

#include "controller/clock.h"

#include <algorithm>

namespace trevalo::server {

RateLimiter::RateLimiter(RateRule rule) : rule_(rule) {}

// Times are appended in clock order, so the front is the oldest and the loop can stop at the first
// live one. With a window of 900 s, an event at 0 ms is gone at exactly 900000 ms.
void RateLimiter::dropExpired(std::deque<qint64> &times, qint64 now) const
{
    const qint64 windowMs = rule_.windowSeconds * 1000;
    while (!times.empty() && times.front() + windowMs <= now)
        times.pop_front();
}

qint64 RateLimiter::waitSeconds(const QString &key)
{
    const auto found = events_.find(key);
    if (found == events_.end())
        return 0;
    const qint64 now = monotonicClock().nowMs();
    dropExpired(*found, now);
    if (qint64(found->size()) < rule_.limit)
        return 0;
    // The oldest event in the window leaves it first.
    const qint64 leftMs = found->front() + rule_.windowSeconds * 1000 - now;
    // Rounds up, so that a caller who waits this long is not early: 1500 ms left gives 2.
    return std::max<qint64>(1, (leftMs + 999) / 1000);
}

qint64 RateLimiter::waitSeconds(const QString &key, qint64 count)
{
    if (count > rule_.limit)
        return rule_.windowSeconds;
    const auto found = events_.find(key);
    if (found == events_.end() || count <= 0)
        return 0;
    const qint64 now = monotonicClock().nowMs();
    dropExpired(*found, now);
    // With a limit of 10, 8 events held and 5 wanted, over is 3: the third oldest, at index 2,
    // must expire first.
    const qint64 over = qint64(found->size()) + count - rule_.limit;
    if (over <= 0)
        return 0;
    // The oldest events in the window leave it first.
    const qint64 leftMs = (*found)[std::size_t(over - 1)] + rule_.windowSeconds * 1000 - now;
    return std::max<qint64>(1, (leftMs + 999) / 1000);
}

void RateLimiter::record(const QString &key, qint64 count)
{
    // More than the limit would only push out entries just added, so a huge count costs no extra
    // work.
    for (qint64 i = 0; i < std::min(count, rule_.limit); ++i)
        record(key);
}

void RateLimiter::record(const QString &key)
{
    const qint64 now = monotonicClock().nowMs();
    std::deque<qint64> &times = events_[key];
    dropExpired(times, now);
    times.push_back(now);
    // Only the latest `limit` events can matter.
    while (qint64(times.size()) > rule_.limit)
        times.pop_front();
    // Keys that are never used again would otherwise stay in the hash for good.
    if (++recordsSinceSweep_ >= 1000)
        sweep(now);
}

void RateLimiter::forgetLatest(const QString &key)
{
    const auto found = events_.find(key);
    if (found != events_.end() && !found->empty())
        found->pop_back();
}

void RateLimiter::sweep(qint64 now)
{
    recordsSinceSweep_ = 0;
    for (auto it = events_.begin(); it != events_.end();) {
        dropExpired(*it, now);
        it = it->empty() ? events_.erase(it) : std::next(it);
    }
}

} // namespace trevalo::server

/*
 * Keeps the process's one current clock, a steady one made on first use, for monotonicClock() to
 * hand out and setMonotonicClock() to replace.
 */
#include "clock.h"

#include <chrono>

namespace trevalo::server {

namespace {

class SteadyClock final : public Clock {
public:
    qint64 nowMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

std::shared_ptr<Clock> &current()
{
    static std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
    return clock;
}

} // namespace

Clock &monotonicClock()
{
    return *current();
}

void setMonotonicClock(std::shared_ptr<Clock> clock)
{
    // The old clock is destroyed here unless someone else shares it, so a reference taken earlier
    // must not be kept.
    current() = clock ? std::move(clock) : std::make_shared<SteadyClock>();
}

} // namespace trevalo::server

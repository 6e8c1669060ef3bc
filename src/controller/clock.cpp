/*
 * Holds two replaceable clocks, one for measuring spans and one for dates, each in a
 * function-local static made on first use.
 */
#include "controller/clock.h"

#include <chrono>

namespace trevalo {

namespace {

class SteadyClock final : public Clock {
public:
    qint64 nowMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

std::function<QDateTime()> &wallClock()
{
    static std::function<QDateTime()> now;
    return now;
}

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
    // This may destroy the former clock, so a reference from monotonicClock must not be kept
    // across it.
    current() = clock ? std::move(clock) : std::make_shared<SteadyClock>();
}

QDateTime wallClockNow()
{
    return wallClock() ? wallClock()() : QDateTime::currentDateTime();
}

void setWallClock(std::function<QDateTime()> now)
{
    wallClock() = std::move(now);
}

} // namespace trevalo

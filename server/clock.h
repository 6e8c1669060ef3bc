#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>

namespace trevalo::server {

// The monotonic clock the rate limits count their windows on. Tests start
// the server with a stepped one (--stepped-clock).
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since some fixed moment; never goes back.
    virtual qint64 nowMs() const = 0;
};

// The one in force; the system's steady clock until replaced.
Clock &monotonicClock();
// Replaces it; null goes back to the system's steady clock.
void setMonotonicClock(std::shared_ptr<Clock> clock);

// Moves only when told to.
class SteppedClock final : public Clock {
public:
    qint64 nowMs() const override { return now_.load(); }
    void advance(qint64 ms) { now_ += ms; }

private:
    std::atomic<qint64> now_{0};
};

} // namespace trevalo::server

#pragma once

#include <QtGlobal>

#include <memory>

namespace trevalo {

// The monotonic clock ("now" for measuring spans). Tests hand in a fake
// with setMonotonicClock.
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

} // namespace trevalo

#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <functional>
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

// The local date and time of the wall clock ("now" for calendars and
// deadlines). Tests hand in their own with setWallClock.
QDateTime wallClockNow();
// Replaces it; an empty function goes back to the system's clock.
void setWallClock(std::function<QDateTime()> now);

} // namespace trevalo

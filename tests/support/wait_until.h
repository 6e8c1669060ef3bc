#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace trevalo::testing {

// Runs the event loop (deferred deletions included) until the condition
// holds or the time is up.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace trevalo::testing

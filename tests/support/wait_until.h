#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace trevalo::testing {

// Runs the event loop (deferred deletions included) until the condition
// holds or the time is up. The default bound is far beyond what a loaded
// machine needs: only a real fault reaches it.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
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

// Runs the event loop for a fixed time. Only for showing that something does
// not happen within that time; to wait for something, use waitUntil.
inline void nothingHappensFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace trevalo::testing

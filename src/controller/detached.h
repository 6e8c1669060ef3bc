#pragma once

#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <exception>

namespace trevalo {

namespace detail {
template <typename T>
QCoro::Task<> runDetached(QCoro::Task<T> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qWarning("%s failed: %s", what, e.what());
    } catch (...) {
        qWarning("%s failed", what);
    }
}
} // namespace detail

// Lets a started task run on without waiting for it. Its exceptions are
// caught and logged here, so none can end the program.
template <typename T>
void startDetached(QCoro::Task<T> task, const char *what)
{
    detail::runDetached(std::move(task), what);
}

} // namespace trevalo

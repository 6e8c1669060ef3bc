#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

namespace trevalo::testing {

// While it lives, delivers the timer events of the main thread's QTimers
// itself and counts the timers deleted during their own event, that is from
// within their own timeout().
class SelfDeletingTimers final : public QObject {
public:
    SelfDeletingTimers() { QCoreApplication::instance()->installEventFilter(this); }
    ~SelfDeletingTimers() override { QCoreApplication::instance()->removeEventFilter(this); }

    int count() const { return count_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Timer || !qobject_cast<QTimer *>(watched))
            return false;
        bool deleted = false;
        const QMetaObject::Connection noted =
            connect(watched, &QObject::destroyed, this, [&deleted] { deleted = true; });
        watched->event(event);
        if (deleted)
            ++count_;
        else
            disconnect(noted);
        return true;
    }

private:
    int count_ = 0;
};

} // namespace trevalo::testing

#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QNetworkReply>
#include <QObject>

namespace trevalo::testing {

// While it lives, counts the network replies the client is done with. A
// reply is released once its answer (or failure) has been handed to the
// code that awaited it, and that code has run on to its next wait: a late
// answer has been dealt with by the time the count takes it in.
class FinishedReplies final : public QObject {
public:
    FinishedReplies() { QCoreApplication::instance()->installEventFilter(this); }
    ~FinishedReplies() override { QCoreApplication::instance()->removeEventFilter(this); }

    int count() const { return count_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::DeferredDelete && qobject_cast<QNetworkReply *>(watched))
            ++count_;
        return false;
    }

private:
    int count_ = 0;
};

} // namespace trevalo::testing

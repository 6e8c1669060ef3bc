#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QNetworkReply>
#include <QObject>
#include <QString>

namespace trevalo::testing {

// While it lives, counts the network replies from one backend the client is
// done with. A reply is released once its answer (or failure) has been
// handed to the code that awaited it, and that code has run on to its next
// wait: a late answer has been dealt with by the time the count takes it in.
class FinishedReplies final : public QObject {
public:
    explicit FinishedReplies(const QString &baseUrl) : baseUrl_(baseUrl + u'/')
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FinishedReplies() override { QCoreApplication::instance()->removeEventFilter(this); }

    int count() const { return count_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::DeferredDelete)
            if (const auto *reply = qobject_cast<QNetworkReply *>(watched);
                reply && reply->url().toString().startsWith(baseUrl_))
                ++count_;
        return false;
    }

private:
    QString baseUrl_;
    int count_ = 0;
};

} // namespace trevalo::testing

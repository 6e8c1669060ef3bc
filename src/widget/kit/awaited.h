#pragma once

// Awaiting a dialog's closing without losing the resumption; the waiter for
// any signal is in controller/signal_waiter.h.

#include "controller/signal_waiter.h"

#include <QDialog>

namespace trevalo {

// Set on a dialog whose closing somebody awaits: the dialog leaves its
// deletion to the waiter, which deletes it after the caller has resumed.
inline constexpr char kAwaitedDialogProperty[] = "trevaloAwaited";

// co_await dialogClosed(dialog): the result the dialog finished with, on
// every way it closes (its buttons, Escape, the window's close request);
// QDialog::Rejected when it is destroyed first or was gone already. With a
// context, the dialog is rejected when the context goes away first. The
// dialog is deleted once the caller has resumed and reached its next
// co_await or its end, so reading the dialog right after this is safe.
class DialogWaiter : public SignalWaiter<QDialog, void (QDialog::*)(int)> {
public:
    DialogWaiter(QDialog *dialog, QObject *context)
        : SignalWaiter(dialog, &QDialog::finished), context_(context), hadContext_(context != nullptr)
    {
        // Its deletion is the waiter's now: deleted on closing, it would be
        // gone before the caller could read it.
        if (dialog) {
            dialog->setProperty(kAwaitedDialogProperty, true);
            dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        }
    }

    DialogWaiter(DialogWaiter &&) noexcept = default;

    ~DialogWaiter()
    {
        // Its caller went away unanswered: the dialog deletes itself once
        // closed, as one nobody awaits.
        if (state_ && !state_->ended && sender_) {
            QPointer<QDialog> dialog = sender_;
            dialog->setProperty(kAwaitedDialogProperty, false);
            QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), &QObject::deleteLater,
                             Qt::QueuedConnection);
        }
    }

    bool await_ready() const noexcept { return sender_.isNull() || (hadContext_ && context_.isNull()); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        QPointer<QDialog> dialog = sender_;
        state_->waiting = waiting;
        state_->afterResume = [dialog] {
            if (dialog)
                dialog->deleteLater();
        };
        arm();
        if (context_) {
            state_->onContextGone = QObject::connect(context_.data(), &QObject::destroyed, [dialog] {
                if (dialog)
                    dialog->done(QDialog::Rejected);
            });
        }
    }

    int await_resume()
    {
        if (!state_->value && sender_) {
            // Its context was gone before the wait began: close it unanswered.
            QPointer<QDialog> dialog = sender_;
            dialog->done(QDialog::Rejected);
            if (dialog)
                dialog->deleteLater();
        }
        return state_->value.value_or(QDialog::Rejected);
    }

private:
    QPointer<QObject> context_;
    bool hadContext_;
};

inline DialogWaiter dialogClosed(QDialog *dialog, QObject *context = nullptr)
{
    return DialogWaiter(dialog, context);
}

} // namespace trevalo

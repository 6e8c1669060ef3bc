#pragma once

#include "widget/kit/app_dialog.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QAction;
class QLabel;

namespace trevalo {

class OutlinedLineEdit;

// Asks the signed-in user for their password and signs in again with it,
// for a request the backend takes only after a fresh sign-in. Confirm keeps
// it open while the sign-in runs; a wrong password or a throttled sign-in
// is shown in it, for another try or Cancel. It closes accepted once the new
// session is in place.
class ConfirmIdentityDialog : public AppDialog {
    Q_OBJECT
public:
    explicit ConfirmIdentityDialog(QWidget *context);

    OutlinedLineEdit *passwordField() const { return password_; }
    QAction *eyeButton() const { return eye_; }
    QLabel *errorLine() const { return error_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *confirmButton() const { return confirm_; }
    bool isBusy() const { return busy_; }

private:
    QCoro::Task<void> signInAgain();
    void setBusy(bool busy);
    void showError(const QString &message);

    OutlinedLineEdit *password_;
    QAction *eye_;
    QLabel *error_;
    QPushButton *cancel_;
    QPushButton *confirm_;
    bool busy_ = false;
};

// Opens the dialog over the context's window; true once the user signed in
// again, false when they cancelled.
QCoro::Task<bool> confirmIdentity(QWidget *context);

// Runs the request; when the backend wants a fresh sign-in first
// (FreshSignInRequired), asks for the password over the context's window and
// runs the request once more. Its answer, or nullopt when the user cancelled
// (the request was not sent again). Other failures reach the caller as they
// come. The request is called anew for each run and must own what it uses.
QCoro::Task<std::optional<bool>> withFreshSignIn(QWidget *context, std::function<QCoro::Task<bool>()> request);

} // namespace trevalo

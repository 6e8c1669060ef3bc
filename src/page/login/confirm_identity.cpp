/*
 * Asks for the password again when the backend demands a fresh sign-in, then repeats the request
 * that was held up. withFreshSignIn runs the request, and FreshSignInRequired leads it to
 * confirmIdentity, which opens the dialog and waits for its closing. In the dialog, the confirm
 * button starts signInAgain as a detached coroutine, with busy_ keeping a second one from starting
 * beside it. A confirmed password closes the dialog as accepted, and the request is then called
 * once more.
 */
#include "page/login/confirm_identity.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "generated/l10n.h"
#include "page/login/auth_form.h"
#include "styles/app_theme.h"
#include "widget/kit/announce.h"
#include "widget/kit/awaited.h"
#include "widget/kit/outlined_field.h"

#include <QAction>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>

namespace trevalo {

namespace {

Q_LOGGING_CATEGORY(lcIdentity, "trevalo.identity")

} // namespace

ConfirmIdentityDialog::ConfirmIdentityDialog(QWidget *context)
    : AppDialog(context, S::current().dialogConfirmIdentityTitle())
{
    const S &s = S::current();
    setObjectName(QStringLiteral("confirmIdentityDialog"));
    addMessage(s.dialogConfirmIdentityMessage(), false);

    password_ = new OutlinedLineEdit(this);
    password_->setObjectName(QStringLiteral("confirmIdentityPassword"));
    password_->setLabel(s.textfieldPasswordLabel());
    password_->setLeadingIcon(QStringLiteral("lock"));
    eye_ = addEyeButton(password_);
    // The echo mode itself is the state: a readable password gives true here and is hidden, a
    // hidden one gives false and is shown.
    connect(eye_, &QAction::triggered, this,
            [this] { setObscured(password_, eye_, password_->echoMode() != QLineEdit::Password); });
    addContent(password_);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("confirmIdentityError"));
    error_->setProperty(style::kRole, "error");
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->hide();
    markAsAlert(error_);
    addContent(error_);
    // A new try starts clean.
    connect(password_, &QLineEdit::textEdited, this, [this] { showError({}); });

    // Confirm leaves the dialog open: it closes once the sign-in succeeded.
    const QList<QPushButton *> buttons = addButtonRow(
        {{s.buttonCancel(), "outlined", QDialog::Rejected}, {s.buttonConfirm(), nullptr, QDialog::Accepted, false}});
    cancel_ = buttons.at(0);
    confirm_ = buttons.at(1);
    cancel_->setObjectName(QStringLiteral("confirmIdentityCancel"));
    confirm_->setObjectName(QStringLiteral("confirmIdentityConfirm"));
    connect(confirm_, &QPushButton::clicked, this, [this] {
        if (!busy_)
            startDetached(signInAgain(), "Confirming the sign-in");
    });
    password_->setFocus(Qt::OtherFocusReason);
}

void ConfirmIdentityDialog::setBusy(bool busy)
{
    busy_ = busy;
    // Nothing closes it while the sign-in is on its way.
    setDismissible(!busy);
    password_->setReadOnly(busy);
    cancel_->setEnabled(!busy);
    confirm_->setEnabled(!busy);
}

void ConfirmIdentityDialog::showError(const QString &message)
{
    showAlertText(error_, password_, message);
}

QCoro::Task<void> ConfirmIdentityDialog::signInAgain()
{
    const QString password = password_->text();
    // An empty password ends here, before setBusy, so nothing is sent and the dialog stays open
    // for typing.
    if (password.isEmpty()) {
        showError(S::current().textfieldPasswordEmpty());
        password_->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    // The coroutine is detached and can outlive the dialog, so after the wait this guard is
    // checked before a member is touched.
    QPointer<ConfirmIdentityDialog> self(this);
    setBusy(true);
    // Stays empty when the call throws, which tells a failed connection apart from an answer that
    // refuses the password.
    std::optional<IdentityCheck> outcome;
    try {
        WordpressConnection client(backendBaseUrl());
        outcome = co_await client.wpConfirmIdentity(password);
    } catch (const std::exception &e) {
        qCWarning(lcIdentity) << "Signing in again failed:" << e.what();
    }
    if (!self)
        co_return;
    setBusy(false);
    // An empty optional never equals a value, so a failed call falls through to the messages
    // below.
    if (outcome == IdentityCheck::Confirmed) {
        done(QDialog::Accepted);
        co_return;
    }
    const S &s = S::current();
    showError(!outcome                                  ? s.dialogErrorServerConnection()
              : outcome == IdentityCheck::WrongPassword ? s.dialogConfirmIdentityWrongPassword()
                                                        : s.dialogConfirmIdentityThrottled());
    // With the refused password selected, the next typed character replaces it, and that edit also
    // clears the error line.
    password_->selectAll();
    password_->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<bool> confirmIdentity(QWidget *context)
{
    auto *dialog = new ConfirmIdentityDialog(context);
    dialog->open();
    const int answer = co_await dialogClosed(dialog);
    co_return answer == QDialog::Accepted;
}

QCoro::Task<std::optional<bool>> withFreshSignIn(QWidget *context, std::function<QCoro::Task<bool>()> request)
{
    // The question opens over the context, or its window when the context
    // (a page) has gone meanwhile.
    QPointer<QWidget> opener(context);
    // Looked up before the first wait, while the context surely still exists.
    QPointer<QWidget> host(AppDialog::hostFor(context));
    try {
        co_return co_await request();
    } catch (const FreshSignInRequired &) {
    }
    // C++ allows no co_await inside a catch handler, so the handler above is empty and the
    // question is asked after it.
    QWidget *over = opener ? opener.data() : host.data();
    // With both widgets gone there is nowhere to ask. The result is false, since nullopt is kept
    // for a cancelled question.
    if (!over)
        co_return false;
    const bool confirmed = co_await confirmIdentity(over);
    if (!confirmed)
        co_return std::nullopt;
    try {
        co_return co_await request();
    } catch (const FreshSignInRequired &) {
        // Asked again at once: this backend takes no sign-in as fresh.
        co_return false;
    }
}

} // namespace trevalo

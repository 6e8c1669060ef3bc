/*
 * Lets a user replace a forgotten password: the first step has a code mailed, the second sends
 * that code with the new password. sendCode and setNewPassword are coroutines started from the
 * buttons, each with its own flag that blocks a second run. They record their outcome in
 * codeSent_, the error fields and the flags, and refresh turns that state into visible panels,
 * texts and enabled buttons. A change to the state therefore shows only after refresh has run. The
 * mail field belongs to both steps, because both requests send the address.
 */
#include "page/login/forgot_password_page.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/clock.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/post_services.h"
#include "controller/recaptcha_controller.h"
#include "generated/l10n.h"
#include "page/login/auth_form.h"
#include "styles/app_theme.h"
#include "widget/kit/language_follower.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace trevalo {

namespace {

// The local time `seconds` from now, up to the next whole minute (the
// minutes are what is shown).
QDateTime momentAfter(qint64 seconds)
{
    // Rounding goes up so that the shown minute is never earlier than the end of the wait. At
    // 12:00:20.500 with 90 seconds, the sum is 12:01:50.500; adding 60000 - 50000 - 500 = 9500 ms
    // gives 12:02:00.000. A sum already on a whole minute is kept as it is.
    QDateTime at = wallClockNow().addSecs(seconds);
    const QTime time = at.time();
    if (time.second() != 0 || time.msec() != 0)
        at = at.addMSecs(60000 - time.second() * 1000 - time.msec());
    return at;
}

// A moment as the interface language writes it: the time of day, with the
// date when it is not today; isolated from the text around it.
QString shownMoment(const QDateTime &at)
{
    // The date matters for waits that cross midnight: at 23:50, a wait of 20 minutes ends at 00:10
    // tomorrow, and the bare time would read as already past.
    const QLocale locale = interfaceLocale();
    const QString text = at.date() == wallClockNow().date()
                             ? locale.toString(at.time(), locale.timeFormat(QLocale::ShortFormat))
                             : locale.toString(at, locale.dateTimeFormat(QLocale::ShortFormat));
    return isolated(text);
}

} // namespace

ForgotPasswordPage::ForgotPasswordPage(QWidget *parent) : QWidget(parent), frame_(AuthFrame::fillPage(this))
{
    setObjectName(QStringLiteral("forgotPasswordPage"));
    QWidget *column = frame_->column();
    QVBoxLayout *form = frame_->form();

    error_ = frame_->addMessageLine(QStringLiteral("forgotError"));

    // Placed in the column and not in a step's panel, so it stays visible when refresh swaps the
    // two panels.
    mail_ = new CheckedField(QStringLiteral("forgotMail"), &S::textfieldMailLabel, QStringLiteral("mail"),
                             &authcheck::mail, column);
    form->addWidget(mail_);

    step1_ = new QWidget(column);
    auto *first = new QVBoxLayout(step1_);
    first->setContentsMargins(0, 16, 0, 0);
    first->setSpacing(8);
    sendCode_ = new BusyButton(QStringLiteral("forgotSendCode"), step1_);
    translate(sendCode_, &BusyButton::setLabel, &S::buttonSendVerificationCode);
    sendCode_->setAutoDefault(true);
    signIn_ = new QPushButton(step1_);
    translate(signIn_, &QAbstractButton::setText, &S::buttonSignIn);
    signIn_->setObjectName(QStringLiteral("forgotSignIn"));
    signIn_->setProperty(style::kVariant, "outlined");
    first->addWidget(sendCode_);
    first->addWidget(signIn_);
    form->addWidget(step1_);

    step2_ = new QWidget(column);
    auto *second = new QVBoxLayout(step2_);
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(0);
    code_ = new CheckedField(QStringLiteral("forgotCode"), &S::textfieldVerificationCodeLabel,
                             QStringLiteral("key"), &authcheck::verificationCode, step2_);
    newPassword_ = new CheckedField(
        QStringLiteral("forgotNewPassword"), &S::textfieldNewPasswordLabel, QStringLiteral("lock"),
        [](const QString &text) { return authcheck::newPasswordLength(text, S::current().textfieldNewPasswordEmpty()); },
        step2_);
    eye_ = addEyeButton(newPassword_->edit());
    // The check reads newPassword_ each time it runs, so the confirmation is compared with the
    // text as it stands then.
    confirm_ = new CheckedField(
        QStringLiteral("forgotConfirm"), &S::textfieldNewPasswordConfirmLabel, QStringLiteral("lock"),
        [this](const QString &text) {
            return authcheck::confirmation(text, newPassword_->text(), S::current().textfieldNewPasswordConfirmEmpty());
        },
        step2_);
    confirmEye_ = addEyeButton(confirm_->edit());
    confirmButton_ = new BusyButton(QStringLiteral("forgotConfirmButton"), step2_);
    translate(confirmButton_, &BusyButton::setLabel, &S::buttonConfirm);
    confirmButton_->setAutoDefault(true);
    back_ = new QPushButton(step2_);
    translate(back_, &QAbstractButton::setText, &S::buttonBack);
    back_->setObjectName(QStringLiteral("forgotBack"));
    back_->setProperty(style::kVariant, "outlined");
    // The casts give the list one element type, which the loop needs to deduce it from different
    // widget classes.
    for (QWidget *item : {static_cast<QWidget *>(code_), static_cast<QWidget *>(newPassword_),
                          static_cast<QWidget *>(confirm_), static_cast<QWidget *>(confirmButton_)}) {
        second->addSpacing(16);
        second->addWidget(item);
    }
    second->addSpacing(8);
    second->addWidget(back_);
    form->addWidget(step2_);

    connect(eye_, &QAction::triggered, this, &ForgotPasswordPage::togglePasswordVisibility);
    connect(confirmEye_, &QAction::triggered, this, &ForgotPasswordPage::togglePasswordVisibility);
    // Enter in a field sends what the step shown asks for.
    submitOnEnter(mail_->edit(), sendCode_);
    // The mail field is shown in both steps, so it is tied to this button as well as to sendCode_.
    for (CheckedField *field : {mail_, code_, newPassword_, confirm_})
        submitOnEnter(field->edit(), confirmButton_);
    setFocusProxy(mail_->edit());
    connect(sendCode_, &QPushButton::clicked, this, [this] { startDetached(sendCode(), "Recovery code"); });
    connect(confirmButton_, &QPushButton::clicked, this, [this] { startDetached(setNewPassword(), "New password"); });
    connect(signIn_, &QPushButton::clicked, this, [this] {
        dropFocus(this);
        goToRoute(this, QStringLiteral("/login"), false);
    });
    // Back changes only which step is shown. The texts typed so far stay in their fields.
    connect(back_, &QPushButton::clicked, this, [this] {
        dropFocus(this);
        codeSent_ = false;
        refresh();
    });
    // The error text is built inside refresh and not bound with translate, so a new language has
    // to run refresh again.
    followLanguage(this, [this] { refresh(); });
}

void ForgotPasswordPage::refresh()
{
    const S &s = S::current();
    // errorMessage_ points to a member function of S and holds no text, so the message is looked
    // up anew in the current language. A refusal, when set, replaces it, because its text needs a
    // moment filled in.
    QString error = errorMessage_ ? (s.*errorMessage_)() : QString();
    // An invalid refusedUntil_ means that a new code can be asked for right away, and picks the
    // text without a time.
    if (refusal_ == CodeRefusal::Spent)
        error = refusedUntil_.isValid() ? s.messageResetCodeSpent(shownMoment(refusedUntil_))
                                        : s.messageResetCodeSpentAskNow();
    else if (refusal_ == CodeRefusal::TooManyTries)
        error = s.messageResetCodeTooManyTries(shownMoment(refusedUntil_));
    error_->setText(error);
    error_->setVisible(showError_);
    step1_->setVisible(!codeSent_);
    step2_->setVisible(codeSent_);
    sendCode_->setBusy(isSendingCode_);
    sendCode_->setEnabled(!isSendingCode_);
    confirmButton_->setBusy(isSettingPassword_);
    confirmButton_->setEnabled(!isSettingPassword_);
}

void ForgotPasswordPage::showError(Message message)
{
    // The refusal has to be cleared as well, or refresh would put its text in place of this
    // message.
    errorMessage_ = message;
    refusal_ = CodeRefusal::None;
    showError_ = true;
    refresh();
}

// The counterpart of showError: it clears the plain message and keeps the moment as a QDateTime,
// so refresh can write it again in another language. At 10:15:30 with a wait of 0, Spent stores no
// moment, while TooManyTries stores 10:16.
void ForgotPasswordPage::showRefusal(CodeRefusal refusal, qint64 waitSeconds)
{
    errorMessage_ = nullptr;
    refusal_ = refusal;
    // A spent code may be followed by a new one at once; a client held back
    // is told a moment even when the backend named none.
    refusedUntil_ = refusal == CodeRefusal::Spent && waitSeconds <= 0 ? QDateTime() : momentAfter(waitSeconds);
    showError_ = true;
    refresh();
}

QCoro::Task<void> ForgotPasswordPage::sendCode()
{
    QPointer<ForgotPasswordPage> self(this);
    dropFocus(this);
    if (isSendingCode_)
        co_return;
    if (!mail_->validate()) {
        showError(&S::messageGeneralError);
        mail_->edit()->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    // Set before the first wait, so a second click during the bot check or the request returns at
    // the top. Every later path that still has the page must clear it, or the button stays
    // disabled.
    isSendingCode_ = true;
    refresh();
    const bool human = co_await RecaptchaService::isNotABot();
    if (!self)
        co_return;
    if (!human) {
        isSendingCode_ = false;
        refresh();
        showCustomSnackBar(S::current().snackBotDetectedInLoginMessage());
        co_return;
    }

    WordpressConnection client(backendBaseUrl());
    const std::optional<bool> sent = co_await answerOrReport(client.wpResetPassword(mail_->text().trimmed()));
    if (!self)
        co_return;
    isSendingCode_ = false;
    // No value means that no answer came, which is not the same as a false answer: the step and
    // any earlier error stay as they were.
    if (!sent) {
        refresh();
        co_return;
    }
    // A sent code also hides the error of an earlier try. refresh then brings up the second step
    // before its code field takes the focus.
    showError_ = !*sent;
    if (*sent) {
        codeSent_ = true;
        refresh();
        code_->edit()->setFocus(Qt::OtherFocusReason);
        showCustomSnackBar(S::current().messageCodeMailSentSuccess());
    } else {
        showError(&S::messageCodeMailSentError);
    }
}

QCoro::Task<void> ForgotPasswordPage::setNewPassword()
{
    QPointer<ForgotPasswordPage> self(this);
    dropFocus(this);
    if (isSettingPassword_)
        co_return;
    bool valid = mail_->validate();
    // validate() stands to the left of && so that it runs for every field, even after an earlier
    // one has failed. All wrong fields are then marked at once, and the focus goes to the first of
    // them.
    valid = code_->validate() && valid;
    valid = newPassword_->validate() && valid;
    valid = confirm_->validate() && valid;
    if (!valid) {
        showError(&S::messageGeneralError);
        focusFirstRefused({mail_, code_, newPassword_, confirm_});
        co_return;
    }
    isSettingPassword_ = true;
    refresh();

    // The new password goes as typed, like sign-in takes it.
    WordpressConnection client(backendBaseUrl());
    std::optional<PasswordResetResult> result;
    try {
        result = co_await client.wpSetResetPassword(mail_->text().trimmed(), code_->text().trimmed(),
                                                    newPassword_->text());
    } catch (const std::exception &) {
        // Touches no member, so it can come before the check that the page still exists.
        showCustomSnackBar(S::current().dialogErrorNetConnection());
    }
    if (!self)
        co_return;
    isSettingPassword_ = false;
    if (!result) {
        refresh();
        co_return;
    }
    using Outcome = PasswordResetResult::Outcome;
    // Only Changed leaves the page. The other outcomes keep the second step and its fields for
    // another try, and a refusal also passes on the wait the backend named.
    switch (result->outcome) {
    case Outcome::Changed:
        showError_ = false;
        refresh();
        showCustomSnackBar(S::current().messagePasswordChangedSuccess());
        goToRoute(this, QStringLiteral("/login"), true);
        break;
    case Outcome::CodeSpent:
        showRefusal(CodeRefusal::Spent, result->waitSeconds);
        break;
    case Outcome::TooManyTries:
        showRefusal(CodeRefusal::TooManyTries, result->waitSeconds);
        break;
    case Outcome::WrongCode:
        showError(&S::messageVerificationCodeError);
        break;
    }
}

void ForgotPasswordPage::togglePasswordVisibility()
{
    // One flag drives both fields, so the password and its confirmation are always shown or hidden
    // together, whichever eye was pressed.
    obscurePassword_ = !obscurePassword_;
    setObscured(newPassword_->edit(), eye_, obscurePassword_);
    setObscured(confirm_->edit(), confirmEye_, obscurePassword_);
}

} // namespace trevalo

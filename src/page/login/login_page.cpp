/*
 * Signs the user in and holds the button back after a refused try. submitLogin checks the fields,
 * waits for the bot check and then for the backend; an accepted sign-in goes on to the menu, a
 * refused one starts the countdown. isLoading_ covers the request alone, while isLocked_ is set
 * with it and lasts through the countdown, driven by timer_. All of these are shown through
 * refresh, which has to follow each change of them.
 */
#include "page/login/login_page.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/post_services.h"
#include "controller/recaptcha_controller.h"
#include "generated/l10n.h"
#include "page/login/auth_form.h"
#include "routes/navigator.h"
#include "styles/app_theme.h"
#include "widget/kit/language_follower.h"

#include <QLabel>
#include <QVBoxLayout>

namespace trevalo {

LoginPage::LoginPage(QWidget *parent) : QWidget(parent), frame_(AuthFrame::fillPage(this))
{
    setObjectName(QStringLiteral("loginPage"));
    QWidget *column = frame_->column();
    QVBoxLayout *form = frame_->form();

    lockMessage_ = frame_->addMessageLine(QStringLiteral("loginLockMessage"));

    user_ = new CheckedField(QStringLiteral("loginUser"), &S::textfieldUserOrMailLabel,
                             QStringLiteral("person"), &authcheck::userOrMail, column);
    form->addWidget(user_);
    form->addSpacing(16);

    password_ = new CheckedField(QStringLiteral("loginPassword"), &S::textfieldPasswordLabel,
                                 QStringLiteral("lock"), &authcheck::password, column);
    eye_ = addEyeButton(password_->edit());
    connect(eye_, &QAction::triggered, this, &LoginPage::togglePasswordVisibility);
    form->addWidget(password_);

    keepSession_ = new QCheckBox(column);
    translate(keepSession_, &QAbstractButton::setText, &S::checkboxKeepSession);
    keepSession_->setObjectName(QStringLiteral("loginKeepSession"));
    form->addWidget(keepSession_);
    form->addSpacing(8);

    signIn_ = new BusyButton(QStringLiteral("loginSignIn"), column);
    translate(signIn_, &BusyButton::setLabel, &S::buttonSignIn);
    form->addWidget(signIn_);
    form->addSpacing(8);
    signUp_ = new QPushButton(column);
    translate(signUp_, &QAbstractButton::setText, &S::buttonSignUp);
    signUp_->setObjectName(QStringLiteral("loginSignUp"));
    signUp_->setProperty(style::kVariant, "outlined");
    form->addWidget(signUp_);
    form->addSpacing(8);
    forgot_ = new QPushButton(column);
    translate(forgot_, &QAbstractButton::setText, &S::buttonYouForgotPassword);
    forgot_->setObjectName(QStringLiteral("loginForgot"));
    forgot_->setProperty(style::kVariant, "text");
    form->addWidget(forgot_);
    form->addSpacing(8);

    // Enter in the user field goes on to an empty password, else signs in,
    // as Enter in the password does.
    connect(user_->edit(), &QLineEdit::returnPressed, this, [this] {
        if (password_->text().isEmpty())
            password_->edit()->setFocus(Qt::TabFocusReason);
        else if (signIn_->isEnabled())
            signIn_->click();
    });
    submitOnEnter(password_->edit(), signIn_);
    signIn_->setAutoDefault(true);
    // The page opens with the keys in the user field.
    setFocusProxy(user_->edit());
    connect(signIn_, &QPushButton::clicked, this, [this] {
        dropFocus(this);
        startDetached(submitLogin(), "Sign-in");
    });
    connect(signUp_, &QPushButton::clicked, this, [this] {
        dropFocus(this);
        goToRoute(this, QStringLiteral("/register"), false);
    });
    connect(forgot_, &QPushButton::clicked, this, [this] {
        dropFocus(this);
        goToRoute(this, QStringLiteral("/forgot-password"), false);
    });

    // Only set up here; startCountDown starts it, so it runs just while a refused sign-in is being
    // counted down.
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &LoginPage::countdownTick);
    followLanguage(this, [this] { refresh(); });
}

// Defined here because the header only declares MessageLine by name, and the conversion to QLabel
// needs the full class.
QLabel *LoginPage::lockMessage() const
{
    return lockMessage_;
}

void LoginPage::refresh()
{
    // The message's room stays kept, so the fields and buttons under it
    // never move when it comes or goes.
    const S &s = S::current();
    // Space is reserved for the text with 10, the highest number the countdown shows.
    lockMessage_->setReservedText(s.messageLoginPart1Error() + QStringLiteral("10") + s.messageLoginPart2Error());
    // At 0 the line is hidden, and its text goes back to 10 instead of showing a zero.
    lockMessage_->setText(s.messageLoginPart1Error() + QString::number(countdown_ > 0 ? countdown_ : 10)
                          + s.messageLoginPart2Error());
    lockMessage_->setVisible(countdown_ > 0);
    signIn_->setBusy(isLoading_);
    // Follows isLocked_ and not isLoading_, so the button stays disabled after a refusal although
    // the loading sign has gone.
    signIn_->setEnabled(!isLocked_);
}

QCoro::Task<void> LoginPage::submitLogin()
{
    QPointer<LoginPage> self(this);
    // Both checks run before the condition. Calling them inside || would skip the password check
    // when the user field fails, leaving its error unmarked.
    const bool userValid = user_->validate();
    const bool passwordValid = password_->validate();
    if (!userValid || !passwordValid) {
        focusFirstRefused({user_, password_});
        co_return;
    }
    const bool human = co_await RecaptchaService::isNotABot();
    if (!self)
        co_return;
    if (!human) {
        showCustomSnackBar(S::current().snackBotDetectedInLoginMessage());
        co_return;
    }
    isLoading_ = true;
    isLocked_ = true;
    refresh();

    // Sent exactly as typed.
    const QString user = user_->text();
    // Copied before the request, so later edits in the fields don't change what is sent.
    const QString password = password_->text();
    WordpressConnection client(backendBaseUrl());
    const std::optional<bool> accepted =
        co_await answerOrReport(client.loginUser(user, password, keepSession_->isChecked()));
    if (!self)
        co_return;
    isLoading_ = false;
    if (!accepted) {
        // No answer at all: back to ready so the user can try again.
        isLocked_ = false;
        refresh();
        co_return;
    }
    // isLocked_ is still true here on purpose: after a success the page is left, and after a
    // refusal the countdown takes the lock over without the button becoming usable in between.
    refresh();
    if (*accepted) {
        showCustomSnackBar(S::current().snackWelcomeMessage());
        goToRoute(this, QStringLiteral("/menu"), true);
    } else {
        startCountDown();
    }
}

void LoginPage::startCountDown()
{
    // The number is shown at once and the first tick comes a second later. Ticks one to ten take
    // it from 10 to 0, where the message hides; the next tick finds 0, unlocks the button and
    // stops the timer.
    countdown_ = 10;
    isLocked_ = true;
    refresh();
    timer_.start();
}

void LoginPage::countdownTick()
{
    if (countdown_ <= 0) {
        isLocked_ = false;
        timer_.stop();
    } else {
        --countdown_;
    }
    refresh();
}

void LoginPage::togglePasswordVisibility()
{
    // The flag is the state here, and the field and its eye icon are both set from it.
    obscurePassword_ = !obscurePassword_;
    setObscured(password_->edit(), eye_, obscurePassword_);
}

} // namespace trevalo

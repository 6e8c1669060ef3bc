/*
 * Creates an account from a user name, a mail address, a password typed twice, an optional trainer
 * code and accepted terms. submitRegister validates the fields, waits for the bot check, then
 * looks at the terms box and sends the data; success leads to the sign-in page, a refusal shows
 * the error line. isLoading_ guards against a second run and registerError_ holds the last answer,
 * both shown by refresh. TapText is a label that acts like a button, used here to make the words
 * beside the terms box clickable.
 */
#include "page/login/register_page.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/link_opener.h"
#include "controller/post_services.h"
#include "controller/recaptcha_controller.h"
#include "generated/l10n.h"
#include "page/login/auth_form.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/input_limit.h"
#include "widget/kit/language_follower.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace trevalo {

TapText::TapText(const QString &text, std::function<void()> action, QWidget *parent)
    : QLabel(text, parent), action_(std::move(action))
{
    setTextFormat(Qt::PlainText);
    // Wraps in a narrow window instead of being cut at both ends.
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setProperty(style::kRole, "bodyLarge");
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TapText::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from being passed on to the parent widget.
    event->accept();
}

void TapText::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on release and only inside the label, so a press can be called off by dragging away. An
    // empty action is skipped, since calling an empty std::function throws.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_)
        action_();
}

void applyUserNameFilter(QLineEdit *edit)
{
    // The limit of 20 is the number given to setCounter for both fields that use this filter, so
    // the two have to change together.
    InputLimit::install(edit, 20)->filter(authcheck::filterUserName);
}

RegisterPage::RegisterPage(QWidget *parent) : QWidget(parent), frame_(AuthFrame::fillPage(this))
{
    setObjectName(QStringLiteral("registerPage"));
    QWidget *column = frame_->column();
    QVBoxLayout *form = frame_->form();

    error_ = frame_->addMessageLine(QStringLiteral("registerError"));
    // This text is fixed, so it is bound once and refresh only has to switch its visibility.
    translate(error_, &QLabel::setText, &S::messageRegisterError);

    userName_ = new CheckedField(QStringLiteral("registerUserName"), &S::textfieldUsernameLabel,
                                 QStringLiteral("person"), &authcheck::userName, column);
    userName_->setCounter(20);
    applyUserNameFilter(userName_->edit());
    form->addWidget(userName_);
    form->addSpacing(8);

    mail_ = new CheckedField(QStringLiteral("registerMail"), &S::textfieldMailLabel, QStringLiteral("mail"),
                             &authcheck::mail, column);
    form->addWidget(mail_);
    form->addSpacing(16);

    password_ = new CheckedField(
        QStringLiteral("registerPassword"), &S::textfieldPasswordLabel, QStringLiteral("lock"),
        [](const QString &text) { return authcheck::newPasswordLength(text, S::current().textfieldPasswordEmpty()); },
        column);
    eye_ = addEyeButton(password_->edit());
    form->addWidget(password_);
    form->addSpacing(16);

    // Reads password_ when the check runs, not when it is built, so it compares with the current
    // text.
    confirm_ = new CheckedField(
        QStringLiteral("registerConfirm"), &S::textfieldNewPasswordConfirmLabel, QStringLiteral("lock"),
        [this](const QString &text) {
            return authcheck::confirmation(text, password_->text(), S::current().textfieldPasswordEmpty());
        },
        column);
    confirmEye_ = addEyeButton(confirm_->edit());
    form->addWidget(confirm_);
    form->addSpacing(16);
    connect(eye_, &QAction::triggered, this, &RegisterPage::togglePasswordVisibility);
    connect(confirmEye_, &QAction::triggered, this, &RegisterPage::togglePasswordVisibility);

    // The desktop program has no launch address with a query, so the
    // trainer code starts empty.
    trainer_ = new CheckedField(QStringLiteral("registerTrainer"), &S::trainerCode,
                                QStringLiteral("person_pin"), {}, column);
    trainer_->edit()->setBorderless(true);
    trainer_->setCounter(20);
    // The trainer code follows the same character rules as a user name. It has no check of its own
    // and is left out of the validation in submitRegister, so it may stay empty.
    applyUserNameFilter(trainer_->edit());
    form->addWidget(trainer_);

    auto *termsRow = new QHBoxLayout;
    terms_ = new QCheckBox(column);
    terms_->setObjectName(QStringLiteral("registerTerms"));
    // The label starts empty and gets its words from the translation bound below. Clicking it
    // toggles the box just as a click on the box does.
    termsText_ = new TapText(QString(), [this] { terms_->toggle(); }, column);
    translate(termsText_, &QLabel::setText, &S::registerTermsAndConditionsAccept);
    termsText_->setObjectName(QStringLiteral("registerTermsText"));
    termsInfo_ = new QToolButton(column);
    termsInfo_->setObjectName(QStringLiteral("registerTermsInfo"));
    termsInfo_->setIcon(themedIcon(QStringLiteral("info_outline")));
    termsInfo_->setIconSize(QSize(24, 24));
    nameIconButton(termsInfo_, &S::termsAndConditionsLabel);
    // Read when used, so that the address is the one in force.
    connect(termsInfo_, &QToolButton::clicked, this, [] {
        openLinkOrSay(QUrl(appConfig().termsAndConditionsUrl), S::current().socialTrevaloWebError());
    });
    termsRow->addWidget(terms_);
    termsRow->addWidget(termsText_, 1);
    termsRow->addWidget(termsInfo_);
    form->addLayout(termsRow);
    form->addSpacing(8);

    signUp_ = new BusyButton(QStringLiteral("registerSignUp"), column);
    translate(signUp_, &BusyButton::setLabel, &S::buttonSignUp);
    signUp_->setAutoDefault(true);
    form->addWidget(signUp_);
    form->addSpacing(8);
    signIn_ = new QPushButton(column);
    translate(signIn_, &QAbstractButton::setText, &S::buttonSignIn);
    signIn_->setObjectName(QStringLiteral("registerSignIn"));
    signIn_->setProperty(style::kVariant, "outlined");
    form->addWidget(signIn_);

    // Enter in any field signs up; a refused form shows its first wrong field.
    for (CheckedField *field : {userName_, mail_, password_, confirm_, trainer_})
        submitOnEnter(field->edit(), signUp_);
    setFocusProxy(userName_->edit());
    connect(signUp_, &QPushButton::clicked, this, [this] { startDetached(submitRegister(), "Registration"); });
    connect(signIn_, &QPushButton::clicked, this, [this] {
        dropFocus(this);
        goToRoute(this, QStringLiteral("/login"), false);
    });
    // Comes last because it uses both the error line and signUp_, which have to exist by then.
    refresh();
}

QLineEdit *RegisterPage::trainerEdit() const
{
    return trainer_->edit();
}

void RegisterPage::refresh()
{
    error_->setVisible(registerError_);
    signUp_->setBusy(isLoading_);
    signUp_->setEnabled(!isLoading_);
}

QCoro::Task<void> RegisterPage::submitRegister()
{
    QPointer<RegisterPage> self(this);
    dropFocus(this);
    bool valid = userName_->validate();
    // validate() comes first in each line so that no field is skipped after a failure and all
    // wrong ones are marked together.
    valid = mail_->validate() && valid;
    valid = password_->validate() && valid;
    valid = confirm_->validate() && valid;
    // While a registration is running, a further call must not move the focus; it simply ends
    // below.
    if (!valid && !isLoading_)
        focusFirstRefused({userName_, mail_, password_, confirm_});
    if (!valid || isLoading_)
        co_return;
    // Set before the first wait, so another click or Enter meanwhile finds it. Each way out that
    // leaves the page open has to clear it again, or the button stays disabled.
    isLoading_ = true;
    refresh();

    const bool human = co_await RecaptchaService::isNotABot();
    if (!self)
        co_return;
    // Read after the bot check, so the box counts as it stands at this point. When both the terms
    // and the bot check fail, the message about the terms is the one shown.
    if (!terms_->isChecked()) {
        showCustomSnackBar(S::current().registerTermsAndConditionsError());
        isLoading_ = false;
        refresh();
        co_return;
    }
    if (!human) {
        isLoading_ = false;
        refresh();
        showCustomSnackBar(S::current().snackBotDetectedInLoginMessage());
        co_return;
    }

    // The password goes as typed, like sign-in takes it.
    WordpressConnection client(backendBaseUrl());
    // The name and the address lose spaces at their ends, while the trainer code is sent as it
    // stands in the field, even when empty.
    const std::optional<bool> created = co_await answerOrReport(
        client.wpRegister(userName_->text().trimmed(), mail_->text().trimmed(), password_->text(), trainer_->text()));
    if (!self)
        co_return;
    isLoading_ = false;
    // Without an answer registerError_ keeps its value, so the error line doesn't claim a refusal
    // that never came.
    if (!created) {
        refresh();
        co_return;
    }
    // Set from each answer, so a success also clears the error left by an earlier refusal.
    registerError_ = !*created;
    refresh();
    if (*created) {
        showCustomSnackBar(S::current().snackUserCreatedMessage());
        goToRoute(this, QStringLiteral("/login"), true);
    }
}

void RegisterPage::togglePasswordVisibility()
{
    // Both password fields follow this one flag, so either eye shows or hides the two together.
    obscurePassword_ = !obscurePassword_;
    setObscured(password_->edit(), eye_, obscurePassword_);
    setObscured(confirm_->edit(), confirmEye_, obscurePassword_);
}

} // namespace trevalo

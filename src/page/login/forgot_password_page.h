#pragma once

#include "widget/kit/language_follower.h"

#include <QDateTime>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace trevalo {

class AuthFrame;
class BusyButton;
class CheckedField;

// Password recovery in two steps: a code mailed to the account's address,
// then the code and a new password.
class ForgotPasswordPage : public QWidget {
    Q_OBJECT
public:
    explicit ForgotPasswordPage(QWidget *parent = nullptr);

    CheckedField *mailField() const { return mail_; }
    CheckedField *codeField() const { return code_; }
    CheckedField *newPasswordField() const { return newPassword_; }
    CheckedField *confirmField() const { return confirm_; }
    BusyButton *sendCodeButton() const { return sendCode_; }
    QPushButton *signInButton() const { return signIn_; }
    BusyButton *confirmButton() const { return confirmButton_; }
    QPushButton *backButton() const { return back_; }
    QLabel *errorLine() const { return error_; }
    bool codeSent() const { return codeSent_; }
    bool isBusy() const { return isSendingCode_ || isSettingPassword_; }

    QCoro::Task<void> sendCode();
    QCoro::Task<void> setNewPassword();
    void togglePasswordVisibility();

private:
    // Why the backend did not take the code, when that needs a moment to say.
    enum class CodeRefusal { None, Spent, TooManyTries };

    void refresh();
    void showError(Message message);
    // Shows the refusal with the moment a new code or try may be asked for,
    // `waitSeconds` from now (0: now).
    void showRefusal(CodeRefusal refusal, qint64 waitSeconds);

    AuthFrame *frame_;
    QLabel *error_;
    CheckedField *mail_;
    QWidget *step1_;
    BusyButton *sendCode_;
    QPushButton *signIn_;
    QWidget *step2_;
    CheckedField *code_;
    CheckedField *newPassword_;
    CheckedField *confirm_;
    QAction *eye_;
    QAction *confirmEye_;
    BusyButton *confirmButton_;
    QPushButton *back_;

    bool showError_ = false;
    bool codeSent_ = false;
    bool obscurePassword_ = true;
    Message errorMessage_ = nullptr;
    CodeRefusal refusal_ = CodeRefusal::None;
    QDateTime refusedUntil_; // local time, whole minutes
    bool isSendingCode_ = false;
    bool isSettingPassword_ = false;
};

} // namespace trevalo

/*
 * Keeps the state of a sign-in form: its fields, the request in progress and the lock after a
 * refusal. The lock is spread over isLocked_, countdown_ and timer_, which change together in
 * startCountDown and countdownTick.
 */
#pragma once

#include <QCheckBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace trevalo {

class AuthFrame;
class BusyButton;
class CheckedField;
class MessageLine;

// Sign-in with a user name or e-mail address and a password. A refused
// sign-in locks the button for a ten-second countdown.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(QWidget *parent = nullptr);

    CheckedField *userField() const { return user_; }
    CheckedField *passwordField() const { return password_; }
    QCheckBox *keepSessionBox() const { return keepSession_; }
    BusyButton *signInButton() const { return signIn_; }
    QPushButton *signUpButton() const { return signUp_; }
    QPushButton *forgotButton() const { return forgot_; }
    QLabel *lockMessage() const;
    AuthFrame *frame() const { return frame_; }

    bool isLoading() const { return isLoading_; }
    bool isLocked() const { return isLocked_; }
    qint64 countdown() const { return countdown_; }
    bool countdownRunning() const { return timer_.isActive(); }

    QCoro::Task<void> submitLogin();
    void startCountDown();
    // One second of the lock countdown.
    void countdownTick();
    void togglePasswordVisibility();

private:
    void refresh();

    AuthFrame *frame_;
    MessageLine *lockMessage_;
    CheckedField *user_;
    CheckedField *password_;
    QAction *eye_;
    QCheckBox *keepSession_;
    BusyButton *signIn_;
    QPushButton *signUp_;
    QPushButton *forgot_;
    // A plain member, so it is destroyed with the page and cannot tick afterwards.
    QTimer timer_;

    bool isLoading_ = false;
    // True during a request and through the countdown that follows a refusal, so it can be set
    // while isLoading_ is not.
    bool isLocked_ = false;
    // Runs from 10 down to 0; the lock message is visible while it is above 0.
    qint64 countdown_ = 0;
    bool obscurePassword_ = true;
};

} // namespace trevalo

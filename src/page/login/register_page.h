#pragma once

#include <QToolButton>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <functional>

#include <QCoro/QCoroTask>

// Declares the registration form and the tappable label it uses for its terms text. The page hands
// out its child widgets through const accessors, so other code can read and drive the fields but
// cannot replace the pointers. None of those pointers has a default value, so the constructor must
// set each one before an accessor is called. Submission is a coroutine, and three flags carry the
// page's state from one call to the next.
class QPushButton;

namespace trevalo {

class AuthFrame;
class BusyButton;
class CheckedField;

// A text that wraps to its width and runs an action when tapped.
class TapText : public QLabel {
public:
    TapText(const QString &text, std::function<void()> action, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Held by value, so whatever it captures must outlive the label or be guarded.
    std::function<void()> action_;
};

// Registration of a new user, with an optional trainer code.
class RegisterPage : public QWidget {
    Q_OBJECT
public:
    explicit RegisterPage(QWidget *parent = nullptr);

    CheckedField *userNameField() const { return userName_; }
    CheckedField *mailField() const { return mail_; }
    CheckedField *passwordField() const { return password_; }
    CheckedField *confirmField() const { return confirm_; }
    QLineEdit *trainerEdit() const;
    CheckedField *trainerField() const { return trainer_; }
    QToolButton *termsInfoButton() const { return termsInfo_; }
    QCheckBox *termsBox() const { return terms_; }
    QLabel *termsText() const { return termsText_; }
    BusyButton *signUpButton() const { return signUp_; }
    QPushButton *signInButton() const { return signIn_; }
    QLabel *errorLine() const { return error_; }
    bool isLoading() const { return isLoading_; }

    // QCoro starts a task at once: the body runs up to its first suspension before the caller gets
    // the task back.
    QCoro::Task<void> submitRegister();
    void togglePasswordVisibility();

private:
    void refresh();

    AuthFrame *frame_;
    QLabel *error_;
    CheckedField *userName_;
    CheckedField *mail_;
    CheckedField *password_;
    CheckedField *confirm_;
    QAction *eye_;
    QAction *confirmEye_;
    CheckedField *trainer_;
    QCheckBox *terms_;
    TapText *termsText_;
    QToolButton *termsInfo_;
    BusyButton *signUp_;
    QPushButton *signIn_;

    bool registerError_ = false;
    bool obscurePassword_ = true;
    bool isLoading_ = false;
};

// Limits what the user types into a field to 20 characters that
// authcheck::filterUserName allows.
void applyUserNameFilter(QLineEdit *edit);

} // namespace trevalo

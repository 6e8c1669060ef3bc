#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "widget/kit/language_follower.h"
#include "widget/kit/outlined_field.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace trevalo {

class CircularProgress;

// Checks shared by the sign-in, registration and recovery forms. Each
// answers the message to show under the field, or an empty text.
namespace authcheck {
QString userOrMail(const QString &text);
QString password(const QString &text);
QString userName(const QString &text);
QString mail(const QString &text);
QString newPasswordLength(const QString &text, const QString &emptyMessage);
QString confirmation(const QString &text, const QString &password, const QString &emptyMessage);
QString verificationCode(const QString &text);
// User names and trainer codes: ASCII letters, digits and "_"; any other
// text becomes empty. (Their length is the field's limit.)
QString filterUserName(const QString &text);
} // namespace authcheck

// The width of the form column for a window this wide.
int authColumnWidth(int windowWidth);

// A line edit with its message line under it; the message shows only after
// the form was checked.
class CheckedField : public QWidget {
    Q_OBJECT
public:
    // label floats on the field; iconName is a themed icon shown in front.
    // The label and a shown message follow the interface language.
    CheckedField(QString objectName, Message label, const QString &iconName,
                 std::function<QString(const QString &)> check, QWidget *parent = nullptr);

    OutlinedLineEdit *edit() const { return edit_; }
    QString text() const { return edit_->text(); }
    // Runs the check and shows its message; true when it passed.
    bool validate();
    QString message() const;
    // Limits what the user types to max characters and shows "n/max" under
    // the field.
    void setCounter(int max);
    QString counterText() const;

private:
    void updateCounter();

    OutlinedLineEdit *edit_;
    QLabel *message_;
    QLabel *counter_ = nullptr;
    int counterMax_ = 0;
    std::function<QString(const QString &)> check_;
};

// A line for a message that comes and goes. With a reserved text it keeps
// that text's room while it is hidden or shows a shorter one, so that what
// stands under it never moves; a hidden line should hold a text as long.
class MessageLine : public QLabel {
    Q_OBJECT
public:
    explicit MessageLine(QWidget *parent = nullptr);
    void setReservedText(const QString &text);
    int heightForWidth(int width) const override;

private:
    int reservedHeight(int width) const;

    QString reserved_;
};

// A button that shows a progress circle instead of its text while busy.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(QString objectName, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    void setLabel(const QString &label);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Enter on the focused button presses it, as on a form's keyboard.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString label_;
    bool busy_ = false;
    CircularProgress *progress_;
};

// The frame of the sign-in pages: a scrollable area with a centred column
// whose width follows the window; a click outside a field takes the focus away.
class AuthFrame : public QWidget {
    Q_OBJECT
public:
    explicit AuthFrame(QWidget *parent = nullptr);
    // A frame with the logo that fills the page, as every sign-in page has.
    static AuthFrame *fillPage(QWidget *page);

    // The form's column; add the form's items to it.
    QVBoxLayout *form() const { return form_; }
    QWidget *column() const { return column_; }
    // Adds the logo at the top of the form.
    void addLogo();
    // Adds a line for error messages, in the error colour.
    MessageLine *addMessageLine(const QString &objectName, const QString &text = {});

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // Tab goes round the column as it reads: the language, theme and
    // version row, then the form from top to bottom.
    bool focusNextPrevChild(bool next) override;

private:

    QWidget *column_;
    QVBoxLayout *form_;
};

// Pushes a route over the page, or puts it in the page's place.
void goToRoute(QWidget *page, const QString &route, bool replace);
// Takes the keyboard focus away from whatever field holds it.
void dropFocus(QWidget *page);
// Enter in the field presses the button, when it is shown and enabled.
void submitOnEnter(QLineEdit *field, QPushButton *button);
// Gives the focus to the first of these fields that shows a message; false
// when none does.
bool focusFirstRefused(std::initializer_list<CheckedField *> fields);

// The answer of a sign-in page's request, or none when the backend could
// not be reached; the user is then told so in a snack message.
QCoro::Task<std::optional<bool>> answerOrReport(QCoro::Task<bool> request);

QAction *addEyeButton(QLineEdit *edit);
void setObscured(QLineEdit *edit, QAction *eye, bool obscured);

} // namespace trevalo

#pragma once

#include "widget/kit/focus_scope.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QPushButton>

#include <QCoro/QCoroTask>

class QLabel;
class QVBoxLayout;

namespace trevalo {

class ModalBarrier;

// A modal dialog in the program's style: a surface with an optional title
// (20, bold), content, and actions below, over a dimmed window. Its parent
// is the frame's window, so it outlives the page that opened it. Show it
// with open() and await dialogClosed(dialog) (widget/awaited.h), which
// deletes it after the caller has the answer; one nobody awaits deletes
// itself when closed. Closed, it gives the focus back to the control that
// had it when the dialog was made.
class AppDialog : public QDialog {
    Q_OBJECT
public:
    explicit AppDialog(QWidget *context, const QString &title = {});

    // Plain text at size 16 below the title; justified or as it stands.
    QLabel *addMessage(const QString &text, bool justified = true);
    void addContent(QWidget *content, int stretch = 0);
    // A button across the whole width; pressing it closes the dialog with
    // the given result.
    QPushButton *addWideButton(const QString &text, const char *variant = nullptr,
                               int result = QDialog::Accepted);
    // Buttons side by side sharing the width, each closing the dialog with
    // its result unless `closes` is false; returns them in order.
    struct RowButton {
        QString text;
        const char *variant = nullptr;
        int result = QDialog::Accepted;
        bool closes = true;
    };
    QList<QPushButton *> addButtonRow(const QList<RowButton> &buttons);
    // The main action: Enter in the dialog's fields presses it (Enter on a
    // focused button presses that one). Buttons added above choose it
    // themselves: a row's last accepting button, the first filled wide one,
    // or the only button there is.
    void setDefaultButton(QPushButton *button);
    QPushButton *defaultButton() const { return defaultButton_; }
    // False: Escape and the window's close request leave it open, so only
    // its own buttons close it.
    void setDismissible(bool dismissible) { dismissible_ = dismissible; }
    bool isDismissible() const { return dismissible_; }
    // False: a click on the dimmed window beside it leaves it open, even
    // when Escape closes it.
    void setClosesOnOutsideClick(bool closes) { closesOnOutsideClick_ = closes; }
    // Space between the dialog's edge and its content (24 by default).
    void setPadding(int padding);
    // Keeps the dialog within this width and 16 from the window's edges.
    void setMaximumDialogWidth(int width);

    QString title() const { return title_; }
    // Shows it over its dimmed window, which takes no input meanwhile; a
    // click there closes it as Escape does.
    void open() override;
    void reject() override;
    // Open over its dimmed window, whose input it keeps.
    bool blocksItsWindow() const;

    // The window that dialogs opened from this widget belong to: the frame's
    // window when there is one.
    static QWidget *hostFor(QWidget *context);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void fitWidth();
    // Wrapped texts take the height they need at the dialog's width;
    // true when the height changed.
    bool fitHeight();

    QString title_;
    QVBoxLayout *column_;
    QVBoxLayout *actions_;
    bool dismissible_ = true;
    bool closesOnOutsideClick_ = true;
    int maximumWidth_ = 560;
    QPointer<ModalBarrier> barrier_;
    QPointer<QPushButton> defaultButton_;
    FocusReturn focusReturn_;
};

// The question form of the menus: a title, a text and one row of two
// buttons of equal width, an outlined "Cancel" on the left and the filled
// action on the right (on the error colour when destructive). Cancel,
// Escape and the window's close request end it without the action. The
// action leaves it open and locked, so the work it starts shows over it;
// whoever asked closes it with done() when that work is over.
class ConfirmDialog : public AppDialog {
    Q_OBJECT
public:
    ConfirmDialog(QWidget *context, const QString &title, const QString &text, const QString &action,
                  bool destructive = false);

    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *actionButton() const { return action_; }

    // Opens it and waits for the answer: true when the action was chosen.
    QCoro::Task<bool> ask();

Q_SIGNALS:
    void answered(bool action);

private:
    QPushButton *cancel_;
    QPushButton *action_;
    bool answered_ = false;
};

// "Attention", the message, and one "Close" button across the width; the
// button, Escape or the window's close request close it. Returns at once.
AppDialog *dialogNoPermisions(QWidget *context, const QString &message);

} // namespace trevalo

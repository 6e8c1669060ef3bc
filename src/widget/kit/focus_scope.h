#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace trevalo {

// The widgets below root that Tab stops at, in the window's focus order:
// shown, enabled, taking focus by Tab and not handing it to a proxy.
QList<QWidget *> tabStopsWithin(const QWidget *root);

// Moves the focus to the next (or the previous) tab stop below root, from
// the last round to the first, so the keys never leave root. False when
// root has no tab stop.
bool cycleFocusWithin(QWidget *root, bool next);

// Gives the focus to root's first editable field, else to its first tab
// stop, and scrolls it into view. False (the focus unchanged) when root has
// neither.
bool focusFirstIn(QWidget *root, Qt::FocusReason reason = Qt::OtherFocusReason);

// Gives the focus to the first tab stop below root that shows an error
// (the style's error property), scrolled into view; false when none does.
bool focusFirstRefusedIn(QWidget *root);

// Takes the focus off what holds it below scope (anywhere when scope is
// null), as a tap beside the fields ends typing on a touch screen; while the
// keys are in use (the focus is shown) it stays, so a keyboard user keeps
// their place.
void dropFocusUnlessKeyboard(const QWidget *scope = nullptr);

// While it lives (a child of root), Enter or Return on a focused button
// below root presses it, as Space does.
class EnterPressesButtons : public QObject {
public:
    explicit EnterPressesButtons(QWidget *root);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *root_;
};

// Remembers the widget that holds the focus in context's window when it is
// made, so that a sheet, panel or dialog that closes gives the focus back to
// what opened it, if that is still there and shown.
class FocusReturn {
public:
    explicit FocusReturn(const QWidget *context);
    QWidget *opener() const { return opener_; }
    void restore() const;

private:
    QPointer<QWidget> opener_;
};

} // namespace trevalo

/*
 * Moves and restores keyboard focus inside a part of a window. tabStopsWithin() lists the widgets
 * Tab can reach there, and cycling, focusing the first field and finding a refused one all choose
 * from that list, then go through focusAndShow(). Two small classes add to this: one lets Enter
 * press a focused button, the other remembers the focused widget so that it can get the focus
 * back.
 */
#include "widget/kit/focus_scope.h"

#include "styles/app_theme.h"
#include "styles/focus_visibility.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>

namespace trevalo {

namespace {

bool isTabStop(const QWidget *w)
{
    // A widget with a focus proxy passes the focus on to another widget, so it is no stop itself.
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled();
}

bool isEditableField(const QWidget *w)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return !line->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
        return !spin->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(w))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return !plain->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->isEditable();
    return false;
}

void focusAndShow(QWidget *target, Qt::FocusReason reason)
{
    target->setFocus(reason);
    // A field out of sight is scrolled into view, as Tab does.
    for (QWidget *w = target->parentWidget(); w; w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(w))
            scroll->ensureWidgetVisible(target);
    }
}

} // namespace

QList<QWidget *> tabStopsWithin(const QWidget *root)
{
    QList<QWidget *> stops;
    if (!root)
        return stops;
    QWidget *window = root->window();
    // The window's chain holds every widget in it once, in Tab's order.
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        // isAncestorOf() is false for the widget itself, so root is not among its own stops.
        if (root->isAncestorOf(w) && isTabStop(w))
            stops << w;
    }
    return stops;
}

bool cycleFocusWithin(QWidget *root, bool next)
{
    const QList<QWidget *> stops = tabStopsWithin(root);
    // This also covers a null root, which gives an empty list, before root is used below.
    if (stops.isEmpty())
        return false;
    QWidget *current = root->window()->focusWidget();
    const qsizetype at = stops.indexOf(current);
    qsizetype to = 0;
    // With the focus outside the stops, forward starts at the first and backward at the last.
    // Otherwise the step wraps around: going back from 0 among 4 stops gives (0 + 3) % 4 = 3.
    if (at < 0)
        to = next ? 0 : stops.size() - 1;
    else
        to = (at + (next ? 1 : stops.size() - 1)) % stops.size();
    focusAndShow(stops.at(to), next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Prefers the first field that can be typed in, and falls back to the first stop when there is
// none.
bool focusFirstIn(QWidget *root, Qt::FocusReason reason)
{
    const QList<QWidget *> stops = tabStopsWithin(root);
    if (stops.isEmpty())
        return false;
    QWidget *target = stops.first();
    for (QWidget *w : stops) {
        if (isEditableField(w)) {
            target = w;
            break;
        }
    }
    focusAndShow(target, reason);
    return true;
}

bool focusFirstRefusedIn(QWidget *root)
{
    for (QWidget *w : tabStopsWithin(root)) {
        if (w->property(style::kError).toBool()) {
            focusAndShow(w, Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

// After keyboard use the focus stays, so the user keeps their place. A null scope covers the whole
// application.
void dropFocusUnlessKeyboard(const QWidget *scope)
{
    if (focusMarkVisible())
        return;
    QWidget *focused = QApplication::focusWidget();
    if (focused && (!scope || scope == focused || scope->isAncestorOf(focused)))
        focused->clearFocus();
}

EnterPressesButtons::EnterPressesButtons(QWidget *root) : QObject(root), root_(root)
{
    // The key goes to the button first; a button leaves Enter alone.
    qApp->installEventFilter(this);
}

bool EnterPressesButtons::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Enter on the keypad carries the keypad modifier, so that one is let through; with another
    // modifier held, the key goes on to its usual handler.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    // The filter sits on the application and sees the keys of all its widgets, so it has to narrow
    // them down to enabled, focused buttons under root.
    if (!button || !button->hasFocus() || !root_->isAncestorOf(button) || !button->isEnabled())
        return false;
    // A held key presses once.
    if (!key->isAutoRepeat())
        button->click();
    return true;
}

// The focused widget is taken at construction, so this object must be made before the focus moves
// away.
FocusReturn::FocusReturn(const QWidget *context)
    : opener_(context && context->window() ? context->window()->focusWidget() : QApplication::focusWidget())
{
}

void FocusReturn::restore() const
{
    // A widget that has since been hidden or disabled is left alone, and the focus stays where it
    // is.
    if (opener_ && opener_->isVisible() && opener_->isEnabled())
        opener_->setFocus(Qt::OtherFocusReason);
}

} // namespace trevalo

#pragma once

#include <QWidget>

#include <functional>

class QKeyEvent;

namespace trevalo {

// Whether a key press does what a click does on a control: Enter, Return
// or Space, without modifiers and not repeated.
bool isTapKey(const QKeyEvent *event);

// Makes a widget that reacts to clicks reachable with Tab and operable with
// Enter, Return and Space, which run tap while the widget itself has the
// focus. While it has the focus a ring of the focus mark lies over it and
// its children, with corners of the given radius. A screen reader sees it
// as a button that the tap presses.
void makeKeyboardTappable(QWidget *widget, std::function<void()> tap, qreal radius);

// Whether the widget was made keyboard tappable.
bool isKeyboardTappable(const QObject *widget);

} // namespace trevalo

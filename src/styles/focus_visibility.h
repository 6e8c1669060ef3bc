#pragma once

#include <QColor>
#include <Qt>

class QWidget;

namespace trevalo {

// Whether the keyboard focus is marked, as GNOME's focus-visible: after a
// key press or a focus moved by Tab, Shift+Tab or a shortcut the mark shows;
// a press of the pointer hides it again. The focus itself moves as before;
// text fields mark their focus either way.
bool focusMarkVisible();

// The focus widget's copy of focusMarkVisible() for the style sheet's
// rules: property kFocusVisible, kept up to date on the widget that has the
// focus (a changed value polishes the widget again).
inline constexpr char kFocusVisible[] = "focusVisible";

// A plain widget that takes the focus (a card's header) and sets this
// property to true gets its focus ring from the style sheet. It needs
// Qt::WA_StyledBackground.
inline constexpr char kFocusFrame[] = "focusFrame";

// A bar filled with the primary colour (the shell's bars, the side panel's
// header) carries this property set to true: marks on it take primaryFixed.
inline constexpr char kPrimaryBar[] = "primaryBar";

// The colour of the focus mark of a widget that lies on the surface or on
// whatever its ancestors are filled with: the theme's focus mark colour,
// primaryFixed on a primary bar, the snack message's text colour on it.
QColor focusMarkColorFor(const QWidget *widget);

// A container reached by Tab (or Backtab) that has nothing of its own for
// the keys now sends them on to the next stop the same way, once the focus
// event is over: Tab walks over it.
void passTabFocusOn(QWidget *container, Qt::FocusReason reason);

// Starts following the input, once per application (applyTheme does).
void installFocusVisibility();

} // namespace trevalo

#pragma once

class QWidget;

namespace trevalo {

// Leaves the mouse wheel to the page the widget scrolls with: a tab bar,
// drop-down or slider changes only by click or keyboard, never under a
// pointer that merely scrolls past it. The wheel no longer gives it the
// keyboard focus either.
void leaveWheelToPage(QWidget *widget);

} // namespace trevalo

#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace trevalo {

// Width of the keyboard focus ring drawn by widgets that paint themselves.
inline constexpr qreal kFocusMarkWidth = 2;

// Whether the widget draws its focus mark now: it has the focus and the
// focus is shown (after keyboard use, not after a click; see
// styles/focus_visibility.h).
bool showsFocusMark(const QWidget *widget);

// Draws the keyboard focus ring inside rect, with corners of the given
// radius, in the colour of the focus mark where the painted widget lies (the
// theme's focus mark colour, primaryFixed on a primary bar). Draws nothing
// while the focus is not shown. Leaves the painter's state as it found it.
void paintFocusMark(QPainter &painter, const QRectF &rect, qreal radius);
// The same in the given colour (a mark drawn on a fill of the widget's own).
void paintFocusMark(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color);

} // namespace trevalo

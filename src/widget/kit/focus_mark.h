#pragma once

#include <QRectF>

class QPainter;

namespace trevalo {

// Width of the keyboard focus ring drawn by widgets that paint themselves.
inline constexpr qreal kFocusMarkWidth = 2;

// Draws the keyboard focus ring inside rect, in the theme's focus mark
// colour, with corners of the given radius. Leaves the painter's state as
// it found it.
void paintFocusMark(QPainter &painter, const QRectF &rect, qreal radius);

} // namespace trevalo

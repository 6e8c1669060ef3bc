#pragma once

#include <QColor>

#include <initializer_list>

namespace trevalo {

// Least contrast ratios: text, large text (18.66 px bold or 24 px and up)
// and icons.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kLargeTextContrast = 3.0;
inline constexpr double kIconContrast = 3.0;

// Relative luminance of the colour's red, green and blue (alpha ignored).
double relativeLuminance(const QColor &color);
// Contrast ratio of two opaque colours: 1 for equal ones, 21 for black on
// white.
double contrastRatio(const QColor &a, const QColor &b);
// The opaque colour seen where `top` is painted over the opaque `below`.
QColor seenOver(const QColor &top, const QColor &below);

// The colour, seen over each ground, in its own hue and saturation at the
// lightness nearest its own that stands out from every ground by `ratio` at
// least: the colour itself when it already does. A translucent colour is
// taken as seen over the first ground when it must change; the change is
// opaque.
QColor readableOn(const QColor &color, std::initializer_list<QColor> grounds, double ratio);

} // namespace trevalo

/*
 * Measures how strongly colours stand out from each other and shifts a colour's lightness until it
 * reads. readableOn drives the search: for each candidate, weakestContrast lays it over every
 * ground with seenOver and keeps the lowest contrastRatio. Nothing is stored between calls, so a
 * result depends on the arguments alone.
 */
#include "styles/contrast.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trevalo {

double relativeLuminance(const QColor &color)
{
    // Undoes the sRGB transfer curve, since the three weights hold for linear light only.
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor seenOver(const QColor &top, const QColor &below)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
                            float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

namespace {

double weakestContrast(const QColor &color, std::initializer_list<QColor> grounds)
{
    // Without grounds this maximum is returned, so readableOn hands the colour back unchanged.
    double weakest = std::numeric_limits<double>::max();
    for (const QColor &ground : grounds)
        weakest = std::min(weakest, contrastRatio(seenOver(color, ground), ground));
    return weakest;
}

} // namespace

QColor readableOn(const QColor &color, std::initializer_list<QColor> grounds, double ratio)
{
    if (weakestContrast(color, grounds) >= ratio)
        return color;
    // Lightness in steps of 1/400 either way; the nearest that reads wins.
    const QColor opaque = grounds.size() > 0 ? seenOver(color, *grounds.begin()) : color;
    const float hue = opaque.hslHueF();
    const float saturation = opaque.hslSaturationF();
    const float lightness = opaque.lightnessF();
    for (int step = 1; step <= 400; ++step) {
        for (const int sign : {-1, 1}) {
            // From 0.5 the first tries are 0.4975, then 0.5025, so the darker one wins a tie.
            const float l = lightness + sign * step / 400.0f;
            if (l < 0 || l > 1)
                continue;
            // In 8 bits a channel, as it is drawn.
            const QColor candidate(QColor::fromHslF(hue, saturation, l).rgb());
            if (weakestContrast(candidate, grounds) >= ratio)
                return candidate;
        }
    }
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return weakestContrast(black, grounds) >= weakestContrast(white, grounds) ? black : white;
}

} // namespace trevalo

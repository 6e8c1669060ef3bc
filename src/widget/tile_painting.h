#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace trevalo::tilepaint {

// The look shared by the choice tiles (equipment, exercise filters).
constexpr qreal kCardRadius = 12;
constexpr qreal kBorderWidth = 2;
constexpr qreal kPictureRadius = 8;
constexpr int kLabelPixelSize = 12;

// Paints a tile's card inside the widget's rect: a soft shadow (deeper when
// raised), the surface under a translucent fill, and the border. Returns the
// area inside the border, where the picture and label go.
QRectF paintCard(QPainter &p, const QRectF &widgetRect, bool raised, const QColor &fill, const QColor &border);

// The light rounded ground under a tile's picture.
void paintPictureGround(QPainter &p, const QRectF &box);

// A resource SVG tinted in one colour, drawn inside the picture ground.
void paintTintedPicture(QPainter &p, const QString &path, const QRectF &box, const QColor &color, qreal ratio);

} // namespace trevalo::tilepaint

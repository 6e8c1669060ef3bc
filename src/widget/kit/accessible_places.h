#pragma once

#include <QPoint>
#include <QRect>

class QWindow;

namespace trevalo {

// Screen readers and magnifiers read places over AT-SPI in device pixels,
// but Qt 6.4's bridge hands out the widgets' logical places, which are off
// when the interface is scaled. Once accessibility is on, a thin layer in
// front of the bridge answers the place questions (extents, position, size,
// character and range extents, and the object at a point) in device pixels
// and passes everything else on. Call once the application object exists.
void scaleAccessiblePlaces();

// A logical screen rectangle in device pixels, as drawn on the screen that
// holds it (the screens' corners stay where they are; the rest is scaled).
QRect deviceRect(const QRect &logical, const QWindow *window);

// A point on the screen in device pixels as a logical point.
QPoint logicalPoint(const QPoint &device, const QWindow *window);

} // namespace trevalo

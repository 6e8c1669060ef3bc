/*
 * Draws the keyboard focus ring for widgets that paint themselves. The overload without a colour
 * picks one from the widget being painted, or from the theme when the painter works on another
 * device, and passes it on to the other.
 */
#include "widget/kit/focus_mark.h"

#include "styles/app_theme.h"
#include "styles/focus_visibility.h"

#include <QPainter>
#include <QPen>
#include <QWidget>

namespace trevalo {

bool showsFocusMark(const QWidget *widget)
{
    return widget && widget->hasFocus() && focusMarkVisible();
}

void paintFocusMark(QPainter &painter, const QRectF &rect, qreal radius)
{
    const QPaintDevice *device = painter.device();
    const auto *widget = device && device->devType() == QInternal::Widget ? static_cast<const QWidget *>(device) : nullptr;
    paintFocusMark(painter, rect, radius, widget ? focusMarkColorFor(widget) : currentTheme().focusMarkColor);
}

void paintFocusMark(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    if (!focusMarkVisible())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, kFocusMarkWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path, so the path moves in by half its width: a 100 by 40 rect is
    // traced at 98 by 38 and the ring stays inside.
    const qreal half = kFocusMarkWidth / 2;
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), radius, radius);
    painter.restore();
}

} // namespace trevalo

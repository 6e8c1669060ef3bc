#include "widget/kit/focus_mark.h"

#include "styles/app_theme.h"

#include <QPainter>
#include <QPen>

namespace trevalo {

void paintFocusMark(QPainter &painter, const QRectF &rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(currentTheme().focusMarkColor, kFocusMarkWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal half = kFocusMarkWidth / 2;
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), radius, radius);
    painter.restore();
}

} // namespace trevalo

/*
 * Draws the keyboard focus ring, either inside a widget's own painting or as a FocusRing laid over
 * its owner. FocusRing filters the owner's events to place, show and hide itself, and its painting
 * goes through the same paintFocusMark as the rest. A shown ring can still draw nothing, because
 * paintFocusMark first asks focusMarkVisible.
 */
#include "styles/focus_mark.h"

#include "styles/app_theme.h"
#include "styles/focus_visibility.h"

#include <QEvent>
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
    // Without a widget behind the painter, such as when painting on a pixmap, there are no parents
    // to search, so the theme's colour is used.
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
    // The pen is centred on its path, so a width of 2 needs an inset of 1 to stay inside rect.
    const qreal half = kFocusMarkWidth / 2;
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), radius, radius);
    painter.restore();
}

FocusRing::FocusRing(QWidget *owner, qreal radius) : QFocusFrame(owner), owner_(owner), radius_(radius)
{
    setObjectName(QStringLiteral("focusRing"));
    hide();
    owner->installEventFilter(this);
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != owner_)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        setGeometry(owner_->rect());
        raise();
        show();
        break;
    case QEvent::FocusOut:
        hide();
        break;
    case QEvent::Resize:
        setGeometry(owner_->rect());
        break;
    case QEvent::ChildAdded:
        // Above what is added later.
        if (isVisible())
            raise();
        break;
    default:
        break;
    }
    // False lets the owner still handle the event itself.
    return false;
}

void FocusRing::paintEvent(QPaintEvent *)
{
    if (!owner_ || !owner_->hasFocus())
        return;
    QPainter p(this);
    paintFocusMark(p, QRectF(rect()), radius_);
}

} // namespace trevalo

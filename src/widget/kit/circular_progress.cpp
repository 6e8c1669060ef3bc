/*
 * Draws a spinner whose look at any instant follows from one looping animation value between 0 and
 * 1. Showing the widget starts the animation, hiding it stops it, and each value change asks for a
 * repaint.
 */
#include "widget/kit/circular_progress.h"

#include "styles/app_theme.h"

#include <QPainter>

namespace trevalo {

CircularProgress::CircularProgress(QWidget *parent, int diameter) : QWidget(parent), diameter_(diameter)
{
    setFixedSize(diameter, diameter);
    turn_.setStartValue(0.0);
    turn_.setEndValue(1.0);
    turn_.setDuration(1400);
    turn_.setLoopCount(-1);
    connect(&turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void CircularProgress::showEvent(QShowEvent *event)
{
    turn_.start();
    QWidget::showEvent(event);
}

void CircularProgress::hideEvent(QHideEvent *event)
{
    turn_.stop();
    QWidget::hideEvent(event);
}

void CircularProgress::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    const qreal stroke = qMax(2.0, diameter_ / 9.0);
    // The pen is centred on the path, so half its width is taken off each side to keep the ring
    // inside: at diameter 36 the stroke is 4 and the inset 2.
    const QRectF circle = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    const qreal t = turn_.currentValue().toReal();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen track(theme.scheme.secondary, stroke);
    painter.setPen(track);
    painter.drawEllipse(circle);

    // The arc grows and shrinks while it turns.
    const qreal sweep = 30 + 240 * (t < 0.5 ? t * 2 : (1 - t) * 2);
    // Two full turns per loop, so the jump from t = 1 back to 0 does not show; the sweep is 30
    // degrees at both ends too. drawArc counts in sixteenths of a degree, negative being
    // clockwise.
    const qreal start = -t * 720;
    QPen arc(theme.scheme.tertiary, stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    painter.drawArc(circle, int(start * 16), int(-sweep * 16));
}

} // namespace trevalo

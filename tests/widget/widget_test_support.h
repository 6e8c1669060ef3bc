#pragma once

#include "support/wait_until.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <functional>

namespace trevalo::testing {

// A small PNG of one colour.
inline QByteArray pngBytes(int width, int height, QColor color = Qt::red)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Mouse events delivered straight to a widget, at positions in its
// coordinates, 16 ms apart as from a pointer read at 60 Hz.
inline void sendMouse(QWidget *widget, QEvent::Type type, QPointF local, Qt::MouseButton button = Qt::LeftButton)
{
    static quint64 clock = 1000;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, local, widget->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
    event.setTimestamp(clock += 16);
    QCoreApplication::sendEvent(widget, &event);
}

inline void press(QWidget *w, QPointF p) { sendMouse(w, QEvent::MouseButtonPress, p); }
inline void move(QWidget *w, QPointF p) { sendMouse(w, QEvent::MouseMove, p); }
inline void release(QWidget *w, QPointF p) { sendMouse(w, QEvent::MouseButtonRelease, p); }
// A press on whatever stands at from inside w (a child that ignores it
// passes it up), then moves in steps and the release sent to w, as to the
// widget that took the press.
inline void drag(QWidget *w, QPointF from, QPointF to, int steps = 6)
{
    QWidget *under = w->childAt(from.toPoint()) ? w->childAt(from.toPoint()) : w;
    press(under, under->mapFrom(w, from));
    for (int i = 1; i <= steps; ++i)
        move(w, from + (to - from) * i / steps);
    release(w, to);
}

inline void click(QWidget *w, QPointF p)
{
    press(w, p);
    release(w, p);
}

} // namespace trevalo::testing

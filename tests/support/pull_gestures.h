#pragma once

// Pulls as the pointer gives them: to the window under the widget, not to any
// widget directly.

#include <QCoreApplication>
#include <QPoint>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace trevalo::testing {

// Presses at `from` (in the widget), moves down by `distance` in steps and
// lets go there.
inline void dragDown(QWidget *widget, QPoint from, int distance)
{
    QWindow *window = widget->window()->windowHandle();
    const QPoint start = widget->mapTo(widget->window(), from);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(window, start + QPoint(0, distance * step / 4));
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, distance));
}

// Turns the wheel away from the user by `notches` over the point.
inline void wheelUp(QWidget *widget, QPoint at, int notches)
{
    QWindow *window = widget->window()->windowHandle();
    const QPointF position = widget->mapTo(widget->window(), at);
    for (int i = 0; i < notches; ++i) {
        QWheelEvent wheel(position, window->mapToGlobal(position), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &wheel);
    }
}

} // namespace trevalo::testing

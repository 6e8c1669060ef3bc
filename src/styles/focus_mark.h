#pragma once

#include <QColor>
#include <QFocusFrame>
#include <QPointer>
#include <QRectF>

class QPainter;
class QWidget;

namespace trevalo {

// Width of the keyboard focus ring drawn by widgets that paint themselves.
inline constexpr qreal kFocusMarkWidth = 2;

// Whether the widget draws its focus mark now: it has the focus and the
// focus is shown (after keyboard use, not after a click; see
// styles/focus_visibility.h).
bool showsFocusMark(const QWidget *widget);

// Draws the keyboard focus ring inside rect, with corners of the given
// radius, in the colour of the focus mark where the painted widget lies (the
// theme's focus mark colour, primaryFixed on a primary bar). Draws nothing
// while the focus is not shown. Leaves the painter's state as it found it.
void paintFocusMark(QPainter &painter, const QRectF &rect, qreal radius);
// The same in the given colour (a mark drawn on a fill of the widget's own).
void paintFocusMark(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color);

// The ring over a widget and its children while the widget has the focus;
// follows its size and stays above the children added later. A focus frame,
// so a screen reader leaves it out of the widget's children.
class FocusRing : public QFocusFrame {
public:
    FocusRing(QWidget *owner, qreal radius);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> owner_;
    qreal radius_;
};

} // namespace trevalo

#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

namespace trevalo {

// One item of the circular menu, made by its caller.
struct SpinnerMenuOption {
    QString iconAsset; // an SVG asset
    QString title;     // the line above the icon
    QString value;     // the line below the icon
    bool accessible = true; // false shows a red lock
    std::function<void()> onTap; // run on a tap, whatever accessible says
};

// Where the menu's pieces stand in a box of the given size at a rotation:
// a centred square of the box's shorter side; the items (size side / 3.5)
// on a circle of radius side / 3, the first at angle `rotation` (clockwise
// from the right) and the others following clockwise; the centre piece in
// the middle. Item rectangles are the s × s squares the items start from.
struct SpinnerGeometry {
    QRectF square;
    qreal itemSize = 0;
    qreal radius = 0;
    std::vector<QRectF> items;
    QRectF centre;

    static SpinnerGeometry compute(QSizeF box, int count, double rotation);
};

// The angle in (−π, π] equal to `angle` up to whole turns.
double foldAngle(double angle);

// Menu items on a circle around the logo. Dragging anywhere turns the circle;
// on release it coasts on, slowing down, in steps of 1 ms; a tap on an item
// runs its callback.
class UserMenuSpinner : public QWidget {
    Q_OBJECT
public:
    explicit UserMenuSpinner(std::vector<SpinnerMenuOption> options, QWidget *parent = nullptr);

    const std::vector<SpinnerMenuOption> &options() const { return options_; }

    double rotation() const { return rotation_; }
    double velocity() const { return velocity_; }
    double dragDistance() const { return dragDistance_; }
    bool isDragging() const { return isDragging_; }
    bool isCoasting() const { return timer_.isActive(); }

    SpinnerGeometry geometryNow() const;
    // The box an item is drawn in (at least s high), in widget coordinates.
    QRectF itemBox(int index) const;

    static constexpr double kStopVelocity = 1e-4;
    static constexpr double kSlowDown = 0.99;
    static constexpr int kStepMs = 1;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void dragStart();
    void dragUpdate(QPointF globalPosition, QPointF delta);
    void dragEnd();
    void decelerateSpinner();
    void tapAt(QPointF position);

    qreal contentHeight(qreal itemSize) const;
    void paintItem(QPainter &painter, const SpinnerMenuOption &option, const QRectF &box, qreal itemSize) const;

    std::vector<SpinnerMenuOption> options_;
    double rotation_ = 0;
    double velocity_ = 0;
    double dragDistance_ = 0;
    bool isDragging_ = false;
    QTimer timer_;

    // Pointer tracking: a press becomes a drag once it moves far enough.
    bool pressed_ = false;
    QPointF pressGlobal_;
    QPointF lastGlobal_;
};

} // namespace trevalo

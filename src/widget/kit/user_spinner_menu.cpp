/*
 * Lays menu items out on a circle, lets the user spin it and reports taps on the items. Painting
 * and hit testing both take their positions from geometryNow, which depends on the widget's size,
 * the number of options and the current rotation. Mouse events turn a press into either a drag or
 * a tap. A drag changes the rotation and leaves a velocity behind, which a single-shot timer then
 * uses up step by step after release.
 */
#include "widget/kit/user_spinner_menu.h"

#include "widget/kit/display_support.h"

#include <QApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace trevalo {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr qreal kContentInset = 4;
constexpr qreal kLockSize = 20;
constexpr qreal kLockInset = 4;
constexpr int kTitlePixelSize = 14;
constexpr int kValuePixelSize = 16;

QFont withPixelSize(QFont font, int pixelSize, bool bold)
{
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

double foldAngle(double angle)
{
    // remainder takes off the nearest number of whole turns: 6.2 becomes about -0.083. Its result
    // may be exactly -π, which is moved to π so that a half turn has one form.
    double folded = std::remainder(angle, 2 * kPi);
    if (folded <= -kPi)
        folded += 2 * kPi;
    return folded;
}

// In a 400 × 350 box the square has side 350 and starts at x = 25; items are 100 wide and stand
// about 116.7 from the centre. An item reaches at most side / 3 + side / 7 from the centre
// horizontally or vertically, which is less than half the side, so it stays inside the square at
// every rotation.
SpinnerGeometry SpinnerGeometry::compute(QSizeF box, int count, double rotation)
{
    SpinnerGeometry g;
    const qreal side = std::min(box.width(), box.height());
    g.square = QRectF((box.width() - side) / 2, (box.height() - side) / 2, side, side);
    g.itemSize = side / 3.5;
    g.radius = side / 3;
    const qreal s = g.itemSize;
    for (int i = 0; i < count; ++i) {
        // y grows downwards, so a growing angle runs clockwise: with 4 items at rotation 0 they
        // stand right, below, left and above. With a count of 0 the loop is skipped and nothing is
        // divided.
        const double theta = rotation + 2 * kPi * i / count;
        g.items.emplace_back(g.square.left() + side / 2 + g.radius * std::cos(theta) - s / 2,
                             g.square.top() + side / 2 + g.radius * std::sin(theta) - s / 2, s, s);
    }
    g.centre = QRectF(g.square.left() + side / 2 - s / 2, g.square.top() + side / 2 - s / 2, s, s);
    return g;
}

UserMenuSpinner::UserMenuSpinner(std::vector<SpinnerMenuOption> options, QWidget *parent)
    : QWidget(parent), options_(std::move(options))
{
    // Each coasting step starts the timer again for the next, so the motion ends by itself once a
    // step does not.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &UserMenuSpinner::decelerateSpinner);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize UserMenuSpinner::sizeHint() const
{
    return {300, 300};
}

SpinnerGeometry UserMenuSpinner::geometryNow() const
{
    return SpinnerGeometry::compute(QSizeF(size()), int(options_.size()), rotation_);
}

qreal UserMenuSpinner::contentHeight(qreal itemSize) const
{
    const QFontMetricsF title(withPixelSize(font(), kTitlePixelSize, false));
    const QFontMetricsF value(withPixelSize(font(), kValuePixelSize, true));
    // Title line, icon at half the item size and value line. paintItem stacks the same three
    // heights, so a change here must be made there as well.
    return title.height() + itemSize / 2 + value.height();
}

QRectF UserMenuSpinner::itemBox(int index) const
{
    const SpinnerGeometry g = geometryNow();
    QRectF box = g.items.at(std::size_t(index));
    // Grows downwards only, from the item's top edge. If the two text lines are 17 and 19 high, an
    // item of 100 needs 86 and stays square, while one of 60 needs 66 and is stretched to that.
    box.setHeight(std::max(g.itemSize, contentHeight(g.itemSize)));
    return box;
}

// Drag handling --------------------------------------------------------------

void UserMenuSpinner::dragStart()
{
    // Grabbing the circle while it coasts stops it: the old velocity is dropped and the pending
    // step cancelled.
    velocity_ = 0;
    dragDistance_ = 0;
    isDragging_ = true;
    timer_.stop();
}

void UserMenuSpinner::dragUpdate(QPointF p, QPointF d)
{
    // The pointer positions are global, so the centre is brought into the same coordinates.
    const QPointF c = mapToGlobal(QPointF(0, 0)) + QPointF(width() / 2.0, height() / 2.0);
    const double now = std::atan2(p.y() - c.y(), p.x() - c.x());
    const double before = std::atan2(p.y() - c.y() - d.y(), p.x() - c.x() - d.x());
    // atan2 jumps by a full turn where the pointer crosses the line running
    // left from the centre; the step is the short way round.
    const double step = foldAngle(now - before);
    rotation_ += step;
    const double length = std::hypot(d.x(), d.y());
    // Velocity is the turn per pixel of pointer travel, so multiplying it by the distance gives
    // the last drag step again. A move of length 0 would divide by zero and counts as standing
    // still.
    velocity_ = length > 0 ? step / length : 0;
    dragDistance_ = length;
    update();
}

void UserMenuSpinner::dragEnd()
{
    if (!isDragging_)
        return;
    // The first coasting step is taken at once, without waiting for the timer.
    decelerateSpinner();
    isDragging_ = false;
}

void UserMenuSpinner::decelerateSpinner()
{
    // The absolute value makes both directions stop alike. After a last step of 0.02 rad over 4
    // pixels the velocity is 0.005; the circle turns by 0.02, then 0.0198 and so on, for about 390
    // steps.
    if (std::abs(velocity_) > kStopVelocity) {
        rotation_ += dragDistance_ * velocity_;
        velocity_ *= kSlowDown;
        timer_.start(kStepMs);
    } else {
        timer_.stop();
    }
    update();
}

void UserMenuSpinner::tapAt(QPointF position)
{
    const SpinnerGeometry g = geometryNow();
    // The centre piece lies above the items and takes its own taps.
    if (g.centre.contains(position))
        return;
    // Backwards through the paint order, so where two boxes overlap the item drawn on top gets the
    // tap. An item without a callback still takes it.
    for (int i = int(options_.size()) - 1; i >= 0; --i) {
        if (itemBox(i).contains(position)) {
            if (options_[std::size_t(i)].onTap)
                options_[std::size_t(i)].onTap();
            return;
        }
    }
}

void UserMenuSpinner::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Leaves other buttons to the parent widget.
        event->ignore();
        return;
    }
    pressed_ = true;
    pressGlobal_ = event->globalPosition();
    lastGlobal_ = pressGlobal_;
}

void UserMenuSpinner::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressed_)
        return;
    const QPointF global = event->globalPosition();
    if (!isDragging_) {
        // Until the pointer has moved this far the press may still be a tap. lastGlobal_ stays at
        // the press position meanwhile, so the first drag step covers the whole distance moved.
        if (QLineF(pressGlobal_, global).length() < QApplication::startDragDistance())
            return;
        dragStart();
    }
    dragUpdate(global, global - lastGlobal_);
    lastGlobal_ = global;
}

void UserMenuSpinner::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    // isDragging_ was set only if the press passed the drag distance, so a release ends a drag or
    // counts as a tap, not both.
    if (isDragging_)
        dragEnd();
    else
        tapAt(event->position());
}

// Drawing --------------------------------------------------------------------

void UserMenuSpinner::paintItem(QPainter &p, const SpinnerMenuOption &option, const QRectF &box, qreal s) const
{
    const WidgetColors colors = WidgetColors::current();
    const auto outline = [&box](qreal spread) {
        // The corner radii grow with the rectangle, which keeps the spread even around the
        // corners.
        const QRectF r = box.adjusted(-spread, -spread, spread, spread);
        return roundedRectPath(r, 10 + spread, 20 + spread, 25 + spread, 40 + spread);
    };

    // Shadow: the secondary colour at 10 %, offset (2, 2), spread 2, soft edge.
    p.save();
    p.translate(2, 2);
    p.setPen(Qt::NoPen);
    // Two layers at 5 % add up to nearly 10 % where they overlap and leave a fainter rim outside.
    p.setBrush(colorWithOpacity(colors.secondary, 0.05));
    p.drawPath(outline(3));
    p.setBrush(colorWithOpacity(colors.secondary, 0.05));
    p.drawPath(outline(1));
    p.restore();

    p.setPen(QPen(colors.secondary, 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards, so the 1-pixel outline lies within the box.
    p.drawPath(outline(-0.5));

    const QRectF content = box.adjusted(kContentInset, 0, -kContentInset, 0);
    const QFont titleFont = withPixelSize(font(), kTitlePixelSize, false);
    const QFont valueFont = withPixelSize(font(), kValuePixelSize, true);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF valueMetrics(valueFont);
    const qreal iconHeight = s / 2;
    // Centres the three lines vertically. The offset is not negative, because itemBox makes the
    // box at least as high as the content.
    qreal y = content.top() + (content.height() - contentHeight(s)) / 2;

    p.setPen(colors.onSurface);
    p.setFont(titleFont);
    drawTextLine(p, QRectF(content.left(), y, content.width(), titleMetrics.height()), Qt::AlignCenter, option.title,
                 layoutDirection());
    y += titleMetrics.height();

    const QSizeF iconSize = svgSizeForHeight(option.iconAsset, iconHeight);
    const QRectF iconBox = containRect(iconSize, QRectF(content.left(), y, content.width(), iconHeight));
    p.drawImage(iconBox, tintedSvg(option.iconAsset, iconBox.size(), colors.inverseSurface, devicePixelRatioF()));
    y += iconHeight;

    p.setPen(colors.onSurface);
    p.setFont(valueFont);
    drawTextLine(p, QRectF(content.left(), y, content.width(), valueMetrics.height()), Qt::AlignCenter, option.value,
                 layoutDirection());

    // Drawn last, over the item's content in its lower right corner.
    if (!option.accessible) {
        const QRectF lock(content.right() - kLockInset - kLockSize, content.bottom() - kLockInset - kLockSize, kLockSize,
                          kLockSize);
        p.drawImage(lock, tintedSvg(QString::fromLatin1(assets::lockOutline), lock.size(), QColor(0xFFF44336),
                                    devicePixelRatioF()));
    }
}

void UserMenuSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const SpinnerGeometry g = geometryNow();
    for (std::size_t i = 0; i < options_.size(); ++i)
        paintItem(p, options_[i], itemBox(int(i)), g.itemSize);
    // The logo is painted over the items, in line with tapAt, which tests the centre before them.
    const QImage &logo = logoImage();
    p.drawImage(containRect(logo.size(), g.centre), logo);
}

} // namespace trevalo

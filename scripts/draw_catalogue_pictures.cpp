// Draws the stand-in backend's catalogue pictures: one per exercise group
// (main muscle, cardio, stretching) and one per food type, each as NAME.png
// and the small NAME-300x300.png, and the seven example poses of the check
// photos (NAME.png only). Run through scripts/draw-catalogue-pictures;
// the results are committed under server/seed/pictures.
//
// The large pictures are 1600 pixels across: a detail page draws them up to
// 800 logical pixels wide, 1600 device pixels on a 2x screen. The poses are
// shown no larger than 190 logical pixels and stay 512. All are true-colour
// PNGs, drawn flat, then lit from the top left by one smooth gradient.
#include "picture_drawing.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <set>
#include <vector>

namespace {

const QColor kInk(0x2B, 0x2D, 0x42);
const QColor kBody(0xC9, 0xCC, 0xDA);
// A part of drawBody takes this colour when it is in `lit` and kBody when it is not, and
// drawStretch uses it for its arcs. The two must stay easy to tell apart, since nothing else marks
// the trained muscle.
const QColor kHighlight(0xEF, 0x6C, 0x00);
const QColor kWhite(Qt::white);

using Drawing = std::function<void(QPainter &)>;

// Draws with the pen and brush already set on the painter, so the colour has to be chosen before
// the call. Positions are in units of the 512 by 512 canvas that render scales, with y growing
// downwards. A radius of 0 gives square corners, as in the carton's band.
void roundRect(QPainter &p, qreal x, qreal y, qreal w, qreal h, qreal r)
{
    p.drawRoundedRect(QRectF(x, y, w, h), r, r);
}

// A fill that is lighter at the top of the shape and darker at its foot,
// for shapes drawn in one piece.
void shade(QPainter &p, const QColor &c)
{
    // ObjectBoundingMode maps 0 to 1 onto the bounding box of whatever is drawn next, so one call
    // serves several shapes and each gets its own full gradient, like the five peas in drawPod. A
    // figure built from overlapping pieces would show a separate gradient in each piece.
    QLinearGradient g(0, 0, 0, 1);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, c.lighter(114));
    g.setColorAt(1, c.darker(110));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
}

// A rounded bar rotated by `degrees` around (cx, cy), drawn from that point down.
void limb(QPainter &p, qreal cx, qreal cy, qreal w, qreal h, qreal degrees)
{
    p.save();
    p.translate(cx, cy);
    // Qt turns clockwise for positive angles, so the hanging end of the bar swings to the left: 4
    // degrees on a bar of 120 moves its foot about 8 units left. Save and restore keep the turn
    // from reaching the caller's next shape.
    p.rotate(degrees);
    // A radius of half the width makes both ends full half circles. The bar starts exactly at the
    // pivot, so a following bar has to begin a little before the end of this one to hide the
    // joint.
    roundRect(p, -w / 2, 0, w, h, w / 2);
    p.restore();
}

enum Part { Neck, Shoulders, Chest, Abs, Biceps, Triceps, Forearms, Legs, Back };

// A front (or back) view of a body with the parts in `lit` in the highlight colour.
void drawBody(QPainter &p, const std::set<Part> &lit, bool back = false, bool armsUp = false)
{
    // Sets the colour for the shapes that follow it, so each part calls it just before drawing. A
    // part that the chosen view does not draw, such as Chest from the back, has no effect when it
    // is in `lit`.
    const auto colour = [&](Part part) { fill(p, lit.count(part) ? kHighlight : kBody); };
    fill(p, kBody);
    p.drawEllipse(QPointF(256, 70), 36, 40);          // head
    colour(Neck);
    roundRect(p, 238, 100, 36, 40, 10);               // neck
    fill(p, kBody);
    roundRect(p, 190, 138, 132, 190, 40);             // trunk
    colour(Shoulders);
    p.drawEllipse(QPointF(184, 160), 30, 30);
    p.drawEllipse(QPointF(328, 160), 30, 30);
    if (back) {
        colour(Back);
        QPainterPath wings; // trapezius and the V of the lats
        wings.moveTo(210, 146);
        wings.lineTo(302, 146);
        wings.lineTo(300, 240);
        wings.lineTo(256, 300);
        wings.lineTo(212, 240);
        wings.closeSubpath();
        p.drawPath(wings);
        // A line in the body colour splits the one-piece back shape into a left and a right half
        // along the spine. The pen is cleared afterwards so that no later shape inherits the
        // outline of 6 units.
        fill(p, kBody);
        p.setPen(QPen(kBody, 6));
        p.drawLine(QPointF(256, 150), QPointF(256, 296));
        p.setPen(Qt::NoPen);
    } else {
        colour(Chest);
        roundRect(p, 200, 150, 54, 56, 18);
        roundRect(p, 258, 150, 54, 56, 18);
        colour(Abs);
        // Two columns start at x 218 and 258, three rows at y 214, 250 and 286. With blocks of 36
        // by 32 this leaves gaps of 4 both ways, keeps the block centred on x 256 and ends at y
        // 318, inside the trunk that reaches 328.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 2; ++col)
                roundRect(p, 218 + col * 40, 214 + row * 36, 36, 32, 10);
    }
    // The side is -1 for the left of the picture and 1 for the right. Multiplying offsets and
    // angles by it mirrors the arm around x 256, with the shoulders at x 172 and 340.
    for (const int side : {-1, 1}) {
        const qreal x = 256 + side * 84;
        // A raised arm is one plain bar without separate muscles, so Biceps, Triceps and Forearms
        // cannot be lit in this pose. On the right side the angle of -150 takes the bar from (340,
        // 150) up to about (415, 20).
        if (armsUp) {
            fill(p, kBody);
            limb(p, x, 150, 34, 150, side * -150);
            continue;
        }
        colour(Biceps);
        limb(p, x, 170, 34, 110, side * -12);
        // The strip is painted over the upper arm and just when it is lit, so an unlit triceps
        // leaves the bar whole. Its centre is 7 units outwards and its half width 9, which keeps
        // its outer edge at about 16, inside the bar's 17.
        if (lit.count(Triceps)) {
            fill(p, kHighlight); // the outer half of the upper arm
            limb(p, x + side * 7, 172, 18, 104, side * -12);
        }
        colour(Forearms);
        // The offset of 23 is where the upper arm ends: 110 times the sine of 12 degrees. That arm
        // reaches down to about y 278, so starting at 270 overlaps the two bars at the elbow. A
        // change to the upper arm's length or angle has to be carried over here.
        limb(p, x + side * 23, 270, 30, 100, side * -8);
    }
    colour(Legs);
    // Thighs and lower legs share the one part Legs. The thighs start at y 310, above the trunk's
    // foot at 328, and end near y 430, while the lower bars start at 420, so neither joint shows a
    // gap.
    limb(p, 228, 310, 50, 120, 4);
    limb(p, 284, 310, 50, 120, -4);
    limb(p, 222, 420, 40, 80, 1);
    limb(p, 290, 420, 40, 80, -1);
}

void drawHeartbeat(QPainter &p)
{
    shade(p, QColor(0xE5, 0x39, 0x35));
    QPainterPath heart;
    // The right half repeats the left one mirrored around x 256, so each x has a partner that adds
    // up to 512, such as 60 and 452. Moving one control point without its partner makes the heart
    // lopsided.
    heart.moveTo(256, 430);
    heart.cubicTo(120, 340, 60, 250, 100, 170);
    heart.cubicTo(140, 95, 230, 105, 256, 175);
    heart.cubicTo(282, 105, 372, 95, 412, 170);
    heart.cubicTo(452, 250, 392, 340, 256, 430);
    p.drawPath(heart);
    p.setPen(QPen(kWhite, 20, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF line[] = {{60, 260}, {180, 260}, {210, 200}, {250, 330}, {290, 180}, {320, 260}, {452, 260}};
    // The count has to match the seven points of `line`, because a plain pointer carries no
    // length. The line runs from x 60 to 452 and so sticks out a little on both sides of the
    // heart.
    p.drawPolyline(line, 7);
}

void drawStretch(QPainter &p)
{
    // The empty set leaves the whole body unlit, so the two arcs are what carries the highlight
    // colour.
    drawBody(p, {}, false, true);
    p.setPen(QPen(kHighlight, 16, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt measures arcs in sixteenths of a degree, counterclockwise from three o'clock. This one
    // covers 200 to 250 degrees, at the lower left; the next covers -70 to -20, its mirror image
    // at the lower right.
    p.drawArc(QRectF(90, 120, 332, 332), 200 * 16, 50 * 16);
    p.drawArc(QRectF(90, 120, 332, 332), -70 * 16, 50 * 16);
}

// --- Foods ---

void drawBottle(QPainter &p)
{
    fill(p, QColor(0x9E, 0x9D, 0x24));
    roundRect(p, 226, 60, 60, 40, 8);                  // cap
    shade(p, QColor(0xC0, 0xCA, 0x33));
    QPainterPath bottle;
    bottle.moveTo(236, 100);
    bottle.lineTo(276, 100);
    bottle.lineTo(276, 170);
    bottle.cubicTo(340, 200, 340, 220, 340, 260);
    bottle.lineTo(340, 440);
    bottle.quadTo(340, 460, 320, 460);
    bottle.lineTo(192, 460);
    bottle.quadTo(172, 460, 172, 440);
    bottle.lineTo(172, 260);
    bottle.cubicTo(172, 220, 172, 200, 236, 170);
    bottle.closeSubpath();
    p.drawPath(bottle);
    fill(p, kWhite);
    // The label is painted before the drop, which has to fit in it. The drop runs from y 300 to
    // about 384 and from x 226 to 286, while the label covers y 290 to 390 and x 196 to 316.
    roundRect(p, 196, 290, 120, 100, 14);
    shade(p, QColor(0xF9, 0xA8, 0x25));
    QPainterPath drop;
    drop.moveTo(256, 300);
    drop.cubicTo(236, 330, 226, 345, 226, 358);
    drop.cubicTo(226, 392, 286, 392, 286, 358);
    drop.cubicTo(286, 345, 276, 330, 256, 300);
    p.drawPath(drop);
}

void drawGlass(QPainter &p)
{
    // The straw comes first because the glass is opaque and has to hide its lower end. It starts
    // at y 200 but shows just above the rim at y 140.
    p.setPen(QPen(QColor(0xE5, 0x39, 0x35), 14, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(280, 200), QPointF(340, 60));
    shade(p, QColor(0x81, 0xD4, 0xFA));
    QPainterPath glass;
    glass.moveTo(150, 140);
    glass.lineTo(362, 140);
    glass.lineTo(336, 450);
    glass.lineTo(176, 450);
    glass.closeSubpath();
    p.drawPath(glass);
    shade(p, QColor(0x29, 0xB6, 0xF6));
    // The drink is cut slightly narrower than the glass at both heights, by about 4 units on the
    // left at y 210 and 5 at y 440. The pale edge that remains reads as the wall of the glass, so
    // a new slope for one shape needs the same for the other.
    QPainterPath drink;
    drink.moveTo(160, 210);
    drink.lineTo(352, 210);
    drink.lineTo(332, 440);
    drink.lineTo(180, 440);
    drink.closeSubpath();
    p.drawPath(drink);
    fill(p, kWhite);
    for (const QPointF c : {QPointF(220, 280), QPointF(280, 340), QPointF(240, 390)})
        p.drawEllipse(c, 12, 12);
}

void drawDrumstick(QPainter &p)
{
    fill(p, QColor(0xF5, 0xF5, 0xF5));
    // The bar runs down to the right and ends near (368, 368), and the two knobs lie on either
    // side of that diagonal, their x and y swapped.
    limb(p, 290, 290, 40, 110, -45);                   // bone
    p.drawEllipse(QPointF(402, 364), 30, 30);
    p.drawEllipse(QPointF(364, 402), 30, 30);
    shade(p, QColor(0xB7, 0x4A, 0x2B));
    p.save();
    p.translate(220, 220);
    p.rotate(45);
    // In the frame turned by 45 degrees the x axis points along the bone. The meat reaches 110
    // units that way and the bone starts about 99 units out, so painting the meat after the bone
    // hides the joint.
    p.drawEllipse(QRectF(-140, -95, 250, 190));
    fill(p, QColor(0xD8, 0x6B, 0x3C));
    p.drawEllipse(QRectF(-110, -70, 110, 60));
    p.restore();
}

void drawWheat(QPainter &p)
{
    const QColor grain(0xF9, 0xA8, 0x25);
    p.setPen(QPen(QColor(0xC4, 0x8A, 0x12), 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(256, 470), QPointF(256, 90));
    fill(p, grain);
    // Five pairs of grains sit at y 140 to 388 in steps of 62, each 34 units to the side of the
    // stalk.
    for (int i = 0; i < 5; ++i) {
        const qreal y = 140 + i * 62;
        for (const int side : {-1, 1}) {
            p.save();
            p.translate(256 + side * 34, y);
            // The angle takes the sign of the side, so the upper tip of each grain leans away from
            // the stalk. Turning after the translation rotates a grain around its own centre.
            p.rotate(side * 35);
            p.drawEllipse(QRectF(-22, -40, 44, 80));
            p.restore();
        }
    }
    // The top grain is painted last and covers the upper end of the stalk, which stops at y 90,
    // halfway down this ellipse.
    p.drawEllipse(QRectF(234, 60, 44, 80));
}

void drawApple(QPainter &p)
{
    fill(p, QColor(0x43, 0xA0, 0x47));
    p.save();
    p.translate(290, 120);
    p.rotate(-30);
    p.drawEllipse(QRectF(0, -24, 90, 48));
    p.restore();
    p.setPen(QPen(QColor(0x6D, 0x4C, 0x41), 14, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(256, 170), QPointF(270, 100));
    shade(p, QColor(0xE5, 0x39, 0x35));
    QPainterPath apple;
    apple.moveTo(256, 180);
    apple.cubicTo(180, 130, 80, 170, 90, 290);
    apple.cubicTo(100, 400, 180, 470, 256, 440);
    apple.cubicTo(332, 470, 412, 400, 422, 290);
    apple.cubicTo(432, 170, 332, 130, 256, 180);
    p.drawPath(apple);
    // The alpha of 110 out of 255 lets the apple's gradient show through the highlight.
    fill(p, QColor(255, 255, 255, 110));
    p.drawEllipse(QRectF(140, 220, 50, 90));
}

void drawNuts(QPainter &p)
{
    const QColor shell(0xA1, 0x88, 0x7F), dark(0x6D, 0x4C, 0x41);
    // Each entry is a centre and an angle. The almond is defined once around the origin, and the
    // second nut is painted over the first where they meet.
    for (const auto &[c, angle] : std::vector<std::pair<QPointF, qreal>>{{{190, 300}, -25}, {{330, 250}, 20}}) {
        p.save();
        p.translate(c);
        p.rotate(angle);
        // The colour has to be set again for each nut, because the seam drawn at the end of a
        // round replaces the pen and empties the brush.
        shade(p, shell);
        QPainterPath almond;
        almond.moveTo(0, -130);
        almond.cubicTo(90, -60, 90, 90, 0, 120);
        almond.cubicTo(-90, 90, -90, -60, 0, -130);
        p.drawPath(almond);
        p.setPen(QPen(dark, 8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // From 100 degrees the arc runs 160 degrees counterclockwise, so it follows the left side
        // of its ellipse and leaves the seam off the middle of the shell.
        p.drawArc(QRectF(-30, -90, 60, 190), 100 * 16, 160 * 16);
        p.restore();
    }
}

void drawPod(QPainter &p)
{
    p.save();
    p.translate(256, 256);
    p.rotate(-30);
    shade(p, QColor(0x38, 0x8E, 0x3C));
    QPainterPath pod;
    pod.moveTo(-210, 0);
    pod.cubicTo(-120, -90, 120, -90, 210, 0);
    pod.cubicTo(120, 70, -120, 70, -210, 0);
    p.drawPath(pod);
    shade(p, QColor(0x9C, 0xCC, 0x65));
    // The centres are 64 apart and the radius is 32, so neighbouring peas just touch. The pod's
    // middle spans about -68 to 52, which is why the peas are shifted to y -6 and not centred on
    // 0.
    for (int i = -2; i <= 2; ++i)
        p.drawEllipse(QPointF(i * 64, -6), 32, 32);
    p.restore();
}

void drawCarton(QPainter &p)
{
    fill(p, QColor(0x90, 0xCA, 0xF9));
    QPainterPath top;
    top.moveTo(170, 170);
    top.lineTo(206, 90);
    top.lineTo(306, 90);
    top.lineTo(342, 170);
    top.closeSubpath();
    p.drawPath(top);
    fill(p, QColor(0x1E, 0x88, 0xE5));
    roundRect(p, 206, 60, 100, 36, 6);
    fill(p, QColor(0xFA, 0xFA, 0xFA));
    // The front starts at y 168, two units above the foot of the sloped top, so that no background
    // shows between them.
    roundRect(p, 170, 168, 172, 290, 10);
    fill(p, QColor(0x1E, 0x88, 0xE5));
    // Square corners let the band run straight from edge to edge of the carton. The drop is white
    // like the ground it would otherwise vanish on, and stays within the band's y 250 to 360.
    roundRect(p, 170, 250, 172, 110, 0);
    fill(p, kWhite);
    QPainterPath drop;
    drop.moveTo(256, 262);
    drop.cubicTo(226, 300, 226, 318, 226, 324);
    drop.cubicTo(226, 356, 286, 356, 286, 324);
    drop.cubicTo(286, 318, 286, 300, 256, 262);
    p.drawPath(drop);
}

void drawCutlery(QPainter &p)
{
    shade(p, QColor(0xDD, 0xE2, 0xE6));
    p.drawEllipse(QPointF(256, 270), 150, 150);
    fill(p, kWhite);
    p.drawEllipse(QPointF(256, 270), 110, 110);
    fill(p, kInk);
    roundRect(p, 54, 240, 24, 220, 12);                // fork handle
    // The tines start at x 40, 56, 72 and 88 and are 10 wide, so the last one ends at 98, exactly
    // the right edge of the block below. The block begins at y 180 and overlaps the tines by 20
    // units, which joins them to it.
    for (int i = 0; i < 4; ++i)
        roundRect(p, 40 + i * 16, 80, 10, 120, 5);
    roundRect(p, 40, 180, 58, 70, 18);
    QPainterPath knife;                                // knife
    knife.moveTo(436, 80);
    knife.cubicTo(480, 120, 480, 220, 460, 280);
    knife.lineTo(436, 280);
    knife.closeSubpath();
    p.drawPath(knife);
    roundRect(p, 434, 270, 26, 190, 12);
}

void drawFish(QPainter &p)
{
    fill(p, QColor(0x26, 0xA6, 0x9A));
    QPainterPath tail;
    // The tail's point lies at x 340, while the body painted afterwards reaches x 380 and covers
    // it, so the two look joined.
    tail.moveTo(340, 256);
    tail.lineTo(460, 170);
    tail.lineTo(430, 256);
    tail.lineTo(460, 342);
    tail.closeSubpath();
    p.drawPath(tail);
    shade(p, QColor(0x4D, 0xB6, 0xAC));
    QPainterPath body;
    body.moveTo(50, 256);
    body.cubicTo(130, 130, 300, 130, 380, 256);
    body.cubicTo(300, 382, 130, 382, 50, 256);
    p.drawPath(body);
    fill(p, kWhite);
    p.drawEllipse(QPointF(130, 236), 20, 20);
    fill(p, kInk);
    p.drawEllipse(QPointF(134, 236), 10, 10);
    p.setPen(QPen(QColor(0x26, 0xA6, 0x9A), 10, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The arc covers -60 to 60 degrees, the right side of its ellipse, and so bulges towards the
    // tail, away from the eye.
    p.drawArc(QRectF(150, 180, 80, 150), -60 * 16, 120 * 16);
}

void drawCapsule(QPainter &p)
{
    p.save();
    p.translate(256, 256);
    p.rotate(-40);
    shade(p, QColor(0x7C, 0x4D, 0xFF));
    QPainterPath left;
    left.addRoundedRect(QRectF(-200, -80, 220, 160), 80, 80);
    QPainterPath cut;
    cut.addRect(QRectF(0, -90, 40, 180));
    // The piece is cut off at x 0 by intersecting it with a rectangle that ends there. The right
    // half is cut from the other side, so the two colours meet in a straight seam without
    // overlapping. The rectangles are taller than the capsule and so trim just its length.
    p.drawPath(left.united(cut).intersected([] {
        QPainterPath r;
        r.addRect(QRectF(-210, -90, 210, 180));
        return r;
    }()));
    shade(p, QColor(0xFF, 0xB7, 0x4D));
    QPainterPath right;
    right.addRoundedRect(QRectF(-20, -80, 220, 160), 80, 80);
    QPainterPath half;
    half.addRect(QRectF(0, -90, 210, 180));
    p.drawPath(right.intersected(half));
    fill(p, QColor(255, 255, 255, 120));
    roundRect(p, -150, -50, 120, 24, 12);
    p.restore();
}

void drawCarrot(QPainter &p)
{
    fill(p, QColor(0x43, 0xA0, 0x47));
    // Angles around 180 degrees turn the bars upside down, so the leaves fan out upwards from one
    // point. The carrot is painted over their common foot.
    for (const qreal angle : {-30.0, 0.0, 30.0})
        limb(p, 330, 170, 34, 120, 180 + angle);
    shade(p, QColor(0xFB, 0x8C, 0x00));
    QPainterPath carrot;
    carrot.moveTo(90, 450);
    carrot.lineTo(290, 130);
    carrot.cubicTo(340, 110, 400, 170, 380, 220);
    carrot.closeSubpath();
    p.drawPath(carrot);
    p.setPen(QPen(QColor(0xE6, 0x51, 0x00), 8, Qt::SolidLine, Qt::RoundCap));
    for (const auto &[a, b] : std::vector<std::pair<QPointF, QPointF>>{
             {{260, 220}, {300, 240}}, {{200, 300}, {240, 320}}, {{150, 380}, {180, 395}}})
        p.drawLine(a, b);
}

// --- Example poses of the check photos ---

const QColor kSkin(0x60, 0x7D, 0x8B);
// The darker tone marks limbs on the far side of a figure seen from its side, where near and far
// parts overlap.
const QColor kSkinFar(0x45, 0x5A, 0x64);
const QColor kSkinLine(0x90, 0xA4, 0xAE);
const QColor kHair(0x26, 0x32, 0x38);
const QColor kShorts(0x3F, 0x51, 0xB5);
// Has to equal `pose` in main, as nearArm paints its gap in this colour on top of the figure. With
// different values the gap would show as a coloured rim wherever it passes over the ground.
const QColor kGap(0xEC, 0xEF, 0xF1); // the pictures' background

// A limb from a to b: a bar of width w with round ends.
void segment(QPainter &p, QPointF a, QPointF b, qreal w, const QColor &c = kSkin)
{
    // The bar is one thick stroke, so two segments that share a point meet in a round joint at any
    // angle. The round ends reach half the width beyond a and b. The brush is left empty, so the
    // caller has to set a fill before its next solid shape.
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(a, b);
}

// An arm through shoulder, elbow and fist.
void arm(QPainter &p, QPointF shoulder, QPointF elbow, QPointF fist, const QColor &c = kSkin)
{
    segment(p, shoulder, elbow, 34, c);
    segment(p, elbow, fist, 28, c);
    fill(p, c);
    p.drawEllipse(fist, 18, 18);
}

// An arm in front of the trunk, parted from it by a thin gap.
void nearArm(QPainter &p, QPointF shoulder, QPointF elbow, QPointF fist)
{
    // Follows the same points as arm but 10 units wider, which leaves a rim of 5 on each side once
    // arm is painted over it. It has to come right before arm, with the same points. The start is
    // 34 units lower so that the rim does not cut the shoulder off from the trunk.
    segment(p, shoulder + QPointF(0, 34), elbow, 44, kGap);
    segment(p, elbow, fist, 38, kGap);
    fill(p, kGap);
    p.drawEllipse(fist, 23, 23);
}

void leg(QPainter &p, QPointF hip, QPointF knee, QPointF ankle, qreal toe, const QColor &c = kSkin)
{
    segment(p, hip, knee, 48, c);
    segment(p, knee, ankle, 36, c);
    fill(p, c);
    // The sign of `toe` tells which way the foot points, and its size how far it reaches. With -14
    // and an ankle at x 224 the ellipse runs from 194 to 240, which is 30 units ahead of the ankle
    // and 16 behind it.
    p.drawEllipse(QRectF(ankle.x() + std::min(toe, 0.0) - 16, ankle.y() - 10, std::abs(toe) + 32, 20));
}

void detail(QPainter &p)
{
    // Draws nothing itself: it sets the pen for the muscle lines that follow, and a later change
    // of pen ends its effect.
    p.setPen(QPen(kSkinLine, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

// Head, neck and trunk of a figure facing the viewer or turned away; `lats`
// widens the upper back into a V.
void frontTrunk(QPainter &p, bool back, bool lats)
{
    // Arms and legs have to be on the canvas before this call, because the trunk hides their inner
    // ends. What lies in front of the body, such as fists at the waist, has to follow it.
    fill(p, kSkin);
    roundRect(p, 238, 100, 36, 50, 12);                // neck
    p.drawEllipse(QPointF(256, 76), 34, 40);           // head
    fill(p, kHair);
    if (back) {
        QPainterPath hair;
        // One unit larger than the head each way, so no skin shows around the hair. The rectangle
        // taken away begins at y 96 and leaves the neck side of the head bare.
        hair.addEllipse(QPointF(256, 76), 35, 41);
        QPainterPath nape;
        nape.addRect(QRectF(200, 96, 112, 40));
        p.drawPath(hair.subtracted(nape));
    } else {
        p.drawChord(QRectF(221, 35, 70, 60), 10 * 16, 160 * 16);
    }
    fill(p, kSkin);
    // Half the trunk's width at y 212. With 64 the sides run in from x 330 at the shoulder to 320;
    // with 88 they run out to 344 before narrowing to 298 at the waist, which gives the V.
    const qreal flare = lats ? 88 : 64;
    QPainterPath trunk;
    trunk.moveTo(182, 146);
    trunk.quadTo(256, 128, 330, 146);
    trunk.quadTo(256 + flare + 6, 170, 256 + flare, 212);
    trunk.quadTo(306, 260, 298, 300);
    trunk.lineTo(302, 336);
    trunk.lineTo(210, 336);
    trunk.lineTo(214, 300);
    trunk.quadTo(206, 260, 256 - flare, 212);
    trunk.quadTo(256 - flare - 6, 170, 182, 146);
    p.drawPath(trunk);
    p.drawEllipse(QPointF(186, 164), 30, 30);          // shoulders
    p.drawEllipse(QPointF(326, 164), 30, 30);
    detail(p);
    if (back) {
        p.drawLine(QPointF(256, 150), QPointF(256, 296));   // spine
        p.drawArc(QRectF(206, 160, 44, 70), 100 * 16, 150 * 16);
        p.drawArc(QRectF(262, 160, 44, 70), -70 * 16, 150 * 16);
        // Both lines are tied to `flare`, so they start 12 units inside the trunk's edge whichever
        // width is used.
        p.drawLine(QPointF(256 - flare + 12, 212), QPointF(238, 286));
        p.drawLine(QPointF(256 + flare - 12, 212), QPointF(274, 286));
    } else {
        p.drawArc(QRectF(204, 150, 52, 60), 180 * 16, 150 * 16);  // chest
        p.drawArc(QRectF(256, 150, 52, 60), 210 * 16, 150 * 16);
        p.drawLine(QPointF(256, 214), QPointF(256, 300));         // abs
        for (const qreal y : {236.0, 260.0, 284.0})
            p.drawLine(QPointF(234, y), QPointF(278, y));
    }
    // The trunk reaches down to y 336 and has just covered the upper part of the shorts from
    // frontLegs, so the same rectangle is painted again.
    fill(p, kShorts);
    roundRect(p, 206, 300, 100, 62, 10);
}

void frontLegs(QPainter &p, bool stepOut = false)
{
    leg(p, {232, 340}, {226, 410}, {224, 470}, -14);
    // Just the leg on the right of the picture moves: its ankle goes from x 288 to 336 and the
    // knee follows, while the other leg keeps its place.
    if (stepOut)
        leg(p, {282, 340}, {316, 408}, {336, 470}, 14);
    else
        leg(p, {280, 340}, {286, 410}, {288, 470}, 14);
    fill(p, kShorts);
    roundRect(p, 206, 300, 100, 62, 10);
}

void drawDoubleBiceps(QPainter &p, bool back)
{
    frontLegs(p);
    for (const int side : {-1, 1}) {
        // Measures dx outwards from the middle of the body, so one set of numbers serves both
        // arms: 150 means x 106 on the left and 406 on the right.
        const auto at = [side](qreal dx, qreal y) { return QPointF(256 + side * dx, y); };
        arm(p, at(70, 164), at(150, 152), at(142, 70));
    }
    frontTrunk(p, back, false);
    fill(p, kSkin);
    // Painted over the upper arm, whose top edge lies near y 140 here. The ellipse rises to y 128,
    // and that bulge is what makes the arm look flexed. Front and back views share it.
    for (const int side : {-1, 1})
        p.drawEllipse(QPointF(256 + side * 118, 150), 26, 22);  // the flexed upper arm
}

void drawSpread(QPainter &p, bool back)
{
    frontLegs(p);
    for (const int side : {-1, 1}) {
        const auto at = [side](qreal dx, qreal y) { return QPointF(256 + side * dx, y); };
        arm(p, at(72, 170), at(128, 240), at(54, 292));
    }
    frontTrunk(p, back, true);
    fill(p, kSkin);
    // The trunk and shorts have just covered part of the fists drawn by arm, so they are drawn
    // again on top, slightly further in.
    for (const int side : {-1, 1})
        p.drawEllipse(QPointF(256 + side * 48, 292), 18, 18);   // fists at the waist
}

void drawAbsAndThigh(QPainter &p)
{
    frontLegs(p, true);
    for (const int side : {-1, 1}) {
        const auto at = [side](qreal dx, qreal y) { return QPointF(256 + side * dx, y); };
        // The fists lie 30 units from the middle at the height of the head. The head is painted
        // later by frontTrunk and covers their inner part, so the hands seem to be behind it.
        arm(p, at(70, 160), at(128, 84), at(30, 58));
    }
    frontTrunk(p, false, false);
}

// A figure seen from its left, facing left.
void sideFigure(QPainter &p, const std::function<void()> &farArm, const std::function<void()> &nearArm)
{
    // The order gives the depth: far leg, far arm, near leg, head, trunk, shorts, near arm. The
    // arms come in as callbacks because they differ between poses and belong at two separate
    // points of this order. Both have to be set, as calling an empty std::function throws.
    leg(p, {266, 338}, {222, 402}, {236, 466}, -24, kSkinFar);
    farArm();
    leg(p, {262, 338}, {258, 410}, {266, 470}, -30);
    fill(p, kSkin);
    roundRect(p, 236, 100, 34, 50, 12);                 // neck
    p.drawEllipse(QPointF(252, 76), 34, 40);            // head
    p.drawEllipse(QPointF(218, 84), 8, 10);             // nose
    fill(p, kHair);
    QPainterPath hair;
    hair.addEllipse(QPointF(252, 76), 35, 41);
    QPainterPath face;
    face.addEllipse(QPointF(236, 86), 30, 34);
    // The face ellipse is shifted 16 units towards the front and 10 down, so taking it away leaves
    // hair on the top and back of the head.
    p.drawPath(hair.subtracted(face));
    fill(p, kSkin);
    QPainterPath trunk;
    trunk.moveTo(240, 140);
    trunk.cubicTo(196, 160, 188, 214, 220, 236);        // chest
    trunk.quadTo(228, 280, 224, 336);
    trunk.lineTo(298, 336);
    trunk.quadTo(310, 300, 296, 256);
    trunk.quadTo(310, 180, 284, 140);                   // back
    trunk.closeSubpath();
    p.drawPath(trunk);
    detail(p);
    p.drawArc(QRectF(198, 176, 50, 62), 200 * 16, 110 * 16);
    fill(p, kShorts);
    roundRect(p, 220, 300, 84, 62, 10);
    // Here the name means the callback parameter, which hides the function nearArm. The lambdas in
    // the two poses below still reach the function.
    nearArm();
}

void drawSideChest(QPainter &p)
{
    sideFigure(
        p, [&] { arm(p, {240, 166}, {232, 246}, {196, 250}, kSkinFar); },
        [&] {
            nearArm(p, {262, 166}, {262, 252}, {186, 246});
            arm(p, {262, 166}, {262, 252}, {186, 246});
            // The far arm was painted before the trunk and lies under the near arm, so its hand
            // has to be repeated here to appear on top of the forearm.
            fill(p, kSkinFar);
            p.drawEllipse(QPointF(206, 252), 16, 16);    // the other hand holds the wrist
            fill(p, kSkin);
            p.drawEllipse(QPointF(262, 168), 32, 32);    // shoulder
        });
}

void drawSideTriceps(QPainter &p)
{
    sideFigure(
        p, [&] { arm(p, {278, 166}, {300, 246}, {320, 316}, kSkinFar); },
        [&] {
            nearArm(p, {262, 166}, {284, 252}, {306, 326});
            arm(p, {262, 166}, {284, 252}, {306, 326});
            fill(p, kSkin);
            p.drawEllipse(QPointF(262, 168), 32, 32);    // shoulder
            // The ellipse is centred about 8 units behind the middle of the arm and reaches x 306,
            // while the bar's own back edge is near 291 at this height. The difference forms the
            // bulge.
            p.drawEllipse(QPointF(282, 212), 24, 34);    // the tensed triceps
        });
}

// `draw` works on the 512-unit canvas and knows nothing of the final size, so one entry serves
// each size. `name` becomes the file name without its ending.
struct Picture {
    const char *name;
    QColor background;
    Drawing draw;
    bool small = true; // a catalogue picture, also NAME-300x300.png; else a pose
};

QImage render(const Picture &picture, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(picture.background);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    p.save();
    // Dividing by 512.0 keeps the fraction; with whole numbers 300 / 512 would be 0 and the
    // drawing would vanish.
    p.scale(size / 512.0, size / 512.0);
    // A little room around the drawing.
    p.translate(256, 256);
    // Scaling between the two translations shrinks the drawing around its centre (256, 256). A
    // coordinate x becomes 0.86 x + 35.84, so 0 lands about 36 units inside the edge and 256 stays
    // put.
    p.scale(0.86, 0.86);
    p.translate(-256, -256);
    picture.draw(p);
    p.restore();
    // Light from the top left over ground and drawing alike, so parts drawn
    // in the ground's colour stay one with it.
    QLinearGradient light(0, 0, 0, size);
    // The gradient is laid out in pixels, which is why the painter was restored first. It runs
    // from the top row to the bottom row: the white stop brightens the top, the transparent middle
    // changes nothing, and the black stop darkens the foot.
    light.setColorAt(0, QColor(255, 255, 255, 90));
    light.setColorAt(0.5, QColor(128, 128, 128, 0));
    light.setColorAt(1, QColor(0, 0, 0, 60));
    p.setCompositionMode(QPainter::CompositionMode_SoftLight);
    p.fillRect(image.rect(), light);
    p.end();
    return image;
}

// Writes an RGB picture as PNG, trying each row filter and zlib strategy
// and keeping the smallest result, as optimising tools do.
bool savePng(const QImage &image, const QString &file)
{
    // PNG rows are written as three bytes per pixel without alpha. Nothing is lost, as render
    // starts from an opaque ground.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    std::vector<png_bytep> rows(std::size_t(rgb.height()));
    // libpng takes one pointer per row, so padding between the image's rows does no harm. It reads
    // the rows without changing them, which makes the const_cast acceptable, and `rgb` has to live
    // until the last attempt is written.
    for (int y = 0; y < rgb.height(); ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(rgb.constScanLine(y));
    QByteArray best;
    // Six filter settings with two strategies give twelve complete encodings in memory. PNG is
    // lossless, so they all hold the same pixels and differ just in size. PNG_ALL_FILTERS lets
    // libpng choose a filter for each row.
    for (const int filters : {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                              PNG_ALL_FILTERS}) {
        for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED}) {
            QByteArray bytes;
            png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
            png_infop info = png_create_info_struct(png);
            // libpng reports errors by jumping back to this point with a nonzero value. One failed
            // attempt gives up the whole picture before the output file has been opened.
            if (setjmp(png_jmpbuf(png))) {
                png_destroy_write_struct(&png, &info);
                return false;
            }
            // Sends the encoded data to `bytes` instead of a file: the pointer given here comes
            // back through png_get_io_ptr, and each call appends a further piece.
            png_set_write_fn(
                png, &bytes,
                [](png_structp p, png_bytep data, png_size_t length) {
                    static_cast<QByteArray *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(data),
                                                                         qsizetype(length));
                },
                nullptr);
            png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8, PNG_COLOR_TYPE_RGB,
                         PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
            png_set_compression_level(png, Z_BEST_COMPRESSION);
            png_set_compression_mem_level(png, MAX_MEM_LEVEL);
            png_set_compression_strategy(png, strategy);
            png_write_info(png, info);
            png_write_image(png, rows.data());
            png_write_end(png, info);
            png_destroy_write_struct(&png, &info);
            // The first attempt is taken because `best` is still empty. Later ones have to be
            // strictly smaller, so on a tie the earlier one stays.
            if (best.isEmpty() || bytes.size() < best.size())
                best = bytes;
        }
    }
    QFile out(file);
    // The file is opened first, and a write that stores fewer bytes than `best` holds counts as a
    // failure. QFile creates no missing folders, so the output folder has to exist.
    return out.open(QIODevice::WriteOnly) && out.write(best) == best.size();
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QGuiApplication is being built, so the variable has to be
    // set before that. The offscreen plugin needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application object exists, because Qt removes the options it recognises
    // from argc and argv. A wrong call returns 2, a failed write 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_catalogue_pictures OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QColor muscle(0xED, 0xE7, 0xF6);
    const QColor pose(0xEC, 0xEF, 0xF1);
    // The table gives 23 catalogue pictures in two sizes and 7 poses in one, 53 files in all. The
    // triceps are shown from the back, and the poses pass false at the end to leave out the small
    // copy.
    const std::vector<Picture> pictures = {
        {"exercise-chest", muscle, [](QPainter &p) { drawBody(p, {Chest}); }},
        {"exercise-back", muscle, [](QPainter &p) { drawBody(p, {Back}, true); }},
        {"exercise-legs", muscle, [](QPainter &p) { drawBody(p, {Legs}); }},
        {"exercise-shoulders", muscle, [](QPainter &p) { drawBody(p, {Shoulders}); }},
        {"exercise-abs", muscle, [](QPainter &p) { drawBody(p, {Abs}); }},
        {"exercise-biceps", muscle, [](QPainter &p) { drawBody(p, {Biceps}); }},
        {"exercise-triceps", muscle, [](QPainter &p) { drawBody(p, {Triceps}, true); }},
        {"exercise-forearms", muscle, [](QPainter &p) { drawBody(p, {Forearms}); }},
        {"exercise-neck", muscle, [](QPainter &p) { drawBody(p, {Neck}); }},
        {"exercise-cardio", QColor(0xFF, 0xEB, 0xEE), drawHeartbeat},
        {"exercise-stretching", QColor(0xE0, 0xF2, 0xF1), drawStretch},
        {"food-oils", QColor(0xF9, 0xFB, 0xE7), drawBottle},
        {"food-drinks", QColor(0xE1, 0xF5, 0xFE), drawGlass},
        {"food-meat", QColor(0xFB, 0xE9, 0xE7), drawDrumstick},
        {"food-cereals", QColor(0xFF, 0xF8, 0xE1), drawWheat},
        {"food-fruits", QColor(0xFF, 0xEB, 0xEE), drawApple},
        {"food-nuts", QColor(0xEF, 0xEB, 0xE9), drawNuts},
        {"food-legumes", QColor(0xF1, 0xF8, 0xE9), drawPod},
        {"food-dairy", QColor(0xE3, 0xF2, 0xFD), drawCarton},
        {"food-other", QColor(0xEC, 0xEF, 0xF1), drawCutlery},
        {"food-fish", QColor(0xE0, 0xF2, 0xF1), drawFish},
        {"food-supplements", QColor(0xED, 0xE7, 0xF6), drawCapsule},
        {"food-vegetables", QColor(0xE8, 0xF5, 0xE9), drawCarrot},
        {"pose-front-double-biceps", pose, [](QPainter &p) { drawDoubleBiceps(p, false); }, false},
        {"pose-front-spread", pose, [](QPainter &p) { drawSpread(p, false); }, false},
        {"pose-side-chest", pose, drawSideChest, false},
        {"pose-back-double-biceps", pose, [](QPainter &p) { drawDoubleBiceps(p, true); }, false},
        {"pose-back-lat-spread", pose, [](QPainter &p) { drawSpread(p, true); }, false},
        {"pose-side-triceps", pose, drawSideTriceps, false},
        {"pose-front-abs-thigh", pose, drawAbsAndThigh, false},
    };
    for (const Picture &picture : pictures) {
        using Size = std::pair<int, const char *>;
        const std::vector<Size> sizes = picture.small ? std::vector<Size>{{1600, ""}, {300, "-300x300"}}
                                                      : std::vector<Size>{{512, ""}};
        // Each size is drawn afresh from the shapes, not scaled down from the large picture.
        // "exercise-chest" gives exercise-chest.png and exercise-chest-300x300.png.
        for (const auto &[size, suffix] : sizes) {
            const QString file = out.filePath(QLatin1String(picture.name) + QLatin1String(suffix) + ".png");
            // The first failure ends the run; files written before it stay in the folder.
            if (!savePng(render(picture, size), file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                return 1;
            }
        }
    }
    return 0;
}

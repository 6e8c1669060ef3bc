// Draws the program's exercise-type pictures (src/assets/fitness/Muscle_Group_*.jpg,
// muscle_group_strong.jpg, calentamiento.jpg and Muscle_Group_Cardio.png): a
// body seen from the front or the back with one muscle group in the accent
// colour. Run through scripts/draw-muscle-group-pictures; the results are
// committed.
#include "picture_drawing.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <set>
#include <vector>

namespace {

const QColor kBackground(0xEE, 0xF0, 0xF4);
const QColor kBody(0xD2, 0xD5, 0xE0);
// Muscles that are not lit keep this tone, slightly darker than kBody, so the whole set stays
// visible around the accent.
const QColor kMuscle(0xB4, 0xB9, 0xCB);
const QColor kAccent(0xEF, 0x6C, 0x00);

// main fills its complete set by counting from Neck to Calves, so a new part has to go between
// these two or that loop has to change.
enum Part {
    Neck, Trapezius, Shoulders, Chest, Abs, Obliques, Biceps, Triceps, Forearms,
    Lats, LowerBack, Glutes, Quadriceps, Hamstrings, Shins, Calves,
};

enum class Pose { Standing, Flexing, ArmsUp };

// The defaults give a standing figure seen from the front, so an entry in main can name just the
// muscles. `pose` affects the arms and the motion marks, and a part the chosen view does not draw
// stays without effect in `lit`.
struct Figure {
    std::set<Part> lit;
    bool back = false;
    Pose pose = Pose::Standing;
};

// Mirrors `draw` (drawn for the left side of the picture) onto the right side.
void bothSides(QPainter &p, const std::function<void()> &draw)
{
    // The callback runs twice, so it must not count or collect anything. The second run sees x as
    // 512 - x. It starts with the brush and pen that the first run left, since they are saved
    // after that run.
    draw();
    p.save();
    p.translate(512, 0);
    p.scale(-1, 1);
    draw();
    p.restore();
}

// A limb segment of the left side: a rounded bar from `origin` turned by
// `degrees` (0 hangs straight down, positive swings outwards). `muscles`
// draws in the bar's own frame: x across, y along it from the origin.
QPointF segment(QPainter &p, QPointF origin, qreal degrees, qreal width, qreal length,
                const std::function<void()> &muscles)
{
    p.save();
    p.translate(origin);
    p.rotate(degrees);
    fill(p, kBody);
    // The bar reaches a quarter of its width beyond both ends, so two segments that share a joint
    // overlap there. With width 60 and length 122 it runs from -15 to 137.
    p.drawRoundedRect(QRectF(-width / 2, -width / 4, width, length + width / 2), width / 2, width / 2);
    muscles();
    // The end point is taken through the full transform while the turn is still active, then
    // brought back through the caller's transform once that is restored. The result is in the
    // caller's coordinates and can serve as the next segment's origin, also inside the mirrored
    // half.
    const QPointF end = p.transform().map(QPointF(0, length));
    p.restore();
    return p.transform().inverted().map(end);
}

void drawFigure(QPainter &p, const Figure &f)
{
    const auto colour = [&](Part part) { fill(p, f.lit.count(part) ? kAccent : kMuscle); };

    // Legs first: the hips and glutes overlap their tops.
    bothSides(p, [&] {
        // The leg is a chain: the thigh returns the knee and the lower leg starts there. From
        // (230, 330), 3 degrees and length 122 give a knee near (224, 452), so a change to the
        // thigh carries the lower leg and foot along.
        const QPointF knee = segment(p, {230, 330}, 3, 60, 122, [&] {
            if (f.back) {
                colour(Hamstrings);
                p.drawEllipse(QRectF(-25, 22, 23, 86));
                p.drawEllipse(QRectF(2, 22, 23, 86));
            } else {
                colour(Quadriceps);
                p.drawEllipse(QRectF(-24, 18, 24, 84));
                p.drawEllipse(QRectF(2, 10, 22, 92));
                p.drawEllipse(QRectF(4, 84, 20, 28));
            }
        });
        const QPointF ankle = segment(p, knee, -1, 46, 92, [&] {
            if (f.back) {
                colour(Calves);
                p.drawEllipse(QRectF(-19, 6, 18, 56));
                p.drawEllipse(QRectF(1, 6, 18, 56));
            } else {
                colour(Shins);
                p.drawEllipse(QRectF(-8, 8, 16, 64));
                colour(Calves);
                p.drawEllipse(QRectF(-21, 10, 10, 44));
                p.drawEllipse(QRectF(11, 10, 10, 44));
            }
        });
        fill(p, kBody);
        // Placed from the computed ankle, the foot reaches 30 units outwards and 14 inwards.
        p.drawEllipse(QRectF(ankle.x() - 30, ankle.y() + 2, 44, 22));
    });

    // Trunk.
    fill(p, kBody);
    // The outline is symmetric around x 256 and is painted over the tops of the legs. The muscles
    // come after it, as it would otherwise cover them.
    QPainterPath trunk;
    trunk.moveTo(214, 126);
    trunk.lineTo(298, 126);
    trunk.cubicTo(330, 130, 338, 150, 332, 182);
    trunk.cubicTo(322, 228, 306, 256, 304, 292);
    trunk.lineTo(312, 350);
    trunk.lineTo(200, 350);
    trunk.lineTo(208, 292);
    trunk.cubicTo(206, 256, 190, 228, 180, 182);
    trunk.cubicTo(174, 150, 182, 130, 214, 126);
    p.drawPath(trunk);
    p.drawRoundedRect(QRectF(238, 84, 36, 50), 12, 12);   // neck
    p.drawEllipse(QPointF(256, 58), 31, 37);              // head

    if (f.back) {
        colour(Trapezius);
        // One closed shape spans both sides, so it is drawn once, outside bothSides. The lats
        // follow and lie over it where they overlap.
        QPainterPath trap;
        trap.moveTo(256, 96);
        trap.lineTo(274, 118);
        trap.lineTo(316, 138);
        trap.lineTo(288, 150);
        trap.lineTo(256, 236);
        trap.lineTo(224, 150);
        trap.lineTo(196, 138);
        trap.lineTo(238, 118);
        trap.closeSubpath();
        p.drawPath(trap);
        bothSides(p, [&] {
            colour(Lats);
            QPainterPath lat;
            lat.moveTo(218, 160);
            lat.lineTo(244, 196);
            lat.lineTo(250, 250);
            lat.lineTo(236, 286);
            lat.cubicTo(222, 270, 212, 240, 196, 190);
            lat.cubicTo(196, 174, 204, 164, 218, 160);
            p.drawPath(lat);
            colour(LowerBack);
            // The inner edge at x 253 is mirrored to 259, which leaves a strip of 6 units in the
            // body colour along the spine.
            p.drawRoundedRect(QRectF(238, 244, 15, 84), 7, 7);
            colour(Glutes);
            p.drawEllipse(QRectF(204, 318, 50, 52));
        });
    } else {
        colour(Neck);
        QPainterPath neck;
        neck.moveTo(237, 88);
        neck.lineTo(250, 88);
        neck.lineTo(256, 134);
        neck.lineTo(241, 134);
        neck.closeSubpath();
        bothSides(p, [&] {
            p.drawPath(neck);
            colour(Trapezius);
            QPainterPath slope;
            slope.moveTo(238, 108);
            slope.lineTo(240, 130);
            slope.lineTo(204, 138);
            slope.closeSubpath();
            p.drawPath(slope);
            colour(Chest);
            // The pec ends at x 253 like the abs below it, so mirroring leaves the same gap of 6
            // units down the middle of the body.
            QPainterPath pec;
            pec.moveTo(253, 142);
            pec.lineTo(218, 142);
            pec.cubicTo(204, 160, 204, 184, 214, 200);
            pec.cubicTo(228, 210, 244, 210, 253, 202);
            pec.closeSubpath();
            p.drawPath(pec);
            colour(Abs);
            // Rows start at y 212, 242 and 272 and are 26 high, with gaps of 4. The last ends at
            // 298, and the tapered piece below starts at 304.
            for (int row = 0; row < 3; ++row)
                p.drawRoundedRect(QRectF(231, 212 + row * 30, 22, 26), 7, 7);
            QPainterPath lower;
            lower.moveTo(231, 304);
            lower.lineTo(253, 304);
            lower.lineTo(253, 340);
            lower.cubicTo(244, 336, 236, 326, 231, 310);
            lower.closeSubpath();
            p.drawPath(lower);
            colour(Obliques);
            QPainterPath oblique;
            oblique.moveTo(212, 212);
            oblique.lineTo(226, 216);
            oblique.lineTo(227, 304);
            oblique.lineTo(214, 296);
            oblique.cubicTo(212, 270, 206, 240, 200, 222);
            oblique.closeSubpath();
            p.drawPath(oblique);
        });
    }

    // Arms.
    bothSides(p, [&] {
        // Both angles are measured from straight down, not from each other, because each segment
        // turns from the figure's own frame. Flexing turns the upper arm by 110, which puts the
        // elbow near (88, 134), and the forearm by 176, almost straight up from there.
        qreal upper = 12, lower = 8;
        if (f.pose == Pose::Flexing) {
            upper = 110;
            lower = 176;
        } else if (f.pose == Pose::ArmsUp) {
            upper = 130;
            lower = 145;
        }
        const QPointF elbow = segment(p, {186, 170}, upper, 34, 104, [&] {
            if (f.back) {
                colour(Triceps);
                p.drawEllipse(QRectF(-13, 14, 26, 74));
            } else if (f.pose == Pose::Flexing) {
                colour(Biceps);
                // Wider than the bar and shifted across it: the bar ends at -17, the muscle at
                // -30. With the arm turned by 110 degrees that side faces up, so the biceps bulges
                // above the arm.
                p.drawEllipse(QRectF(-30, 18, 40, 72));
            } else {
                colour(Biceps);
                p.drawEllipse(QRectF(-12, 24, 24, 66));
            }
        });
        const QPointF wrist = segment(p, elbow, lower, 30, 92, [&] {
            colour(Forearms);
            p.drawEllipse(QRectF(-11, 4, 22, 58));
        });
        fill(p, kBody);
        // The hand's centre lies beyond the wrist by 12 percent of the forearm, about 11 units
        // along the same line, so it follows the arm in each pose.
        p.drawEllipse(wrist + QPointF((wrist - elbow).x() * 0.12, (wrist - elbow).y() * 0.12), 15, 15);
        colour(Shoulders);
        // Painted last in the arm so that it covers the joint between upper arm and trunk.
        p.drawEllipse(QRectF(164, 134, 50, 56));
    });

    if (f.pose == Pose::ArmsUp) {
        // Motion marks beside the body.
        p.setPen(QPen(kAccent, 12, Qt::SolidLine, Qt::RoundCap));
        // Pen and brush are set once for both sides, which works because the callback leaves them
        // alone. The arcs cover 140 to 220 and 150 to 210 degrees, the left sides of their
        // ellipses.
        p.setBrush(Qt::NoBrush);
        bothSides(p, [&] {
            p.drawArc(QRectF(120, 200, 120, 180), 140 * 16, 80 * 16);
            p.drawArc(QRectF(92, 180, 150, 220), 150 * 16, 60 * 16);
        });
    }
}

void drawHeartbeat(QPainter &p)
{
    fill(p, kAccent);
    QPainterPath heart;
    heart.moveTo(256, 440);
    heart.cubicTo(120, 350, 56, 260, 92, 176);
    heart.cubicTo(130, 92, 226, 96, 256, 170);
    heart.cubicTo(286, 96, 382, 92, 420, 176);
    heart.cubicTo(456, 260, 392, 350, 256, 440);
    p.drawPath(heart);
    p.setPen(QPen(Qt::white, 22, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF line[] = {{96, 262}, {186, 262}, {214, 206}, {252, 330}, {290, 180}, {320, 262}, {416, 262}};
    // The count has to match the seven points in `line`.
    p.drawPolyline(line, 7);
}

struct Picture {
    // The ending of `file` also decides in main between a transparent PNG and a JPG with a
    // background.
    const char *file;
    std::function<void(QPainter &)> draw;
    QRectF window; // the part of the drawing shown
};

// The drawing's frames: the whole body (with the arms up), the trunk and arms
// (raised), the hips and legs, the heart.
const QRectF kWhole(-37, -10, 586, 586);
// The frames are square because render scales width and height separately, and a different shape
// would stretch the body. Each is centred on x 256, the axis of the figure: here -22 + 278.
const QRectF kFull(-22, 10, 556, 556);
const QRectF kUpper(61, 12, 390, 390);
const QRectF kLower(86, 236, 340, 340);
const QRectF kFlexing(40, 10, 432, 432);
const QRectF kHeart(0, 0, 512, 512);

QImage render(const Picture &picture, bool transparent)
{
    // The JPG pictures get an opaque format filled with kBackground, while the PNG starts fully
    // transparent.
    QImage image(256, 256, transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(transparent ? QColor(Qt::transparent) : kBackground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The window fills the picture but for a little room around it.
    p.translate(8, 8);
    // Read from the last step to the first: the window's corner moves to 0, the window grows or
    // shrinks to 240 pixels, and 8 pixels of room are added. With kUpper, x 256 is 195 units in,
    // becomes 120 and lands at 128, the middle. Nothing is clipped to the window, so neighbouring
    // parts can show in that room.
    p.scale(240 / picture.window.width(), 240 / picture.window.height());
    p.translate(-picture.window.topLeft());
    picture.draw(p);
    p.end();
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QGuiApplication, which loads its platform plugin while it is built;
    // offscreen works without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_muscle_group_pictures OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Wraps a figure into the kind of function Picture stores. `f` is captured by value, so it
    // stays valid after this lambda has returned.
    const auto body = [](Figure f) { return [f](QPainter &p) { drawFigure(p, f); }; };
    std::set<Part> everything;
    for (int part = Neck; part <= Calves; ++part)
        everything.insert(Part(part));
    // View and window have to suit the muscle: Triceps, Lats, LowerBack, Glutes and Hamstrings are
    // drawn just from the back, so their entries pass true, and the leg muscles use kLower.
    const std::vector<Picture> pictures = {
        {"Muscle_Group_Abs.jpg", body({{Abs}}), kUpper},
        {"Muscle_Group_Oblicues.jpg", body({{Obliques}}), kUpper},
        {"Muscle_Group_Forearms.jpg", body({{Forearms}}), kUpper},
        {"Muscle_Group_Biceps.jpg", body({{Biceps}}), kUpper},
        {"Muscle_Group_Triceps.jpg", body({{Triceps}, true}), kUpper},
        {"Muscle_Group_Neck.jpg", body({{Neck}}), kUpper},
        {"Muscle_Group_Trapecio.jpg", body({{Trapezius}, true}), kUpper},
        {"Muscle_Group_Shoulders.jpg", body({{Shoulders}}), kUpper},
        {"Muscle_Group_Back.jpg", body({{Lats}, true}), kUpper},
        {"Muscle_Group_BackDown.jpg", body({{LowerBack}, true}), kUpper},
        {"Muscle_Group_Chest.jpg", body({{Chest}}), kUpper},
        {"Muscle_Group_legs.jpg", body({{Quadriceps, Shins, Calves}}), kLower},
        {"Muscle_Group_Glutes.jpg", body({{Glutes}, true}), kLower},
        {"Muscle_Group_hamstrings.jpg", body({{Hamstrings}, true}), kLower},
        {"Muscle_Group_Quadriceps.jpg", body({{Quadriceps}}), kLower},
        {"Muscle_Group_Calves.jpg", body({{Calves}, true}), kLower},
        {"muscle_group_strong.jpg", body({{Biceps, Shoulders, Chest}, false, Pose::Flexing}), kFlexing},
        {"calentamiento.jpg", body({{}, false, Pose::ArmsUp}), kWhole},
        {"Muscle_Group_all.jpg", body({everything}), kFull},
        {"Muscle_Group_Cardio.png", drawHeartbeat, kHeart},
    };
    for (const Picture &picture : pictures) {
        const QString file = out.filePath(QLatin1String(picture.file));
        const bool png = file.endsWith(QLatin1String(".png"));
        // The last number is a quality of 85 out of 100 for JPG. For PNG it affects just size and
        // speed, as that format is lossless.
        const bool written = png ? render(picture, true).save(file, "PNG", 9)
                                 : render(picture, false).save(file, "JPG", 85);
        // save returns false when the file cannot be written, for example because the folder is
        // missing. The run then stops with status 1 and leaves the earlier pictures in place.
        if (!written) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}

#include "widget/kit/user_spinner_menu.h"

#include "widget/widget_test_support.h"

#include <QApplication>
#include <QLineF>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace test_user_spinner_menu {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

constexpr double kPi = std::numbers::pi;

void expectTopLeft(const QRectF &rect, double x, double y, const char *what)
{
    EXPECT_NEAR(rect.left(), x, 0.005) << what;
    EXPECT_NEAR(rect.top(), y, 0.005) << what;
}

class SpinnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<SpinnerMenuOption> options;
        for (int i = 0; i < 3; ++i) {
            options.push_back({.iconAsset = ":/assets/nutricion/calories.svg",
                               .title = QStringLiteral("Item %1").arg(i),
                               .value = QString::number(i * 10),
                               .accessible = i != 1,
                               .onTap = [this, i] { taps.push_back(i); }});
        }
        spinner = std::make_unique<UserMenuSpinner>(std::move(options));
        spinner->resize(300, 300);
    }

    QPointF centre() const { return {150, 150}; }
    // A point at the given angle (radians, clockwise from the right) and distance from the centre.
    // Mouse positions are whole pixels.
    QPointF at(double angle, double distance) const
    {
        const QPointF p = centre() + QPointF(distance * std::cos(angle), distance * std::sin(angle));
        return {std::round(p.x()), std::round(p.y())};
    }
    double angleOf(QPointF p) const { return std::atan2(p.y() - centre().y(), p.x() - centre().x()); }

    // The rotation the coasting adds after a drag step of this angle and length.
    static double coastingAfter(double step, double length)
    {
        double velocity = step / length;
        double added = 0;
        while (std::abs(velocity) > UserMenuSpinner::kStopVelocity) {
            added += length * velocity;
            velocity *= UserMenuSpinner::kSlowDown;
        }
        return added;
    }

    std::vector<int> taps;
    std::unique_ptr<UserMenuSpinner> spinner;
};

} // namespace

TEST(SpinnerGeometry, ItemsStandOnTheCircle)
{
    const SpinnerGeometry g = SpinnerGeometry::compute(QSizeF(300, 300), 3, 0);
    EXPECT_NEAR(g.itemSize, 85.714, 0.001);
    EXPECT_DOUBLE_EQ(g.radius, 100);
    ASSERT_EQ(g.items.size(), 3u);
    expectTopLeft(g.items[0], 207.14, 107.14, "first, to the right");
    expectTopLeft(g.items[1], 57.14, 193.75, "second, lower left");
    expectTopLeft(g.items[2], 57.14, 20.54, "third, upper left");
    expectTopLeft(g.centre, 107.14, 107.14, "centre piece");
    EXPECT_NEAR(g.centre.width(), 85.714, 0.001);

    // Wider than high: a square of the height, centred horizontally.
    const SpinnerGeometry wide = SpinnerGeometry::compute(QSizeF(400, 300), 3, 0);
    EXPECT_EQ(wide.square, QRectF(50, 0, 300, 300));
    expectTopLeft(wide.items[0], 257.14, 107.14, "wide, first");
    expectTopLeft(wide.centre, 157.14, 107.14, "wide, centre");
    const SpinnerGeometry tall = SpinnerGeometry::compute(QSizeF(300, 500), 3, 0);
    EXPECT_EQ(tall.square, QRectF(0, 100, 300, 300));

    // A quarter turn clockwise puts the first item below the centre.
    const SpinnerGeometry turned = SpinnerGeometry::compute(QSizeF(300, 300), 3, kPi / 2);
    expectTopLeft(turned.items[0], 107.14, 207.14, "turned, first");

    // No items: only the centre piece.
    const SpinnerGeometry empty = SpinnerGeometry::compute(QSizeF(300, 300), 0, 0);
    EXPECT_TRUE(empty.items.empty());
    expectTopLeft(empty.centre, 107.14, 107.14, "empty, centre");
}

TEST(SpinnerGeometry, AnglesFoldIntoOneTurn)
{
    struct Case {
        double angle, folded;
    } cases[] = {
        {0, 0},
        {0.3, 0.3},
        {-0.3, -0.3},
        {kPi, kPi},
        {-kPi, kPi},
        {1.5 * kPi, -0.5 * kPi},
        {-1.5 * kPi, 0.5 * kPi},
        {2 * kPi - 0.02, -0.02},
        {-(2 * kPi - 0.02), 0.02},
        {5 * kPi, kPi},
        {4 * kPi + 0.1, 0.1},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(foldAngle(c.angle), c.folded, 1e-12) << c.angle;
}

TEST_F(SpinnerTest, TapRunsTheItemUnderThePointer)
{
    click(spinner.get(), spinner->itemBox(0).center());
    click(spinner.get(), spinner->itemBox(2).center());
    // Not accessible: the item's own callback still decides.
    click(spinner.get(), spinner->itemBox(1).center());
    EXPECT_EQ(taps, (std::vector<int>{0, 2, 1}));

    // The centre piece and the empty corners run nothing.
    taps.clear();
    click(spinner.get(), centre());
    click(spinner.get(), QPointF(2, 298));
    EXPECT_TRUE(taps.empty());

    // A small wobble is still a tap, and turns nothing.
    const QPointF p = spinner->itemBox(0).center();
    press(spinner.get(), p);
    move(spinner.get(), p + QPointF(2, 1));
    release(spinner.get(), p + QPointF(2, 1));
    EXPECT_EQ(taps, (std::vector<int>{0}));
    EXPECT_EQ(spinner->rotation(), 0);
}

TEST_F(SpinnerTest, DragTurnsTheCircleAndCoastsToAStop)
{
    // Start on the first item and drag clockwise round the centre.
    const QPointF p0 = at(0, 100), p1 = at(0.2, 100), p2 = at(0.4, 100);
    press(spinner.get(), p0);
    move(spinner.get(), p1);
    move(spinner.get(), p2);
    EXPECT_TRUE(spinner->isDragging());
    EXPECT_NEAR(spinner->rotation(), angleOf(p2) - angleOf(p0), 1e-9);
    const double step = angleOf(p2) - angleOf(p1);
    const double length = QLineF(p1, p2).length();
    EXPECT_NEAR(spinner->dragDistance(), length, 1e-9);
    EXPECT_NEAR(spinner->velocity(), step / length, 1e-9);
    // No tap at the end of a drag.
    const double released = spinner->rotation();
    release(spinner.get(), p2);
    EXPECT_TRUE(taps.empty());
    EXPECT_FALSE(spinner->isDragging());

    // The release made the first coasting step and scheduled the next.
    EXPECT_TRUE(spinner->isCoasting());
    EXPECT_NEAR(spinner->rotation(), released + step, 1e-9);
    ASSERT_TRUE(waitUntil([&] { return !spinner->isCoasting(); }));
    EXPECT_NEAR(spinner->rotation(), released + coastingAfter(step, length), 1e-9);
    EXPECT_GT(spinner->rotation() - released, 50 * step);
    EXPECT_LE(spinner->rotation() - released, 100 * step);
    EXPECT_LE(std::abs(spinner->velocity()), UserMenuSpinner::kStopVelocity);

    // The items followed the rotation.
    const SpinnerGeometry g = spinner->geometryNow();
    const QPointF first = g.items[0].center() - centre();
    EXPECT_NEAR(std::atan2(first.y(), first.x()), foldAngle(spinner->rotation()), 1e-9);
}

TEST_F(SpinnerTest, ReleaseAfterAStillStepDoesNotCoast)
{
    const QPointF p0 = at(0, 100), p1 = at(0.3, 100);
    press(spinner.get(), p0);
    move(spinner.get(), p1);
    move(spinner.get(), p1);
    EXPECT_EQ(spinner->velocity(), 0);
    release(spinner.get(), p1);
    EXPECT_FALSE(spinner->isCoasting());
    EXPECT_NEAR(spinner->rotation(), angleOf(p1) - angleOf(p0), 1e-9);
}

TEST_F(SpinnerTest, DragAcrossTheLeftEdgeTurnsTheShortWay)
{
    // Up along the left side, across the line that runs left from the centre.
    const QPointF below = at(kPi - 0.01, 100), above = at(-kPi + 0.01, 100);
    ASSERT_GT(angleOf(below), 3.1);
    ASSERT_LT(angleOf(above), -3.1);
    press(spinner.get(), at(kPi - 0.3, 100));
    move(spinner.get(), below);
    const double before = spinner->rotation();
    move(spinner.get(), above);
    const double step = 2 * kPi + angleOf(above) - angleOf(below); // a small clockwise step
    EXPECT_NEAR(step, 0.02, 1e-3);
    EXPECT_NEAR(spinner->rotation() - before, step, 1e-9);
    EXPECT_NEAR(spinner->velocity(), step / QLineF(below, above).length(), 1e-9);

    const double released = spinner->rotation();
    release(spinner.get(), above);
    ASSERT_TRUE(waitUntil([&] { return !spinner->isCoasting(); }));
    // The coasting adds at most a hundred times that small step.
    EXPECT_GT(spinner->rotation() - released, 0);
    EXPECT_LE(spinner->rotation() - released, 100 * step);
}

TEST_F(SpinnerTest, NewDragAndClosingStopTheCoasting)
{
    press(spinner.get(), at(0, 100));
    move(spinner.get(), at(0.5, 100));
    release(spinner.get(), at(0.5, 100));
    ASSERT_TRUE(spinner->isCoasting());

    // A press alone lets it coast on; a drag takes over.
    press(spinner.get(), at(kPi / 2, 100));
    EXPECT_TRUE(spinner->isCoasting());
    move(spinner.get(), at(kPi / 2 + 0.3, 100));
    EXPECT_FALSE(spinner->isCoasting());
    EXPECT_TRUE(spinner->isDragging());
    release(spinner.get(), at(kPi / 2 + 0.3, 100));
    ASSERT_TRUE(spinner->isCoasting());

    QPointer<UserMenuSpinner> gone(spinner.get());
    spinner.reset();
    EXPECT_TRUE(gone.isNull());
    // No step is left to run against the closed menu (one would crash here).
    nothingHappensFor(100);
}

} // namespace test_user_spinner_menu

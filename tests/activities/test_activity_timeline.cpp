// The day timeline: its geometry, and the widget that draws it.

#include "page/activities/activity_timeline.h"

#include "generated/intl/messages_all.h"
#include "styles/app_theme.h"
#include "support/painted_reading.h"
#include "ui/frame_support.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <random>
#include <tuple>
#include <vector>

namespace test_activity_timeline {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

Actividad at(const char *start, const char *end, const char *name = "A")
{
    Actividad activity;
    activity.nombreActividad = QString::fromUtf8(name);
    activity.horaInicio = QString::fromUtf8(start);
    activity.horaFin = QString::fromUtf8(end);
    activity.activo = 1;
    return activity;
}

QString clock(int minutes)
{
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

int minutesOf(const Actividad &activity, bool end)
{
    return *timelineMinutes(end ? activity.horaFin : activity.horaInicio);
}

bool overlapInTime(const Actividad &a, const Actividad &b)
{
    return minutesOf(a, false) < minutesOf(b, true) && minutesOf(b, false) < minutesOf(a, true);
}

// Strict: boxes that only touch do not intersect.
bool intersectOnScreen(const QRectF &a, const QRectF &b)
{
    return a.left() < b.right() - 1e-9 && b.left() < a.right() - 1e-9 && a.top() < b.bottom() - 1e-9 &&
           b.top() < a.bottom() - 1e-9;
}

// ---- geometry ----

struct BoxCase {
    const char *name;
    std::vector<Actividad> activities;
    qreal scale;
    qreal available; // the width beside the hour labels
    int columns;
    // Per drawn box: index, column, top, height (width is available / columns).
    std::vector<std::tuple<int, int, qreal, qreal>> boxes;
};

void PrintTo(const BoxCase &c, std::ostream *out)
{
    *out << c.name;
}

class TimelineGeometry : public ::testing::TestWithParam<BoxCase> {};

TEST_P(TimelineGeometry, PlacesEachBoxByItsTimesAndColumn)
{
    const BoxCase &c = GetParam();
    const TimelineLayout layout = timelineBoxes(c.activities, c.scale, c.available);
    EXPECT_EQ(layout.columns, c.columns);
    ASSERT_EQ(layout.boxes.size(), c.boxes.size());
    const qreal width = c.available / c.columns;
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
        const auto &[index, column, top, height] = c.boxes[i];
        const TimelineBox &box = layout.boxes[i];
        EXPECT_EQ(box.index, index) << i;
        EXPECT_EQ(box.column, column) << i;
        EXPECT_DOUBLE_EQ(box.rect.top(), top) << i;
        EXPECT_DOUBLE_EQ(box.rect.height(), height) << i;
        EXPECT_DOUBLE_EQ(box.rect.width(), width) << i;
        EXPECT_DOUBLE_EQ(box.rect.left(), kTimelineLabelWidth + column * width) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, TimelineGeometry,
    ::testing::Values(
        BoxCase{"QuarterPastEightAtThirtyMinutes", {at("08:15", "09:45")}, 2, 450, 1, {{0, 0, 1040.25, 187.5}}},
        BoxCase{"MidnightAtFifteenMinutes", {at("00:00", "00:30")}, 4, 1160, 1, {{0, 0, 9, 125}}},
        BoxCase{"ThreeAtTenSideBySide",
                {at("10:00", "11:00"), at("10:00", "11:00"), at("10:00", "11:00")},
                1,
                450,
                3,
                {{0, 0, 634, 62.5}, {1, 1, 634, 62.5}, {2, 2, 634, 62.5}}},
        // The 10:30 box overlaps all three: a fourth column, not over the first box.
        BoxCase{"AFourthFromHalfPastTakesTheFreeColumn",
                {at("10:00", "11:00"), at("10:00", "11:00"), at("10:00", "11:00"), at("10:30", "11:30")},
                1,
                450,
                4,
                {{0, 0, 634, 62.5}, {1, 1, 634, 62.5}, {2, 2, 634, 62.5}, {3, 3, 665.25, 62.5}}},
        // A later box whose overlaps ended takes the lowest column again.
        BoxCase{"ALowerColumnFreedByAnEarlierEnd",
                {at("09:00", "10:00"), at("09:30", "11:00"), at("10:00", "10:45")},
                1,
                450,
                3,
                {{0, 0, 571.5, 62.5}, {1, 1, 602.75, 93.75}, {2, 0, 634, 46.875}}},
        BoxCase{"TouchingBoxesTakeTheFullWidth",
                {at("09:00", "10:00"), at("10:00", "11:00")},
                1,
                450,
                1,
                {{0, 0, 571.5, 62.5}, {1, 0, 634, 62.5}}},
        BoxCase{"UnreadableOrReversedTimesDrawNothing",
                {at("9h", "10:00"), at("10:00", "09:00"), at("11:00", "11:00"), at("", ""), at("25:00", "26:00"),
                 at("12:00", "12:xx"), at("12:00", "13:00"), at("12:30", "12:61"), at("-1:00", "01:00")},
                1,
                450,
                1,
                {{6, 0, 759, 62.5}}},
        BoxCase{"EmptyDay", {}, 1, 450, 1, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TimelineRows, OneRowPerStepWithLabelsOnFullHours)
{
    for (const auto &[step, scale, rows] : {std::tuple{60, 1.0, 24}, std::tuple{30, 2.0, 48}, std::tuple{15, 4.0, 96}}) {
        const std::vector<TimelineRow> grid = timelineRows(step, scale);
        ASSERT_EQ(int(grid.size()), rows) << step;
        EXPECT_DOUBLE_EQ(grid.at(0).top, 0);
        // 00:15 at the 15-minute scale: a quarter of 250, 9 lower.
        if (step == 15) {
            EXPECT_DOUBLE_EQ(grid.at(1).top, 62.5 + 9);
            EXPECT_EQ(grid.at(1).minute, 15);
            EXPECT_EQ(grid.back().hour, 23);
            EXPECT_EQ(grid.back().minute, 45);
        }
        EXPECT_DOUBLE_EQ(grid.at(std::size_t(60 / step)).top, 62.5 * scale);
    }
    EXPECT_EQ(timelineDayHeight(1), 1550);
    EXPECT_EQ(timelineDayHeight(2), 3050);
    EXPECT_EQ(timelineDayHeight(4), 6050);
}

TEST(TimelineRandomDays, OverlappingActivitiesNeverOverlapOnScreen)
{
    std::mt19937 random(20261215);
    for (int dayIndex = 0; dayIndex < 400; ++dayIndex) {
        std::uniform_int_distribution<int> count(0, 12);
        std::uniform_int_distribution<int> startStep(0, 95);
        std::uniform_int_distribution<int> length(1, 16);
        std::vector<Actividad> day;
        const int n = count(random);
        for (int i = 0; i < n; ++i) {
            const int start = startStep(random) * 15;
            const int end = std::min(24 * 60 - 1, start + length(random) * 15);
            day.push_back(at(qPrintable(clock(start)), qPrintable(clock(end))));
        }
        const qreal scale = std::array<qreal, 3>{1, 2, 4}[std::size_t(dayIndex % 3)];
        const qreal available = dayIndex % 2 ? 370 : 1150;
        const TimelineLayout layout = timelineBoxes(day, scale, available);
        ASSERT_EQ(layout.boxes.size(), day.size());
        for (const TimelineBox &box : layout.boxes) {
            EXPECT_LT(box.column, layout.columns) << "day " << dayIndex;
            EXPECT_GT(box.rect.height(), 0);
        }
        for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
            for (std::size_t j = i + 1; j < layout.boxes.size(); ++j) {
                const TimelineBox &a = layout.boxes[i];
                const TimelineBox &b = layout.boxes[j];
                if (overlapInTime(day[std::size_t(a.index)], day[std::size_t(b.index)])) {
                    EXPECT_FALSE(intersectOnScreen(a.rect, b.rect))
                        << "day " << dayIndex << ": boxes " << a.index << " and " << b.index;
                }
            }
        }
    }
}

// ---- the hour labels ----

// The hour labels read as the interface language writes a time of day, and
// in its order: the digits as typed, a day-period mark on its own side of
// them (after them in Arabic, so at their left; before them in Korean). The
// boxes keep the activity's times as stored.
TEST(TimelineHourLabels, ReadInTheLanguagesOwnFormatAndOrder)
{
    struct Case {
        const char *language;
        const char *sixPm;
        const char *digits;
        int mark; // where the day-period mark stands: -1 left of the digits, 1 right, 0 none
    };
    const Case cases[] = {
        {"en", "6:00 PM", "6:00", 1},          {"de", "18:00", "18:00", 0}, {"ja", "18:00", "18:00", 0},
        {"fr", "18:00", "18:00", 0},           {"ru", "18:00", "18:00", 0}, {"hi", "6:00 PM", "6:00", 1},
        {"zh", "18:00", "18:00", 0},           {"ar", "6:00 \u0645", "6:00", -1},
        {"ko", "\uC624\uD6C4 6:00", "6:00", -1},
    };
    QFont font = QApplication::font();
    font.setPixelSize(12);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        intl::setDefaultLocaleName(QString::fromLatin1(c.language));
        const QString label = timelineHourLabel(18);
        EXPECT_EQ(label, QString::fromUtf8(c.sixPm));
        const QString digits = QString::fromLatin1(c.digits);
        const Qt::LayoutDirection direction = QLocale(QString::fromLatin1(c.language)).textDirection();
        EXPECT_TRUE(readsAsTyped(label, digits, direction, font));
        if (c.mark != 0) {
            const auto middles = glyphMiddles(label, direction, font);
            const qsizetype at = label.indexOf(digits);
            const qsizetype markAt = at == 0 ? label.size() - 1 : 0;
            ASSERT_TRUE(middles[markAt] && middles[at]);
            EXPECT_EQ(*middles[markAt] < *middles[at] ? -1 : 1, c.mark);
        }
        EXPECT_EQ(withoutIsolates(timelineBoxTexts(at("18:00", "19:00")).times), QStringLiteral("18:00 - 19:00"));
    }
    intl::resetMessagesForTests();
}

// ---- the widget ----

class ActivityTimelineTest : public ::testing::Test {
protected:
    void SetUp() override { intl::resetMessagesForTests(); }
};

TEST_F(ActivityTimelineTest, ShowsTheCountAndTheDayForTheScale)
{
    ActivityTimeline timeline({at("08:00", "09:00"), at("10:00", "09:00")}, false, {}, 1, 60);
    timeline.resize(500, 1700);
    timeline.show();
    EXPECT_EQ(timeline.countText(), QStringLiteral("2"));
    EXPECT_EQ(timeline.day()->height(), 1550);
    timeline.setScale(2, 30);
    EXPECT_EQ(timeline.day()->height(), 3050);
    timeline.setActivities({}, false);
    EXPECT_EQ(timeline.countText(), QStringLiteral("0"));
    EXPECT_TRUE(timeline.layout().boxes.empty());
    // The unreadable box is skipped; painting it does not fail.
    timeline.setActivities({at("08:00", "09:00"), at("10:00", "09:00"), at("x", "y")}, true);
    EXPECT_EQ(timeline.layout().boxes.size(), 1u);
    timeline.grab();
}

TEST_F(ActivityTimelineTest, BoxesStayInsideTheDay)
{
    ActivityTimeline timeline({at("10:00", "11:00"), at("10:00", "11:00")}, false, {}, 1, 60);
    timeline.resize(1200, 1700);
    timeline.show();
    const QWidget *day = timeline.day();
    for (const TimelineBox &box : timeline.layout().boxes)
        EXPECT_LE(box.rect.right(), day->width() + 1e-9);
}

// The boxes use the whole width beside the hour labels, whatever stands
// beside the page (the side menu expanded or collapsed, or none), in either
// direction. They once left the expanded menu's width empty beside a
// collapsed one.
TEST_F(ActivityTimelineTest, BoxesTakeTheWholeWidthBesideTheLabels)
{
    struct Case {
        int window;
        int menu; // the width of what stands beside the page
        Qt::LayoutDirection direction;
    };
    for (const Case &c : {Case{1280, 70, Qt::LeftToRight}, Case{1280, 70, Qt::RightToLeft},
                          Case{1280, 250, Qt::LeftToRight}, Case{1280, 250, Qt::RightToLeft},
                          Case{420, 0, Qt::LeftToRight}, Case{420, 0, Qt::RightToLeft}}) {
        SCOPED_TRACE(::testing::Message() << c.window << " wide, menu " << c.menu
                                          << (c.direction == Qt::RightToLeft ? ", right to left" : ""));
        QWidget window;
        window.setLayoutDirection(c.direction);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *menu = new QWidget(&window);
        menu->setFixedWidth(c.menu);
        menu->setVisible(c.menu > 0);
        row->addWidget(menu);
        auto *timeline = new ActivityTimeline({at("10:00", "11:00"), at("10:30", "12:00"), at("13:00", "14:00")},
                                              false, {}, 1, 60, &window);
        row->addWidget(timeline, 1);
        window.resize(c.window, 1700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QWidget *day = timeline->day();
        ASSERT_EQ(day->width(), c.window - c.menu);
        const TimelineLayout layout = timeline->layout();
        ASSERT_EQ(layout.boxes.size(), 3u);
        const qreal beside = day->width() - kTimelineLabelWidth;
        // Two columns (10:00 and 10:30 overlap), sharing the width beside
        // the labels: the first starts at the labels, the second ends at the
        // day's far edge.
        ASSERT_EQ(layout.columns, 2);
        for (const TimelineBox &box : layout.boxes)
            EXPECT_DOUBLE_EQ(box.rect.width(), beside / 2) << box.index;
        const QRectF first = layout.boxes[0].rect;
        const QRectF second = layout.boxes[1].rect;
        if (c.direction == Qt::RightToLeft) {
            EXPECT_DOUBLE_EQ(first.right(), beside);
            EXPECT_DOUBLE_EQ(second.left(), 0);
        } else {
            EXPECT_DOUBLE_EQ(first.left(), kTimelineLabelWidth);
            EXPECT_DOUBLE_EQ(second.right(), day->width());
        }
    }
}

// ---- drawn over the grid ----

class TimelineThemeTest : public ActivityTimelineTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override { applyTheme(darkTheme()); }
};

int colourDistance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

TEST_P(TimelineThemeTest, HourLinesDoNotRunThroughABox)
{
    applyTheme(GetParam() ? darkTheme() : lightTheme());
    // An early activity takes the second column, which is free again at
    // 11:00: there the grid runs on right of the box.
    ActivityTimeline timeline({at("10:00", "12:00", "Yoga"), at("08:00", "10:30", "Pilates")}, false, {}, 1, 60);
    timeline.resize(900, 1700);
    timeline.show();
    ASSERT_EQ(timeline.layout().boxes.size(), 2u);
    const QRectF box = timeline.layout().boxes.front().rect;
    ASSERT_LT(box.right() + 50, timeline.day()->width());
    const QImage day = timeline.day()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The 11:00 line, found right of the box where nothing covers it.
    const int outside = int(box.right()) + 30;
    const int hour = int(11 * kTimelineHourHeight);
    const QRgb page = day.pixel(outside, hour + 30);
    int line = -1;
    int strongest = 0;
    for (int y = hour - 4; y <= hour + 16; ++y) {
        if (const int distance = colourDistance(day.pixel(outside, y), page); distance > strongest) {
            strongest = distance;
            line = y;
        }
    }
    ASSERT_GT(strongest, 30) << "no grid line at 11:00";

    // Inside the box, clear of its text, the line's row is the box's own fill.
    const int inside = int(box.center().x());
    ASSERT_LT(line + 20, box.bottom());
    EXPECT_LE(colourDistance(day.pixel(inside, line), day.pixel(inside, line + 20)), 3)
        << "the line shows through the box at y " << line;
}

INSTANTIATE_TEST_SUITE_P(Themes, TimelineThemeTest, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "Dark" : "Light"); });

// ---- a box too low for its content ----

// A wheel turn over the day; one the day leaves goes on to the scroll area's
// viewport, as Qt passes on a wheel event from the system that a widget ignores.
void wheel(QWidget *day, QScrollArea &area, QPointF at, int notches)
{
    const QPoint angle(0, 120 * notches);
    QWheelEvent event(at, day->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(day, &event);
    if (event.isAccepted())
        return;
    const QPointF onViewport = day->mapTo(area.viewport(), at);
    QWheelEvent passed(onViewport, area.viewport()->mapToGlobal(onViewport), QPoint(), angle, Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area.viewport(), &passed);
}

TEST_F(ActivityTimelineTest, ABoxThatIsTooLowScrollsItsContentThenThePageScrolls)
{
    QScrollArea area;
    area.setWidgetResizable(true);
    // 10:00-10:15 is 15.6 high at scale 1; 12:00-14:00 fits its three lines.
    auto *timeline = new ActivityTimeline({at("10:00", "10:15", "Corto"), at("12:00", "14:00", "Largo")}, false, {}, 1,
                                          60);
    area.setWidget(timeline);
    area.resize(500, 400);
    area.show();
    QScrollBar *page = area.verticalScrollBar();
    page->setValue(500);
    QWidget *day = timeline->day();
    const TimelineLayout boxes = timeline->layout();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    const QPointF shortBox = boxes.boxes[0].rect.center();
    const QPointF longBox = boxes.boxes[1].rect.center();
    const qreal range = timeline->boxScrollRange(0);
    ASSERT_GT(range, 0);
    EXPECT_EQ(timeline->boxScrollRange(1), 0);

    // Down: the short box's content moves, the page stays, up to its end.
    wheel(day, area, shortBox, -1);
    EXPECT_GT(timeline->boxScrollOffset(0), 0);
    EXPECT_EQ(page->value(), 500);
    for (int i = 0; i < 10 && timeline->boxScrollOffset(0) < range; ++i)
        wheel(day, area, shortBox, -1);
    EXPECT_DOUBLE_EQ(timeline->boxScrollOffset(0), range);
    EXPECT_EQ(page->value(), 500);
    day->grab();
    // At its end the page takes the wheel.
    wheel(day, area, shortBox, -1);
    EXPECT_GT(page->value(), 500);
    EXPECT_DOUBLE_EQ(timeline->boxScrollOffset(0), range);

    // Up brings the content back first.
    const int pageAt = page->value();
    wheel(day, area, shortBox, 1);
    EXPECT_LT(timeline->boxScrollOffset(0), range);
    EXPECT_EQ(page->value(), pageAt);

    // A box that fits, and the grid, leave the wheel to the page.
    wheel(day, area, longBox, 1);
    EXPECT_LT(page->value(), pageAt);
    EXPECT_EQ(timeline->boxScrollOffset(1), 0);

    // New activities start unscrolled.
    timeline->setActivities(timeline->activities(), false);
    EXPECT_EQ(timeline->boxScrollOffset(0), 0);
}


// A box's hours, places and responsible keep their typed order in either
// direction; in a right-to-left layout a bare "18:00 - 19:30" drew as
// "19:30 - 18:00".
TEST(TimelineBoxTexts, ReadAsTypedInEitherDirection)
{
    Actividad activity = at("18:00", "19:30", "Yoga");
    activity.aforo = 10;
    activity.usuariosInscritos = {QStringLiteral("ana"), QStringLiteral("bea"), QStringLiteral("carla")};
    activity.authorUsername = QStringLiteral("marta 2");
    const TimelineBoxTexts texts = timelineBoxTexts(activity);
    const QFont font;
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QGuiApplication::setLayoutDirection(direction);
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        EXPECT_TRUE(paintedReadsAsTyped(texts.times, QStringLiteral("18:00 - 19:30"), font));
        EXPECT_TRUE(paintedReadsAsTyped(texts.count, QStringLiteral("3/10"), font));
        EXPECT_TRUE(paintedReadsAsTyped(texts.author, QStringLiteral("marta 2"), font));
        EXPECT_EQ(texts.name, QStringLiteral("Yoga"));
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

} // namespace

} // namespace test_activity_timeline

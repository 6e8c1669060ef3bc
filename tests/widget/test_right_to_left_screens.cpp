// Screens that lay out by the reading direction: the week strip, the day
// timeline, the activity header, the sidebar entries and the top bar, unit
// fields, picture overlays, the stopwatch dial, and Latin text inside a
// right-to-left layout.
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "page/activities/activity_info_parts.h"
#include "page/activities/activity_timeline.h"
#include "page/activities/activity_week_strip.h"
#include "page/crono/crono_widgets.h"
#include "page/fittools/calculator_kit.h"
#include "page/home/shell_widgets.h"
#include "styles/app_theme.h"
#include "support/pixel_measures.h"
#include "widget/kit/display_support.h"
#include "widget/kit/expandable_text.h"
#include "widget/kit/picture_info_card.h"
#include "widget/widget_test_support.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <cstdlib>

#include <gtest/gtest.h>

namespace test_right_to_left_screens {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

struct DirectionCase {
    const char *name;
    Qt::LayoutDirection direction;
};

void PrintTo(const DirectionCase &c, std::ostream *os) { *os << c.name; }

class ScreenDirection : public ::testing::TestWithParam<DirectionCase> {
protected:
    void TearDown() override
    {
        applyTheme(savedTheme_);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        intl::resetMessagesForTests();
        globalCurrentUser = User();
    }

    bool rightToLeft() const { return GetParam().direction == Qt::RightToLeft; }

    // The widget shown in the case's direction at a size.
    void place(QWidget &widget, int width, int height) const
    {
        widget.setLayoutDirection(GetParam().direction);
        widget.resize(width, height);
        widget.show();
        QCoreApplication::processEvents();
    }

private:
    AppTheme savedTheme_ = currentTheme();
};

// On a dark ground for the texts meant for coloured bars.
QImage rendered(QWidget &widget, const QColor &ground = Qt::white)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(ground);
    widget.render(&image);
    return image;
}

int colourDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Columns [left, right] of the pixels darker than mid-grey; right < 0 when none.
std::pair<int, int> inkColumns(const QImage &image, const QRect &within)
{
    int left = INT_MAX;
    int right = -1;
    const QRect area = within.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

} // namespace

TEST_P(ScreenDirection, TheWeekRunsFromTheLeadingSide)
{
    ActivityWeekStrip strip;
    const QDate monday(2026, 12, 14);
    QList<QDate> days;
    for (int i = 0; i < 7; ++i)
        days << monday.addDays(i);
    strip.setDays(days, monday);
    place(strip, 700, ActivityWeekStrip::kHeight);
    const QRectF first = strip.cellRect(0);
    const QRectF last = strip.cellRect(6);
    if (rightToLeft()) {
        EXPECT_GT(first.right(), 690) << "Monday at the right end";
        EXPECT_LT(last.left(), 10);
    } else {
        EXPECT_LT(first.left(), 10) << "Monday at the left end";
        EXPECT_GT(last.right(), 690);
    }

    QSignalSpy tapped(&strip, &ActivityWeekStrip::dayTapped);
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(20, strip.height() / 2));
    ASSERT_EQ(tapped.count(), 1);
    EXPECT_EQ(tapped.at(0).at(0).toDate(), rightToLeft() ? monday.addDays(6) : monday);

    // Dragged towards the trailing side, the next week comes in.
    QSignalSpy swiped(&strip, &ActivityWeekStrip::swiped);
    const QPoint from(350, strip.height() / 2);
    const int drag = ActivityWeekStrip::kSwipeDistance + 10;
    QTest::mousePress(&strip, Qt::LeftButton, {}, from);
    QTest::mouseRelease(&strip, Qt::LeftButton, {}, from + QPoint(rightToLeft() ? drag : -drag, 0));
    ASSERT_EQ(swiped.count(), 1);
    EXPECT_EQ(swiped.at(0).at(0).toInt(), 1);
}

TEST_P(ScreenDirection, TheHourScaleAndTheBoxesStartAtTheLeadingSide)
{
    Actividad yoga;
    yoga.nombreActividad = QStringLiteral("Yoga");
    yoga.horaInicio = QStringLiteral("10:00");
    yoga.horaFin = QStringLiteral("11:00");
    yoga.activo = 1;
    ActivityTimeline timeline({yoga}, false, {}, 1, 60);
    place(timeline, 500, 1700);
    QWidget *day = timeline.day();
    ASSERT_EQ(timeline.layout().boxes.size(), 1u);
    const QRectF box = timeline.layout().boxes.front().rect;
    if (rightToLeft())
        EXPECT_NEAR(box.right(), day->width() - kTimelineLabelWidth, 1) << "the box starts beside the scale";
    else
        EXPECT_NEAR(box.left(), kTimelineLabelWidth, 1) << "the box starts beside the scale";

    // The hour labels: what changes between "6:00" and "06:00" (two formats
    // of one width class, so the labels keep their font and the rows their places).
    intl::setDefaultLocaleName(QStringLiteral("es"));
    const QImage spanish = rendered(*day);
    intl::setDefaultLocaleName(QStringLiteral("de"));
    const QImage german = rendered(*day);
    const QRect labels = changedArea(spanish, german);
    ASSERT_FALSE(labels.isEmpty());
    if (rightToLeft())
        EXPECT_GE(labels.left(), day->width() - kTimelineLabelWidth);
    else
        EXPECT_LE(labels.right(), kTimelineLabelWidth);
}

// The actions button stands at the header's trailing top corner: the
// gradient ends there in the primary colour, so the button keeps its contrast.
TEST_P(ScreenDirection, TheHeaderGradientEndsBehindTheActionsButton)
{
    activity_sheet::ActivityHeaderCard card(nullptr);
    place(card, 360, 120);
    const QImage image = rendered(card);
    const WidgetColors c = WidgetColors::current();
    const int trailing = rightToLeft() ? 24 : 336;
    const int leading = rightToLeft() ? 336 : 24;
    const QColor atActions = image.pixelColor(trailing, 24);
    const QColor atTitle = image.pixelColor(leading, 24);
    EXPECT_LT(colourDistance(atActions, c.primary), colourDistance(atActions, c.secondary));
    EXPECT_LT(colourDistance(atTitle, c.secondary), colourDistance(atTitle, c.primary));
}

// A sidebar entry, the bell and the user chip: the picture leads and the
// text follows right beside it.
TEST_P(ScreenDirection, TheSidebarAndTopBarPicturesLeadTheirTexts)
{
    const MenuOption plain{QStringLiteral("Activities"), QStringLiteral(":/assets/icons/bell.svg"), false, true,
                           QStringLiteral("/activities"), QStringLiteral("3")};
    MenuOption noIcon = plain;
    noIcon.iconAsset.clear();
    MenuOption noText = plain;
    noText.title.clear();
    noText.subtitle.reset();
    const QColor bar(20, 20, 80);
    const auto shot = [&](const MenuOption &option) {
        MenuEntryButton entry(option, false, false);
        place(entry, 250, 48);
        return rendered(entry, bar);
    };
    const QImage whole = shot(plain);
    const QRect icon = changedArea(shot(noIcon), whole);
    const QRect texts = changedArea(shot(noText), whole);
    ASSERT_FALSE(icon.isEmpty());
    ASSERT_FALSE(texts.isEmpty());
    if (rightToLeft()) {
        EXPECT_GE(icon.left(), 250 - 16 - 32 - 1) << "the icon at the right end";
        EXPECT_LT(texts.right(), icon.left());
        EXPECT_GT(texts.right(), icon.left() - 30) << "the title beside the icon";
    } else {
        EXPECT_LE(icon.right(), 16 + 32) << "the icon at the left end";
        EXPECT_GT(texts.left(), icon.right());
        EXPECT_LT(texts.left(), icon.right() + 30) << "the title beside the icon";
    }

    // The label: what changes between two languages' words for it.
    NotificationBell bell(0, true);
    place(bell, 200, 50);
    S::load(AppLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
    const QImage english = rendered(bell, bar);
    S::load(AppLocale{QStringLiteral("de"), std::nullopt, std::nullopt});
    const QRect label = changedArea(english, rendered(bell, bar));
    ASSERT_FALSE(label.isEmpty());
    if (rightToLeft())
        EXPECT_LT(label.right(), 200 - 8 - 34) << "the label left of the bell";
    else
        EXPECT_GT(label.left(), 8 + 34) << "the label right of the bell";

    UserChip chip(QStringLiteral("ana_demo"), QString(), true);
    UserChip nameless(QString(), QString(), true);
    place(chip, 200, 50);
    place(nameless, 200, 50);
    QWidget *avatar = chip.findChildren<QWidget *>(Qt::FindDirectChildrenOnly).value(0);
    ASSERT_NE(avatar, nullptr);
    const QRect name = changedArea(rendered(nameless, bar), rendered(chip, bar));
    ASSERT_FALSE(name.isEmpty()) << "the name shows";
    if (rightToLeft()) {
        EXPECT_EQ(avatar->geometry().right(), 200 - 4) << "the avatar at the right end";
        EXPECT_LT(name.right(), avatar->geometry().left());
        EXPECT_GT(name.right(), avatar->geometry().left() - 20) << "the name beside it";
    } else {
        EXPECT_EQ(avatar->geometry().left(), 3) << "the avatar at the left end";
        EXPECT_GT(name.left(), avatar->geometry().right());
        EXPECT_LT(name.left(), avatar->geometry().right() + 20) << "the name beside it";
    }
    // Turned later, the avatar moves along.
    chip.setLayoutDirection(rightToLeft() ? Qt::LeftToRight : Qt::RightToLeft);
    EXPECT_EQ(avatar->geometry().left(), rightToLeft() ? 3 : 200 - 47);
}

// The calculators' and the lifted-weights sheet's unit stands at the
// trailing end inside the border, and the number keeps out of its way.
TEST_P(ScreenDirection, ACalculatorUnitStandsInsideTheFieldAtItsTrailingEnd)
{
    applyTheme(lightTheme());
    globalCurrentUser.userUnitSystem = QStringLiteral("Metrico");
    for (const bool turnedLater : {false, true}) {
        SCOPED_TRACE(turnedLater ? "turned later" : "built so");
        CalculatorField withUnit(CalculatorField::Unit::Height);
        CalculatorField without(CalculatorField::Unit::None);
        for (CalculatorField *field : {&withUnit, &without}) {
            field->setLabel(QStringLiteral("Height"));
            field->setText(QStringLiteral("180"));
            if (turnedLater) {
                field->setLayoutDirection(rightToLeft() ? Qt::LeftToRight : Qt::RightToLeft);
                field->resize(300, 56);
                field->show();
                QCoreApplication::processEvents();
            }
            place(*field, 300, 56);
        }
        ASSERT_EQ(withUnit.suffix(), QStringLiteral("cm"));
        // The unit: what a field with the same room for it but none lacks.
        without.setTextMargins(withUnit.textMargins());
        const QImage bare = rendered(without);
        const QRect unit = changedArea(bare, rendered(withUnit));
        // The number: what changes when its digits do.
        without.setText(QStringLiteral("888"));
        const QRect number = changedArea(bare, rendered(without));
        ASSERT_FALSE(unit.isEmpty());
        ASSERT_FALSE(number.isEmpty());
        if (rightToLeft()) {
            EXPECT_GE(unit.left(), 12) << "clear of the left border";
            EXPECT_LT(unit.right(), 150);
            EXPECT_GT(number.left(), unit.right() + 3) << "the number keeps out of its way";
        } else {
            EXPECT_LE(unit.right(), 300 - 12) << "clear of the right border";
            EXPECT_GT(unit.left(), 150);
            EXPECT_LT(number.right(), unit.left() - 3) << "the number keeps out of its way";
        }
    }
}

// The (i) button stands at the picture's trailing top corner, the level chip
// at its leading one; on the stopwatch dial the exercise count leads.
TEST_P(ScreenDirection, PictureOverlaysAndTheDialCountsFollowTheDirection)
{
    PictureInfoCard card{QString()};
    auto *chip = new QLabel(QStringLiteral("Level"));
    card.setCornerWidgets(chip, nullptr);
    place(card, 400, 300);
    const QRect button = card.infoButton()->geometry();
    if (rightToLeft()) {
        EXPECT_LT(button.right(), 100);
        EXPECT_GT(chip->geometry().left(), 300);
    } else {
        EXPECT_GT(button.left(), 300);
        EXPECT_LT(chip->geometry().right(), 100);
    }

    CronoDial dial;
    place(dial, 400, 400);
    const QRect exercise = dial.exerciseCountColumn();
    const QRect set = dial.setCountColumn();
    if (rightToLeft())
        EXPECT_GT(exercise.center().x(), set.center().x());
    else
        EXPECT_LT(exercise.center().x(), set.center().x());
}

// The food amount's slider runs mirrored in a right-to-left layout, and its
// filled part with it: from the side where its values start.
TEST_P(ScreenDirection, ASliderFillsFromWhereItsValuesStart)
{
    applyTheme(lightTheme());
    QSlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.setValue(25);
    fillFromLeadingSide(&slider);
    place(slider, 400, 30);
    const QImage image = rendered(slider);
    const QColor fill = currentTheme().scheme.secondary;
    const int y = slider.height() / 2;
    const int start = rightToLeft() ? 380 : 20;
    const int end = rightToLeft() ? 20 : 380;
    EXPECT_LT(colourDistance(image.pixelColor(start, y), fill), 40) << "filled where the values start";
    EXPECT_GT(colourDistance(image.pixelColor(end, y), fill), 80) << "empty past the handle";

    // Turned later, the fill follows.
    slider.setLayoutDirection(rightToLeft() ? Qt::LeftToRight : Qt::RightToLeft);
    QCoreApplication::processEvents();
    const QImage turned = rendered(slider);
    EXPECT_LT(colourDistance(turned.pixelColor(end, y), fill), 40);
}

INSTANTIATE_TEST_SUITE_P(Directions, ScreenDirection,
                         ::testing::Values(DirectionCase{"LeftToRight", Qt::LeftToRight},
                                           DirectionCase{"RightToLeft", Qt::RightToLeft}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Latin text in a right-to-left layout ----

struct LineCase {
    const char *name;
    const char *text;
    Qt::LayoutDirection layout;
    Qt::LayoutDirection reads; // the text's own direction
};

void PrintTo(const LineCase &c, std::ostream *os) { *os << c.name; }

class TextLineDirection : public ::testing::TestWithParam<LineCase> {};

// A line cut with an ellipsis reads in its own direction, so the ellipsis
// and a final full stop stand where its words end, and the line keeps to
// the layout's leading side: drawn as that text alone would be, there.
TEST_P(TextLineDirection, ReadsInItsOwnDirectionAtTheLeadingSide)
{
    const LineCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    QFont font = QGuiApplication::font();
    font.setPixelSize(16);
    const QRectF box(0, 0, 200, 30);
    const QString elided = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width());
    ASSERT_TRUE(elided.endsWith(QChar(0x2026))) << "the text is cut";
    const auto canvas = [] {
        QImage image(200, 30, QImage::Format_ARGB32);
        image.fill(Qt::white);
        return image;
    };
    QImage drawn = canvas();
    {
        QPainter p(&drawn);
        p.setFont(font);
        p.setPen(Qt::black);
        p.setLayoutDirection(c.layout);
        drawTextLine(p, box, Qt::AlignLeft | Qt::AlignVCenter, text, c.layout);
    }
    QImage expected = canvas();
    {
        QPainter p(&expected);
        p.setFont(font);
        p.setPen(Qt::black);
        const Qt::Alignment side = c.layout == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        QTextOption option(side | Qt::AlignAbsolute | Qt::AlignVCenter);
        option.setTextDirection(c.reads);
        option.setWrapMode(QTextOption::NoWrap);
        p.drawText(box, elided, option);
    }
    EXPECT_TRUE(changedArea(expected, drawn).isEmpty()) << "differs in " << changedArea(expected, drawn).x();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextLineDirection,
    ::testing::Values(
        LineCase{"SpanishInArabic", "Entrenamiento funcional en grupo los lunes.", Qt::RightToLeft, Qt::LeftToRight},
        LineCase{"SpanishInEnglish", "Entrenamiento funcional en grupo los lunes.", Qt::LeftToRight, Qt::LeftToRight},
        LineCase{"ArabicInArabic",
                 "\u062a\u062f\u0631\u064a\u0628 \u0648\u0638\u064a\u0641\u064a \u062c\u0645\u0627\u0639\u064a "
                 "\u0641\u064a \u0627\u0644\u0642\u0627\u0639\u0629 \u0627\u0644\u0643\u0628\u064a\u0631\u0629 \u0643\u0644 \u064a\u0648\u0645 \u0627\u062b\u0646\u064a\u0646",
                 Qt::RightToLeft, Qt::RightToLeft},
        LineCase{"ArabicInEnglish",
                 "\u062a\u062f\u0631\u064a\u0628 \u0648\u0638\u064a\u0641\u064a \u062c\u0645\u0627\u0639\u064a "
                 "\u0641\u064a \u0627\u0644\u0642\u0627\u0639\u0629 \u0627\u0644\u0643\u0628\u064a\u0631\u0629 \u0643\u0644 \u064a\u0648\u0645 \u0627\u062b\u0646\u064a\u0646",
                 Qt::LeftToRight, Qt::RightToLeft}),
    [](const auto &info) { return std::string(info.param.name); });

// The rows holding ink, one rectangle per line of text (from the leftmost
// to the rightmost dark pixel in its rows).
std::vector<QRect> inkLines(const QImage &image)
{
    std::vector<QRect> lines;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        const auto [left, right] = inkColumns(image, QRect(0, y, image.width(), 1));
        if (right < 0) {
            inLine = false;
            continue;
        }
        if (!inLine)
            lines.emplace_back(left, y, right - left + 1, 1);
        else
            lines.back() |= QRect(left, y, right - left + 1, 1);
        inLine = true;
    }
    return lines;
}

// A justified Spanish paragraph in an Arabic layout: its full lines run from
// edge to edge, its last line (or its only one) stands at the right.
TEST_P(ScreenDirection, AJustifiedParagraphEndsAtTheLeadingSide)
{
    const QString oneLine = QStringLiteral("Para los s\u00e1bados: carrera suave.");
    const QString twoLines = QStringLiteral("Calienta diez minutos antes de empezar y sube el peso cuando "
                                            "puedas.");
    const auto check = [&](QWidget &widget, bool whole) {
        place(widget, 400, 80);
        const std::vector<QRect> lines = inkLines(rendered(widget));
        ASSERT_EQ(lines.size(), whole ? 1u : 2u);
        if (!whole) {
            EXPECT_LE(lines.front().left(), 3) << "justified";
            EXPECT_GE(lines.front().right(), 396) << "justified";
        }
        const QRect last = lines.back();
        ASSERT_LT(last.width(), 300) << "a short last line";
        if (rightToLeft()) {
            EXPECT_GT(last.left(), 40) << "at the right";
            EXPECT_GE(last.right(), 396);
        } else {
            EXPECT_LE(last.left(), 3) << "at the left";
            EXPECT_LT(last.right(), 360);
        }
    };
    applyTheme(lightTheme());
    for (const bool whole : {true, false}) {
        const QString text = whole ? oneLine : twoLines;
        SCOPED_TRACE(whole ? "one line" : "two lines");
        {
            SCOPED_TRACE("a post's description");
            ExpandableText widget(text);
            check(widget, whole);
        }
        {
            SCOPED_TRACE("a justified text");
            SchemeText widget(text, {.alignment = Qt::AlignJustify, .wrap = true});
            check(widget, whole);
        }
    }
}

// A label of the text's own direction keeps to the layout's leading side,
// also when the direction turns later (a Spanish notification title in the
// Arabic interface stands at the right).
TEST(LeadingSideLabel, FollowsTheLayoutNotTheText)
{
    QLabel label(QStringLiteral("Nueva actividad"));
    keepAtLeadingSide(&label);
    label.resize(400, 30);
    label.setLayoutDirection(Qt::RightToLeft);
    label.show();
    QCoreApplication::processEvents();
    const auto [left, right] = inkColumns(rendered(label), label.rect());
    ASSERT_GE(right, 0);
    EXPECT_GT(left, 200) << "at the right in a right-to-left layout";
    label.setLayoutDirection(Qt::LeftToRight);
    QCoreApplication::processEvents();
    const auto [left2, right2] = inkColumns(rendered(label), label.rect());
    EXPECT_LT(right2, 200) << "at the left again";
    (void)left2;
}

} // namespace test_right_to_left_screens

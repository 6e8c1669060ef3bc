// Widgets that draw themselves in a right-to-left layout.
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "page/checks/check_fields.h"
#include "page/home/menu_options.h"
#include "page/home/shell_widgets.h"
#include "page/users/profile_fields.h"
#include "styles/app_fonts.h"
#include "styles/app_icons.h"
#include "styles/app_style.h"
#include "styles/app_theme.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/display_support.h"
#include "widget/kit/equipment_grid.h"
#include "widget/kit/leading_icon_button.h"
#include "widget/kit/outlined_field.h"
#include "widget/kit/page_scaffold.h"
#include "widget/kit/reading_margins.h"
#include "widget/post/post_content_strips.h"
#include "widget/kit/unit_field.h"
#include "widget/widget_test_support.h"
#include "support/pixel_measures.h"

#include <QDate>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPushButton>
#include <QLocale>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace test_right_to_left {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// How far apart two images of one size are: the summed differences of
// their alpha channels.
long distance(const QImage &a, const QImage &b)
{
    // Only alpha is summed, because the icons compared here are painted in one flat black and
    // their shape lies in the alpha channel alone. The loops run over the size of `a`, so `b` must
    // be at least as large. Two 24 by 24 images can differ by at most 24 * 24 * 255 = 146880, far
    // within a long.
    long sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y)));
    }
    return sum;
}

struct IconCase {
    // True when the drawing is expected to flip in a right-to-left layout, false when it must stay
    // exactly as it is.
    const char *name;
    bool mirrored;
};

// GoogleTest finds this through argument-dependent lookup and prints the name in failure messages
// in place of the raw bytes of the struct.
void PrintTo(const IconCase &c, std::ostream *os) { *os << c.name; }

class IconDirection : public ::testing::TestWithParam<IconCase> {
protected:
    // The layout direction belongs to the whole application, so it is put back here, which also
    // happens when a failed ASSERT leaves the test early.
    void TearDown() override { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }
};

TEST_P(IconDirection, ArrowsTurnWithTheLayoutOtherIconsDoNot)
{
    const IconCase &c = GetParam();
    // One icon object serves both directions: the turn happens between its two pixmap requests, so
    // the direction has to be taken into account when a pixmap is asked for, not just when the
    // icon is made. The fixed black keeps colour out of the comparison.
    const QIcon icon = themedIcon(QString::fromLatin1(c.name), [] { return QColor(Qt::black); });
    const QImage leftToRight = icon.pixmap(QSize(24, 24)).toImage();
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const QImage rightToLeft = icon.pixmap(QSize(24, 24)).toImage();
    // A symmetric drawing equals its own mirror image, so the case that must not turn would pass
    // without showing anything.
    ASSERT_NE(leftToRight, leftToRight.mirrored(true, false)) << "the icon should not be symmetric";
    // An icon that stays put must match pixel for pixel. A turned one is judged by proportion: if
    // it lies 40000 away from the unturned drawing, it must lie less than 10000 away from the
    // mirrored one.
    if (!c.mirrored) {
        EXPECT_EQ(rightToLeft, leftToRight);
        return;
    }
    // Smoothing differs a little between a drawing and its mirror image.
    EXPECT_LT(distance(rightToLeft, leftToRight.mirrored(true, false)), distance(rightToLeft, leftToRight) / 4);
}

// The case name becomes the last part of the test name, where GoogleTest accepts only letters,
// digits and underscores, and each must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Icons, IconDirection,
                         ::testing::Values(IconCase{"arrow_back", true}, IconCase{"arrow_forward", true},
                                           IconCase{"chevron_left", true}, IconCase{"chevron_right", true},
                                           IconCase{"search", false}),
                         [](const auto &info) { return std::string(info.param.name); });

struct FieldCase {
    const char *name;
    // Some tests set this on a single widget and others on the whole application, depending on
    // which of the two the widget under test has to follow.
    Qt::LayoutDirection direction;
};

void PrintTo(const FieldCase &c, std::ostream *os) { *os << c.name; }

class FieldDirection : public ::testing::TestWithParam<FieldCase> {
protected:
    // Needed by the tests that turn the whole application; those that turn only their own widget
    // leave nothing to undo here.
    void TearDown() override { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }
};

// The label rests beside the leading icon and floats onto the border on the
// leading side, in either direction.
TEST_P(FieldDirection, TheLabelStaysOnTheLeadingSideClearOfTheIcon)
{
    const FieldCase &c = GetParam();
    QWidget host;
    host.resize(320, 60);
    auto *field = new OutlinedLineEdit(&host);
    // Only the field is turned while the application stays left to right, so its parts have to
    // follow the widget's own direction.
    field->setLayoutDirection(c.direction);
    field->setLeadingIcon(QStringLiteral("person"));
    field->setGeometry(0, 0, 320, 52);
    host.show();
    QCoreApplication::processEvents();
    const auto *icon = field->findChild<QToolButton *>();
    ASSERT_NE(icon, nullptr);
    const bool rightToLeft = c.direction == Qt::RightToLeft;
    // Comparing two truth values covers both directions in one line: the icon must start in the
    // right half exactly when the layout runs right to left.
    EXPECT_EQ(icon->x() > field->width() / 2, rightToLeft) << "the icon leads";

    // Far wider than the 320 pixel field, so the label takes up whatever room it is given and
    // would run under the icon if that room were not kept free.
    const QString label = QStringLiteral("Wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww");
    // Grabbing the field before and after the label is set leaves the label as the difference
    // between the two images, so its painted place is measured without asking the field for it.
    const QImage bare = field->grab().toImage();
    field->setLabel(label);
    const QRect restingArea = changedArea(bare, field->grab().toImage());
    // A null rectangle intersects nothing, so without this stop a label that was never painted
    // would pass the next check.
    ASSERT_FALSE(restingArea.isNull()) << "the resting label shows";
    EXPECT_FALSE(restingArea.intersects(icon->geometry())) << "the label runs under the icon";

    // The label is taken away before the text goes in, so that `typed` already holds the text and
    // the next difference consists of the floated label alone.
    field->setLabel(QString());
    field->setText(QStringLiteral("a"));
    const QImage typed = field->grab().toImage();
    // Short on purpose: the whole label has to fit in the leading half of the field for the last
    // checks to mean anything.
    field->setLabel(QStringLiteral("Ww"));
    const QRect floated = changedArea(typed, field->grab().toImage());
    ASSERT_FALSE(floated.isNull()) << "the floated label shows";
    // The field is 52 pixels high, so a label resting in its middle would begin well below this
    // limit only if it were not floated; the top edge is what tells the two places apart.
    EXPECT_LT(floated.top(), 12) << "on the border";
    if (rightToLeft) {
        // The left edge is compared here and the right edge in the other branch, so in both
        // directions the whole label, not just a part of it, must lie in the leading half.
        EXPECT_GT(floated.left(), field->width() / 2);
    } else {
        EXPECT_LT(floated.right(), field->width() / 2);
    }
}

// The description field keeps its icon's room on the leading side, whether
// it is built in a right-to-left layout or turned to one later.
TEST_P(FieldDirection, TheTextFieldKeepsTheIconRoomOnTheLeadingSide)
{
    const FieldCase &c = GetParam();
    // The reference editor is given no direction and takes the application's, which is left to
    // right at this point because the fixture restores it after each test.
    OutlinedTextEdit leftToRight;
    leftToRight.setLeadingIcon(QStringLiteral("person"));
    leftToRight.resize(320, 60);
    leftToRight.show();

    OutlinedTextEdit built;
    // Here the direction is known before the icon asks for its room; the third editor gets it only
    // after being shown, so its room has to move across.
    built.setLayoutDirection(c.direction);
    built.setLeadingIcon(QStringLiteral("person"));
    built.resize(320, 60);
    built.show();

    OutlinedTextEdit turned;
    turned.setLeadingIcon(QStringLiteral("person"));
    turned.resize(320, 60);
    turned.show();
    turned.setLayoutDirection(c.direction);
    // Lets the pending show, resize and direction events arrive, so that the viewports have their
    // final places before they are read.
    QCoreApplication::processEvents();

    // `visualRect` returns the rectangle unchanged left to right and mirrors it within the bounds
    // right to left: a viewport at 40 and 270 wide in a field of 320 would be expected at 320 - 40
    // - 270 = 10.
    const QRect expected = QStyle::visualRect(c.direction, leftToRight.rect(), leftToRight.viewport()->geometry());
    // Shows that the reference really is lopsided. With equal room on both sides the mirrored
    // rectangle would be the same one, and the comparisons below would prove nothing about the
    // side.
    EXPECT_GT(leftToRight.viewport()->geometry().left(), 8) << "room for the icon";
    EXPECT_EQ(built.viewport()->geometry(), expected);
    EXPECT_EQ(turned.viewport()->geometry(), expected);
}

// The unit stands inside the field at its trailing end, clear of the border,
// and the text keeps out of its way; also when the direction turns later.
TEST_P(FieldDirection, TheUnitStandsAtTheTrailingEndInsideTheField)
{
    const FieldCase &c = GetParam();
    const bool rightToLeft = c.direction == Qt::RightToLeft;
    // The user record is global and decides which unit is shown, so it is set before the fields
    // are made and cleared again at the end for the tests that follow.
    globalCurrentUser.userUnitSystem = QStringLiteral("Metrico");
    // The two passes differ only in whether the direction is set before the field is sized, shown
    // and loaded or after all of that, when the unit and the margins must be worked out anew.
    for (const bool turnedLater : {false, true}) {
        SCOPED_TRACE(turnedLater ? "turned later" : "built so");
        UnitNumberField field(UnitQuantity::Weight);
        if (!turnedLater)
            field.setLayoutDirection(c.direction);
        field.resize(320, 56);
        field.show();
        field.load(QStringLiteral("70"));
        if (turnedLater)
            field.setLayoutDirection(c.direction);
        QCoreApplication::processEvents();
        ASSERT_EQ(field.unitLabel(), QStringLiteral("kg"));
        // The rectangle is in the field's own coordinates, which is why it can be compared with
        // the field's width directly.
        const QRect unit = field.suffixRect();
        ASSERT_FALSE(unit.isEmpty());
        EXPECT_GE(unit.left(), 8) << "clear of the border";
        // `QRect::right()` is the last column inside the rectangle. In a field 320 wide the limit
        // is 311, which leaves columns 312 to 319 free, the same eight pixels that are asked for
        // on the left.
        EXPECT_LE(unit.right(), field.width() - 9) << "clear of the border";
        // Text margins name physical sides and Qt does not swap them with the direction. The zero
        // checked on the leading side therefore also catches a margin left behind there when the
        // field is turned later.
        const QMargins margins = field.textMargins();
        if (rightToLeft) {
            EXPECT_LT(unit.right(), field.width() / 2);
            EXPECT_GE(margins.left(), unit.width()) << "the text keeps out of the unit";
            EXPECT_EQ(margins.right(), 0);
        } else {
            EXPECT_GT(unit.left(), field.width() / 2);
            EXPECT_GE(margins.right(), unit.width()) << "the text keeps out of the unit";
            EXPECT_EQ(margins.left(), 0);
        }
    }
    globalCurrentUser.userUnitSystem.reset();
}

// The check's weight and measures carry their unit the same way.
TEST_P(FieldDirection, ACheckMeasureCarriesItsUnitAtTheTrailingEnd)
{
    const FieldCase &c = GetParam();
    globalCurrentUser.userUnitSystem = QStringLiteral("Metrico");
    CheckNumberField field(CheckQuantity::Weight, [] { return QStringLiteral("Weight"); });
    field.setLayoutDirection(c.direction);
    field.resize(320, 56);
    // This field is never shown and no events are processed, so the unit's place has to be right
    // from the direction, the size and the loaded value alone.
    field.load(QStringLiteral("70"));
    ASSERT_EQ(field.unitLabel(), QStringLiteral("kg"));
    const QRect unit = field.suffixRect();
    EXPECT_GE(unit.left(), 8) << "clear of the border";
    EXPECT_LE(unit.right(), field.width() - 9) << "clear of the border";
    const bool rightToLeft = c.direction == Qt::RightToLeft;
    // The middle of the unit is in the left half exactly when the layout runs right to left, since
    // lines then end on the left.
    EXPECT_EQ(unit.center().x() < field.width() / 2, rightToLeft);
    // The margin on the trailing side, left when right to left, must be at least as wide as the
    // unit, or a long number would run into it.
    EXPECT_GE(rightToLeft ? field.textMargins().left() : field.textMargins().right(), unit.width());
    globalCurrentUser.userUnitSystem.reset();
}

// The age behind a birth date comes from the date itself, whatever digits
// the language shows it with.
TEST_P(FieldDirection, TheAgeIsReadFromTheDateNotFromItsShownDigits)
{
    const FieldCase &c = GetParam();
    // A default-constructed `QLocale` is a copy of the default locale in force, so this keeps what
    // has to be put back at the end.
    const QLocale saved;
    QLocale::setDefault(QLocale(c.direction == Qt::RightToLeft ? QLocale::Arabic : QLocale::English));
    BirthdateField field;
    field.setLayoutDirection(c.direction);
    // One day more than thirty years back puts the thirtieth birthday on yesterday. The age is 30
    // today and would still be 30 if midnight passed while the test runs.
    const QDate born = QDate::currentDate().addYears(-30).addDays(-1);
    // The explicit format gives plain digits in a fixed order, so the field receives the same kind
    // of text in both cases and only the default locale differs.
    field.setText(born.toString(QStringLiteral("dd-MM-yyyy")));
    // The space is part of what is looked for, so the number must be exactly 30 and not the
    // beginning of a longer one.
    EXPECT_TRUE(field.ageText().startsWith(QStringLiteral("30 "))) << field.ageText().toStdString();
    // The check above is an EXPECT, which carries on after a failure, so this line is reached
    // either way.
    QLocale::setDefault(saved);
}

// A menu entry's icon leads at the edge and its text follows right beside
// it, in either direction.
TEST_P(FieldDirection, AnEntrysIconLeadsAndItsTextFollowsBesideIt)
{
    const FieldCase &c = GetParam();
    LeadingIconButton button(QStringLiteral("Cuenta"));
    button.setLayoutDirection(c.direction);
    button.setIcon(themedIcon(QStringLiteral("person")));
    button.setIconSize(QSize(24, 24));
    button.resize(300, 44);
    // Both rectangles are asked from a button that was never shown, so they must follow from its
    // size, icon size and direction alone.
    const QRect icon = button.iconRect();
    const QRect text = button.textRect();
    if (c.direction == Qt::RightToLeft) {
        EXPECT_GT(icon.left(), button.width() - 60) << "the icon at the leading (right) edge";
        // Since `right()` is the last column inside the text, one is added to reach the first
        // column after it. With a spacing of 8 and an icon starting at 260, the text must end at
        // 251: 251 + 8 + 1 = 260.
        EXPECT_EQ(text.right() + LeadingIconButton::kSpacing + 1, icon.left()) << "the text right beside it";
    } else {
        EXPECT_LT(icon.right(), 60) << "the icon at the leading (left) edge";
        EXPECT_EQ(icon.right() + LeadingIconButton::kSpacing + 1, text.left()) << "the text right beside it";
    }
}

// A single-line text set to the leading side stays there whichever way the
// text itself runs: a Latin user name in a right-to-left layout included.
TEST_P(FieldDirection, ALeadingTextStaysOnTheLeadingSide)
{
    const FieldCase &c = GetParam();
    // One Latin and one Arabic name, each tried in both layouts, give two pairs where the text
    // runs against the layout. Those are the ones where alignment by the text's own direction
    // would show up on the wrong side.
    for (const QString &name : {QStringLiteral("ana_demo"), QString::fromUtf8("\u0623\u0646\u0627")}) {
        SCOPED_TRACE(name.toStdString());
        // Qt reads `AlignLeft` as the leading side and flips it in a right-to-left layout unless
        // `AlignAbsolute` is added, so the same style is expected on the right there.
        SchemeText text(name, SchemeText::Style{18, true, Qt::AlignLeft, false,
                                                [](const WidgetColors &) { return QColor(Qt::black); }});
        text.setLayoutDirection(c.direction);
        text.resize(300, 30);
        QImage image(text.size(), QImage::Format_ARGB32);
        // A new `QImage` holds undefined pixels. The white ground also makes the black text the
        // only dark thing to look for.
        image.fill(Qt::white);
        text.render(&image);
        // The bounds start inverted, so the first dark pixel sets both, and a `right` still at -1
        // means that none was found. The threshold of 128 ignores the paler pixels that smoothing
        // leaves around the letters.
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, 0) << "the text shows";
        if (c.direction == Qt::RightToLeft)
            EXPECT_GT(left, image.width() / 2);
        else
            EXPECT_LT(right, image.width() / 2);
    }
}

// The options of a toggle group run from the leading edge, the first
// outermost, whether the group is built in the direction or the
// application turns to it later.
TEST_P(FieldDirection, TheFirstToggleOptionStandsAtTheLeadingEdge)
{
    const FieldCase &c = GetParam();
    for (const bool turnedLater : {false, true}) {
        SCOPED_TRACE(turnedLater ? "turned later" : "built so");
        if (!turnedLater)
            QGuiApplication::setLayoutDirection(c.direction);
        // No direction is set on the group itself: it is expected to take the application's, both
        // when it is made and when that changes while it is shown.
        ToggleButtonGroup group(QIcon(), {true, false, false}, {}, {"Light", "Dark", "System"}, "Theme", {});
        group.resize(330, 100);
        group.show();
        if (turnedLater)
            QGuiApplication::setLayoutDirection(c.direction);
        QCoreApplication::processEvents();
        const QList<QPushButton *> buttons = group.buttons();
        ASSERT_EQ(buttons.size(), 3);
        const QRect first = buttons.at(0)->geometry();
        const QRect second = buttons.at(1)->geometry();
        const QRect third = buttons.at(2)->geometry();
        // The geometry of a button is relative to its parent, so the parent's own rectangle is the
        // one to measure the distance to the edge against.
        const QRect row = buttons.at(0)->parentWidget()->rect();
        if (c.direction == Qt::RightToLeft) {
            EXPECT_GT(first.left(), second.right());
            EXPECT_GT(second.left(), third.right());
            // Up to ten pixels are allowed between the outermost button and the edge of its row,
            // so the check does not depend on the exact padding.
            EXPECT_LE(row.right() - first.right(), 10) << "the first at the right edge";
        } else {
            EXPECT_LT(first.right(), second.left());
            EXPECT_LT(second.right(), third.left());
            EXPECT_LE(first.left() - row.left(), 10) << "the first at the left edge";
        }
        // The second pass has to start from left to right again; otherwise the direction would
        // already be set when its widget is made, and turning it later would change nothing. The
        // fixture's own reset comes too late for that.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
}

// Equipment tiles fill their rows from the leading side, also after the
// direction turns.
TEST_P(FieldDirection, EquipmentTilesStartAtTheLeadingSide)
{
    const FieldCase &c = GetParam();
    for (const bool turnedLater : {false, true}) {
        SCOPED_TRACE(turnedLater ? "turned later" : "built so");
        if (!turnedLater)
            QGuiApplication::setLayoutDirection(c.direction);
        EquipmentGrid grid(offeredEquipment());
        // Exactly four columns wide, with the height the grid itself asks for at that width. Tiles
        // 0 to 3 should fill the first row, and tile 4 should open the second.
        grid.resize(EquipmentGrid::kColumnWidth * 4, grid.heightForWidth(EquipmentGrid::kColumnWidth * 4));
        grid.show();
        if (turnedLater)
            QGuiApplication::setLayoutDirection(c.direction);
        QCoreApplication::processEvents();
        const QList<EquipmentTile *> &tiles = grid.tiles();
        // Tiles 0, 1 and 4 are read below, so the list has to be long enough before it is indexed.
        ASSERT_GT(tiles.size(), 5);
        const QRect first = tiles.at(0)->geometry();
        const QRect second = tiles.at(1)->geometry();
        const QRect fifth = tiles.at(4)->geometry();
        EXPECT_GT(fifth.top(), first.bottom()) << "four in a row";
        if (c.direction == Qt::RightToLeft) {
            EXPECT_GT(first.left(), second.right());
            // The last column of the grid is `width() - 1`, so this allows one pixel of slack at
            // the right edge.
            EXPECT_GE(first.right(), grid.width() - 2);
            // The fifth tile must line up with the first: a new row begins at the leading side
            // too, not just the first row.
            EXPECT_EQ(fifth.right(), first.right());
        } else {
            EXPECT_LT(first.right(), second.left());
            EXPECT_EQ(first.left(), 0);
            EXPECT_EQ(fifth.left(), 0);
        }
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
}

// The narrow home grid's first entry stands at the leading side.
TEST_P(FieldDirection, TheHomeGridStartsAtTheLeadingSide)
{
    const FieldCase &c = GetParam();
    for (const bool turnedLater : {false, true}) {
        SCOPED_TRACE(turnedLater ? "turned later" : "built so");
        if (!turnedLater)
            QGuiApplication::setLayoutDirection(c.direction);
        std::vector<MenuOption> options;
        // Four entries are enough for a first row with two tiles in it, and those two are all that
        // the checks compare.
        for (const char *title : {"Today", "Activities", "Coach", "Trainings"})
            options.push_back({.title = QString::fromLatin1(title),
                               .iconAsset = QStringLiteral(":/assets/icons/person.svg"),
                               .isSvg = true});
        HomeGrid grid(options);
        grid.resize(420, 600);
        grid.show();
        if (turnedLater)
            QGuiApplication::setLayoutDirection(c.direction);
        QCoreApplication::processEvents();
        // The tiles are found by object name, where the number is the entry's place in the list,
        // so tile 0 is the first option whatever side it is drawn on.
        const QRect first = grid.findChild<QWidget *>(QStringLiteral("menuTile0"))->geometry();
        const QRect second = grid.findChild<QWidget *>(QStringLiteral("menuTile1"))->geometry();
        if (c.direction == Qt::RightToLeft) {
            EXPECT_GT(first.left(), second.right());
            // In a grid 420 wide the first tile must reach past column 404, the mirror of starting
            // before column 16 in the other direction.
            EXPECT_GT(first.right(), grid.width() - 16);
        } else {
            EXPECT_LT(first.right(), second.left());
            EXPECT_LT(first.left(), 16);
        }
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
}

// A page's floating button stands in the bottom corner where lines end.
TEST_P(FieldDirection, TheFloatingButtonStandsWhereLinesEnd)
{
    const FieldCase &c = GetParam();
    for (const bool turnedLater : {false, true}) {
        SCOPED_TRACE(turnedLater ? "turned later" : "built so");
        if (!turnedLater)
            QGuiApplication::setLayoutDirection(c.direction);
        QWidget host;
        host.resize(400, 600);
        // The host already has its size when the button is made and is not resized afterwards, so
        // in the later pass the direction change alone has to move the button to the other corner.
        QPushButton *button = floatingActionButton(&host, QStringLiteral(":/assets/icons/add.svg"), QStringLiteral("fab"));
        host.show();
        if (turnedLater)
            QGuiApplication::setLayoutDirection(c.direction);
        QCoreApplication::processEvents();
        const QRect at = button->geometry();
        // The last row of a host 600 high is 599, so with a gap of 16 the button must end at 583.
        // Across, in a width of 400, it ends at 383 left to right and begins at 16 right to left.
        EXPECT_EQ(at.bottom(), host.height() - 1 - 16);
        if (c.direction == Qt::RightToLeft)
            EXPECT_EQ(at.left(), 16);
        else
            EXPECT_EQ(at.right(), host.width() - 1 - 16);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
}

// Margins given by the line of reading keep the wider one where lines
// start, for a layout placed at once or later and for a widget, also after
// the direction turns.
TEST_P(FieldDirection, ReadingMarginsLeadWhereLinesStart)
{
    const FieldCase &c = GetParam();
    const bool rightToLeft = c.direction == Qt::RightToLeft;
    for (const bool turnedLater : {false, true}) {
        SCOPED_TRACE(turnedLater ? "turned later" : "built so");
        if (!turnedLater)
            QGuiApplication::setLayoutDirection(c.direction);
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        // The outer layout's default margins would add to every distance measured below, so they
        // are taken away.
        column->setContentsMargins(0, 0, 0, 0);
        auto *row = new QHBoxLayout;
        // The row belongs to no widget yet when it gets its margins, so it cannot know its final
        // direction here. The right sides can only be settled once it has been placed in the
        // column.
        setReadingMargins(row, 16, 0, 4, 0);
        auto *inRow = new QWidget;
        row->addWidget(inRow);
        column->addLayout(row);
        auto *label = new QLabel(QStringLiteral("x"));
        setReadingMargins(label, 12, 0, 0, 0);
        column->addWidget(label);
        host.resize(200, 80);
        host.show();
        // Everything is laid out once before the later turn, so that turn has to correct margins
        // that are already in use.
        QCoreApplication::processEvents();
        if (turnedLater) {
            QGuiApplication::setLayoutDirection(c.direction);
            QCoreApplication::processEvents();
        }
        const QRect placed = inRow->geometry();
        // Distances from the right edge are counted from the last column, 199. With 16 leading and
        // 4 trailing, the widget spans 16 to 195 left to right and 4 to 183 right to left, where
        // 199 - 183 = 16.
        EXPECT_EQ(rightToLeft ? 200 - 1 - placed.right() : placed.left(), 16);
        EXPECT_EQ(rightToLeft ? placed.left() : 200 - 1 - placed.right(), 4);
        // Contents margins name physical sides, so for the label the values are read directly and
        // the expected side is swapped here.
        const QMargins margins = label->contentsMargins();
        EXPECT_EQ(rightToLeft ? margins.right() : margins.left(), 12);
        EXPECT_EQ(rightToLeft ? margins.left() : margins.right(), 0);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
}

// A training's days run from the leading end of their strip, and the strip
// shows that end first; its far end holds the last day.
TEST_P(FieldDirection, DayOneLeadsTheStripWhichStartsThere)
{
    const FieldCase &c = GetParam();
    const bool rightToLeft = c.direction == Qt::RightToLeft;
    std::vector<TrainingDay> days;
    // Eight days without exercises are meant to be wider together than the 340 pixel strip, so
    // that its two ends cannot both be in view and scrolling matters.
    for (int i = 0; i < 8; ++i)
        days.emplace_back(QStringLiteral("Day"), std::vector<TrainingExercise>{});
    for (const bool turnedLater : {false, true}) {
        SCOPED_TRACE(turnedLater ? "turned later" : "built so");
        if (!turnedLater)
            QGuiApplication::setLayoutDirection(c.direction);
        QWidget window;
        window.resize(340, 200);
        auto *strip = new TrainingDayContainer(days, false, &window);
        strip->setGeometry(0, 0, 340, strip->height());
        window.show();
        if (turnedLater)
            QGuiApplication::setLayoutDirection(c.direction);
        QCoreApplication::processEvents();
        QWidget *view = strip->viewport();
        // A tile's own position is relative to its parent, so it is mapped to the viewport to
        // learn where it is really seen after scrolling.
        const auto inView = [view](const QWidget *tile) {
            return QRect(tile->mapTo(view, QPoint(0, 0)), tile->size());
        };
        // A null tile would be dereferenced in `inView`, so the test stops here if either of the
        // first two has not been made.
        ASSERT_NE(strip->tile(0), nullptr);
        ASSERT_NE(strip->tile(1), nullptr);
        const QRect first = inView(strip->tile(0));
        const QRect second = inView(strip->tile(1));
        if (rightToLeft) {
            EXPECT_EQ(first.right(), view->width() - 1) << "day 1 shows at the right end";
            EXPECT_LT(second.right(), first.left());
        } else {
            EXPECT_EQ(first.left(), 0) << "day 1 shows at the left end";
            EXPECT_GT(second.left(), first.right());
        }

        // The value of the scroll bar is taken to count from the leading end in both directions,
        // so its maximum is the far end: the right one left to right, the left one right to left.
        strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
        // Events are processed again before tile 7 is asked for, so whatever the strip does in
        // answer to scrolling has taken place.
        QCoreApplication::processEvents();
        ASSERT_NE(strip->tile(7), nullptr) << "the far end made";
        const QRect last = inView(strip->tile(7));
        if (rightToLeft)
            EXPECT_EQ(last.left(), 0) << "the last day at the far (left) end";
        else
            EXPECT_EQ(last.right(), view->width() - 1) << "the last day at the far (right) end";
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
}

// Every `FieldDirection` test runs once in each direction. The left-to-right run shows that the
// expectations hold in the plain case too.
INSTANTIATE_TEST_SUITE_P(Directions, FieldDirection,
                         ::testing::Values(FieldCase{"LeftToRight", Qt::LeftToRight},
                                           FieldCase{"RightToLeft", Qt::RightToLeft}),
                         [](const auto &info) { return std::string(info.param.name); });

// Runs a test in the language whose code is the parameter. Strings, fonts, layout direction and
// theme are all application-wide, so they are set before the test builds its widgets and undone
// after it.
class DayTileTexts : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        const QString code = QString::fromLatin1(GetParam());
        S::load(AppLocale{code, std::nullopt, std::nullopt});
        applyLanguageFonts(code);
        // The direction follows from the language itself: of the codes used below only "ar" runs
        // right to left.
        QGuiApplication::setLayoutDirection(QLocale(code).textDirection());
        applyTheme(lightTheme());
    }

    void TearDown() override
    {
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        applyLanguageFonts(QStringLiteral("en"));
        // Clears the application's style sheet along with the theme, so that later tests do not
        // draw or measure with what was set here.
        qApp->setStyleSheet(QString());
        resetThemeInForce();
        intl::resetMessagesForTests();
    }
};

// A day tile's lines fit it one under the other in the font it draws them
// with, and the count at its foot always shows whole: only its label gives
// way, and only when the whole line does not fit.
TEST_P(DayTileTexts, TheExerciseCountShowsWhole)
{
    // One count of a single digit and one of two digits, since the room left for the label shrinks
    // as the number grows.
    for (const int count : {5, 12}) {
        SCOPED_TRACE(count);
        // The parentheses matter: they pick the constructor that makes `count` copies of one
        // exercise, so the number at the foot of the tile is known in advance.
        const std::vector<TrainingExercise> entries(std::size_t(count),
                                                    TrainingExercise(qint64(1), QStringLiteral("10")));
        QWidget window;
        window.resize(400, 200);
        auto *strip = new TrainingDayContainer({TrainingDay(QStringLiteral("Upper body and core"), entries)}, false,
                                               &window);
        strip->setGeometry(0, 0, 400, strip->height());
        window.show();
        QCoreApplication::processEvents();
        // The cast gives null for a missing tile as well as for one of another type, so the single
        // check after it covers both.
        const auto *tile = qobject_cast<StripTile *>(strip->tile(0));
        ASSERT_NE(tile, nullptr);
        const std::vector<StripTile::TextLine> lines = tile->textLines();
        ASSERT_EQ(lines.size(), 3u);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(i);
            const StripTile::TextLine &line = lines[i];
            EXPECT_TRUE(tile->rect().contains(line.box));
            // The text is measured in the very font the line is drawn with; the fonts vary with
            // the language, so a fixed width would not do.
            EXPECT_LE(QFontMetrics(line.font).horizontalAdvance(line.shown), line.box.width());
            EXPECT_GE(line.box.height(), QFontMetrics(line.font).height());
            if (i > 0) {
                // The first line has none above it to compare with. For the others, strictly
                // greater means that two boxes may touch but not share a row of pixels.
                EXPECT_GT(line.box.top(), lines[i - 1].box.bottom()) << "one under the other";
            }
        }
        const StripTile::TextLine &foot = lines.back();
        // This is the line before any shortening, to be held against what is actually shown.
        const QString full = tile->texts().back();
        // With the space in front, a count of 5 cannot be satisfied by a longer number that ends
        // in 5. `QString::number` gives plain digits, so those are expected in Arabic and Hindi as
        // well.
        EXPECT_TRUE(foot.shown.endsWith(u' ' + QString::number(count))) << foot.shown.toStdString();
        // Shortening is allowed only when it is needed. In a box 120 wide a line of 110 must
        // appear in full, while one of 130 may lose part of its label but still has to end in the
        // count.
        if (QFontMetrics(foot.font).horizontalAdvance(full) <= foot.box.width()) {
            EXPECT_EQ(foot.shown, full);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, DayTileTexts, ::testing::Values("en", "de", "ja", "ar", "hi"),
                         [](const auto &info) { return std::string(info.param); });

// Where a button's yellow icon and its light text were painted.
struct IconAndText {
    // The bounds start inverted so that the first matching pixel sets both sides; a right bound
    // still at -1 means that the part was not found.
    int iconLeft = INT_MAX, iconRight = -1, textLeft = INT_MAX, textRight = -1;
};

IconAndText paintedParts(const QImage &image)
{
    IconAndText found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The icon has to be tested for first. Pure yellow has a lightness of (255 + 0) / 2,
            // about 127, which is over the limit of 120 used for text, so in the other order the
            // icon would be counted as text.
            if (pixel.red() > 200 && pixel.green() > 200 && pixel.blue() < 80) {
                found.iconLeft = std::min(found.iconLeft, x);
                found.iconRight = std::max(found.iconRight, x);
            } else if (pixel.lightness() > 120) {
                // Counts white text on black, including the brighter half of its smoothed edges,
                // while the dark ground stays out.
                found.textLeft = std::min(found.textLeft, x);
                found.textRight = std::max(found.textRight, x);
            }
        }
    }
    return found;
}

struct ButtonCase {
    const char *name;
    // Makes the button with this icon and text.
    std::function<QAbstractButton *(const QIcon &, const QString &)> make;
    // The pair stands in the middle (else at the leading edge).
    bool centred;
};

void PrintTo(const ButtonCase &c, std::ostream *os) { *os << c.name; }

// There is no `TearDown` here: the test puts the direction and the style sheet back itself, before
// its first check can end it.
class ButtonDirection : public ::testing::TestWithParam<ButtonCase> {};

// A button's icon and right-to-left text stand together, the icon leading,
// as they do left to right: a push button's in its middle, a tool button's
// with the text beside its icon from the leading edge.
TEST_P(ButtonDirection, IconAndArabicTextStayTogetherWithTheIconLeading)
{
    const ButtonCase &c = GetParam();
    AppStyle::install();
    // Kept so that the sheet that was in force can be put back once the picture is taken.
    const QString sheet = qApp->styleSheet();
    // On a black ground without a border, the yellow icon and the white text are the only bright
    // things, which is what `paintedParts` relies on to tell them apart.
    qApp->setStyleSheet(QStringLiteral("QPushButton, QToolButton { background: black; color: white; border: none; "
                                       "padding: 8px; }"));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    QPixmap yellow(24, 24);
    yellow.fill(Qt::yellow);
    // The button has no parent, so the pointer owns it and deletes it at the end of the test.
    std::unique_ptr<QAbstractButton> button(
        c.make(QIcon(yellow), QString::fromUtf8("\u062a\u062f\u0631\u0651\u0628 \u0627\u0644\u0622\u0646")));
    button->setIconSize(QSize(24, 24));
    button->resize(300, 44);
    // `grab` paints the button into a pixmap without it having to be shown. From here on the
    // checks use the image alone, so the settings can be restored at once.
    const QImage image = button->grab().toImage();
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    qApp->setStyleSheet(sheet);

    const IconAndText found = paintedParts(image);
    // Both parts must have been found; otherwise the bounds still hold their starting values and
    // the distances below mean nothing.
    ASSERT_GE(found.iconRight, 0);
    ASSERT_GE(found.textRight, 0);
    EXPECT_LT(found.textRight, found.iconLeft) << "the icon leads on the right";
    // Being in the right order is not enough: an icon at one edge and text at the other would pass
    // that check, so the gap between them is limited too.
    EXPECT_LT(found.iconLeft - found.textRight, 16) << "the text stands beside the icon";
    // A centred pair spanning columns 100 to 201 has its middle at 150, half of the width of 300.
    // At the leading edge, a 24 pixel icon inside 8 pixels of padding would start at 300 - 8 - 24
    // = 268, past the limit of 252.
    if (c.centred)
        EXPECT_LT(std::abs((found.textLeft + found.iconRight) / 2 - image.width() / 2), 12) << "together in the middle";
    else
        EXPECT_GT(found.iconLeft, image.width() - 48) << "at the leading edge";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ButtonDirection,
    ::testing::Values(ButtonCase{"PushButton",
                                 [](const QIcon &icon, const QString &text) -> QAbstractButton * {
                                     return new QPushButton(icon, text);
                                 },
                                 true},
                      ButtonCase{"ToolButtonWithTextBeside",
                                 [](const QIcon &icon, const QString &text) -> QAbstractButton * {
                                     auto *button = new QToolButton;
                                     button->setIcon(icon);
                                     button->setText(text);
                                     // A tool button shows only its icon by default, so without
                                     // this no text would be painted and the test would have
                                     // nothing to compare.
                                     button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                                     button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
                                     // Without a parent the button belongs to the caller, which
                                     // puts it into a `unique_ptr`.
                                     return button;
                                 },
                                 false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

struct ParagraphCase {
    const char *name;
    const char *text;
    // The direction of the interface, which is also the answer expected when the text has no
    // letter that decides.
    Qt::LayoutDirection app;
    Qt::LayoutDirection reads;
};

void PrintTo(const ParagraphCase &c, std::ostream *os) { *os << c.name; }

class ParagraphDirection : public ::testing::TestWithParam<ParagraphCase> {
protected:
    void TearDown() override { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }
};

// A user's paragraph reads the way its first letter does, so a Spanish
// description in the Arabic interface keeps its full stop at its end.
TEST_P(ParagraphDirection, FollowsTheFirstLetter)
{
    const ParagraphCase &c = GetParam();
    // Set before the question is asked, because the interface's direction is the fallback for a
    // text that decides nothing.
    QGuiApplication::setLayoutDirection(c.app);
    EXPECT_EQ(paragraphDirection(QString::fromUtf8(c.text)), c.reads);
}

// Where a letter decides, the interface runs the other way, so falling back to it would fail. In
// "OpeningSignsSkipped" the opening sign and the digits are passed over and the "s" decides. In
// "NestedIsolatesBeforeEnglish" the Arabic letter and the "x" lie inside two isolates, both closed
// before the "l" of "liked", which gives left to right.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParagraphDirection,
    ::testing::Values(
        ParagraphCase{"SpanishInArabic", "Dos semanas con el plan nuevo.", Qt::RightToLeft, Qt::LeftToRight},
        ParagraphCase{"ArabicInEnglish", "\u0623\u0633\u0628\u0648\u0639\u0627\u0646 Plan.", Qt::LeftToRight,
                      Qt::RightToLeft},
        ParagraphCase{"OpeningSignsSkipped", "\u00bf12 semanas?", Qt::RightToLeft, Qt::LeftToRight},
        ParagraphCase{"DigitsOnlyTakeTheInterfaces", "12 - 10 - 8", Qt::RightToLeft, Qt::RightToLeft},
        ParagraphCase{"EmptyTakesTheInterfaces", "", Qt::LeftToRight, Qt::LeftToRight},
        // An isolated value is passed over: the text around it decides.
        ParagraphCase{"IsolatedNameBeforeArabic", "\u2068Anna\u2069 \u0623\u0633\u0628\u0648\u0639", Qt::LeftToRight,
                      Qt::RightToLeft},
        ParagraphCase{"NestedIsolatesBeforeEnglish", "\u2068\u0623\u2066x\u2069\u2069 liked", Qt::RightToLeft,
                      Qt::LeftToRight},
        ParagraphCase{"OnlyIsolatedTakesTheInterfaces", "\u2068Anna\u2069", Qt::RightToLeft, Qt::RightToLeft}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace test_right_to_left

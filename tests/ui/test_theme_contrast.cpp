// Every text and icon of both themes stands out from what it is drawn on:
// 4.5:1 for text, 3:1 for large text and for icons.

#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "model/training.h"
#include "page/activities/activity_info_parts.h"
#include "page/exercises/exercise_page.h"
#include "page/fittools/tools_1rm_section.h"
#include "page/fittools/utils_page.h"
#include "page/trainings/training_days.h"
#include "page/users/user_settings_support.h"
#include "styles/app_theme.h"
#include "styles/contrast.h"
#include "support/theme_restorer.h"
#include "support/wait_until.h"
#include "widget/kit/display_support.h"
#include "widget/kit/social_links.h"
#include "widget/kit/user_popup_menu.h"

#include <QImage>
#include <QMap>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace test_theme_contrast {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

enum class Use { Text, LargeText, Icon };

// Gives the ratio a pair has to reach. A value that is neither Text nor LargeText falls through to
// the icon ratio, so a new kind of use needs its own branch here.
double least(Use use)
{
    return use == Use::Text ? kTextContrast : use == Use::LargeText ? kLargeTextContrast : kIconContrast;
}

// Scales the colour's own opacity instead of replacing it: a colour already at 0.5, taken at 0.4,
// ends at 0.2. The colour comes in by value, so the theme's copy stays as it is.
QColor alpha(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// The grounds, laid over the surface as the style sheet and the painted
// widgets lay them.
QColor surface(const AppTheme &t) { return t.scheme.surface; }
// Lays 5% of secondary over the surface. As a ground in themePairs() the result has to be opaque,
// since the pair test refuses a ground whose alpha is not 255.
QColor card(const AppTheme &t) { return seenOver(alpha(t.scheme.secondary, 0.05), t.scheme.surface); }
QColor field(const AppTheme &t) { return seenOver(alpha(t.scheme.tertiary, 0.2), t.scheme.surface); }
// The hint colour goes in with the opacity the theme gives it, with no alpha() around it;
// focused() does the same with the focus colour.
QColor hovered(const AppTheme &t) { return seenOver(t.hintColor, t.scheme.surface); }
QColor focused(const AppTheme &t) { return seenOver(t.focusColor, t.scheme.surface); }
QColor fab(const AppTheme &t) { return seenOver(alpha(t.scheme.secondary, 0.9), t.scheme.surface); }
// The accent comes from a link and not from the theme, so this does not fit Pick as it stands;
// themePairs() binds the accent in a lambda.
QColor socialTile(const QColor &accent, const AppTheme &t) { return seenOver(alpha(accent, 0.1), t.scheme.surface); }

using Pick = std::function<QColor(const AppTheme &)>;

// A colour pair: the ink (text or icon) over its ground, named by where it
// is drawn. A translucent ink is taken as seen over its ground.
struct Pair {
    std::string where;
    Use use;
    // A function and not a colour, so that one list serves both themes: the colour is read when
    // the test calls it with the theme in force.
    Pick ink;
    Pick ground;
};

// The fixed pairs come first, then the badges and tiles are added in loops. A colour drawn in a
// new place needs a pair here, because the pair test reads this list and does not look at the
// widgets.
std::vector<Pair> themePairs()
{
    std::vector<Pair> pairs{
        // Text on the page, cards, fields and bars.
        {"body text on the page", Use::Text, [](auto &t) { return t.scheme.onSurface; }, surface},
        {"text on a card", Use::Text, [](auto &t) { return t.scheme.onSurface; }, card},
        {"text typed in a field", Use::Text, [](auto &t) { return t.scheme.onSurface; }, field},
        {"placeholder in a field", Use::Text, [](auto &t) { return t.palette.color(QPalette::PlaceholderText); }, field},
        {"read-only text on the page", Use::Text, [](auto &t) { return t.readOnlyTextColor; }, surface},
        {"read-only text in a field", Use::Text, [](auto &t) { return t.readOnlyTextColor; }, field},
        {"title in the title bar", Use::Text, [](auto &t) { return t.scheme.onSurface; },
         [](auto &t) { return seenOver(alpha(t.scheme.primary, 0.3), t.scheme.surface); }},
        {"text on primary bars and headers", Use::Text, [](auto &t) { return t.scheme.primaryFixed; },
         [](auto &t) { return t.scheme.primary; }},
        {"icon on primary bars", Use::Icon, [](auto &t) { return t.scheme.primaryFixed; },
         [](auto &t) { return t.scheme.primary; }},
        {"selected menu entry", Use::Text, [](auto &t) { return t.secondaryOnPrimary; },
         [](auto &t) { return seenOver(alpha(t.scheme.secondary, 0.1), t.scheme.primary); }},
        {"ringing bell", Use::Icon, [](auto &t) { return t.scheme.secondary; }, [](auto &t) { return t.scheme.primary; }},
        {"unread count badge", Use::Text, [](auto &t) { return t.scheme.onError; }, [](auto &t) { return t.scheme.error; }},
        {"chosen day of the week strip", Use::Text, [](auto &t) { return t.scheme.primary; },
         [](auto &t) { return t.secondaryOnPrimary; }},
        {"activity box in the timeline", Use::Text, [](auto &t) { return alpha(t.scheme.onSurface, 0.8); },
         [](auto &t) { return seenOver(alpha(t.scheme.primary, 0.4), t.scheme.surface); }},
        {"member card waiting for an answer", Use::Text, [](auto &t) { return t.scheme.onSurface; },
         [](auto &t) { return seenOver(alpha(t.scheme.tertiary, 0.5), t.scheme.surface); }},

        // Buttons.
        {"raised button label", Use::Text, [](auto &t) { return t.palette.color(QPalette::ButtonText); },
         [](auto &t) { return t.palette.color(QPalette::Button); }},
        {"raised button label, hovered", Use::Text, [](auto &t) { return t.scheme.primaryFixed; },
         [](auto &t) { return t.scheme.onPrimary.lighter(120); }},
        {"raised button label, pressed", Use::Text, [](auto &t) { return t.scheme.primaryFixed; },
         [](auto &t) { return t.scheme.primary; }},
        {"icon on a raised button", Use::Icon, [](auto &t) { return t.scheme.primaryFixed; },
         [](auto &t) { return t.scheme.onPrimary; }},
        {"text and outlined button label, hovered", Use::Text, [](auto &t) { return t.scheme.onSurface; }, hovered},
        {"text and outlined button label, pressed", Use::Text, [](auto &t) { return t.scheme.onSurface; }, focused},
        {"error button label", Use::Text, [](auto &t) { return t.scheme.onError; }, [](auto &t) { return t.scheme.error; }},
        {"error button label, hovered", Use::Text, [](auto &t) { return t.scheme.onError; },
         [](auto &t) { return t.scheme.error.lighter(115); }},
        {"error button label, pressed", Use::Text, [](auto &t) { return t.scheme.onError; },
         [](auto &t) { return t.scheme.error.darker(115); }},
        {"floating action button icon", Use::Icon, [](auto &t) { return alpha(t.scheme.onSurface, 0.9); }, fab},
        {"filled secondary button label", Use::Text, [](auto &t) { return t.scheme.primaryFixed; },
         [](auto &t) { return t.secondaryFill; }},
        {"chosen equipment or filter tile label", Use::Text, [](auto &t) { return t.scheme.primaryFixed; },
         [](auto &t) { return t.secondaryFill; }},
        {"checked toggle label", Use::Text, [](auto &t) { return t.scheme.onSurface; },
         [](auto &t) { return t.selectedFill; }},
        {"checked toggle label, not editing", Use::Text, [](auto &t) { return t.scheme.onSurface; }, focused},
        {"tool button icon, hovered", Use::Icon, [](auto &t) { return t.scheme.onSurface; }, hovered},
        {"check mark in a checked box", Use::Icon, [](auto &t) { return t.scheme.onSurface; },
         [](auto &t) { return t.scheme.secondary; }},

        // Scheme colours drawn as text and icons.
        {"error message on the page", Use::Text, [](auto &t) { return t.errorText; }, surface},
        {"error message on a card", Use::Text, [](auto &t) { return t.errorText; }, card},
        {"error label in a field", Use::Text, [](auto &t) { return t.errorText; }, field},
        {"label of a focused field", Use::Text, [](auto &t) { return t.secondaryText; }, surface},
        {"selected tab label", Use::Text, [](auto &t) { return t.secondaryText; }, surface},
        {"read more, read less", Use::Text, [](auto &t) { return t.secondaryText; }, surface},
        {"arrows and expand icons on cards", Use::Icon, [](auto &t) { return t.secondaryText; }, card},
        {"menu button on a member card", Use::Icon, [](auto &) { return memberCardIconColor(); }, card},
        {"menu button on a member card waiting for an answer", Use::Icon, [](auto &) { return memberCardIconColor(); },
         [](auto &t) { return seenOver(alpha(t.scheme.tertiary, 0.5), t.scheme.surface); }},
        {"menu button on a post card's header", Use::Icon, [](auto &t) { return t.scheme.secondary; },
         [](auto &t) { return t.scheme.primary; }},
        {"link", Use::Text, [](auto &t) { return t.palette.color(QPalette::Link); }, card},
        {"visited link", Use::Text, [](auto &t) { return t.palette.color(QPalette::LinkVisited); }, surface},
        {"dates and list ends", Use::Text, [](auto &t) { return t.mutedText; }, surface},
        {"dates on a card", Use::Text, [](auto &t) { return t.mutedText; }, card},
        {"last seconds of the stopwatch, 20 px bold", Use::LargeText, [](auto &t) { return t.scheme.secondary; },
         surface},
        {"success message of the activity sheet", Use::Text, [](auto &) { return activity_sheet::successText(); },
         surface},
        {"message on the success strip", Use::Text, [](auto &) { return QColor(Qt::white); },
         [](auto &) { return activity_sheet::kSuccessGreen; }},

        // Selections, menus, tool tips and messages.
        {"selected text", Use::Text, [](auto &t) { return t.palette.color(QPalette::HighlightedText); },
         [](auto &t) { return t.palette.color(QPalette::Highlight); }},
        {"selected day of the date picker", Use::Text, [](auto &t) { return t.scheme.primaryFixed; },
         [](auto &t) { return t.scheme.tertiary; }},
        {"current menu entry", Use::Text, [](auto &t) { return t.scheme.onSurface; }, hovered},
        {"tool tip", Use::Text, [](auto &t) { return t.palette.color(QPalette::ToolTipText); },
         [](auto &t) { return t.palette.color(QPalette::ToolTipBase); }},
        {"snack message", Use::Text, [](auto &t) { return t.scheme.onInverseSurface; },
         [](auto &t) { return t.scheme.inverseSurface; }},
    };
    // The exercise levels' badges, the same in both themes.
    for (const char *level : {"1", "2", "3"}) {
        // Black at alpha 220 of 255 is about 86% opaque, so the test blends it with the badge's
        // colour before measuring. The second lambda keeps the pointer itself, which stays good
        // because it points to a string literal.
        pairs.push_back({std::string("exercise level badge ") + level, Use::Text,
                         [](auto &) { return QColor(0, 0, 0, 220); },
                         [level](auto &) { return exerciseLevelColor(QString::fromLatin1(level)); }});
    }
    // The contact and social tiles: label and icon in the accent over its
    // tint.
    std::vector<SocialLink> links = supportContactLinks();
    // The account links join the contact links, so that the loop below gives the links of both
    // groups their two pairs.
    for (const SocialLink &link : socialAccountLinks())
        links.push_back(link);
    for (const SocialLink &link : links) {
        // Copied out of the link, because the lambdas run after this function has returned and its
        // list of links is gone.
        const QColor accent = link.accent;
        // The part after the last slash names the tile in a failure: a path ending in "/mail.svg"
        // gives "mail.svg".
        const std::string name = link.iconAsset.section(u'/', -1).toStdString();
        pairs.push_back({"tile label " + name, Use::Text, [accent](auto &) { return socialTileInk(accent, kTextContrast); },
                         [accent](auto &t) { return socialTile(accent, t); }});
        // The ink is asked for with the ratio it has to meet, so icon and label may get different
        // inks over the same tint.
        pairs.push_back({"tile icon " + name, Use::Icon, [accent](auto &) { return socialTileInk(accent, kIconContrast); },
                         [accent](auto &t) { return socialTile(accent, t); }});
    }
    return pairs;
}

struct ThemeCase {
    const char *name;
    bool dark;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ThemeCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const ThemeCase &c, std::ostream *os)
{
    *os << c.name;
}

// Runs its tests once for each theme. The restorer is constructed with the fixture, before SetUp
// applies a theme, and destroyed after TearDown has dropped the window, so its life encloses
// whatever a test does with the theme.
class ThemeContrastTest : public ::testing::TestWithParam<ThemeCase> {
protected:
    void SetUp() override
    {
        intl::resetMessagesForTests();
        applyTheme(GetParam().dark ? darkTheme() : lightTheme());
    }
    void TearDown() override
    {
        // The window goes first, so that none of its widgets is left when the user and the
        // messages are reset beneath them.
        window_.reset();
        globalCurrentUser = User();
        intl::resetMessagesForTests();
    }

    const AppTheme &theme() const { return currentTheme(); }

    // Shows the widget alone in a window of the given size.
    template <typename W> W *show(std::unique_ptr<W> widget, QSize size)
    {
        // The raw pointer is taken before the move, which leaves the unique_ptr empty. The fixture
        // owns the widget from then on, so the returned pointer is good until the next show() or
        // TearDown.
        W *shown = widget.get();
        window_ = std::move(widget);
        window_->resize(size);
        window_->show();
        // EXPECT and not ASSERT: ASSERT returns without a value and does not compile in a function
        // that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return shown;
    }

    std::unique_ptr<QWidget> window_;

private:
    ThemeRestorer restorer_;
};

// The commonest colour of an area of a picture, and the strongest contrast
// any pixel there has against it: for an area that holds one text or icon
// on one fill, the contrast of its ink.
struct Ink {
    QColor ground;
    double contrast = 0;
};

// Counts the pixels by colour, takes the most frequent as the ground and then looks for the
// strongest contrast against it. An area outside the picture leaves the ground invalid and the
// contrast 0; an area of one colour gives 1, the sign that no ink is drawn there.
Ink measureInk(const QImage &shot, const QRect &area)
{
    QMap<QRgb, int> counts;
    // Clipping to the picture keeps pixel() within valid coordinates.
    const QRect inside = area & shot.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        // Setting the alpha bits to full makes pixels that differ only in alpha count as one
        // colour.
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[shot.pixel(x, y) | 0xFF000000u];
    }
    Ink ink;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // On equal counts the first colour in the map's order wins, the one with the lowest RGB
        // value, so the result for a picture is the same in every run.
        if (it.value() > most) {
            most = it.value();
            ink.ground = QColor(it.key());
        }
    }
    // The maximum stands for the ink because the smoothed edge pixels of a letter lie between ink
    // and ground; the core of a stroke comes closest to the full colour.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        ink.contrast = std::max(ink.contrast, contrastRatio(QColor(it.key()), ink.ground));
    return ink;
}

// The area a widget covers in its window's picture.
QRect areaIn(const QWidget *widget, const QRect &part)
{
    return QRect(widget->mapTo(widget->window(), part.topLeft()), part.size());
}

// Makes the text of a failure: a contrast of 5.2 on white reads "5.2:1 on #ffffff".
std::string describe(const Ink &ink)
{
    std::ostringstream out;
    out << ink.contrast << ":1 on " << ink.ground.name().toStdString();
    return out.str();
}

} // namespace

TEST_P(ThemeContrastTest, EveryColourPairMeetsItsLeastContrast)
{
    for (const Pair &pair : themePairs()) {
        const QColor ground = pair.ground(theme());
        // A translucent ground has no definite colour to measure against. ASSERT ends the test at
        // such a pair, while a contrast that is too low is noted and the loop goes on.
        ASSERT_EQ(ground.alpha(), 255) << pair.where;
        const QColor ink = seenOver(pair.ink(theme()), ground);
        EXPECT_GE(contrastRatio(ink, ground), least(pair.use))
            << pair.where << ": " << ink.name().toStdString() << " on " << ground.name().toStdString();
    }
}

// The colours made to read keep the scheme's hue, and are the scheme's own
// colour where that already reads.
TEST_P(ThemeContrastTest, ColoursMadeToReadKeepTheSchemesHue)
{
    const AppTheme &t = theme();
    // The flags say in which theme the made colour must equal the scheme's own. False does not
    // demand that they differ; then just the hue and saturation are compared.
    struct Made {
        const char *name;
        QColor made;
        QColor from;
        bool keptInLight;
        bool keptInDark;
    };
    const Made made[] = {
        {"error text", t.errorText, t.scheme.error, true, false},
        {"secondary text", t.secondaryText, t.scheme.secondary, false, true},
        {"tertiary text", t.tertiaryText, t.scheme.tertiary, true, false},
        {"muted text", t.mutedText, t.scheme.outlineVariant, false, true},
        {"secondary on primary", t.secondaryOnPrimary, t.scheme.secondary, false, false},
        {"secondary fill", t.secondaryFill, t.scheme.secondary, false, false},
        {"selected fill", t.selectedFill, t.scheme.secondary, true, false},
    };
    for (const Made &m : made) {
        // hslHue() is -1 for a grey, which has no hue to keep. Its saturation is still compared.
        if (m.from.hslHue() >= 0) {
            EXPECT_NEAR(m.made.hslHue(), m.from.hslHue(), 2) << m.name;
        }
        // The margins of 2 degrees of hue and 0.02 of saturation leave room for the rounding of a
        // colour turned into RGB and back.
        EXPECT_NEAR(m.made.hslSaturationF(), m.from.hslSaturationF(), 0.02) << m.name;
        if (GetParam().dark ? m.keptInDark : m.keptInLight) {
            EXPECT_EQ(m.made.rgba(), m.from.rgba()) << m.name;
        }
    }
}

TEST_P(ThemeContrastTest, TheCalculatorsErrorTextReads)
{
    globalCurrentUser.userUnitSystem = QStringLiteral("Metrico");
    auto *page = show(std::make_unique<UtilsPage>(), {420, 800});
    // The section is shown by its tab, and the wait below makes sure that it and its button are on
    // screen before keys and clicks are sent to them.
    page->tabBar()->tab(UtilsPage::OneRepMax)->click();
    auto *section = static_cast<Tools1rmSection *>(page->section(UtilsPage::OneRepMax));
    ASSERT_TRUE(waitUntil([&] { return section->isVisible() && section->calculateButton()->isVisible(); }));
    // No weight: Calculate shows the error under the field.
    section->repsField()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return section->repsField()->hasFocus(); }));
    // The repetitions are filled in and the weight is left blank, so the missing weight is what
    // Calculate has to complain about.
    QTest::keyClicks(section->repsField(), QStringLiteral("5"));
    QTest::mouseClick(section->calculateButton(), Qt::LeftButton);
    auto *error = section->findChild<QWidget *>(QStringLiteral("weightError"));
    ASSERT_NE(error, nullptr);
    // Being visible is not enough: a label without text would have no ink to measure.
    ASSERT_TRUE(waitUntil([&] { return error->isVisible() && !section->weightError().isEmpty(); }));
    // Measured once the shown error is laid out and drawn: a busy machine
    // may grab the window before its layout has given the error a place.
    Ink ink;
    // The wait's result is not checked. If it runs out, ink holds the last measurement and the
    // check below fails with its numbers. A contrast above 1 means that a second colour, the text,
    // has been drawn.
    waitUntil([&] {
        ink = measureInk(window_->grab().toImage(), areaIn(error, error->contentsRect()));
        return ink.contrast > 1;
    });
    EXPECT_GE(ink.contrast, kTextContrast) << describe(ink);
}

TEST_P(ThemeContrastTest, TheContactTilesLabelsAndIconsRead)
{
    auto *page = show(std::make_unique<UserSettingsSupport>(), {420, 900});
    // At least one tile is needed for tiles.first() below, and waiting for three keeps the test
    // from measuring a page that is half built.
    ASSERT_TRUE(waitUntil([&] { return page->findChildren<SocialTile *>().size() >= 3; }));
    const QList<SocialTile *> tiles = page->findChildren<SocialTile *>();
    ASSERT_TRUE(waitUntil([&] { return tiles.first()->isVisible(); }));
    const QImage shot = window_->grab().toImage();
    for (const SocialTile *tile : tiles) {
        // The icon above, the label below; both clear of the border.
        const Ink icon = measureInk(shot, areaIn(tile, QRect(8, 8, 84, 40)));
        // The icon's area covers y 8 to 47 and the label's y 58 to 91, so neither takes in the
        // other's ink. The numbers follow the tile's layout and have to move with it.
        const Ink label = measureInk(shot, areaIn(tile, QRect(8, 58, 84, 34)));
        EXPECT_GE(icon.contrast, kIconContrast) << tile->link().label.toStdString() << " icon " << describe(icon);
        EXPECT_GE(label.contrast, kTextContrast) << tile->link().label.toStdString() << " label " << describe(label);
    }
}

TEST_P(ThemeContrastTest, TheAddDayButtonsPlusReadsOnItsFill)
{
    Training training;
    auto *view = show(std::make_unique<TrainingDaysView>(training), {420, 600});
    view->setEditing(true);
    // The button is tested for null first, since it may not exist until editing has taken effect.
    ASSERT_TRUE(waitUntil([&] { return view->addButton() && view->addButton()->isVisible(); }));
    // The fill is measured two pixels inside the button's edge, to leave out its border. The plus
    // is read from the icon itself and not from the grabbed button, so the two colours are found
    // independently.
    QPushButton *add = view->addButton();
    // The fill: the commonest colour of the button as drawn.
    const QColor fill = measureInk(window_->grab().toImage(), areaIn(add, add->rect().adjusted(2, 2, -2, -2))).ground;
    // The plus: the most opaque pixel of the icon the button draws.
    const QImage plus = add->icon().pixmap(add->iconSize()).toImage();
    // Starts invalid, so the first pixel is taken whatever its alpha; later ones replace it when
    // they are more opaque. The smoothed edges of the plus are partly transparent and so lose to
    // its core.
    QColor ink;
    for (int y = 0; y < plus.height(); ++y) {
        for (int x = 0; x < plus.width(); ++x) {
            const QColor pixel = plus.pixelColor(x, y);
            if (!ink.isValid() || pixel.alpha() > ink.alpha())
                ink = pixel;
        }
    }
    // An icon without pixels leaves the ink invalid, and a fully transparent one leaves alpha 0.
    // Both end the test here, before a contrast is worked out from no ink.
    ASSERT_TRUE(ink.isValid() && ink.alpha() > 0);
    const QColor seen = seenOver(ink, fill);
    EXPECT_GE(contrastRatio(seen, fill), kIconContrast) << seen.name().toStdString() << " on " << fill.name().toStdString();
}

// The last argument ends the test names in /Light and /Dark. GoogleTest takes letters, digits and
// underscores there, so the name of a further theme must keep to these.
INSTANTIATE_TEST_SUITE_P(Themes, ThemeContrastTest,
                         ::testing::Values(ThemeCase{"Light", false}, ThemeCase{"Dark", true}),
                         [](const ::testing::TestParamInfo<ThemeCase> &info) { return std::string(info.param.name); });

} // namespace test_theme_contrast

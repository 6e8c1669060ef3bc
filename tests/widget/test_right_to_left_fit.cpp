// Texts that read in either direction: multi-line fields align each
// paragraph by its own direction, a drop-down box's value stands at its
// leading side, and painted captions wrap rather than cut where a second
// line fits.
#include "controller/formatting.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "model/diet.h"
#include "page/exercises/exercise_page.h"
#include "page/home/menu_options.h"
#include "page/home/shell_widgets.h"
#include "styles/app_fonts.h"
#include "styles/app_style.h"
#include "styles/app_theme.h"
#include "widget/kit/outlined_field.h"
#include "widget/post/post_content_strips.h"
#include "support/pixel_measures.h"
#include "support/reading_order.h"
#include "support/theme_restorer.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace test_right_to_left_fit {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The interface in a language, as the program switches it: texts, fonts,
// default locale and layout direction; English again at the end.
class InLanguage {
public:
    // Switching is process-wide state, so each test makes this object its first local. Locals die
    // in reverse order, which means the widgets are gone before the destructor switches the
    // application back.
    explicit InLanguage(const QString &code) { use(code); }
    ~InLanguage()
    {
        // The destructor goes to English whatever was active before, so a nested object would not
        // bring back the outer one's language. It also runs when an ASSERT leaves the test body
        // early.
        use(QStringLiteral("en"));
        intl::resetMessagesForTests();
    }
    // A copy would have its own destructor and switch back to English while the first object is
    // still in use.
    InLanguage(const InLanguage &) = delete;
    InLanguage &operator=(const InLanguage &) = delete;

private:
    static void use(const QString &code)
    {
        S::load(AppLocale{code, std::nullopt, std::nullopt});
        applyLanguageFonts(code);
        QLocale::setDefault(localeForLanguage(code));
        // Widgets with no direction of their own follow the application's, and this is what
        // isRightToLeft() and layoutDirection() report in the tests below.
        QGuiApplication::setLayoutDirection(localeForLanguage(code).textDirection());
    }
};

// The escapes keep the source in plain ASCII. fromUtf8 relies on the compiler encoding them as
// UTF-8 in the narrow literal.
const QString kArabicParagraph = QString::fromUtf8("\u062a\u0645\u0631\u064a\u0646 \u0627\u0644\u0635\u062f\u0631");
const QString kEnglishParagraph = QStringLiteral("Bench press");

struct FieldCase {
    const char *language;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FieldCase. Failures then print the language instead of raw bytes.
void PrintTo(const FieldCase &c, std::ostream *os) { *os << c.language; }

class MultiLineField : public ::testing::TestWithParam<FieldCase> {
protected:
    // As a fixture member it outlives the locals of the test body, both the widgets and the
    // language switch.
    ThemeRestorer restorer;
};

// Where the text of a paragraph's first line stands in the field, and the
// room that line has.
struct ParagraphPlace {
    // Both rectangles are in the coordinates of the paragraph's own layout. They can be compared
    // with each other, but not with positions in the viewport.
    QRectF text;
    QRectF room;
};

ParagraphPlace paragraphPlace(const OutlinedTextEdit &field, int block)
{
    const QTextBlock found = field.document()->findBlockByNumber(block);
    // Right after a text change a paragraph may have no lines yet. The empty result has a text
    // width of 0, which callers can poll for.
    if (!found.isValid() || !found.layout() || found.layout()->lineCount() == 0)
        return {};
    const QTextLine line = found.layout()->lineAt(0);
    // naturalTextRect() covers just the glyphs, moved by the alignment, while rect() spans the
    // full width given to the line. The gap between them shows which side the text stands at.
    return {line.naturalTextRect(), line.rect()};
}

// Each paragraph of a description stands at the side it reads from, in
// either interface direction; an empty field puts its cursor at the
// leading side.
TEST_P(MultiLineField, EachParagraphStandsAtTheSideItReadsFrom)
{
    const InLanguage language(QString::fromLatin1(GetParam().language));
    applyTheme(lightTheme());
    QWidget window;
    window.resize(420, 300);
    auto *layout = new QVBoxLayout(&window);
    auto *field = new OutlinedTextEdit(&window);
    field->setLabel(S::current().textDescription());
    field->setMaxLines(6);
    layout->addWidget(field);
    layout->addStretch();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));
    // Read after the window is exposed, since the layout has given the field its real width by
    // then.
    const int width = field->viewport()->width();
    const bool rightToLeft = window.isRightToLeft();

    field->update();
    // Twenty pixels allow for margins: in a viewport 400 wide the cursor must lie beyond 380 when
    // reading from the right, or before 20 when reading from the left.
    if (rightToLeft)
        EXPECT_TRUE(waitUntil([&] { return field->cursorRect().left() > width - 20; }))
            << "an empty field starts at the right: " << field->cursorRect().left();
    else
        EXPECT_TRUE(waitUntil([&] { return field->cursorRect().left() < 20; }))
            << "an empty field starts at the left: " << field->cursorRect().left();

    // The newlines make paragraphs 0, 1 and 2, with the English one between two Arabic ones. A
    // side taken from the interface or carried over from the paragraph before would fail in either
    // language.
    field->setText(kArabicParagraph + u'\n' + kEnglishParagraph + u'\n' + kArabicParagraph);
    // The last paragraph is the one to wait for, because the document is laid out from the top
    // down.
    ASSERT_TRUE(waitUntil([&] { return paragraphPlace(*field, 2).text.width() > 0; }));
    for (const int block : {0, 1, 2}) {
        SCOPED_TRACE(block);
        const ParagraphPlace place = paragraphPlace(*field, block);
        // This gives the flush checks their meaning: a line shrunk to its text would be flush left
        // and flush right at once.
        EXPECT_GT(place.room.width(), width * 0.9) << "the line has the field's width";
        if (block == 1) {
            EXPECT_NEAR(place.text.left(), place.room.left(), 1) << "English flush left";
            // The text must also stay within its half of the line, so the sample paragraphs have
            // to be short compared with the field.
            EXPECT_LT(place.text.right(), place.room.center().x());
        } else {
            EXPECT_NEAR(place.text.right(), place.room.right(), 1) << "Arabic flush right";
            EXPECT_GT(place.text.left(), place.room.center().x());
        }
    }
    // Direction marks added to the text to get the alignment would show up here.
    EXPECT_EQ(field->text(), kArabicParagraph + u'\n' + kEnglishParagraph + u'\n' + kArabicParagraph)
        << "the text itself stays as typed";
}

INSTANTIATE_TEST_SUITE_P(Languages, MultiLineField, ::testing::Values(FieldCase{"en"}, FieldCase{"ar"}),
                         [](const auto &info) { return std::string(info.param.language); });

struct ComboCase {
    // Names the test, because two cases share language and value and differ just in the theme.
    const char *name;
    const char *language;
    bool dark;
    QString value;
};

void PrintTo(const ComboCase &c, std::ostream *os) { *os << c.name; }

class ComboValue : public ::testing::TestWithParam<ComboCase> {
protected:
    ThemeRestorer restorer;
};

// A drop-down box shows its chosen value at its leading side, whatever the
// value's own direction: where its text pixels are drawn.
TEST_P(ComboValue, StandsAtTheLeadingSide)
{
    const ComboCase &c = GetParam();
    const InLanguage language(QString::fromLatin1(c.language));
    applyTheme(c.dark ? darkTheme() : lightTheme());
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new QComboBox(&window);
    // The empty first item gives a picture of the box without text. Both grabs share frame, arrow
    // and background, so their difference is the value alone.
    box->addItems({QString(), c.value});
    layout->addWidget(box);
    window.resize(420, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));
    box->setCurrentIndex(0);
    const QImage blank = box->grab().toImage();
    box->setCurrentIndex(1);
    const QImage shown = box->grab().toImage();
    const QRect text = changedArea(blank, shown);
    // Checked first because a default QRect has left 0 and right -1, which would pass both
    // left-side checks below with nothing drawn.
    ASSERT_FALSE(text.isEmpty());
    const int middle = box->width() / 2;
    // In a box 400 wide, text at the right must start beyond 200 and end beyond 360. At the left
    // it must end before 200 and start before 40.
    if (box->isRightToLeft()) {
        EXPECT_GT(text.left(), middle) << "at the right";
        EXPECT_GT(text.right(), box->width() - 40);
    } else {
        EXPECT_LT(text.right(), middle) << "at the left";
        EXPECT_LT(text.left(), 40);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ComboValue,
    ::testing::Values(ComboCase{"ArabicValueInArabic", "ar", false, QString::fromUtf8("\u0642\u0648\u0629")},
                      ComboCase{"LatinValueInArabic", "ar", true, QStringLiteral("Crossfit")},
                      ComboCase{"ArabicValueInArabicDark", "ar", true, QString::fromUtf8("\u0642\u0648\u0629")},
                      ComboCase{"LatinValueInEnglish", "en", false, QStringLiteral("Crossfit")},
                      ComboCase{"ArabicValueInEnglish", "en", true, QString::fromUtf8("\u0642\u0648\u0629")}),
    [](const auto &info) { return std::string(info.param.name); });

// Passes drawing on to the platform style, keeping the texts it draws.
class RecordingStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style. A fixed base keeps the test independent of
    // the desktop's own style.
    RecordingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole) const override
    {
        drawn.append(text);
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    }

    // Mutable because drawItemText() is const. Texts pile up in drawing order until the test
    // clears them.
    mutable QStringList drawn;
};

struct OrderCase {
    const char *language;
    const char *value;
};

void PrintTo(const OrderCase &c, std::ostream *os) { *os << c.language << ' ' << c.value; }

class ComboValueOrder : public ::testing::TestWithParam<OrderCase> {
protected:
    ThemeRestorer restorer;
};

// A value with separators (a folder's path, a time range) reads as typed in a
// drop-down box of either direction.
TEST_P(ComboValueOrder, ReadsAsTyped)
{
    const OrderCase &c = GetParam();
    const InLanguage language(QString::fromLatin1(c.language));
    applyTheme(lightTheme());
    auto *recording = new RecordingStyle;
    // Declared before the box, since setStyle() does not take ownership and the style must outlive
    // the widget using it. The plain pointer above keeps the recorded texts within reach.
    AppStyle style(recording);
    QComboBox box;
    box.setStyle(&style);
    // Separators have no strong direction, so a right-to-left paragraph can move them:
    // "/home/ana/Pictures" would show its first slash at the far end, and "09:00 - 10:30" would
    // read "10:30 - 09:00".
    const QString value = QString::fromLatin1(c.value);
    box.addItem(value);
    box.resize(300, box.sizeHint().height());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, 20000));
    // Showing the box may already have painted it. Clearing leaves the texts of the grab below,
    // which paints at once.
    recording->drawn.clear();
    box.grab();
    QString shown;
    // The drawn text may carry extra characters around the value, so containing it is enough, and
    // the last match counts. The whole drawn string then goes to the order check.
    for (const QString &text : recording->drawn)
        if (text.contains(value))
            shown = text;
    ASSERT_FALSE(shown.isEmpty()) << recording->drawn.join(u'|').toStdString();
    EXPECT_TRUE(readsAsTyped(shown, value, box.layoutDirection(), box.font()));
}

INSTANTIATE_TEST_SUITE_P(Values, ComboValueOrder,
                         ::testing::Values(OrderCase{"ar", "/home/ana/Pictures"}, OrderCase{"ar", "09:00 - 10:30"},
                                           OrderCase{"en", "/home/ana/Pictures"}),
                         [](const auto &info) {
                             // Paths and times hold characters not allowed in test names, so the
                             // index tells the cases apart: ar_0, ar_1, en_2.
                             return std::string(info.param.language) + "_" + std::to_string(info.index);
                         });

// Lines as a widget paints them: none cut, each within its width, and
// together the whole text.
void expectWhole(const QStringList &lines, const QString &text, const QFont &font, qreal width)
{
    // An ASSERT in a helper leaves just the helper; the calling test carries on with its own
    // checks.
    ASSERT_FALSE(lines.isEmpty());
    for (const QString &line : lines) {
        // U+2026 is the ellipsis that Qt puts in when it elides text.
        EXPECT_FALSE(line.contains(QChar(0x2026))) << line.toStdString();
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(line), width) << line.toStdString();
    }
    // Joining with spaces undoes breaks made at spaces: "one two" and "three" give "one two
    // three". A word split across lines would gain a space and fail.
    EXPECT_EQ(lines.join(u' ').simplified(), text.simplified());
}

class CaptionFit : public ::testing::TestWithParam<const char *> {
protected:
    ThemeRestorer restorer;
};

// The social tile of the 420-wide home grid shows its title whole, under
// its picture, inside the tile.
TEST_P(CaptionFit, HomeTileTitle)
{
    const InLanguage language(QString::fromLatin1(GetParam()));
    applyTheme(lightTheme());
    QWidget window;
    window.resize(420, 800);
    auto *grid = new HomeGrid(buildMenuOptions(), &window);
    grid->setGeometry(0, 0, 420, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));
    MenuTile *social = nullptr;
    // The route identifies the tile in every language, while its title changes with the
    // translation.
    for (MenuTile *tile : grid->tiles())
        if (tile->option().route == QLatin1String("/social"))
            social = tile;
    ASSERT_NE(social, nullptr);
    // Waits for the grid to size its tiles to about a third of its 420 pixels. The font size and
    // room below are derived from this width.
    ASSERT_TRUE(waitUntil([&] { return social->width() > 100 && social->width() < 140; })) << social->width();
    const QStringList lines = social->titleLines();
    QFont title = social->font();
    // This must match the font the tile paints with, or the widths measured mean nothing. A tile
    // 120 wide gives 13.2, rounded to 13 pixels, with 116 pixels of room.
    title.setPixelSize(int(std::lround(social->width() * 0.11)));
    title.setBold(true);
    expectWhole(lines, S::current().menuBarSectionSocial(), title, social->width() - 4);
    // For a tile 120 wide the picture takes 66 pixels. Two lines of 16 pixels would end at 98,
    // which must not exceed the tile's height.
    EXPECT_LE(social->width() * 0.55 + lines.size() * QFontMetricsF(title).height(), social->height())
        << "the lines fit under the picture";
}

// The main-muscle caption over an exercise's picture shows whole.
TEST_P(CaptionFit, MainMuscleCaption)
{
    const InLanguage language(QString::fromLatin1(GetParam()));
    // The names passed here stay the same in each run; the caption under test is compared with the
    // loaded language's label.
    ExerciseTile tile(ExerciseTile::Kind::Muscle, QStringLiteral("pecho"), QStringLiteral("Pecho"), true);
    tile.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile, 20000));
    QFont caption = tile.font();
    caption.setPixelSize(10);
    caption.setBold(true);
    const QStringList lines = tile.captionLines();
    expectWhole(lines, S::current().exerciseMainMuscleLabel(), caption, ExerciseTile::kPicture - 4);
    // The lines together may cover at most half of the picture's height.
    EXPECT_LE(lines.size() * QFontMetricsF(caption).height(), ExerciseTile::kPicture / 2)
        << "the picture still shows";
}

// A meal's mini-card shows the count of its menus whole, the lines inside
// the card one under the other.
TEST_P(CaptionFit, MealCardMenuCount)
{
    const InLanguage language(QString::fromLatin1(GetParam()));
    applyTheme(lightTheme());
    QWidget window;
    window.resize(400, 200);
    auto *strip = new DietMealContainer({DietMeal(QStringLiteral("Breakfast"), {DietMealOption()})}, &window);
    strip->setGeometry(0, 0, 400, strip->height());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));
    auto *tile = qobject_cast<StripTile *>(strip->tile(0));
    ASSERT_NE(tile, nullptr);
    const std::vector<StripTile::TextLine> lines = tile->textLines();
    QStringList count;
    // The first two lines are skipped and the rest belong to the count, however often it wraps: of
    // four lines, 2 and 3 are joined. With no third line the list stays empty and expectWhole()
    // fails.
    for (std::size_t i = 2; i < lines.size(); ++i)
        count.append(lines[i].shown);
    expectWhole(count, tile->texts().back(), lines.back().font, lines.back().box.width());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(tile->rect().contains(lines[i].box));
        if (i > 0) {
            // QRect::bottom() is the last row inside the box, so touching boxes pass: one covering
            // rows 0 to 11 may be followed by one starting at 12.
            EXPECT_GT(lines[i].box.top(), lines[i - 1].box.bottom()) << "one under the other";
        }
    }
}

// The language codes serve as test names too, so a code with a hyphen would need converting first.
INSTANTIATE_TEST_SUITE_P(Languages, CaptionFit, ::testing::Values("en", "hi", "ar"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace

} // namespace test_right_to_left_fit

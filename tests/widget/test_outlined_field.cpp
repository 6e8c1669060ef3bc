// The outlined fields: their outline, their label and their height.
#include "generated/l10n.h"
#include "page/diets/diet_meal_widgets.h"
#include "styles/app_theme.h"
#include "widget/kit/outlined_field.h"
#include "support/theme_restorer.h"
#include "support/pixel_measures.h"
#include "support/wait_until.h"
#include "support/warning_catcher.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <QFrame>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace test_outlined_field {

using namespace trevalo;
using namespace trevalo::testing;

namespace {


// Compares channel by channel with a tolerance below 40, since drawn edges blend with what lies
// behind them. A border channel of 100 accepts 61 to 139, and all three channels have to agree.
bool isBorderColour(QColor pixel, QColor border)
{
    return std::abs(pixel.red() - border.red()) < 40 && std::abs(pixel.green() - border.green()) < 40
           && std::abs(pixel.blue() - border.blue()) < 40;
}

// One combination of theme, field type and focus. The name becomes both the test's suffix and its
// printed parameter.
struct CardCase {
    const char *name;
    bool dark;
    bool textEdit;
    bool focused;
};

// GoogleTest finds this by the parameter's namespace and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const CardCase &c, std::ostream *os) { *os << c.name; }

class FieldInCard : public ::testing::TestWithParam<CardCase> {
protected:
    ThemeRestorer restorer;
};

// A floated label stands in a gap of the outline inside a card, whose
// background is see-through: no line of the border runs through its text.
TEST_P(FieldInCard, TheBorderLeavesTheFloatedLabelClear)
{
    const CardCase &c = GetParam();
    const AppTheme theme = c.dark ? darkTheme() : lightTheme();
    applyTheme(theme);
    QWidget window;
    // The window paints its own background, so the see-through card and the gap in the outline
    // have a defined colour behind them in the grab.
    window.setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(&window);
    auto *card = new QFrame(&window);
    card->setProperty(style::kCard, true);
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    const QString label = QStringLiteral("Repetitions");
    QWidget *field = nullptr;
    if (c.textEdit) {
        auto *edit = new OutlinedTextEdit(card);
        edit->setLabel(label);
        edit->setText(QStringLiteral("Three sets"));
        field = edit;
    } else {
        auto *edit = new OutlinedLineEdit(card);
        edit->setLabel(label);
        // Both kinds of field get text, because the unfocused cases need the label floated without
        // the help of focus.
        edit->setText(QStringLiteral("12"));
        field = edit;
    }
    column->addWidget(field);
    window.resize(360, 160);
    window.show();
    window.activateWindow();
    // Focus takes effect in an active window, so showing and activating are processed before focus
    // is set. The assertion below ends the test if the field didn't reach the wanted state, as the
    // colours and widths that follow depend on it.
    QApplication::processEvents();
    if (c.focused)
        field->setFocus();
    else
        field->clearFocus();
    QApplication::processEvents();
    ASSERT_EQ(field->hasFocus(), c.focused);

    const QImage image = window.grab().toImage();
    // The grab covers the whole window, so the field's own coordinates are shifted by this origin
    // before a pixel is read.
    const QPoint origin = field->mapTo(&window, QPoint());
    // A focused outline is 2 thick and otherwise 1, so rows 8 and 9 are scanned or just row 8. The
    // first check proves that the border really is there; without it, looking at the wrong row
    // would make the label check pass.
    const int borderWidth = c.focused ? 2 : 1;
    const QColor border = c.focused ? theme.focusMarkColor : theme.scheme.secondary;
    // The top border's rows, a little away from the rounded corner.
    for (int row = 8; row < 8 + borderWidth; ++row)
        ASSERT_TRUE(isBorderColour(image.pixelColor(origin.x() + field->width() - 30, origin.y() + row), border))
            << "the border is on row " << row;

    // The floated label's size.
    QFont small = field->font();
    // A font set in pixels reports a point size of -1, hence the fixed 9 as a fallback. Otherwise
    // the label is measured at 0.8 of the field's font, so 10 points become 8.
    small.setPointSizeF(small.pointSizeF() > 0 ? small.pointSizeF() * 0.8 : 9);
    const int textWidth = QFontMetrics(small).horizontalAdvance(label);
    // The label's text starts 4 after the gap's start, 12 from the edge. A
    // focused label is in the border's colour: there a border through it
    // shows as a run as long as the text, the letters only as short ones.
    int crossed = 0;
    int longestRun = 0;
    for (int row = 8; row < 8 + borderWidth; ++row) {
        int run = 0;
        for (int x = 16; x < 16 + textWidth; ++x) {
            const bool onBorder = isBorderColour(image.pixelColor(origin.x() + x, origin.y() + row), border);
            crossed += onBorder;
            // Counts neighbouring border pixels within one row and starts again at each miss: hit,
            // hit, miss, hit gives 1, 2, 0, 1 and a longest run of 2.
            run = onBorder ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
        }
    }
    // The unfocused label has a different colour from the border, so not one border pixel is
    // accepted. With focus the letters themselves match, so just a run of 12 or more counts as a
    // line.
    if (c.focused)
        EXPECT_LT(longestRun, 12) << "a border line under the label's text";
    else
        EXPECT_EQ(crossed, 0) << "border pixels under the label's text";
}

// Covers both field types in both themes without focus, and one focused case for each type. The
// names form part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Themes, FieldInCard,
    ::testing::Values(CardCase{"LineLight", false, false, false}, CardCase{"LineDark", true, false, false},
                      CardCase{"TextLight", false, true, false}, CardCase{"TextDark", true, true, false},
                      CardCase{"LineLightFocused", false, false, true}, CardCase{"TextDarkFocused", true, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Holds a factory rather than a field, because a widget needs a running QApplication and its
// parent window exists only inside the test.
struct PlaceholderCase {
    const char *name;
    std::function<OutlinedLineEdit *(QWidget *)> make;
};

void PrintTo(const PlaceholderCase &c, std::ostream *os) { *os << c.name; }

class FieldPlaceholder : public ::testing::TestWithParam<PlaceholderCase> {
protected:
    ThemeRestorer restorer;
};

// An empty field's placeholder (a serving size, a pattern of repetitions)
// and its label never stand on one another, focused or not.
TEST_P(FieldPlaceholder, ThePlaceholderKeepsClearOfTheLabel)
{
    applyTheme(lightTheme());
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    OutlinedLineEdit *field = GetParam().make(&window);
    column->addWidget(field);
    window.resize(320, 80);
    window.show();
    QApplication::processEvents();
    field->setPlaceholderText(QStringLiteral("200"));
    QPalette palette = field->palette();
    // Pure green sets the placeholder apart from the rest of the field, so its pixels can be found
    // by colour below.
    palette.setColor(QPalette::PlaceholderText, QColor(0, 255, 0));
    field->setPalette(palette);
    const QString label = S::current().foodInformationAmount();
    for (const bool focused : {false, true}) {
        SCOPED_TRACE(focused ? "focused" : "unfocused");
        window.activateWindow();
        QApplication::processEvents();
        if (focused)
            field->setFocus();
        else
            field->clearFocus();
        QApplication::processEvents();
        ASSERT_EQ(field->hasFocus(), focused);
        // The label's area is found by difference: the same field is grabbed without and with its
        // label in the same focus state, and what changed is taken as the label.
        field->setLabel(QString());
        const QImage bare = field->grab().toImage();
        field->setLabel(label);
        const QImage labelled = field->grab().toImage();
        const QRect labelArea = changedArea(bare, labelled);
        // An empty area intersects nothing, so without this check, and the one for the
        // placeholder, the final expectation would pass with nothing drawn.
        ASSERT_FALSE(labelArea.isNull()) << "the label shows";
        QRect placeholderArea;
        for (int y = 0; y < labelled.height(); ++y) {
            for (int x = 0; x < labelled.width(); ++x) {
                const QColor pixel = labelled.pixelColor(x, y);
                // The limits leave room for softened letter edges: (90, 170, 90) still counts as
                // placeholder. Each hit widens one bounding rectangle.
                if (pixel.green() > 160 && pixel.red() < 100 && pixel.blue() < 100)
                    placeholderArea |= QRect(x, y, 1, 1);
            }
        }
        ASSERT_FALSE(placeholderArea.isNull()) << "the placeholder shows";
        EXPECT_FALSE(labelArea.intersects(placeholderArea))
            << "label at y " << labelArea.top() << ".." << labelArea.bottom() << ", placeholder at y "
            << placeholderArea.top() << ".." << placeholderArea.bottom();
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldPlaceholder,
                         ::testing::Values(PlaceholderCase{"Outlined", [](QWidget *parent) {
                                               return new OutlinedLineEdit(parent);
                                           }},
                                           PlaceholderCase{"DietAmount", [](QWidget *parent) {
                                               // The diet form's amount field is an
                                               // OutlinedLineEdit too, so it goes through the same
                                               // checks by way of the base pointer.
                                               return static_cast<OutlinedLineEdit *>(new AmountField(parent));
                                           }}),
                         [](const auto &info) { return std::string(info.param.name); });

// A description field asks for no impossible size while it is built,
// styled and typed in before it shows (as a page builds its form), and while
// it is squeezed; it comes out as high as one built on screen.
TEST(OutlinedTextEditTest, BuildingTypingAndSqueezingAskForNoNegativeSize)
{
    ThemeRestorer restorer;
    const QString typed = QStringLiteral("Three sets of twelve, then rest");
    for (const bool dark : {false, true}) {
        applyTheme(dark ? darkTheme() : lightTheme());
        for (const bool decorated : {false, true}) {
            SCOPED_TRACE(decorated ? "icon and counter" : "plain");
            // Created before any widget of this round, so that warnings raised during construction
            // and styling are caught as well.
            WarningCatcher warnings;
            // Both windows use the same recipe, so a difference in height can come only from when
            // the field was built and how its text went in. The parent must already have a layout.
            auto build = [decorated](QWidget *parent) {
                auto *field = new OutlinedTextEdit(parent);
                field->setLabel(QStringLiteral("Description"));
                if (decorated) {
                    field->setLeadingIcon(QStringLiteral("person"));
                    field->setMaxLength(500);
                }
                parent->layout()->addWidget(field);
                return field;
            };
            QWidget window;
            new QVBoxLayout(&window);
            window.resize(400, 200);
            OutlinedTextEdit *field = build(&window);
            // Characters go in one at a time, so the field adapts to its growing text again and
            // again while the window is still hidden.
            for (const QChar c : typed)
                field->insertPlainText(QString(c));
            EXPECT_GT(field->height(), 0) << "while hidden";
            window.show();
            QApplication::processEvents();

            // The opposite order: this window is shown first, then the field is built in it and
            // receives its text at once. Both windows have the same size, so the heights can be
            // compared.
            QWidget reference;
            new QVBoxLayout(&reference);
            reference.resize(400, 200);
            reference.show();
            OutlinedTextEdit *built = build(&reference);
            built->setText(typed);
            QApplication::processEvents();
            EXPECT_EQ(field->height(), built->height());

            // Shrinks the window to widths that leave hardly any room for the text, then widens it
            // again. Events are processed after each step so that every size is really laid out.
            for (const int width : {120, 40, 8, 400}) {
                window.resize(width, 60);
                QApplication::processEvents();
            }
            for (const QString &warning : WarningCatcher::caught())
                EXPECT_FALSE(warning.contains(QStringLiteral("Negative size"))) << warning.toStdString();
        }
    }
}

// The counter under a field with a limit is drawn on the field's frame: each
// keystroke repaints the part of the frame where it stands.
TEST(OutlinedTextEditTest, TheCounterFollowsEachKeystroke)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new OutlinedTextEdit(&window);
    field->setLabel(QStringLiteral("Descripción"));
    field->setMaxLength(1000);
    layout->addWidget(field);
    window.resize(400, 200);
    window.show();
    // A window that isn't exposed yet gets no paint events, so the watch below would have nothing
    // to see. The wait is limited to 20 seconds.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));
    field->setFocus();
    QApplication::processEvents();

    // Collects the regions the field is asked to repaint. It returns false so that the events
    // still reach the field, which goes on painting and typing as usual.
    struct PaintWatch : QObject {
        QRegion painted;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } watch;
    // Installed on the field and not on its viewport, since the two receive separate paint events
    // and the counter belongs to the frame.
    field->installEventFilter(&watch);
    const QRect inner = field->viewport()->geometry();
    // The strip of frame below the viewport. With the viewport's bottom at 79 and a height of 100
    // it starts at 80 and is 100 - 79 - 1 = 20 high.
    const QRect counter(inner.left(), inner.bottom() + 1, inner.width(), field->height() - inner.bottom() - 1);
    for (const char key : {'a', 'b', 'c'}) {
        // Cleared before each key, so that a repaint caused by the previous one can't satisfy the
        // check.
        watch.painted = QRegion();
        QTest::keyClick(field, key);
        // Repaints are delivered later through the event loop, so the test waits for one that
        // touches the strip instead of checking right after the key.
        EXPECT_TRUE(waitUntil([&] { return watch.painted.intersects(counter); })) << key;
    }
    EXPECT_EQ(field->toPlainText(), QStringLiteral("abc"));
}

} // namespace

} // namespace test_outlined_field

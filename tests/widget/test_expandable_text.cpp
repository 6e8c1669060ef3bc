// The expandable text: folding at three lines, the toggle, and the test
// made again at each width.

#include "widget/kit/expandable_text.h"

#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "widget/widget_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <memory>

namespace test_expandable_text {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Holds no line breaks of its own, so the width alone decides how many lines it takes.
const QString kLongText = QStringLiteral(
    "Warm up for ten minutes, then do four rounds of squats, presses and rows with a minute of rest between "
    "rounds; finish with five minutes of stretching and a short walk to cool down before the next session.");

class ExpandableTextTest : public ::testing::Test {
protected:
    void SetUp() override { intl::resetMessagesForTests(); }

    // The widget is its own window with no layout around it, so the height for the width has to be
    // set by hand here and in resizeTo.
    void make(const QString &text, int width)
    {
        widget = std::make_unique<ExpandableText>(text);
        widget->resize(width, widget->heightForWidth(width));
        widget->show();
    }

    void resizeTo(int width) { widget->resize(width, widget->heightForWidth(width)); }

    // Asks whether the button would show within the widget, which does not depend on the widget
    // itself being on screen.
    bool buttonShown() const { return widget->toggleButton()->isVisibleTo(widget.get()); }
    QString buttonText() const { return widget->toggleButton()->text(); }
    void pressButton() { widget->toggleButton()->click(); }
    int lineHeight() const { return QFontMetrics(widget->font()).lineSpacing(); }

    // The narrowest width at which the long text needs at most `lines` lines.
    int widthFor(int lines) const
    {
        // A separate probe leaves the fixture's widget alone, so this can be called before make().
        ExpandableText probe(kLongText);
        // Goes up from a narrow width, so the first hit is the narrowest to within the step of 2.
        // "At most" means the count can be lower than asked; a test that needs an exact one checks
        // it itself.
        for (int w = 40; w < 4000; w += 2) {
            if (probe.lineCount(w) <= lines)
                return w;
        }
        return 4000;
    }

    // Has no parent to delete it, so the fixture owns it.
    std::unique_ptr<ExpandableText> widget;
};

struct LinesCase {
    const char *name;
    QString text;
    // The full number of lines, also when the text is folded.
    int lines;
    bool folds;
};

void PrintTo(const LinesCase &c, std::ostream *os) { *os << c.name; }

class ExpandableTextLinesTest : public ExpandableTextTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(ExpandableTextLinesTest, FoldsOnlyPastThreeLines)
{
    const LinesCase &c = GetParam();
    make(c.text, 400);
    // lineCount must not be cut by the fold, since the decision to fold rests on it.
    EXPECT_EQ(widget->lineCount(400), c.lines);
    EXPECT_EQ(widget->isFolded(), c.folds);
    EXPECT_EQ(buttonShown(), c.folds);
    if (c.folds) {
        EXPECT_EQ(buttonText(), S::current().buttonReadMore());
    }
    // Folded, only three lines take room (and the button under them).
    const int textLines = std::min(c.lines, ExpandableText::kFoldedLines);
    // A hidden button must take no room; for three lines the height is the text's alone.
    const int button = c.folds ? widget->toggleButton()->sizeHint().height() : 0;
    // Four lines folded come to 3 line heights plus the button. The 3 pixels allow for rounding
    // and margins.
    EXPECT_NEAR(widget->heightForWidth(400), textLines * lineHeight() + button, 3);
}

// Three and four lies the limit. Two empty lines between two words count as lines, so that text
// folds as well.
INSTANTIATE_TEST_SUITE_P(
    Lines, ExpandableTextLinesTest,
    ::testing::Values(LinesCase{"one_line", "Squats", 1, false},
                      LinesCase{"exactly_three", "Squats\nPresses\nRows", 3, false},
                      LinesCase{"exactly_four", "Squats\nPresses\nRows\nLunges", 4, true},
                      LinesCase{"blank_lines_count", "Squats\n\n\nRows", 4, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExpandableTextTest, ReadMoreUnfoldsAndReadLessFoldsAgain)
{
    make(QStringLiteral("Squats\nPresses\nRows\nLunges"), 400);
    const int folded = widget->heightForWidth(400);

    pressButton();
    EXPECT_TRUE(widget->isExpanded());
    EXPECT_FALSE(widget->isFolded());
    EXPECT_EQ(buttonText(), S::current().buttonReadLess());
    // Unfolded, the button stays below the text, as it is the way to fold it again.
    EXPECT_NEAR(widget->heightForWidth(400), 4 * lineHeight() + widget->toggleButton()->sizeHint().height(), 3);
    EXPECT_GT(widget->heightForWidth(400), folded);

    pressButton();
    EXPECT_FALSE(widget->isExpanded());
    EXPECT_TRUE(widget->isFolded());
    EXPECT_EQ(buttonText(), S::current().buttonReadMore());
    // Exactly equal, with no tolerance: folding again must restore the very same height.
    EXPECT_EQ(widget->heightForWidth(400), folded);
}

TEST_F(ExpandableTextTest, WrappedTextFoldsAtTheWidthOfFourLines)
{
    const int three = widthFor(3);
    const int four = widthFor(4);
    // If both widths were the same, the resizing below would test nothing.
    ASSERT_LT(four, three);
    ExpandableText probe(kLongText);
    ASSERT_EQ(probe.lineCount(three), 3);
    ASSERT_EQ(probe.lineCount(four), 4);

    make(kLongText, three);
    EXPECT_FALSE(widget->isFolded()) << "three wrapped lines show whole";
    EXPECT_FALSE(buttonShown());

    // The same widget is resized, not a new one made, so the fold must be worked out again for the
    // new width.
    resizeTo(four);
    EXPECT_TRUE(widget->isFolded()) << "narrowed to four lines, the text folds";
    EXPECT_TRUE(buttonShown());

    resizeTo(three);
    EXPECT_FALSE(buttonShown()) << "widened again, the button goes";
}

TEST_F(ExpandableTextTest, ExpandedStaysExpandedWhenWidened)
{
    const int four = widthFor(4);
    make(kLongText, four);
    pressButton();
    ASSERT_TRUE(widget->isExpanded());

    // Two lines would fit without folding, but the user's choice to expand outlives the change of
    // width, and the button stays with it.
    resizeTo(widthFor(2));
    EXPECT_TRUE(widget->isExpanded());
    EXPECT_TRUE(buttonShown());
    EXPECT_EQ(buttonText(), S::current().buttonReadLess());

    // Once folded, two lines are under the limit of three, so there is nothing left to unfold and
    // the button goes.
    pressButton();
    EXPECT_FALSE(buttonShown()) << "folded at a width where it fits, nothing is cut";
}

TEST_F(ExpandableTextTest, MarkupIsShownAsPlainText)
{
    // A rich-text reading would make one line of this.
    make(QStringLiteral("<b>a</b><br>b<br>c<br>d"), 400);
    // Read as markup, the three break tags would split this into four lines, which is past the
    // fold. As plain text it is one short line.
    EXPECT_EQ(widget->lineCount(400), 1);
    EXPECT_FALSE(widget->isFolded());
}

} // namespace

} // namespace test_expandable_text

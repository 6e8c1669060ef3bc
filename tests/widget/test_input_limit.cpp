// The typing limit of the line and the multi-line fields: what the program
// sets stays whole, the user's typing and pasting stop at the limit, and
// deleting, undoing and the fields' own character rules work on a stored
// text that breaks them.

#include "widget/kit/input_limit.h"
#include "widget/kit/outlined_field.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace test_input_limit {

using namespace trevalo;

namespace {

// The character rule LineField puts on its InputLimit. Digits refuses an edit that would break the
// pattern and keeps the old text, while DigitsOrEmpty answers a non-digit by emptying the whole
// text. TextField takes no Rule, so cases meant for it must use None.
enum class Rule { None, Digits, DigitsOrEmpty };

// AltGr: Ctrl+Alt with a printable text, as some keyboards send it.
enum class Act { Type, AltGr, Paste, Backspace, Undo };

struct Step {
    Act act;
    // Read by Type, AltGr and Paste; Backspace and Undo leave it empty. A Backspace step is one
    // key press, so deleting three characters takes three steps.
    const char *text = "";
};

struct EditCase {
    // Becomes part of the test's name, so it must hold only letters, digits or underscores and be
    // unique across lengthCases() and ruleCases(), which LineEditLimit runs as one list.
    const char *name;
    // A value of -1 means no limit: with it, seven loaded letters grow to ten.
    int maxLength;
    Rule rule;
    // What the program sets.
    const char *loaded;
    // The selection (or, when equal, the cursor) the steps start from.
    int from;
    // Exclusive end of the selection: 1 and 3 in "abcdefg" select "bc".
    int to;
    // May be empty, in which case the test checks just that loading left the text as it was.
    std::vector<Step> steps;
    const char *expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EditCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const EditCase &c, std::ostream *os)
{
    *os << c.name;
}

// One field under test, a line edit with its limit or the multi-line field.
class Field {
public:
    virtual ~Field() = default;
    // The target of the simulated key presses. Pasting and undoing go through the field's own
    // methods instead.
    virtual QWidget *widget() = 0;
    virtual void load(const QString &text) = 0;
    virtual QString text() const = 0;
    virtual void select(int from, int to) = 0;
    virtual void paste() = 0;
    virtual void undo() = 0;
};

class LineField : public Field {
public:
    LineField(int maxLength, Rule rule)
    {
        // The limit is in place before run() loads the text, so a longer loaded text meets an
        // active limit.
        InputLimit *limit = InputLimit::install(&edit_, maxLength);
        // The pattern also matches an empty text, so the field can be cleared.
        if (rule == Rule::Digits)
            limit->allowOnly(QStringLiteral("\\d*"));
        // The filter is given the whole text after the edit, not just the new characters: typing
        // "a" after "12" passes "12a", and the returned empty string replaces it all.
        if (rule == Rule::DigitsOrEmpty)
            limit->filter([](const QString &text) {
                for (const QChar c : text)
                    if (c < u'0' || c > u'9')
                        return QString();
                return text;
            });
    }
    QWidget *widget() override { return &edit_; }
    void load(const QString &text) override { edit_.setText(text); }
    QString text() const override { return edit_.text(); }
    // QLineEdit takes a length as its second argument, not an end position. Equal values give
    // length 0, which just places the cursor.
    void select(int from, int to) override { edit_.setSelection(from, to - from); }
    void paste() override { edit_.paste(); }
    void undo() override { edit_.undo(); }
    // Public because LineEditLimit also asks it for hasAcceptableInput().
    QLineEdit edit_;
};

class TextField : public Field {
public:
    explicit TextField(int maxLength) { edit_.setMaxLength(maxLength); }
    QWidget *widget() override { return &edit_; }
    void load(const QString &text) override { edit_.setText(text); }
    QString text() const override { return edit_.text(); }
    void select(int from, int to) override
    {
        QTextCursor cursor = edit_.textCursor();
        // This moves both anchor and position; the next call keeps the anchor and so stretches the
        // selection to `to`. textCursor() returns a copy, so nothing changes in the widget until
        // setTextCursor().
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        edit_.setTextCursor(cursor);
    }
    void paste() override { edit_.paste(); }
    void undo() override { edit_.undo(); }
    OutlinedTextEdit edit_;
};

// Plays a case on either kind of field and leaves the checking to the caller. Loading must come
// before selecting, since setting the text resets the cursor.
void run(Field &field, const EditCase &c)
{
    field.load(QString::fromUtf8(c.loaded));
    field.select(c.from, c.to);
    for (const Step &step : c.steps) {
        switch (step.act) {
        case Act::Type:
            // Sends one key event per character, so the limit is applied to each in turn: with
            // limit 5, "defg" typed after "abc" gets "d" and "e" in, and "f" and "g" are dropped.
            QTest::keyClicks(field.widget(), QString::fromUtf8(step.text));
            break;
        case Act::AltGr:
            QTest::keyClicks(field.widget(), QString::fromUtf8(step.text), Qt::ControlModifier | Qt::AltModifier);
            break;
        case Act::Paste:
            // The clipboard is shared by the whole application, so each paste sets its own content
            // first.
            QApplication::clipboard()->setText(QString::fromUtf8(step.text));
            field.paste();
            break;
        case Act::Backspace:
            QTest::keyClick(field.widget(), Qt::Key_Backspace);
            break;
        case Act::Undo:
            field.undo();
            break;
        }
    }
}

// Cases without a character rule, run on both kinds of field. An edit may not leave the text
// longer than the greater of the limit and its length before that edit. Pasting "XYZ" over "bc" in
// "abcdefg" with limit 5 therefore inserts two characters and stays at seven, but after a deletion
// to six a typed character is refused.
const std::vector<EditCase> &lengthCases()
{
    static const std::vector<EditCase> cases{
        {"TypingStopsAtTheLimit", 5, Rule::None, "abc", 3, 3, {{Act::Type, "defg"}}, "abcde"},
        {"TypingAtTheLimitAddsNothing", 5, Rule::None, "abcde", 2, 2, {{Act::Type, "x"}}, "abcde"},
        {"APasteIsCutToTheRoomLeft", 5, Rule::None, "abc", 1, 1, {{Act::Paste, "XYZ"}}, "aXYbc"},
        {"ALongerLoadedTextStaysWhole", 5, Rule::None, "abcdefg", 0, 0, {}, "abcdefg"},
        {"TypingIntoALongerTextAddsNothing", 5, Rule::None, "abcdefg", 3, 3, {{Act::Type, "x"}}, "abcdefg"},
        {"AltGrTypingIntoALongerTextAddsNothing", 5, Rule::None, "abcdefg", 3, 3, {{Act::AltGr, "x"}}, "abcdefg"},
        {"AltGrTypingStopsAtTheLimit", 5, Rule::None, "abc", 1, 1, {{Act::AltGr, "xyz"}}, "axybc"},
        {"PastingIntoALongerTextAddsNothing", 5, Rule::None, "abcdefg", 7, 7, {{Act::Paste, "XY"}}, "abcdefg"},
        {"DeletingFromALongerTextWorks", 5, Rule::None, "abcdefg", 7, 7,
         {{Act::Backspace}, {Act::Backspace}, {Act::Backspace}}, "abcd"},
        {"ALongerTextCannotGrowBackAfterADeletion", 5, Rule::None, "abcdefg", 7, 7,
         {{Act::Backspace}, {Act::Type, "x"}}, "abcdef"},
        {"ASelectionOfALongerTextIsReplacedUpToItsLength", 5, Rule::None, "abcdefg", 1, 3,
         {{Act::Paste, "XYZ"}}, "aXYdefg"},
        {"ATypedCharacterReplacesASelectionOfALongerText", 5, Rule::None, "abcdefg", 1, 3,
         {{Act::Type, "x"}}, "axdefg"},
        {"UndoBringsBackWhatWasDeleted", 5, Rule::None, "abcdefg", 7, 7, {{Act::Backspace}, {Act::Undo}},
         "abcdefg"},
        {"WithoutALimitAnythingGoes", -1, Rule::None, "abcdefg", 7, 7, {{Act::Type, "hij"}}, "abcdefghij"},
    };
    return cases;
}

// Cases that need a character rule, for the line edit alone. Deletions pass even if the rest still
// breaks the rule: "12a4" becomes "12a", and "100g" becomes "00g" rather than being emptied by the
// filter. Typing resumes once there is room: "1200" with limit 3 is cut to "12" by two deletions,
// then takes "5".
const std::vector<EditCase> &ruleCases()
{
    static const std::vector<EditCase> cases{
        {"DigitsRefuseALetter", 3, Rule::Digits, "12", 2, 2, {{Act::Type, "a3"}}, "123"},
        {"DigitsRefuseAPasteWithALetter", 3, Rule::Digits, "1", 1, 1, {{Act::Paste, "2a"}}, "1"},
        {"DigitsKeepALongerLoadedNumber", 3, Rule::Digits, "1200", 4, 4, {{Act::Type, "5"}}, "1200"},
        {"DigitsLetALongerNumberBeShortened", 3, Rule::Digits, "1200", 4, 4,
         {{Act::Backspace}, {Act::Backspace}, {Act::Type, "5"}}, "125"},
        {"DigitsLetALoadedTextWithLettersBeShortened", 3, Rule::Digits, "12a4", 4, 4, {{Act::Backspace}}, "12a"},
        {"AFilterRewritesWhatIsTyped", 4, Rule::DigitsOrEmpty, "12", 2, 2, {{Act::Type, "a"}}, ""},
        {"AFilterSeesThePasteCutToTheLimit", 4, Rule::DigitsOrEmpty, "", 0, 0, {{Act::Paste, "123456"}}, "1234"},
        {"AFilterLeavesADeletionAlone", 4, Rule::DigitsOrEmpty, "100g", 1, 1, {{Act::Backspace}}, "00g"},
        {"AFilterKeepsALongerLoadedNumber", 4, Rule::DigitsOrEmpty, "123456", 6, 6, {{Act::Type, "7"}}, "123456"},
    };
    return cases;
}

class LineEditLimit : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineEditLimit, KeepsWhatWasSetAndLimitsWhatIsTyped)
{
    const EditCase &c = GetParam();
    LineField field(c.maxLength, c.rule);
    run(field, c);
    EXPECT_EQ(field.text(), QString::fromUtf8(c.expected));
    // The text held is always one the field accepts, so that the return key
    // and leaving the field still report it.
    EXPECT_TRUE(field.edit_.hasAcceptableInput());
}

std::vector<EditCase> allCases()
{
    std::vector<EditCase> all = lengthCases();
    // The two calls must yield iterators into one vector, which holds because ruleCases() returns
    // a reference to a static.
    all.insert(all.end(), ruleCases().begin(), ruleCases().end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(Edits, LineEditLimit, ::testing::ValuesIn(allCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Runs lengthCases() alone, as TextField has no way to apply a Rule.
class TextEditLimit : public ::testing::TestWithParam<EditCase> {};

TEST_P(TextEditLimit, KeepsWhatWasSetAndLimitsWhatIsTyped)
{
    const EditCase &c = GetParam();
    TextField field(c.maxLength);
    run(field, c);
    EXPECT_EQ(field.text(), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Edits, TextEditLimit, ::testing::ValuesIn(lengthCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// TextField always sets the limit before the text, so the opposite order is covered here. In both
// orders 1200 characters must survive a limit of 1000 uncut.
TEST(OutlinedTextEditLimit, KeepsALongerTextWhicheverIsSetFirst)
{
    OutlinedTextEdit edit;
    edit.setMaxLength(1000);
    const QString stored(1200, u'a');
    edit.setText(stored);
    EXPECT_EQ(edit.text(), stored);
    // A limit set after the text leaves it whole too.
    OutlinedTextEdit later;
    later.setText(stored);
    later.setMaxLength(1000);
    EXPECT_EQ(later.text(), stored);
}

} // namespace

} // namespace test_input_limit

// The five calculators as widgets: what typing and Calculate show, in the
// user's units, and the heart-rate countdown driven by a fake timer.

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "page/fittools/tools_1rm_section.h"
#include "page/fittools/tools_complexion_section.h"
#include "page/fittools/tools_imc_section.h"
#include "page/fittools/tools_pesoideal_section.h"
#include "page/fittools/tools_pulso_section.h"
#include "support/painted_reading.h"
#include "support/wait_until.h"
#include "support/reading_languages.h"
#include "widget/kit/input_limit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace test_calculator_sections {

using namespace trevalo;
using namespace trevalo::fitness;

namespace {

// English, and a user whose unit system the test sets.
class SectionTest : public ::testing::Test {
protected:
    // The blank user has to come before useUnits, because assigning User() afterwards would wipe
    // the unit system again. A test that wants Imperial calls useUnits itself before it builds its
    // section.
    void SetUp() override
    {
        intl::resetMessagesForTests();
        globalCurrentUser = User();
        useUnits("Metrico");
    }
    // The user and the loaded messages are process-wide, so both are put back here. Otherwise an
    // Imperial user from one test would still be in force when the next suite in this program
    // starts.
    void TearDown() override
    {
        globalCurrentUser = User();
        intl::resetMessagesForTests();
    }

    // Writes straight into the global user that the sections read, so call it before building the
    // section under test.
    static void useUnits(const char *system) { globalCurrentUser.userUnitSystem = QString::fromLatin1(system); }
    // Builds the line the BMI, complexion, ideal weight and one-repetition sections show: label,
    // colon, text. The heart-rate zone is shown without this label, so its tests compare with the
    // bare text.
    static QString result(const QString &text) { return S::current().utilsTextResult() + QStringLiteral(": ") + text; }
    static QString error() { return S::current().utilsErrorData(); }
};

// ---- BMI ----

struct ImcCase {
    const char *units;
    const char *height;
    const char *weight;
    const char *shown; // the number, then the band's key
    // A pointer to the getter, not the text itself: the parameter lists are built when the suites
    // are registered, before SetUp has chosen the messages. The test calls it through S::current()
    // once the language is in force.
    QString (S::*band)() const;
};

// GoogleTest finds PrintTo through the argument's namespace, so it must stay beside ImcCase.
// Without it a failing case would be reported as raw bytes.
void PrintTo(const ImcCase &c, std::ostream *os) { *os << c.units << " \"" << c.height << "\" \"" << c.weight << '"'; }

// SectionTest is already a ::testing::Test, so the parameter comes in through WithParamInterface.
// TestWithParam would bring a second Test base.
class ImcSection : public SectionTest, public ::testing::WithParamInterface<ImcCase> {};

TEST_P(ImcSection, ShowsTheIndexAndItsBand)
{
    const ImcCase &c = GetParam();
    useUnits(c.units);
    ToolsIMCSection section;
    // Nothing is shown until the first press; an empty line here is different from the error text
    // that empty fields give after a press.
    EXPECT_EQ(section.resultLine(), QString());
    section.heightField()->setText(QString::fromUtf8(c.height));
    section.weightField()->setText(QString::fromUtf8(c.weight));
    section.calculateButton()->click();
    // The number is wrapped by isolated() so that it keeps its order inside right-to-left text,
    // and the expected line must carry the same wrapping. The band follows in plain parentheses.
    EXPECT_EQ(section.resultLine(),
              result(isolated(QString::fromLatin1(c.shown)) + QStringLiteral(" (") + (S::current().*c.band)() + u')'));
}

// Traced: 70 / 1.75² = 22.857, shown as 22.86; with "175,5" it is 70 / 1.755² = 22.73, so the
// comma reads as a decimal point. In Imperial, 69 in is 175.26 cm and 154 lb about 69.85 kg, which
// gives 22.74. Entries without a usable height show 0.00 and the error text instead of dividing by
// zero.
INSTANTIATE_TEST_SUITE_P(
    Entries, ImcSection,
    ::testing::Values(ImcCase{"Metrico", "175", "70", "22.86", &S::utilsIMC4},
                      ImcCase{"Metrico", "175,5", "70", "22.73", &S::utilsIMC4},
                      ImcCase{"Metrico", "", "", "0.00", &S::utilsErrorData},
                      ImcCase{"Metrico", "", "70", "0.00", &S::utilsErrorData},
                      ImcCase{"Metrico", "abc", "70", "0.00", &S::utilsErrorData},
                      // A negative height is no height, not 1.7 m squared.
                      ImcCase{"Metrico", "-170", "70", "0.00", &S::utilsErrorData},
                      ImcCase{"Metrico", "100", "50", "50.00", &S::utilsIMC9},
                      ImcCase{"Imperial", "69", "154", "22.74", &S::utilsIMC4}));

TEST_F(SectionTest, FieldsShowTheUsersUnits)
{
    ToolsIMCSection metric;
    EXPECT_EQ(metric.heightField()->suffix(), S::current().textHeightCM());
    EXPECT_EQ(metric.weightField()->suffix(), S::current().textWeightkg());
    // The unit system changes between two sections, so the second one has to pick up the new units
    // when it is built.
    useUnits("Imperial");
    ToolsIMCSection imperial;
    EXPECT_EQ(imperial.heightField()->suffix(), S::current().textHeightIN());
    EXPECT_EQ(imperial.weightField()->suffix(), S::current().textWeightLB());
    // userUnitSystem is optional. A user without one gets fields with an empty suffix, not a
    // metric fallback.
    globalCurrentUser.userUnitSystem.reset();
    ToolsIMCSection none;
    EXPECT_EQ(none.heightField()->suffix(), QString());
}

// ---- complexion ----

TEST_F(SectionTest, ComplexionOpensWithTheSexAndHeightItIsGiven)
{
    // Built without arguments, the section starts as male with no height. The flag and the radio
    // button are both checked because they have to agree.
    ToolsComplexionSection plain;
    EXPECT_TRUE(plain.isMale());
    EXPECT_TRUE(plain.maleButton()->isChecked());
    EXPECT_EQ(plain.heightField()->text(), QString());

    ToolsComplexionSection woman(false, QStringLiteral("165"));
    EXPECT_FALSE(woman.isMale());
    EXPECT_TRUE(woman.femaleButton()->isChecked());
    EXPECT_EQ(woman.heightField()->text(), QStringLiteral("165"));
    // 14.4 cm is below the normal range at 165 cm for a woman, where 14.5 is still Normal, and for
    // a man, whose range starts at 16. That is why the line after the switch to male reads the
    // same.
    woman.wristField()->setText(QStringLiteral("14.4"));
    woman.calculateButton()->click();
    EXPECT_EQ(woman.resultLine(), result(S::current().utilsComplexionLabel() + u' ' + S::current().utilsComplexion1()));

    // Choosing the other sex classifies the same entries again.
    woman.maleButton()->click();
    EXPECT_TRUE(woman.isMale());
    woman.calculateButton()->click();
    EXPECT_EQ(woman.resultLine(), result(S::current().utilsComplexionLabel() + u' ' + S::current().utilsComplexion1()));
    // Just over the upper male limit of 17 cm at this height, so the third text appears. The comma
    // also shows that the wrist field takes either decimal sign.
    woman.wristField()->setText(QStringLiteral("17,1"));
    woman.calculateButton()->click();
    EXPECT_EQ(woman.resultLine(), result(S::current().utilsComplexionLabel() + u' ' + S::current().utilsComplexion3()));
}

TEST_F(SectionTest, ComplexionErrorsAndLengthLimits)
{
    ToolsComplexionSection section;
    // Pressing with both fields empty puts the error in the result line behind the usual label,
    // unlike the heart-rate section, which leaves its line alone.
    section.calculateButton()->click();
    EXPECT_EQ(section.resultLine(), result(error()));
    section.heightField()->setText(QStringLiteral("-170"));
    // The wrist is a valid 17 cm, so the error that follows can come only from the negative
    // height.
    section.wristField()->setText(QStringLiteral("17"));
    section.calculateButton()->click();
    EXPECT_EQ(section.resultLine(), result(error()));
    // The limits count typed characters, not the size of the value: five fit a height such as
    // "175,5".
    EXPECT_EQ(InputLimit::of(section.heightField())->maxLength(), 5);
    EXPECT_EQ(InputLimit::of(section.wristField())->maxLength(), 7);
}

TEST_F(SectionTest, ComplexionReadsImperialLengths)
{
    useUnits("Imperial");
    // 63 in = 160.02 cm; 6.3 in = 16.0 cm: the lower limit, Normal.
    ToolsComplexionSection section(true, QStringLiteral("63"));
    // The height lands just above 160 cm, where the normal range begins at 16 cm. A conversion
    // that came out slightly low would move either value below its limit.
    section.wristField()->setText(QStringLiteral("6.3"));
    section.calculateButton()->click();
    const S &s = S::current();
    EXPECT_EQ(section.resultLine(), result(s.utilsComplexionLabel() + u' ' + s.utilsComplexion2()));
}

// ---- ideal weight ----

struct IdealCase {
    const char *units;
    bool male;
    // Passed both to buildButton() to find the radio button and, as a number, to PrintTo.
    Build build;
    const char *height;
    const char *shown; // "" for the error
};

void PrintTo(const IdealCase &c, std::ostream *os)
{
    *os << c.units << (c.male ? " male " : " female ") << int(c.build) << " build \"" << c.height << '"';
}

// Shares the reset of user and messages with the other sections, so a case can switch to Imperial
// without affecting the next.
class IdealSection : public SectionTest, public ::testing::WithParamInterface<IdealCase> {};

TEST_P(IdealSection, ShowsTheWeightAndRangeInTheUsersUnit)
{
    const IdealCase &c = GetParam();
    useUnits(c.units);
    ToolsPesoidealSection section;
    // The starting choice is male and thin. The first case clicks those same two buttons, so it
    // also covers pressing a button that is already chosen.
    EXPECT_TRUE(section.isMale());
    EXPECT_EQ(section.build(), Build::Thin);
    section.sexButton(c.male)->click();
    section.buildButton(c.build)->click();
    section.heightField()->setText(QString::fromLatin1(c.height));
    section.calculateButton()->click();
    // The "±" takes two bytes in UTF-8, so fromLatin1 would turn it into two wrong characters.
    const QString shown = QString::fromUtf8(c.shown);
    // The direction marks are stripped from the shown line so that the table can hold plain text.
    // Their effect on the painted order is checked by ResultsOrder further down.
    EXPECT_EQ(trevalo::testing::withoutIsolates(section.resultLine()), result(shown.isEmpty() ? error() : shown));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, IdealSection,
    ::testing::Values(IdealCase{"Metrico", true, Build::Thin, "175", "65 (±5%: 62 - 68)"},
                      IdealCase{"Imperial", true, Build::Normal, "69", "160 (±5%: 152 - 168)"},
                      IdealCase{"Metrico", false, Build::Strong, "170", "67 (±5%: 64 - 71)"},
                      IdealCase{"Metrico", true, Build::Normal, "0", ""},
                      IdealCase{"Metrico", true, Build::Normal, "", ""},
                      IdealCase{"Metrico", true, Build::Normal, "-300", ""}));

TEST_F(SectionTest, IdealWeightChoicesStayOnePerRow)
{
    ToolsPesoidealSection section;
    section.buildButton(Build::Strong)->click();
    // The second click on the same button must leave it chosen; a toggle would leave the row with
    // no build at all.
    section.buildButton(Build::Strong)->click();
    EXPECT_EQ(section.build(), Build::Strong);
    EXPECT_FALSE(section.buildButton(Build::Thin)->isChecked());
    // Both rows are radio buttons in one widget. They need separate groups, or choosing a sex
    // would clear the chosen build.
    section.sexButton(false)->click();
    EXPECT_FALSE(section.isMale());
    // The rows do not touch each other.
    EXPECT_TRUE(section.buildButton(Build::Strong)->isChecked());
}

// ---- heart rate ----

// A one-shot timer that fires when the test says so.
class FakeTickTimer final : public TickTimer {
public:
    // Kept outside the timer and shared with the test, because the section owns the timer and
    // destroys it. The test can still read these values after the timer is gone.
    struct State {
        bool active = false;
        int starts = 0;
        bool destroyed = false;
    };

    explicit FakeTickTimer(std::shared_ptr<State> state) : state_(std::move(state)) {}
    // Leaves active untouched on purpose for the tests: if it is false after destruction, then
    // stop() was called or the last tick had fired, and it was not cleared by the destructor.
    ~FakeTickTimer() override { state_->destroyed = true; }

    // Checks the delay at each start, so a countdown that asks for something other than kTick
    // fails in whichever test runs it. A start while active keeps a single pending tick, as one
    // flag is all there is.
    void start(std::chrono::milliseconds delay) override
    {
        EXPECT_EQ(delay, ToolsPulsoSection::kTick);
        state_->active = true;
        ++state_->starts;
    }
    void stop() override { state_->active = false; }
    bool isActive() const override { return state_->active; }

    // One second passes.
    void fire()
    {
        // With nothing pending the call does nothing, so a test may let more seconds pass than the
        // countdown has left.
        if (!state_->active)
            return;
        // Cleared before the callback, because onTimeout may call start() for the next second.
        // Clearing it afterwards would wipe out that new tick and the countdown would stop after
        // one step.
        state_->active = false;
        onTimeout();
    }

private:
    std::shared_ptr<State> state_;
};

class PulseSection : public SectionTest {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        auto fake = std::make_unique<FakeTickTimer>(state);
        // The plain pointer must be taken before the move, since fake is empty afterwards. From
        // then on the section owns the timer.
        timer = fake.get();
        section = std::make_unique<ToolsPulsoSection>(std::move(fake));
    }

    // Fires the pending tick once per second, without real waiting. The callback rearms the timer
    // during fire(), so the next round finds a new tick.
    void seconds(int count)
    {
        for (int i = 0; i < count; ++i)
            timer->fire();
    }

    static QString timeLeft(int seconds)
    {
        return S::current().utilsTimeLeft() + QStringLiteral(": ") + isolated(QString::number(seconds));
    }
    QString buttonText() const { return section->countdownButton()->text(); }

    std::shared_ptr<FakeTickTimer::State> state = std::make_shared<FakeTickTimer::State>();
    // Not owned. It dangles once section is reset, so neither fire() nor seconds() may be called
    // after that; use state instead.
    FakeTickTimer *timer = nullptr;
    std::unique_ptr<ToolsPulsoSection> section;
};

TEST_F(PulseSection, CountsDownFromSixtyOneTickAtATime)
{
    EXPECT_EQ(section->timeLeftLine(), timeLeft(0));
    EXPECT_EQ(buttonText(), S::current().utilsPulseStartCount());
    section->countdownButton()->click();
    // The press shows the full 60 at once, before a tick has fired; the first tick then takes it
    // to 59.
    EXPECT_EQ(section->timeLeftLine(), timeLeft(60));
    EXPECT_EQ(buttonText(), S::current().utilsPulseStopCount());
    seconds(1);
    EXPECT_EQ(section->timeLeftLine(), timeLeft(59));
    seconds(59);
    EXPECT_EQ(section->timeLeftLine(), timeLeft(0));
    EXPECT_EQ(buttonText(), S::current().utilsPulseStartCount());
    // Over: nothing more is scheduled.
    EXPECT_FALSE(section->tickPending());
    // One start comes from the press and one from each of the first 59 ticks. The 60th tick
    // reaches 0 and starts nothing, so the total is 60 and not 61.
    EXPECT_EQ(state->starts, 60);
}

TEST_F(PulseSection, StopCancelsThePendingTick)
{
    section->startCountdown();
    seconds(23);
    EXPECT_EQ(section->secondsLeft(), 37);
    // The same button stops a running countdown. The seconds go back to 0 and are not held at 37
    // for a later resume.
    section->countdownButton()->click();
    EXPECT_EQ(section->timeLeftLine(), timeLeft(0));
    EXPECT_FALSE(section->tickPending());
    // These seconds find no pending tick. If the stop had only reset the number, a tick still
    // waiting would change it here.
    seconds(5);
    EXPECT_EQ(section->secondsLeft(), 0);
}

TEST_F(PulseSection, StartSoonAfterStopRunsOneChain)
{
    section->startCountdown();
    seconds(3);
    // startCountdown works as a toggle: called while counting it stops, called again it begins
    // from 60. A tick left over from the first run would make the new one lose two seconds at a
    // time.
    section->startCountdown(); // stop, within the second
    section->startCountdown(); // and start again
    EXPECT_EQ(section->secondsLeft(), 60);
    // Exactly one second per tick, down to 0.
    for (int left = 59; left >= 0; --left) {
        seconds(1);
        // ASSERT ends the test at the first wrong second, instead of reporting each one that
        // follows from it.
        ASSERT_EQ(section->secondsLeft(), left);
    }
    EXPECT_FALSE(section->tickPending());
}

TEST_F(PulseSection, GoingAwayStopsTheTimer)
{
    section->startCountdown();
    seconds(2);
    // Makes sure a tick really is pending; otherwise the check after the reset would pass without
    // proving anything.
    ASSERT_TRUE(state->active);
    // Destroys the section and with it the timer. The tick must be cancelled on the way, since its
    // callback would reach into a section that no longer exists.
    section.reset();
    EXPECT_FALSE(state->active);
    EXPECT_TRUE(state->destroyed);
}

struct ZoneCase {
    const char *pulses;
    const char *age;
    QString (S::*text)() const;
};

void PrintTo(const ZoneCase &c, std::ostream *os) { *os << '"' << c.pulses << "\" at \"" << c.age << '"'; }

class PulseZonesShown : public PulseSection, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(PulseZonesShown, ShowsTheZoneAloneWithoutAPrefix)
{
    section->pulsesField()->setText(QString::fromLatin1(GetParam().pulses));
    section->ageField()->setText(QString::fromLatin1(GetParam().age));
    section->calculateButton()->click();
    EXPECT_EQ(section->resultLine(), (S::current().*GetParam().text)());
}

// At age 20 the edges fit 220 - 20 = 200 beats: 100 is half of it, 140 is 70 % and 180 is 90 %.
// Blanks and a plus sign are accepted around the numbers. 29 pulses and age 101 are whole numbers
// just out of range, so they show the error text.
INSTANTIATE_TEST_SUITE_P(Entries, PulseZonesShown,
                         ::testing::Values(ZoneCase{"99", "20", &S::utilsPulse1},
                                           ZoneCase{" 100 ", "+20", &S::utilsPulse2},
                                           ZoneCase{"141", "20", &S::utilsPulse3},
                                           ZoneCase{"180", "20", &S::utilsPulse4},
                                           ZoneCase{"29", "20", &S::utilsErrorData},
                                           ZoneCase{"80", "101", &S::utilsErrorData}));

TEST_F(PulseSection, MissingEntriesLeaveTheResultAsItWas)
{
    // Empty fields give no error text here; the press simply leaves the line empty.
    section->calculateButton()->click();
    EXPECT_EQ(section->resultLine(), QString());
    section->pulsesField()->setText(QStringLiteral("99"));
    section->ageField()->setText(QStringLiteral("20"));
    section->calculateButton()->click();
    // "20.5" is not a whole number, so it counts as a missing entry and the earlier zone stays. A
    // readable age out of range, such as 101, would replace it with the error.
    section->ageField()->setText(QStringLiteral("20.5"));
    section->calculateButton()->click();
    EXPECT_EQ(section->resultLine(), S::current().utilsPulse1());
}

// Runs the real timer behind the interface the fake stands in for. It needs neither user nor
// messages, so it has no fixture.
TEST(TickTimerOnQt, StartingAgainReplacesThePendingTick)
{
    std::unique_ptr<TickTimer> timer = makeTickTimer();
    int fired = 0;
    timer->onTimeout = [&fired] { ++fired; };
    timer->start(std::chrono::milliseconds(5));
    // A second start before the first has fired must move the pending tick, not add another. Two
    // ticks would make the countdown run at double speed.
    timer->start(std::chrono::milliseconds(5));
    EXPECT_TRUE(timer->isActive());
    // The timer fires only while events are processed, so the test waits on a condition and gives
    // up here if no tick arrives.
    ASSERT_TRUE(trevalo::testing::waitUntil([&fired] { return fired > 0; }));
    // A while longer: a second tick would have come by now.
    trevalo::testing::nothingHappensFor(60);
    EXPECT_EQ(fired, 1);
    // After firing, the timer is idle until it is started again; it does not repeat by itself.
    EXPECT_FALSE(timer->isActive());

    timer->start(std::chrono::milliseconds(5));
    // Stopped before events are processed again, so the count must still be 1 after the wait.
    timer->stop();
    trevalo::testing::nothingHappensFor(50);
    EXPECT_EQ(fired, 1);
}

// ---- one-repetition maximum ----

struct RmCase {
    const char *units;
    const char *weight;
    const char *reps;
    // Validity is tracked apart from the result, because entries can both be valid and still give
    // no result line, as with 37 repetitions.
    bool weightValid;
    bool repsValid;
    const char *shown; // "" for no result line
};

void PrintTo(const RmCase &c, std::ostream *os) { *os << c.units << " \"" << c.weight << "\" x \"" << c.reps << '"'; }

class OneRepMaxSection : public SectionTest, public ::testing::WithParamInterface<RmCase> {};

TEST_P(OneRepMaxSection, ValidatesThenEstimates)
{
    const RmCase &c = GetParam();
    useUnits(c.units);
    Tools1rmSection section;
    section.weightField()->setText(QString::fromLatin1(c.weight));
    section.repsField()->setText(QString::fromLatin1(c.reps));
    section.calculateButton()->click();
    const QString invalid = S::current().textfieldErrorData();
    // The two fields are judged separately: a bad weight must not mark the repetitions, and both
    // errors appear together when both entries are bad.
    EXPECT_EQ(section.weightError(), c.weightValid ? QString() : invalid);
    EXPECT_EQ(section.repsError(), c.repsValid ? QString() : invalid);
    const QString shown = QString::fromLatin1(c.shown);
    EXPECT_EQ(section.resultLine(), shown.isEmpty() ? QString() : result(isolated(shown)));
}

// Traced: 5 repetitions give 100 / (1.0278 - 0.0278 × 5) = 100 / 0.8888 = 112.51, and 36 give 10 /
// 0.027 = 370.37. The estimate is proportional to the weight, so kilograms and pounds show the
// same number. A weight of 0 is valid, but its estimate of 0 is not shown.
INSTANTIATE_TEST_SUITE_P(
    Entries, OneRepMaxSection,
    ::testing::Values(RmCase{"Metrico", "100", "5", true, true, "112.51"},
                      RmCase{"Imperial", "100", "5", true, true, "112.51"},
                      RmCase{"Metrico", "100", "1", true, true, "100.0"},
                      RmCase{"Metrico", "80,5", "1", true, true, "80.5"},
                      RmCase{"Metrico", "10", "36", true, true, "370.37"},
                      RmCase{"Metrico", "0", "5", true, true, ""},
                      // From 37 on the formula's divisor is below 0: valid
                      // entries, no result line.
                      RmCase{"Metrico", "200", "50", true, true, ""},
                      RmCase{"Metrico", "100", "37", true, true, ""},
                      RmCase{"Metrico", "200.01", "5", false, true, ""},
                      RmCase{"Metrico", "abc", "5", false, true, ""},
                      RmCase{"Metrico", "", "", false, false, ""},
                      RmCase{"Metrico", "-1", "0", false, false, ""},
                      RmCase{"Metrico", "100", "51", true, false, ""},
                      RmCase{"Metrico", "100", "8.5", true, false, ""},
                      RmCase{"Metrico", "100", "x", true, false, ""}));

TEST_F(SectionTest, OneRepMaxKeepsTheLastResultOverInvalidEntries)
{
    Tools1rmSection section;
    section.weightField()->setText(QStringLiteral("100"));
    section.repsField()->setText(QStringLiteral("5"));
    section.calculateButton()->click();
    section.repsField()->setText(QStringLiteral("51"));
    section.calculateButton()->click();
    // The error is shown beside the old estimate: an invalid entry stops the press before the
    // result line is touched.
    EXPECT_EQ(section.repsError(), S::current().textfieldErrorData());
    EXPECT_EQ(section.resultLine(), result(isolated(QStringLiteral("112.51"))));
    // Fixed entries clear the error at the next press.
    section.repsField()->setText(QStringLiteral("1"));
    section.calculateButton()->click();
    EXPECT_EQ(section.repsError(), QString());
    EXPECT_EQ(section.resultLine(), result(isolated(QStringLiteral("100.0"))));
    // 40 repetitions are valid: no error, and the result line goes.
    section.repsField()->setText(QStringLiteral("40"));
    // Here the estimate is worked out, 100 / (1.0278 - 1.112), and comes out negative. So the old
    // line is removed, whereas an invalid entry would have kept it.
    section.calculateButton()->click();
    EXPECT_EQ(section.repsError(), QString());
    EXPECT_EQ(section.resultLine(), QString());
}


// ---- results in right-to-left text ----

class ResultsOrder : public SectionTest, public ::testing::WithParamInterface<trevalo::testing::ReadingLanguage> {
protected:
    void SetUp() override
    {
        SectionTest::SetUp();
        // Must follow the base SetUp, which resets the messages and would undo the language chosen
        // here.
        inForce_.use(GetParam());
    }

    // Asks whether the value, found in the line as painted, still reads in the order it was typed.
    // The value is taken as UTF-8 because of the "±".
    static bool readsAsTyped(const QString &line, const char *value)
    {
        return trevalo::testing::paintedReadsAsTyped(line, QString::fromUtf8(value), QFont());
    }
    trevalo::testing::LanguageInForce inForce_;
};

// The numbers and the ideal weight's range keep their order after the
// result's label; in Arabic a bare "62 - 68" came out as "68 - 62".
TEST_P(ResultsOrder, NumbersAndRangesReadAsTyped)
{
    ToolsPesoidealSection ideal;
    ideal.heightField()->setText(QStringLiteral("175"));
    ideal.calculateButton()->click();
    // The pieces are checked one by one, since the language may place them differently within the
    // line. What must hold is the order inside each piece.
    for (const char *value : {"65", "±5%", "62 - 68"})
        EXPECT_TRUE(readsAsTyped(ideal.resultLine(), value)) << value << ": " << ideal.resultLine().toStdString();

    ToolsIMCSection bmi;
    bmi.heightField()->setText(QStringLiteral("175"));
    bmi.weightField()->setText(QStringLiteral("70"));
    bmi.calculateButton()->click();
    EXPECT_TRUE(readsAsTyped(bmi.resultLine(), "22.86")) << bmi.resultLine().toStdString();

    Tools1rmSection oneRep;
    oneRep.weightField()->setText(QStringLiteral("100"));
    oneRep.repsField()->setText(QStringLiteral("5"));
    oneRep.calculateButton()->click();
    EXPECT_TRUE(readsAsTyped(oneRep.resultLine(), "112.51")) << oneRep.resultLine().toStdString();
}

// The language becomes part of the test's name, so it has to be unique in the list and made of
// characters GoogleTest allows there.
INSTANTIATE_TEST_SUITE_P(Languages, ResultsOrder,
                         ::testing::ValuesIn(trevalo::testing::kReadingLanguages),
                         [](const auto &info) { return std::string(info.param.language); });

} // namespace

} // namespace test_calculator_sections

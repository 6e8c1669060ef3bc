// The calculators' arithmetic: BMI bands, complexion brackets per sex, ideal
// weight, heart-rate zones and the one-repetition maximum, with the reading
// of what is typed into their fields.

#include "controller/global_variables.h"
#include "page/fittools/fitness_formulas.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace test_fitness_formulas {

using namespace trevalo;
using namespace trevalo::fitness;

namespace {

// ---- BMI bands: each band starts at its lower edge ----

struct BandCase {
    double bmi;
    BmiBand band;
};

// Names the case by its index in a failure message, where GoogleTest would otherwise print the
// bytes of the struct.
void PrintTo(const BandCase &c, std::ostream *os) { *os << "bmi " << c.bmi; }

class BmiBandEdges : public ::testing::TestWithParam<BandCase> {};

// bmiBand is given a value already rounded to two decimals, so neighbouring cases are one
// hundredth apart and there is no gap between 15.99 and 16.
TEST_P(BmiBandEdges, ClassifiesTheRoundedValue)
{
    EXPECT_EQ(bmiBand(GetParam().bmi), GetParam().band) << GetParam().bmi;
}

// Most bands are tested at both ends, so a comparison changed from "less than" to "at most" fails
// at once. Zero and negative values are Invalid, 0.01 is already a band, and Extreme has no upper
// end here: 120 still belongs to it.
INSTANTIATE_TEST_SUITE_P(
    Edges, BmiBandEdges,
    ::testing::Values(BandCase{-3, BmiBand::Invalid}, BandCase{0, BmiBand::Invalid},
                      BandCase{0.01, BmiBand::SevereThinness}, BandCase{15.99, BmiBand::SevereThinness},
                      BandCase{16, BmiBand::ModerateThinness}, BandCase{16.99, BmiBand::ModerateThinness},
                      BandCase{17, BmiBand::AcceptableThinness}, BandCase{18.49, BmiBand::AcceptableThinness},
                      BandCase{18.5, BmiBand::Normal}, BandCase{24.99, BmiBand::Normal},
                      BandCase{25, BmiBand::Overweight}, BandCase{29.99, BmiBand::Overweight},
                      BandCase{30, BmiBand::ObesityI}, BandCase{34.99, BmiBand::ObesityI},
                      BandCase{35, BmiBand::ObesityII}, BandCase{39.99, BmiBand::ObesityII},
                      BandCase{40, BmiBand::ObesityIII}, BandCase{49.99, BmiBand::ObesityIII},
                      BandCase{50, BmiBand::Extreme}, BandCase{120, BmiBand::Extreme}));

TEST(BodyMassIndex, RoundsBeforeClassifying)
{
    // 70 / 1.75² = 22.857, rounded to 22.86. The value and the band come back together, so what is
    // shown and how it is classed cannot differ.
    const Bmi normal = bodyMassIndex(175, 70);
    EXPECT_DOUBLE_EQ(normal.value, 22.86);
    EXPECT_EQ(normal.band, BmiBand::Normal);
    // 16.995 rounds to 17.00: acceptable, not moderate thinness.
    const Bmi rounded = bodyMassIndex(100, 16.995);
    EXPECT_DOUBLE_EQ(rounded.value, 17.0);
    EXPECT_EQ(rounded.band, BmiBand::AcceptableThinness);
    // At 100 cm the index equals the weight, which makes the rounding easy to steer: 16.994
    // becomes 16.99 and stays one band lower than 16.995.
    EXPECT_EQ(bodyMassIndex(100, 16.994).band, BmiBand::ModerateThinness);
}

TEST(BodyMassIndex, NoHeightCountsAsZero)
{
    // Without a guard, 70 / 0 would be infinite and 0 / 0 not a number. Both weights must give a
    // plain 0 and the Invalid band.
    for (const double weight : {0.0, 70.0}) {
        const Bmi none = bodyMassIndex(0, weight);
        EXPECT_EQ(none.value, 0) << weight;
        EXPECT_EQ(none.band, BmiBand::Invalid) << weight;
    }
}

// ---- complexion brackets per sex ----

struct ComplexionCase {
    bool male;
    double height;
    double wrist;
    Complexion expected;
};

// Sex, height and wrist together pick the bracket, so all three are printed to identify a failing
// case.
void PrintTo(const ComplexionCase &c, std::ostream *os)
{
    *os << (c.male ? "male " : "female ") << c.height << " cm, wrist " << c.wrist;
}

class ComplexionBrackets : public ::testing::TestWithParam<ComplexionCase> {};

TEST_P(ComplexionBrackets, ClassifiesTheWrist)
{
    const ComplexionCase &c = GetParam();
    EXPECT_EQ(complexion(c.male, c.height, c.wrist), c.expected)
        << (c.male ? "male " : "female ") << c.height << " cm, wrist " << c.wrist;
}

// Names for the bare bool in the tables below; the ideal weight cases use them too.
constexpr bool kMale = true;
constexpr bool kFemale = false;

// The ends of the normal range belong to it: at 160 cm both 16 and 17 are Normal, 15.9 is Thin and
// 17.1 Strong. The range moves up with the height, so 16.4 is Thin at 170 cm. From 195 cm on the
// wrist no longer matters, and even 5 and 30 give Normal.
INSTANTIATE_TEST_SUITE_P(
    Male, ComplexionBrackets,
    ::testing::Values(ComplexionCase{kMale, 100, 14.4, Complexion::Thin},
                      ComplexionCase{kMale, 159.99, 14.5, Complexion::Normal},
                      ComplexionCase{kMale, 150, 16.6, Complexion::Strong},
                      ComplexionCase{kMale, 160, 15.9, Complexion::Thin},
                      ComplexionCase{kMale, 160, 16, Complexion::Normal},
                      ComplexionCase{kMale, 160, 17, Complexion::Normal},
                      ComplexionCase{kMale, 160, 17.1, Complexion::Strong},
                      ComplexionCase{kMale, 170, 16.4, Complexion::Thin},
                      ComplexionCase{kMale, 179, 17.6, Complexion::Strong},
                      ComplexionCase{kMale, 180, 17.4, Complexion::Thin},
                      ComplexionCase{kMale, 194.99, 19.1, Complexion::Strong},
                      ComplexionCase{kMale, 195, 5, Complexion::Normal},
                      ComplexionCase{kMale, 260, 30, Complexion::Normal}));

// The female ranges lie lower: 14.5 is Normal at 160 cm, where a man would be Thin. They end
// earlier as well, with Normal for 5 and 29 cm alike from 185 cm on.
INSTANTIATE_TEST_SUITE_P(
    Female, ComplexionBrackets,
    ::testing::Values(ComplexionCase{kFemale, 100, 12.9, Complexion::Thin},
                      ComplexionCase{kFemale, 149, 14.6, Complexion::Strong},
                      ComplexionCase{kFemale, 150, 13.9, Complexion::Thin},
                      ComplexionCase{kFemale, 155, 15, Complexion::Normal},
                      ComplexionCase{kFemale, 160, 14.5, Complexion::Normal},
                      ComplexionCase{kFemale, 169, 16.1, Complexion::Strong},
                      ComplexionCase{kFemale, 170, 15.9, Complexion::Thin},
                      ComplexionCase{kFemale, 184.99, 17.6, Complexion::Strong},
                      ComplexionCase{kFemale, 185, 5, Complexion::Normal},
                      ComplexionCase{kFemale, 200, 29, Complexion::Normal}));

// Heights from 100 to 260 cm and wrists from 5 to 30 cm are accepted, ends included. Anything
// outside is Invalid, even at heights where the wrist would not matter.
INSTANTIATE_TEST_SUITE_P(
    Limits, ComplexionBrackets,
    ::testing::Values(ComplexionCase{kMale, 99.99, 15, Complexion::Invalid},
                      ComplexionCase{kMale, 260.01, 20, Complexion::Invalid},
                      ComplexionCase{kFemale, 160, 4.99, Complexion::Invalid},
                      ComplexionCase{kFemale, 160, 30.01, Complexion::Invalid},
                      ComplexionCase{kMale, 0, 0, Complexion::Invalid},
                      ComplexionCase{kFemale, 100, 5, Complexion::Thin},
                      ComplexionCase{kFemale, 260, 30, Complexion::Normal}));

// ---- ideal weight ----

struct IdealCase {
    bool male;
    Build build;
    double height;
    double weight;
    // The range runs 5 % either way from the rounded weight: 65.05 × 0.95 = 61.80 and 65.05 × 1.05
    // = 68.30.
    double low;
    double high;
};

void PrintTo(const IdealCase &c, std::ostream *os)
{
    *os << (c.male ? "male " : "female ") << int(c.build) << " build, " << c.height << " cm";
}

class IdealWeights : public ::testing::TestWithParam<IdealCase> {};

TEST_P(IdealWeights, HamwiWithTheBuildAndARange)
{
    const IdealCase &c = GetParam();
    const auto ideal = idealWeight(c.male, c.build, c.height);
    // Has to be ASSERT, because the lines below dereference the optional and that is undefined
    // when it is empty.
    ASSERT_TRUE(ideal.has_value());
    EXPECT_DOUBLE_EQ(ideal->weight, c.weight);
    EXPECT_DOUBLE_EQ(ideal->low, c.low);
    EXPECT_DOUBLE_EQ(ideal->high, c.high);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, IdealWeights,
    ::testing::Values(IdealCase{kMale, Build::Thin, 175, 65.05, 61.8, 68.3},
                      IdealCase{kMale, Build::Normal, 175.26, 72.56, 68.93, 76.19},
                      IdealCase{kMale, Build::Normal, 190, 88.34, 83.92, 92.76},
                      IdealCase{kFemale, Build::Strong, 170, 67.16, 63.8, 70.52},
                      IdealCase{kFemale, Build::Thin, 165.1, 51.02, 48.47, 53.57}));

// Each inch below 152.4 cm lowers the weight, so a short enough height gives a tiny or negative
// result, and height 0 lands far below zero. The last case solves the male formula for exactly 20:
// 48.08 - 28.08 = 20.
TEST(IdealWeight, BelowTwentyKilogramsIsAnError)
{
    EXPECT_FALSE(idealWeight(kMale, Build::Normal, 0).has_value());
    EXPECT_FALSE(idealWeight(kFemale, Build::Thin, 100).has_value());
    // 20 kg itself is a weight.
    EXPECT_TRUE(idealWeight(kMale, Build::Normal, 152.4 - 2.54 * (28.08 / 2.72)).has_value());
}

// ---- heart-rate zones ----

struct PulseCase {
    qint64 pulses;
    qint64 age;
    PulseZone zone;
};

void PrintTo(const PulseCase &c, std::ostream *os) { *os << c.pulses << " at " << c.age; }

class PulseZones : public ::testing::TestWithParam<PulseCase> {};

// Takes numbers already read from the fields; blanks, signs and fractions are dealt with before
// this by readWholeNumber.
TEST_P(PulseZones, PlacesThePulses)
{
    EXPECT_EQ(pulseZone(GetParam().pulses, GetParam().age), GetParam().zone)
        << GetParam().pulses << " at " << GetParam().age;
}

// With 220 - 20 = 200, half (100) opens Moderate and 90 % (180) opens Extreme, while 70 % (140)
// still counts as Moderate. Intense therefore starts one beat later, at 141.
INSTANTIATE_TEST_SUITE_P(
    AgeTwenty, PulseZones,
    ::testing::Values(PulseCase{99, 20, PulseZone::Rest}, PulseCase{100, 20, PulseZone::Moderate},
                      PulseCase{140, 20, PulseZone::Moderate}, PulseCase{141, 20, PulseZone::Intense},
                      PulseCase{179, 20, PulseZone::Intense}, PulseCase{180, 20, PulseZone::Extreme}));

// The edges move with age: 220 - 30 = 190, so 133 is 70 % and still Moderate, and 171 is 90 % and
// already Extreme.
INSTANTIATE_TEST_SUITE_P(
    AgeThirty, PulseZones,
    ::testing::Values(PulseCase{133, 30, PulseZone::Moderate}, PulseCase{134, 30, PulseZone::Intense},
                      PulseCase{170, 30, PulseZone::Intense}, PulseCase{171, 30, PulseZone::Extreme}));

// Pulses from 30 to 250 and ages from 10 to 100 are accepted, ends included. The same 80 beats are
// Rest at age 10 but Moderate at 100, where half of 120 is 60.
INSTANTIATE_TEST_SUITE_P(
    Limits, PulseZones,
    ::testing::Values(PulseCase{29, 40, PulseZone::Invalid}, PulseCase{251, 40, PulseZone::Invalid},
                      PulseCase{80, 9, PulseZone::Invalid}, PulseCase{80, 101, PulseZone::Invalid},
                      PulseCase{30, 40, PulseZone::Rest}, PulseCase{250, 40, PulseZone::Extreme},
                      PulseCase{80, 10, PulseZone::Rest}, PulseCase{80, 100, PulseZone::Moderate}));

// ---- one-repetition maximum ----

struct RepsCase {
    qint64 reps;
    bool valid;
};

void PrintTo(const RepsCase &c, std::ostream *os) { *os << c.reps << " reps"; }

class RepetitionLimits : public ::testing::TestWithParam<RepsCase> {};

TEST_P(RepetitionLimits, AcceptOneToFifty)
{
    EXPECT_EQ(repetitionsValid(GetParam().reps), GetParam().valid) << GetParam().reps;
    // The estimate must exist for exactly the counts that pass the check. That includes 37 and 50,
    // whose value is negative, so having a value does not mean it can be shown.
    EXPECT_EQ(oneRepMax(100, GetParam().reps).has_value(), GetParam().valid) << GetParam().reps;
}

INSTANTIATE_TEST_SUITE_P(Limits, RepetitionLimits,
                         ::testing::Values(RepsCase{0, false}, RepsCase{-3, false}, RepsCase{1, true},
                                           RepsCase{36, true}, RepsCase{37, true}, RepsCase{50, true},
                                           RepsCase{51, false}));

TEST(OneRepMax, BrzyckiEstimate)
{
    // One repetition makes the divisor 1.0278 - 0.0278 = 1, so the estimate is the lifted weight
    // itself.
    EXPECT_DOUBLE_EQ(*oneRepMax(80, 1), 80);
    EXPECT_NEAR(*oneRepMax(100, 5), 112.51, 0.005);
    // About 37 times the weight; from 37 on the divisor 1.0278 - 0.0278 × reps
    // is below 0, and so is the estimate.
    EXPECT_NEAR(*oneRepMax(10, 36) / 10, 37.04, 0.01);
    // At 37 the divisor is 1.0278 - 1.0286 = -0.0008, so the estimate jumps from about 370 to
    // about -12500. The section checks the sign before it shows a line.
    EXPECT_LT(*oneRepMax(10, 37), 0);
    EXPECT_LT(*oneRepMax(10, 50), 0);
}

// Both ends, 0 and 200, are allowed. Zero passes as an entry although no estimate is shown for it.
TEST(OneRepMax, LiftedWeightLimits)
{
    EXPECT_TRUE(liftedWeightValid(0));
    EXPECT_TRUE(liftedWeightValid(200));
    EXPECT_FALSE(liftedWeightValid(200.01));
    EXPECT_FALSE(liftedWeightValid(-0.5));
}

// ---- reading the fields ----

class FieldReading : public ::testing::Test {
protected:
    // Heights and weights are converted by the global user's unit system, so it starts blank here.
    // Left over as Imperial, it would turn 175.5 into inches.
    void SetUp() override { globalCurrentUser = User(); }
    void TearDown() override { globalCurrentUser = User(); }
};

TEST_F(FieldReading, DecimalsTakeACommaAndNothingElse)
{
    EXPECT_EQ(readDecimal(QStringLiteral("80,5")), 80.5);
    EXPECT_EQ(readDecimal(QStringLiteral(" 12.25 ")), 12.25);
    // "inf", "nan" and "0x10" are numbers to many C parsers, so they are listed to keep them out
    // of the formulas. A second comma or a trailing unit spoils the whole entry; no leading part
    // is used.
    for (const char *bad : {"", "abc", "1,2,3", "inf", "nan", "0x10", "12kg"})
        EXPECT_FALSE(readDecimal(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST_F(FieldReading, WholeNumbersTakeBlanksAndASign)
{
    EXPECT_EQ(readWholeNumber(QStringLiteral(" 72 ")), 72);
    EXPECT_EQ(readWholeNumber(QStringLiteral("+20")), 20);
    EXPECT_EQ(readWholeNumber(QStringLiteral("-5")), -5);
    // "8.5" is refused, not rounded, and a blank is allowed around the digits but not between
    // them.
    for (const char *bad : {"", "8.5", "7 2", "abc", "++3"})
        EXPECT_FALSE(readWholeNumber(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST_F(FieldReading, ANegativeHeightIsNoHeight)
{
    // Zero stands for "no height" and is what the formulas expect: bodyMassIndex and complexion
    // answer Invalid for it, and idealWeight gives no value.
    EXPECT_EQ(heightTextToCm(QStringLiteral("-170")), 0);
    EXPECT_EQ(heightTextToCm(QStringLiteral("abc")), 0);
    EXPECT_EQ(heightTextToCm(QStringLiteral("175,5")), 175.5);
}

TEST_F(FieldReading, ImperialUnitsBecomeMetric)
{
    globalCurrentUser.userUnitSystem = QStringLiteral("Imperial");
    // 69 × 2.54 = 175.26 cm. The formulas work in metric, so conversion happens while reading the
    // text and not inside them.
    EXPECT_DOUBLE_EQ(heightTextToCm(QStringLiteral("69")), 175.26);
    EXPECT_DOUBLE_EQ(weightTextToKg(QStringLiteral("100")), 45.36);
}

TEST_F(FieldReading, ShortestDecimalKeepsAPointZero)
{
    // A whole number still gets one decimal, but 112.5 is not padded to 112.50, and a third
    // decimal is rounded away. This gives the "100.0" and "112.51" forms seen in the
    // one-repetition result.
    EXPECT_EQ(shortestDecimal(100), QStringLiteral("100.0"));
    EXPECT_EQ(shortestDecimal(112.5), QStringLiteral("112.5"));
    EXPECT_EQ(shortestDecimal(112.514), QStringLiteral("112.51"));
}

} // namespace

} // namespace test_fitness_formulas

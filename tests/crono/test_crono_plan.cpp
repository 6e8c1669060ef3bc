// The stopwatch's run plan: sets of an entry, the run list, the counters of
// a set, the estimate, the time format and the length fields.

#include "controller/nutrition.h"
#include "crono/crono_catalogue.h"
#include "generated/l10n.h"
#include "page/crono/crono_plan.h"

#include <gtest/gtest.h>

namespace test_crono_plan {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// One row of the table: the exercise and its repetition text go in, the number of sets is
// expected. GoogleTest builds the test name from name, so it must be unique and made of letters,
// digits or underscores.
struct SetsCase {
    const char *name;
    qint64 exerciseId;
    const char *reps;
    int sets;
};

// The catalogue lives as long as each case, since the exercise's type, looked up by id, decides
// how the text is read.
class CronoSets : public ::testing::TestWithParam<SetsCase> {
protected:
    CronoCatalogue catalogue;
};

TEST_P(CronoSets, RepetitionTextAndTypeGiveTheSets)
{
    const SetsCase &c = GetParam();
    EXPECT_EQ(setsOfEntry(entry(c.exerciseId, c.reps)), c.sets);
}

// Strength text is split at the dashes, and an empty text still gives one set. Cardio text is read
// as a number of intervals: "4" gives 4, "0" gives none, and text that is no number falls back to
// 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, CronoSets,
    ::testing::Values(SetsCase{"StrengthFourParts", kStrengthId, "12-10-8-∞", 4},
                      SetsCase{"StrengthOnePart", kStrengthId, "15", 1},
                      SetsCase{"StrengthEmpty", kStrengthId, "", 1},
                      SetsCase{"CardioCountsIntervals", kCardioId, "4", 4},
                      SetsCase{"CardioNotANumber", kCardioId, "x", 1},
                      SetsCase{"CardioZero", kCardioId, "0", 0},
                      SetsCase{"StretchingSplitsLikeStrength", kStretchId, "2-2", 2},
                      SetsCase{"MissingExerciseRunsAsStrength", kMissingId, "5-5-5", 3}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CronoPlan, EstimateOfTheDefaultLengths)
{
    CronoCatalogue catalogue;
    const std::vector<TrainingExercise> day{entry(kStrengthId, "12-10-8"), entry(kCardioId, "4")};
    const qint64 total = calcularDuracionTotal(day, CronoLengths{});
    // The two ends count 300 each. A strength set costs 10 + 60 + 90 = 160 seconds and a cardio
    // interval 180 + 60 = 240, so the day adds 480 and 960.
    EXPECT_EQ(total, 300 + 300 + 3 * 160 + 4 * 240);
    EXPECT_EQ(total, 2040);
    EXPECT_EQ(formatoHora(total), QStringLiteral("00:34:00"));
}

TEST(CronoPlan, EstimateCountsADayStretchingEntryAsStrength)
{
    CronoCatalogue catalogue;
    CronoLengths lengths;
    lengths.warmUp = 0;
    lengths.stretching = 0;
    // With both ends at 0, what remains is the entry's two sets at the strength cost: 2 × 160 =
    // 320 seconds.
    EXPECT_EQ(calcularDuracionTotal({entry(kStretchId, "1-1")}, lengths), 2 * (10 + 60 + 90));
}

TEST(CronoPlan, RunListAddsTheEndsOnlyForLengthsAboveZero)
{
    const TrainingDay day(QStringLiteral("Día 1"), {entry(kStrengthId, "10"), entry(kCardioId, "2")});
    const auto full = buildRunList(day, CronoLengths{});
    ASSERT_EQ(full.size(), 4u);
    // The ends are ordinary entries with the text "1", so they run as a single set. The day's own
    // entries keep their order between them.
    EXPECT_EQ(full.front(), entry(warmUpExerciseId, "1"));
    EXPECT_EQ(full.back(), entry(stretchingExerciseId, "1"));
    EXPECT_EQ(full[1], day.trainingDayExercises[0]);

    CronoLengths none;
    none.warmUp = 0;
    none.stretching = 0;
    EXPECT_EQ(buildRunList(day, none), day.trainingDayExercises);
}

TEST(CronoPlan, CountersOfASetByType)
{
    CronoCatalogue catalogue;
    CronoLengths l;
    // Values other than the default 300, and different from each other, so that a mix-up of the
    // two ends would show.
    l.warmUp = 120;
    l.stretching = 240;
    // The three counters run in order. Strength uses them as preparation, execution and rest;
    // cardio has no third, and warm-up and stretching use just the middle one.
    EXPECT_EQ(countersFor(getExerciseById(kStrengthId), l), (SetCounters{10, 60, 90}));
    EXPECT_EQ(countersFor(getExerciseById(kCardioId), l), (SetCounters{180, 60, 0}));
    EXPECT_EQ(countersFor(getExerciseById(warmUpExerciseId), l), (SetCounters{0, 120, 0}));
    EXPECT_EQ(countersFor(getExerciseById(stretchingExerciseId), l), (SetCounters{0, 240, 0}));
    // A stretching-type entry of the day runs for the stretching length.
    EXPECT_EQ(countersFor(getExerciseById(kStretchId), l), (SetCounters{0, 240, 0}));
    // Not in the catalogue: the empty exercise, as strength.
    EXPECT_EQ(countersFor(getExerciseById(kMissingId), l), (SetCounters{10, 60, 90}));
}

TEST(CronoPlan, TimeFormat)
{
    EXPECT_EQ(formatoHora(0), QStringLiteral("00:00:00"));
    // 3725 is 1 × 3600 + 2 × 60 + 5. Hours do not wrap at 24 and may take three digits, as the
    // next case shows.
    EXPECT_EQ(formatoHora(3725), QStringLiteral("01:02:05"));
    EXPECT_EQ(formatoHora(360000 + 59), QStringLiteral("100:00:59"));
}

TEST(CronoPlan, RepetitionsOfEachSet)
{
    const QString fail = S::current().zudaziruSerieFail();
    // The set index starts at 0. A number is shown with an "x" before it, while X in either case
    // and ∞ give the failure text; an index past the last part gives an empty text.
    EXPECT_EQ(repetitionsOfSet(QStringLiteral("12-X-∞"), 0), QStringLiteral("x12"));
    EXPECT_EQ(repetitionsOfSet(QStringLiteral("12-X-∞"), 1), fail);
    EXPECT_EQ(repetitionsOfSet(QStringLiteral("12-x-∞"), 1), fail);
    EXPECT_EQ(repetitionsOfSet(QStringLiteral("12-X-∞"), 2), fail);
    EXPECT_EQ(repetitionsOfSet(QStringLiteral("12"), 3), QString());
}

TEST(CronoPlan, LengthFieldTexts)
{
    EXPECT_EQ(filterLengthText(QStringLiteral("9999")), QStringLiteral("9999"));
    // An unfit text is refused as a whole and not trimmed: "12345" becomes empty, not "1234".
    EXPECT_EQ(filterLengthText(QStringLiteral("12345")), QString());
    EXPECT_EQ(filterLengthText(QStringLiteral("1a")), QString());
    EXPECT_EQ(filterLengthText(QStringLiteral("-1")), QString());
    EXPECT_EQ(filterLengthText(QStringLiteral("٣")), QString()); // a digit of another script
    EXPECT_EQ(lengthOfText(QString()), 0);
    // Leading zeros are ignored and the text is read as decimal; read as octal, 0042 would be 34.
    EXPECT_EQ(lengthOfText(QStringLiteral("0042")), 42);
}

TEST(CronoPlan, StoredLengths)
{
    // Nothing stored and an empty list both lead to the default lengths.
    EXPECT_EQ(CronoLengths::fromStored(std::nullopt), CronoLengths{});
    EXPECT_EQ(CronoLengths::fromStored(QStringList{}), CronoLengths{});
    // Seven different values, so that two fields swapped in reading or writing would be noticed.
    const QStringList texts{"0", "1", "2", "3", "4", "5", "6"};
    const CronoLengths read = CronoLengths::fromStored(texts);
    EXPECT_EQ(read, (CronoLengths{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(read.toTexts(), texts);
}

} // namespace

} // namespace test_crono_plan

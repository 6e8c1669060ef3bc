/*
 * Checks the nutrition and training arithmetic against a small in-memory catalogue. The fixture
 * fills the global food and exercise lists before each of its tests and clears them afterwards.
 * Diets and trainings in the tests hold just an id with an amount or a repetition text, so the
 * functions under test have to find the matching entry in those lists. Expected values build on
 * one another: a food scaled to an amount, the foods of an option summed, the options of a meal
 * averaged, the meals of a diet summed. The stopwatch settings are tested apart from the fixture,
 * and the day's duration uses their defaults.
 */
#include "controller/global_variables.h"
#include "controller/nutrition.h"
#include "generated/intl/messages_all.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace test_nutrition {

using namespace trevalo;
using trevalo::testing::runTask;

namespace {

// Goes through Food::fromJson, so the tests also depend on its JSON keys. The nutrient values are
// per 100 grams; those left out are 0. The title is "f" plus the id.
Food food(qint64 id, qint64 kcal, double proteins, double carbs = 0, double sugars = 0, double fats = 0,
          double saturated = 0)
{
    return Food::fromJson(Json{{"id", id},
                               {"title", "f" + std::to_string(id)},
                               {"alimento_calorias", kcal},
                               {"alimento_proteinas", proteins},
                               {"alimento_hidratos_de_carbono", carbs},
                               {"alimento_azucares", sugars},
                               {"alimento_grasas_totales", fats},
                               {"alimento_grasas_saturadas", saturated}});
}

DietMealOption option(std::vector<DietFood> foods)
{
    return DietMealOption(std::move(foods));
}

class Nutrition : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare message texts such as "Food not available", so the messages start from
        // the same state for each test.
        intl::resetMessagesForTests();
        globalListFoods = {food(1, 250, 10.5, 20, 5, 8, 2), food(2, 50, 1), food(3, 300, 0), food(4, 401, 0),
                           food(1, 999, 99)}; // a second id 1: the first match wins
        globalListExercises = {
            Exercise::fromJson(Json{{"id", 10}, {"exercise_difficulty", "1"}, {"exercise_type", "Fuerza"}}),
            Exercise::fromJson(Json{{"id", 11}, {"exercise_difficulty", "1"}, {"exercise_type", "Cardio"}}),
        };
    }
    void TearDown() override
    {
        globalListFoods.clear();
        globalListExercises.clear();
    }
};

} // namespace

TEST_F(Nutrition, FoodScaledToAnAmount)
{
    // Scaling is value * amount / 100: 30 g of food 1 gives 250 * 0.3 = 75 kcal and 10.5 * 0.3 =
    // 3.15 proteins. Energy becomes a whole number, while proteins keep their fraction. An empty
    // or non-numeric amount counts as 0.
    struct Case {
        qint64 id;
        const char *amount;
        qint64 kcal;
        double proteins;
    } cases[] = {
        {1, "30", 75, 3.15},
        {1, "", 0, 0.0},
        {1, "abc", 0, 0.0},
        {2, "1", 1, 0.01}, // 0.5 kcal rounds away from zero
        {1, "100", 250, 10.5},
        {77, "100", 0, 0.0}, // unknown id: the empty food
    };
    for (const Case &c : cases) {
        const Food scaled = getFoodByIdCalculated(c.id, c.amount);
        EXPECT_EQ(scaled.alimentoCalorias, c.kcal) << c.id << " " << c.amount;
        EXPECT_DOUBLE_EQ(scaled.alimentoProteinas, c.proteins) << c.id << " " << c.amount;
    }
    EXPECT_EQ(getFoodByIdCalculated(77, "1").title, "Food not available");
    // The catalogue keeps its per-100-gram values.
    EXPECT_EQ(globalListFoods[0].alimentoCalorias, 250);
    EXPECT_DOUBLE_EQ(globalListFoods[0].alimentoProteinas, 10.5);
}

TEST_F(Nutrition, OptionSumsItsFoodsInKeyOrder)
{
    // Energy is 75 from food 1 plus 0.5 rounded to 1 from food 2, so 76. The other nutrients come
    // from food 1 alone, except 0.01 of the proteins. A DietFood without id and amount adds
    // nothing.
    const NutrientMap total = calculateFoodNutrients(option({DietFood(1, "30"), DietFood(2, "1"), DietFood({}, {})}));
    EXPECT_DOUBLE_EQ(total.calories, 76);
    EXPECT_DOUBLE_EQ(total.proteins, 3.16);
    EXPECT_DOUBLE_EQ(total.carbohydrates, 6);
    EXPECT_DOUBLE_EQ(total.sugarCarbohydrates, 1.5);
    EXPECT_DOUBLE_EQ(total.totalFats, 2.4);
    EXPECT_DOUBLE_EQ(total.saturedFats, 0.6);
    std::vector<std::string> keys;
    // Comparing vectors makes the order of the entries part of the check, not just their names.
    for (const auto &[key, value] : total.entries())
        keys.emplace_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"calories", "proteins", "carbohydrates", "sugarCarbohydrates",
                                              "totalFats", "saturedFats"}));
    EXPECT_EQ(calculateFoodNutrients(DietMealOption()), NutrientMap());
}

TEST_F(Nutrition, MealMeanAndDietSumRoundAtDifferentPlaces)
{
    // The options of a meal are alternatives, so they are averaged: (300 + 401) / 2 = 350.5. The
    // diet rounds that to 351.
    const DietMeal meal(QStringLiteral("Lunch"), {option({DietFood(3, "100")}), option({DietFood(4, "100")})});
    EXPECT_DOUBLE_EQ(calculateMealNutrients(meal).calories, 350.5);
    EXPECT_DOUBLE_EQ(calculateDietNutrients({meal}).calories, 351);

    // Fractional option energies: the meal rounds each option first, the diet
    // rounds the mean. 1 g and 2 g of a 50 kcal food: 0.5 -> 1 and 1.
    const DietMeal small(QStringLiteral("Snack"), {option({DietFood(2, "1")}), option({DietFood(2, "2")})});
    // Without rounding each option first, the mean would be (0.5 + 1) / 2 = 0.75 here.
    EXPECT_DOUBLE_EQ(calculateMealNutrients(small).calories, 1);
    EXPECT_DOUBLE_EQ(calculateDietNutrients({small}).calories, 1);

    const DietMeal empty(QStringLiteral("None"));
    // A meal without options yields zeros instead of dividing by zero, and adds nothing to a diet.
    EXPECT_EQ(calculateMealNutrients(empty), NutrientMap());
    EXPECT_DOUBLE_EQ(calculateDietNutrients({meal, empty}).calories, 351);
    EXPECT_EQ(calculateDietNutrients({}), NutrientMap());
}

TEST_F(Nutrition, SetsPerDay)
{
    // Sets are the parts between hyphens, so "12-10-8" has three. An empty or absent text still
    // counts as one set, which makes the next sum 3 + 1 + 1 = 5.
    EXPECT_EQ(calcularSeriesTotalesEntrenamiento({TrainingExercise(10, "12-10-8")}), 3);
    EXPECT_EQ(calcularSeriesTotalesEntrenamiento(
                  {TrainingExercise(10, "12-10-8"), TrainingExercise(10, "15"), TrainingExercise(10, "")}),
              5);
    EXPECT_EQ(calcularSeriesTotalesEntrenamiento({TrainingExercise(10, std::nullopt)}), 1);
    EXPECT_EQ(calcularSeriesTotalesEntrenamiento({}), 0);
}

TEST_F(Nutrition, ExerciseLookupReturnsTheCatalogueEntry)
{
    // Comparing addresses shows that the result refers to the entry in the global list and is no
    // copy, so it must not be used after that list is changed.
    EXPECT_EQ(&getExerciseById(11), &globalListExercises[1]);
    const Exercise &missing = getExerciseById(99);
    EXPECT_EQ(missing.postId, 0);
    EXPECT_EQ(missing.postTitle, "Exercise not available");
}

// Stored settings are taken whole or not at all: a missing list, a wrong number of entries, or one
// entry that is negative or not a number gives the defaults. Zeros are valid.
TEST(CronoConfig, StoredSettingsOrDefaults)
{
    const CronoConfig defaults = kDefaultCronoConfig;
    struct Case {
        std::optional<QStringList> stored;
        CronoConfig expected;
    } cases[] = {
        {std::nullopt, defaults},
        {QStringList{}, defaults},
        {QStringList{"1", "2", "3"}, defaults},
        {QStringList{"10", "20", "1", "30", "40", "50", "60"}, {10, 20, 1, 30, 40, 50, 60}},
        {QStringList{"10", "20", "x", "30", "40", "50", "60"}, defaults},
        {QStringList{"10", "20", "-1", "30", "40", "50", "60"}, defaults},
        {QStringList{"0", "0", "0", "0", "0", "0", "0"}, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cronoConfigFrom(c.stored), c.expected);
}

TEST_F(Nutrition, DurationOfADayWithDefaultSettings)
{
    // Nothing stored in this test's throw-away settings: the defaults apply.
    EXPECT_EQ(runTask(calcularDuracionTotalEntrenamiento({})), 0);
    // Three strength sets take 600 + 3 * 160 = 1080 s, which is 18 minutes. The fixed 600 s are
    // not counted for a day without exercises, which gives 0 above.
    EXPECT_EQ(runTask(calcularDuracionTotalEntrenamiento({TrainingExercise(10, "12-10-8")})), 18);
    EXPECT_EQ(runTask(calcularDuracionTotalEntrenamiento({TrainingExercise(11, "20")})), 14);
    // Unknown exercises count as strength: 600 + 160 s -> 12.67 -> 13 minutes.
    EXPECT_EQ(runTask(calcularDuracionTotalEntrenamiento({TrainingExercise(99, "5")})), 13);
}

} // namespace test_nutrition

/*
 * Scales catalogue foods, whose values are per 100 grams, to eaten amounts and adds them up by
 * option, meal and diet; it also counts a training day's sets and estimates its length. Foods and
 * exercises are looked up by id in two global lists, the main one before the one used ahead of the
 * download, and are only read here. The diet totals build on the option totals, not on the meal
 * function, because the two round energy at different points. The duration is a coroutine, since
 * it waits for the stored stopwatch settings.
 */
#include "controller/nutrition.h"

#include "controller/global_variables.h"
#include "controller/shared_preferences.h"
#include "model/json_read.h"

#include <cmath>

namespace trevalo {

namespace {

// Halves away from zero.
double roundHalfAway(double value)
{
    return std::round(value);
}

// Gives the fallback when the parser finds no whole number, so callers choose what unreadable text
// means: 0 grams for an amount, -1 for a stopwatch phase.
qint64 wholeNumberOr(const QString &text, qint64 fallback)
{
    // The view passed to the parser points into this array, so it needs a name that outlives the
    // call.
    const QByteArray utf8 = text.toUtf8();
    return jsonread::parseWholeNumber(std::string_view(utf8.constData(), std::size_t(utf8.size()))).value_or(fallback);
}

NutrientMap &operator+=(NutrientMap &sum, const NutrientMap &add)
{
    sum.calories += add.calories;
    sum.proteins += add.proteins;
    sum.carbohydrates += add.carbohydrates;
    sum.sugarCarbohydrates += add.sugarCarbohydrates;
    sum.totalFats += add.totalFats;
    sum.saturedFats += add.saturedFats;
    return sum;
}

// n must not be 0: an empty sum would become 0/0, not a number. Both callers check for options
// first.
NutrientMap dividedBy(NutrientMap map, double n)
{
    map.calories /= n;
    map.proteins /= n;
    map.carbohydrates /= n;
    map.sugarCarbohydrates /= n;
    map.totalFats /= n;
    map.saturedFats /= n;
    return map;
}

// Counts separators plus one: "12-10-8" has two dashes, so three sets. A missing or empty text
// still counts as one set.
qint64 setsOf(const TrainingExercise &exercise)
{
    return exercise.trainingExerciseReps.value_or(QString()).count(u'-') + 1;
}

} // namespace

const std::array<const char *, 6> &NutrientMap::keys()
{
    static const std::array<const char *, 6> names{"calories",           "proteins",  "carbohydrates",
                                                   "sugarCarbohydrates", "totalFats", "saturedFats"};
    return names;
}

// Pairs names with values by position, so a change of order in keys() must be made here too.
std::array<std::pair<const char *, double>, 6> NutrientMap::entries() const
{
    const auto &k = keys();
    return {{{k[0], calories},
             {k[1], proteins},
             {k[2], carbohydrates},
             {k[3], sugarCarbohydrates},
             {k[4], totalFats},
             {k[5], saturedFats}}};
}

// An unknown key gives 0, which the caller cannot tell from a nutrient that is really 0.
double NutrientMap::value(std::string_view key) const
{
    for (const auto &[name, value] : entries()) {
        if (key == name)
            return value;
    }
    return 0;
}

// The reference points into a global list or at one shared object that the next miss overwrites,
// so use it at once or copy it.
const Exercise &getExerciseById(qint64 id)
{
    for (const std::vector<Exercise> *list : {&globalListExercises, &globalExercisesBeforeDownload}) {
        for (const Exercise &exercise : *list) {
            if (exercise.postId.value_or(0) == id)
                return exercise;
        }
    }
    // Built anew for every miss, so its title follows the interface language.
    static Exercise missing;
    missing = Exercise::empty();
    return missing;
}

Food getFoodByIdCalculated(qint64 id, const QString &amount)
{
    const Food *found = nullptr;
    for (const std::vector<Food> *list : {&globalListFoods, &globalFoodsBeforeDownload}) {
        for (const Food &food : *list) {
            if (food.id == id) {
                found = &food;
                break;
            }
        }
        // The inner break leaves only one list; this one keeps a match in the first list from
        // being replaced by the second.
        if (found)
            break;
    }
    Food food = found ? found->clone() : Food::empty();
    const double grams = double(wholeNumberOr(amount, 0));
    // Energy is stored whole, so it is rounded per food: 52 per 100 g at 130 g is 67.6, kept as
    // 68. The grams below stay fractional.
    food.alimentoCalorias = qint64(roundHalfAway(double(food.alimentoCalorias) / 100.0 * grams));
    food.alimentoGrasasTotales = food.alimentoGrasasTotales / 100.0 * grams;
    food.alimentoGrasasSaturadas = food.alimentoGrasasSaturadas / 100.0 * grams;
    food.alimentoProteinas = food.alimentoProteinas / 100.0 * grams;
    food.alimentoHidratosDeCarbono = food.alimentoHidratosDeCarbono / 100.0 * grams;
    food.alimentoAzucares = food.alimentoAzucares / 100.0 * grams;
    return food;
}

NutrientMap calculateFoodNutrients(const DietMealOption &option)
{
    NutrientMap total;
    for (const DietFood &entry : option.mealFoods()) {
        const Food food = getFoodByIdCalculated(entry.foodId.value_or(0), entry.foodAmount.value_or(QString()));
        total.calories += double(food.alimentoCalorias);
        total.proteins += food.alimentoProteinas;
        total.carbohydrates += food.alimentoHidratosDeCarbono;
        total.sugarCarbohydrates += food.alimentoAzucares;
        total.totalFats += food.alimentoGrasasTotales;
        total.saturedFats += food.alimentoGrasasSaturadas;
    }
    return total;
}

NutrientMap calculateMealNutrients(const DietMeal &meal)
{
    NutrientMap sum;
    for (const DietMealOption &option : meal.mealOptions) {
        NutrientMap optionTotal = calculateFoodNutrients(option);
        optionTotal.calories = roundHalfAway(optionTotal.calories);
        sum += optionTotal;
    }
    if (meal.mealOptions.empty())
        return sum;
    return dividedBy(sum, double(meal.mealOptions.size()));
}

NutrientMap calculateDietNutrients(const std::vector<DietMeal> &meals)
{
    NutrientMap diet;
    for (const DietMeal &meal : meals) {
        NutrientMap mean;
        for (const DietMealOption &option : meal.mealOptions)
            mean += calculateFoodNutrients(option);
        if (!meal.mealOptions.empty())
            mean = dividedBy(mean, double(meal.mealOptions.size()));
        // Rounds after the mean: options of 300 and 301 give 301 here, while
        // calculateMealNutrients returns 300.5.
        mean.calories = roundHalfAway(mean.calories);
        diet += mean;
    }
    return diet;
}

qint64 calcularSeriesTotalesEntrenamiento(const std::vector<TrainingExercise> &exercises)
{
    qint64 sets = 0;
    for (const TrainingExercise &exercise : exercises)
        sets += setsOf(exercise);
    return sets;
}

// Extra entries are ignored and 0 is accepted. One negative or unreadable entry drops the whole
// list, so stored and default phases never mix.
CronoConfig cronoConfigFrom(const std::optional<QStringList> &stored)
{
    if (!stored || stored->size() < qsizetype(kDefaultCronoConfig.size()))
        return kDefaultCronoConfig;
    CronoConfig config{};
    for (std::size_t i = 0; i < config.size(); ++i) {
        const qint64 seconds = wholeNumberOr(stored->at(qsizetype(i)).trimmed(), -1);
        if (seconds < 0)
            return kDefaultCronoConfig;
        config[i] = seconds;
    }
    return config;
}

QCoro::Task<qint64> calcularDuracionTotalEntrenamiento(std::vector<TrainingExercise> exercises)
{
    if (exercises.empty())
        co_return 0;
    const CronoConfig crono = cronoConfigFrom(co_await UserPreferences().getCronoConfig());
    // Binds by position, so the names must follow the order of CronoConfig.
    const auto [warmUp, stretching, preparation, execution, rest, lowIntensity, highIntensity] = crono;

    qint64 seconds = warmUp;
    for (const TrainingExercise &exercise : exercises) {
        const qint64 sets = setsOf(exercise);
        const bool cardio = getExerciseById(exercise.trainingExerciseId.value_or(0)).typeExercise == QStringLiteral("Cardio");
        seconds += sets * (cardio ? lowIntensity + highIntensity : preparation + execution + rest);
    }
    seconds += stretching;
    // Rounds up to whole minutes. With the defaults, one non-cardio exercise of three sets takes
    // 300 + 3 * 160 + 300 = 1080 seconds, 18 minutes; 1081 would give 19.
    co_return (seconds + 59) / 60;
}

} // namespace trevalo

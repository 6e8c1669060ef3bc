#pragma once

#include "model/diet.h"
#include "model/exercise.h"
#include "model/food.h"
#include "model/training.h"

#include <QCoro/QCoroTask>

#include <array>
#include <utility>

namespace trevalo {

// Energy in kilocalories and five nutrients in grams, always in this order:
// "calories", "proteins", "carbohydrates", "sugarCarbohydrates", "totalFats",
// "saturedFats".
struct NutrientMap {
    double calories = 0;
    double proteins = 0;
    double carbohydrates = 0;
    double sugarCarbohydrates = 0;
    double totalFats = 0;
    double saturedFats = 0;

    static const std::array<const char *, 6> &keys();
    // The six values in key order.
    std::array<std::pair<const char *, double>, 6> entries() const;
    double value(std::string_view key) const;

    bool operator==(const NutrientMap &) const = default;
};

// The catalogue exercise with that id, else an empty exercise titled as not
// available. The catalogue entry itself is returned.
const Exercise &getExerciseById(qint64 id);

// A copy of the catalogue food (or the empty food) scaled to the amount in
// grams; an empty or unreadable amount counts as 0 grams.
Food getFoodByIdCalculated(qint64 id, const QString &amount);

NutrientMap calculateFoodNutrients(const DietMealOption &option);
// The mean of the meal's options; each option's energy rounded first.
NutrientMap calculateMealNutrients(const DietMeal &meal);
// The sum of the meals' means; each meal's mean energy rounded.
NutrientMap calculateDietNutrients(const std::vector<DietMeal> &meals);

// The number of sets of a training day: each repetition text split at "-".
qint64 calcularSeriesTotalesEntrenamiento(const std::vector<TrainingExercise> &exercises);
// A day's estimated whole minutes, from the stopwatch settings.
QCoro::Task<qint64> calcularDuracionTotalEntrenamiento(std::vector<TrainingExercise> exercises);

// The stopwatch's phase seconds: warm-up, stretching, preparation,
// execution, rest, low intensity, high intensity.
using CronoConfig = std::array<qint64, 7>;
inline constexpr CronoConfig kDefaultCronoConfig{300, 300, 10, 60, 90, 180, 60};
// The stored settings as seconds; defaults unless all seven are whole numbers.
CronoConfig cronoConfigFrom(const std::optional<QStringList> &stored);

} // namespace trevalo

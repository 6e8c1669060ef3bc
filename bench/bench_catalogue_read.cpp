// Reading the two catalogues: 20,000 foods and 5,000 exercises, each a JSON
// list as the backend sends it, into records as a download reads them (entry
// by entry, within bounds), beside a bare parse of the same texts (the floor).
#include "model/exercise.h"
#include "model/food.h"
#include "model/json_bounded.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace trevalo;

namespace {

// The lengths 7, 5 and 6 are written out as divisors in catalogueTexts. A shorter list with the
// old divisor would be read past its end.
const char *const kMuscles[] = {"Pecho", "Espalda", "Hombros", "Bíceps", "Tríceps", "Cuádriceps", "Glúteos"};
const char *const kEquipment[] = {"Mancuernas", "Barra", "Polea", "Banco", "Máquina"};
const char *const kFoodTypes[] = {"Carnes", "Pescados", "Lácteos", "Cereales", "Frutas", "Verduras"};

struct Texts {
    std::string exercises;
    std::string foods;
};

Texts catalogueTexts()
{
    Json exercises = Json::array();
    for (int i = 1; i <= 5000; ++i) {
        // The second muscle lies three places after the main one, counted round the list of seven,
        // so the two always differ: entry 1 gets "Espalda" and "Tríceps". The two pieces of
        // equipment are neighbours in their list and differ too.
        exercises.push_back(Json{
            {"id", i},
            {"title", "Press de banca inclinado " + std::to_string(i)},
            {"created_date", "2024-03-12 10:15:00"},
            {"modified_date", "2024-05-02 18:40:00"},
            {"author_name", "entrenador"},
            {"author_avatar", "https://example.org/avatars/entrenador.png"},
            {"featured_image", "https://example.org/uploads/ejercicio-" + std::to_string(i) + ".jpg"},
            {"content", "Túmbate en el banco inclinado, baja la barra hasta el pecho y empuja hasta "
                        "extender los brazos sin bloquear los codos."},
            {"exercise_type", "Fuerza"},
            {"exercise_main_muscle", kMuscles[i % 7]},
            {"exercise_muscles", {kMuscles[i % 7], kMuscles[(i + 3) % 7]}},
            {"exercise_difficulty", std::to_string(1 + i % 3)},
            {"exercise_equipment", {kEquipment[i % 5], kEquipment[(i + 1) % 5]}},
            {"exercise_video", "https://video.example.org/watch?v=abc" + std::to_string(i)},
        });
    }
    Json foods = Json::array();
    // The divisors mix the shapes of the values. Entry 1 has a brand, "41" calories, "1.25" total
    // fats and the serving as the text "0"; entry 12 has an empty brand and the serving as the
    // number 125.
    for (int i = 1; i <= 20000; ++i) {
        // The backend sends numbers as texts; some as JSON numbers.
        foods.push_back(Json{
            {"id", i},
            {"title", "Yogur natural desnatado " + std::to_string(i)},
            {"content", "Yogur elaborado con leche desnatada, sin azúcares añadidos."},
            {"featured_image", "https://example.org/uploads/alimento-" + std::to_string(i) + ".png"},
            {"alimento_tipo_de_alimento", kFoodTypes[i % 6]},
            {"alimento_marca", i % 4 == 0 ? "" : "Marca"},
            {"alimento_calorias", std::to_string(40 + i % 500)},
            {"alimento_grasas_totales", std::to_string(i % 30) + ".25"},
            {"alimento_grasas_saturadas", "1.5"},
            {"alimento_proteinas", 3.5 + (i % 10)},
            {"alimento_hidratos_de_carbono", "12.75"},
            {"alimento_azucares", "4.1"},
            {"alimento_racion", i % 3 == 0 ? Json(125) : Json("0")},
        });
    }
    return {exercises.dump(), foods.dump()};
}

// Made on the first call and kept until the program ends, so the references stay valid. Both
// benchmarks call it before their loops: building the texts is not timed, and both read the same
// bytes.
const Texts &texts()
{
    static const Texts catalogue = catalogueTexts();
    return catalogue;
}

// The two trees are destroyed at the end of each pass, so freeing them is part of the measured
// time.
void BM_ParseOnly(benchmark::State &state)
{
    const Texts &input = texts();
    for (auto _ : state) {
        Json exercises = Json::parse(input.exercises);
        Json foods = Json::parse(input.foods);
        benchmark::DoNotOptimize(exercises);
        benchmark::DoNotOptimize(foods);
    }
    // Both benchmarks report the same number of bytes per pass, so their rates can be compared
    // directly. The product is taken in 64 bits, as many passes over texts of this size could
    // exceed 32.
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(input.exercises.size() + input.foods.size()));
}

// The vectors are new in each pass and reserve nothing, so their growth and the release of the
// records are timed along with the reading.
void BM_ParseAndReadRecords(benchmark::State &state)
{
    const Texts &input = texts();
    for (auto _ : state) {
        std::vector<Exercise> exercises;
        std::vector<Food> foods;
        // Each entry reaches the callback as a JSON value of its own and is turned into a record
        // there, so this code never holds a tree of the whole list, unlike BM_ParseOnly.
        wire::forEachElement<Json>(input.exercises.begin(), input.exercises.end(),
                                   [&](Json &&entry) { exercises.push_back(Exercise::fromJson(entry)); });
        wire::forEachElement<Json>(input.foods.begin(), input.foods.end(),
                                   [&](Json &&entry) { foods.push_back(Food::fromJson(entry)); });
        benchmark::DoNotOptimize(exercises.data());
        benchmark::DoNotOptimize(foods.data());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(input.exercises.size() + input.foods.size()));
}

} // namespace

BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndReadRecords)->Unit(benchmark::kMillisecond);

// Supplies main. No Qt application object is created here, since nothing in this benchmark runs an
// event loop.
BENCHMARK_MAIN();

// Restoring the cached catalogues (20,000 foods, 5,000 exercises) beside a
// bare parse of the same JSON, and filtering the food titles by a search text
// through removeDiacritics beside a plain case-insensitive substring scan.
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/shared_preferences.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <QCoro/QCoroTask>

using namespace trevalo;

namespace {

// Runs a coroutine to its end from plain code. A QCoro task starts at once, so it may finish
// before this function reaches the loop. The quit() would then come before exec() and be lost, and
// exec() would wait for ever; the done flag guards against that.
void runToEnd(QCoro::Task<void> task)
{
    QEventLoop loop;
    bool done = false;
    // The lambda has a name because the coroutine reads its captures through the lambda object,
    // which must live until the coroutine has ended.
    auto body = [&]() -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
        loop.quit();
    };
    auto running = body();
    if (!done)
        loop.exec();
}

// The divisor 12 in fillCatalogues is this list's length and must change with it.
const char *const kFoodWords[] = {"Yogur", "Plátano", "Jamón", "Atún", "Lentejas", "Brócoli",
                                  "Almendras", "Salmón", "Pechuga", "Champiñón", "Queso", "Pan"};

// Replaces both global lists. Each title joins the words at i % 12 and (i / 12) % 12 with its
// number: entry 25 takes index 1 and index 2 and becomes "Plátano Jamón 25".
void fillCatalogues()
{
    globalListFoods.clear();
    globalListExercises.clear();
    for (int i = 1; i <= 20000; ++i) {
        globalListFoods.push_back(Food::fromJson(Json{
            {"id", i},
            {"title", std::string(kFoodWords[i % 12]) + " " + kFoodWords[(i / 12) % 12] + " " + std::to_string(i)},
            {"content", "Alimento de ejemplo con descripción en español."},
            {"featured_image", "https://example.org/uploads/alimento-" + std::to_string(i) + ".png"},
            {"alimento_tipo_de_alimento", "Carnes"},
            {"alimento_calorias", 40 + i % 500},
            {"alimento_proteinas", 3.5 + (i % 10)},
            {"alimento_hidratos_de_carbono", 12.75},
        }));
    }
    for (int i = 1; i <= 5000; ++i) {
        globalListExercises.push_back(Exercise::fromJson(Json{
            {"id", i},
            {"title", "Press de banca inclinado " + std::to_string(i)},
            {"content", "Túmbate en el banco inclinado y empuja la barra hasta extender los brazos."},
            {"featured_image", "https://example.org/uploads/ejercicio-" + std::to_string(i) + ".jpg"},
            {"exercise_type", "Fuerza"},
            {"exercise_main_muscle", "Pecho"},
            {"exercise_muscles", {"Pectoral", "Deltoides"}},
            {"exercise_difficulty", "2"},
            {"exercise_equipment", {"Banco Inclinable", "Barra Larga"}},
        }));
    }
}

struct CacheFixture {
    CacheFixture()
    {
        // Comes before the saves below, so that paths asked of QStandardPaths are already the test
        // ones when the cache is written.
        QStandardPaths::setTestModeEnabled(true);
        fillCatalogues();
        runToEnd(UserPreferences().setFoodList());
        runToEnd(UserPreferences().setExerciseList());
        // The same entries as one JSON text, for the bare parse.
        std::string text = "[";
        for (const Food &food : globalListFoods)
            text += food.toJson().dump() + ",";
        for (const Exercise &exercise : globalListExercises)
            text += exercise.toJson().dump() + ",";
        // Every entry added a comma after itself, so the last comma becomes the closing bracket:
        // "[a,b," turns into "[a,b]".
        text.back() = ']';
        json = std::move(text);
    }
    std::string json;
};

// Built on the first call and shared by all the benchmarks, which call it before their timed
// loops. Being local to the function, it is built only after main has set the application name and
// the folders.
CacheFixture &fixture()
{
    static CacheFixture f;
    return f;
}

void BM_BareParseOfTheCachedEntries(benchmark::State &state)
{
    const std::string &text = fixture().json;
    for (auto _ : state) {
        Json parsed = Json::parse(text);
        benchmark::DoNotOptimize(parsed);
    }
}

void BM_RestoreCachedCatalogues(benchmark::State &state)
{
    fixture();
    for (auto _ : state) {
        runToEnd(UserPreferences().getFoodList());
        runToEnd(UserPreferences().getExerciseList());
        benchmark::DoNotOptimize(globalListFoods.data());
    }
    // These counts must follow the loop bounds in fillCatalogues.
    if (globalListFoods.size() != 20000 || globalListExercises.size() != 5000)
        state.SkipWithError("the cache did not restore every entry");
}

// The titles spell the word with an accent, which ignoring case does not remove, so "platano" is
// found in none of them and each title is searched to its end.
void BM_PlainCaseInsensitiveScan(benchmark::State &state)
{
    fixture();
    const QString search = QStringLiteral("platano");
    for (auto _ : state) {
        int hits = 0;
        for (const Food &food : globalListFoods)
            hits += food.title.contains(search, Qt::CaseInsensitive);
        benchmark::DoNotOptimize(hits);
    }
}

void BM_FilterByRemoveDiacritics(benchmark::State &state)
{
    fixture();
    // The key is made once outside the loop, so only the matching is timed.
    const QString search = searchKey(QStringLiteral("Plátano"));
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Food &food : globalListFoods)
            hits += matchesSearch(food.title, search);
        benchmark::DoNotOptimize(hits);
    }
    // The count of the last pass, as hits starts again from 0 in each. By the title rule, 23 of
    // every 144 numbers hold "Plátano", which is 3,196 of the 20,000.
    state.counters["hits"] = hits;
}

} // namespace

BENCHMARK(BM_BareParseOfTheCachedEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreCachedCatalogues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCaseInsensitiveScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterByRemoveDiacritics)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // With the process id in the name, two runs at the same time do not share a cache path that is
    // built from it.
    QCoreApplication::setApplicationName(QStringLiteral("TreValoBench-%1").arg(QCoreApplication::applicationPid()));
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

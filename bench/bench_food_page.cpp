// The food catalogue page: opening it to its first painted frame with
// 20,000 and with 100 foods, one search keystroke (filter, sort, view
// update), a bare case-insensitive scan of the 20,000 titles (the floor of
// a keystroke), and the resident memory the page adds.
#include "controller/global_variables.h"
#include "first_frame_report.h"
#include "page/foods/food_list_page.h"
#include "styles/app_theme.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <vector>

using namespace trevalo;

namespace {

const char *const kWords[] = {"Yogur", "natural", "desnatado", "Pechuga", "pollo", "plancha", "Arroz", "integral",
                              "Manzana", "golden", "Salmón", "ahumado", "Queso", "fresco", "Pan", "centeno",
                              "Leche", "semidesnatada", "Garbanzos", "cocidos", "Nueces", "peladas", "Atún",
                              "aceite", "oliva", "Zumo", "naranja", "Ñame", "Café", "molido"};
const char *const kTypes[] = {"Carnes", "Frutas", "Lácteos y Derivados", "Cereales y Pasta", "Verduras y Hortalizas",
                              "Pescados y Mariscos", "Legumbres", "Frutos secos"};

std::vector<Food> catalogue(int count)
{
    QRandomGenerator random(17);
    std::vector<Food> foods;
    foods.reserve(std::size_t(count));
    for (int i = 1; i <= count; ++i) {
        Food food = Food::empty();
        food.id = i;
        QStringList words;
        for (int w = 0; w < 3; ++w)
            words << QString::fromUtf8(kWords[random.bounded(int(std::size(kWords)))]);
        food.title = words.join(QLatin1Char(' ')) + QLatin1Char(' ') + QString::number(i);
        food.content = QStringLiteral("Alimento de la tabla pública de composición, valores por cada 100 gramos.");
        food.alimentoTipoDeAlimento = QString::fromUtf8(kTypes[i % int(std::size(kTypes))]);
        food.alimentoCalorias = random.bounded(900);
        food.alimentoProteinas = random.bounded(400) / 10.0;
        food.alimentoHidratosDeCarbono = random.bounded(800) / 10.0;
        food.alimentoGrasasTotales = random.bounded(1000) / 10.0;
        foods.push_back(std::move(food));
    }
    return foods;
}

// Sees the first paint of the cards.
class PaintSpy : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Opens the page in a shown window (the reopening of a page on an unchanged
// catalogue reuses the copy the last opening made) and runs the event loop until its cards
// have painted.
std::unique_ptr<FoodListPage> openPainted()
{
    auto page = std::make_unique<FoodListPage>(false, false);
    page->resize(1100, 800);
    PaintSpy spy;
    page->view()->viewport()->installEventFilter(&spy);
    page->show();
    while (!spy.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    page->view()->viewport()->removeEventFilter(&spy);
    return page;
}

// One timed opening; the closing is left out of the time.
void openAndClose(benchmark::State &state)
{
    auto page = openPainted();
    state.PauseTiming();
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
}

void BM_OpenFoodPage(benchmark::State &state)
{
    globalListFoods = catalogue(int(state.range(0)));
    for (auto _ : state) {
        openAndClose(state);
    }
    globalListFoods.clear();
}
BENCHMARK(BM_OpenFoodPage)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);

// The first opening after a download, once the idle preparation that a
// replaced catalogue schedules has run (as in the program).
void BM_OpenFoodPageAfterDownload(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        globalListFoods = catalogue(int(state.range(0)));
        FoodListPage::prepareCatalogue();
        state.ResumeTiming();
        openAndClose(state);
    }
    globalListFoods.clear();
}
BENCHMARK(BM_OpenFoodPageAfterDownload)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);

// That idle preparation: copying the new catalogue and sorting it by name.
void BM_PrepareFoodCatalogue(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        globalListFoods = catalogue(int(state.range(0)));
        state.ResumeTiming();
        FoodListPage::prepareCatalogue();
    }
    globalListFoods.clear();
}
BENCHMARK(BM_PrepareFoodCatalogue)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);

// The first opening after a download had the page make its copy itself.
void BM_OpenFoodPageUnprepared(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        globalListFoods = catalogue(int(state.range(0)));
        state.ResumeTiming();
        openAndClose(state);
    }
    globalListFoods.clear();
}
BENCHMARK(BM_OpenFoodPageUnprepared)->Arg(100)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_FilterKeystroke(benchmark::State &state)
{
    globalListFoods = catalogue(20000);
    auto page = openPainted();
    QLineEdit *search = page->searchField();
    // Typing and deleting one letter, each a keystroke.
    const QString texts[] = {QStringLiteral("ma"), QStringLiteral("man")};
    int shown = 0;
    int i = 0;
    for (auto _ : state) {
        search->setText(texts[i++ % 2]);
        page->view()->viewport()->repaint();
        shown = page->shownCount();
    }
    state.counters["shown"] = shown;
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    globalListFoods.clear();
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);


void BM_BareTitleScan(benchmark::State &state)
{
    const std::vector<Food> foods = catalogue(20000);
    const QString texts[] = {QStringLiteral("ma"), QStringLiteral("man")};
    int i = 0;
    int hits = 0;
    for (auto _ : state) {
        const QString &key = texts[i++ % 2];
        hits = 0;
        for (const Food &food : foods)
            hits += food.title.contains(key, Qt::CaseInsensitive) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_BareTitleScan)->Unit(benchmark::kMillisecond);

// What opening the page adds to the resident memory, the catalogue aside.
void BM_FoodPageMemory(benchmark::State &state)
{
    globalListFoods = catalogue(int(state.range(0)));
    double growthMiB = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const long long before = residentKiB();
        auto page = openPainted();
        page->searchField()->setText(QStringLiteral("ma"));
        page->view()->viewport()->repaint();
        page->searchField()->clear();
        page->view()->viewport()->repaint();
        growthMiB = double(residentKiB() - before) / 1024.0;
        state.PauseTiming();
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rss_growth_MiB"] = growthMiB;
    globalListFoods.clear();
}
BENCHMARK(BM_FoodPageMemory)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(lightTheme());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Downloading both catalogues from a started trevalo-server, as start-up
// does: into English through the server's translation route, from a server
// started on a new database (at once, and once its start-up translation is
// done), from one restarted on a database that holds the translations, and
// from one that has them in memory; into Spanish (the route still asked);
// and with no translation at all, the floor that the others are compared
// with. Two catalogues: the seed's (159 entries, which the translation memory
// holds) and a large one (20,000 foods, 5,000 exercises) whose every entry's
// texts are its own, as in a real catalogue, so that a new server translates
// all of them.
#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/global_functions.h"
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>

#include <memory>

using namespace trevalo;

namespace {

constexpr int kExercises = 5000;
constexpr int kFoods = 20000;

struct Server {
    QTemporaryDir dir;
    QProcess process;
    QString base;
    QByteArray output;
    std::size_t exercises = 0, foods = 0;
    // Its start-up translation of the catalogue is done and kept in its
    // database, so a restart on that database has nothing left to do.
    bool warm = false;
};

std::unique_ptr<Server> serverInstances[2]; // the seed's catalogue, the large one

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// The seed catalogues repeated under new ids up to the wanted sizes, each
// entry's title and description made its own by its number, in the server's
// catalogue folder.
void writeLargeCatalogues(const QString &folder)
{
    QDir().mkpath(folder);
    const auto seedExercises = nlohmann::json::parse(readFile(QStringLiteral(TREVALO_SEED_DIR "/exercises.json")));
    nlohmann::json exercises = nlohmann::json::array();
    for (int i = 0; i < kExercises; ++i) {
        nlohmann::json entry = seedExercises.at(std::size_t(i) % seedExercises.size());
        entry["id"] = i + 1;
        entry["title"] = entry["title"].get<std::string>() + " " + std::to_string(i + 1);
        entry["content"] = entry["content"].get<std::string>() + " Ficha " + std::to_string(i + 1) + ".";
        exercises.push_back(std::move(entry));
    }
    QFile exerciseFile(folder + QStringLiteral("/exercises.json"));
    if (!exerciseFile.open(QIODevice::WriteOnly))
        qFatal("cannot write the exercises");
    exerciseFile.write(QByteArray::fromStdString(exercises.dump()));

    QStringList header;
    QList<QStringList> rows;
    for (const QString &line : QString::fromUtf8(readFile(QStringLiteral(TREVALO_SEED_DIR "/foods.tsv"))).split(u'\n')) {
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        (header.isEmpty() ? header : rows.emplaceBack()) = line.split(u'\t');
    }
    QByteArray foods = header.join(u'\t').toUtf8() + '\n';
    for (int i = 0; i < kFoods; ++i) {
        QStringList row = rows.at(i % rows.size());
        row[0] = QString::number(i + 1);
        row[1] += u' ' + QString::number(i + 1);
        row[10] = row[10].trimmed() + QStringLiteral(" Ficha %1.").arg(i + 1);
        foods += row.join(u'\t').toUtf8() + '\n';
    }
    QFile foodFile(folder + QStringLiteral("/foods.tsv"));
    if (!foodFile.open(QIODevice::WriteOnly))
        qFatal("cannot write the foods");
    foodFile.write(foods);
}

void start(Server &s)
{
    const QString data = s.dir.filePath(QStringLiteral("data"));
    s.base.clear();
    s.process.setProcessChannelMode(QProcess::MergedChannels);
    s.process.start(QStringLiteral(TREVALO_SERVER_PATH),
                    {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), data});
    static const QRegularExpression listening(QStringLiteral("listening on (http://[0-9.]+:[0-9]+)"));
    s.output.clear();
    while (s.base.isEmpty() && s.process.waitForReadyRead(30000)) {
        s.output += s.process.readAll();
        if (const auto m = listening.match(QString::fromUtf8(s.output)); m.hasMatch())
            s.base = m.captured(1);
    }
    if (s.base.isEmpty())
        qFatal("trevalo-server did not start: %s", s.output.constData());
    setAppConfig(AppConfig{s.base, s.base + QStringLiteral("/translate")});
    setTranslator(nullptr); // the HTTP adapter for the new address
}

void stop(Server &s)
{
    s.process.terminate();
    s.process.waitForFinished(5000);
}

// Its database goes, and the translations kept in it with it.
void forgetDatabase(Server &s)
{
    s.warm = false;
    const QString data = s.dir.filePath(QStringLiteral("data"));
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(data + QStringLiteral("/trevalo.sqlite") + QLatin1String(suffix));
}

// Until the server says its start-up translation is done (a large
// catalogue only; the memory holds the seed's).
void awaitWarmUp(Server &s)
{
    if (s.warm)
        return;
    QElapsedTimer timer;
    timer.start();
    while (!s.output.contains("catalogue translations ready") && timer.elapsed() < 600000) {
        s.process.waitForReadyRead(1000);
        s.output += s.process.readAll();
    }
    s.warm = s.output.contains("catalogue translations ready");
}

Server &server(bool large)
{
    std::unique_ptr<Server> &instance = serverInstances[large ? 1 : 0];
    if (!instance) {
        auto s = std::make_unique<Server>();
        if (large) {
            writeLargeCatalogues(s->dir.filePath(QStringLiteral("data/catalogue")));
            s->exercises = kExercises;
            s->foods = kFoods;
        } else {
            s->exercises = nlohmann::json::parse(readFile(QStringLiteral(TREVALO_SEED_DIR "/exercises.json"))).size();
            // Its rows, less the header.
            for (const QByteArray &line : readFile(QStringLiteral(TREVALO_SEED_DIR "/foods.tsv")).split('\n'))
                s->foods += !line.trimmed().isEmpty() && !line.startsWith('#');
            --s->foods;
        }
        start(*s);
        instance = std::move(s);
    }
    return *instance;
}

void runToEnd(QCoro::Task<void> exercises, QCoro::Task<void> foods)
{
    QEventLoop loop;
    int left = 2;
    auto finish = [&](QCoro::Task<void> task) -> QCoro::Task<> {
        co_await std::move(task);
        if (--left == 0)
            loop.quit();
    };
    auto a = finish(std::move(exercises));
    auto b = finish(std::move(foods));
    if (left > 0)
        loop.exec();
}

// English: with the server's translations in memory from an earlier
// download; EnglishFirst: from a server started anew on a new database, at
// once; EnglishFirstWarm: the same once the server's start-up translation is
// done; EnglishRestarted: from a server started anew on the database of an
// earlier download.
enum class Mode { English, Spanish, Untranslated, EnglishFirst, EnglishRestarted, EnglishFirstWarm };

void download(benchmark::State &state, const Server &s)
{
    WordpressConnection client(s.base);
    runToEnd(client.wpGetExercises(), client.wpGetFoods());
    if (globalListExercises.size() != s.exercises || globalListFoods.size() != s.foods)
        state.SkipWithError("a catalogue did not arrive whole");
}

void BM_DownloadCatalogues(benchmark::State &state)
{
    const auto mode = Mode(state.range(0));
    const bool large = state.range(1) != 0;
    Server &s = server(large);
    const bool english = mode == Mode::English || mode == Mode::EnglishFirst || mode == Mode::EnglishRestarted ||
                         mode == Mode::EnglishFirstWarm;
    intl::setDefaultLocaleName(english ? QStringLiteral("en_US") : QStringLiteral("es_ES"));
    if (mode == Mode::Untranslated)
        setTranslator(std::make_unique<IdentityTranslator>());
    else
        setTranslator(nullptr); // the HTTP adapter, asking the server's route
    if (mode == Mode::English || mode == Mode::EnglishRestarted) {
        // The server's start-up translation of the catalogue done (and
        // kept, for the restarted one), whichever benchmark ran before:
        // else the engine's work beside the downloads is measured too.
        if (large)
            awaitWarmUp(s);
        download(state, s); // the server keeps these translations
    }
    for (auto _ : state) {
        if (mode == Mode::EnglishFirst || mode == Mode::EnglishRestarted || mode == Mode::EnglishFirstWarm) {
            state.PauseTiming();
            stop(s);
            if (mode != Mode::EnglishRestarted)
                forgetDatabase(s);
            start(s);
            if (mode == Mode::EnglishFirstWarm && large)
                awaitWarmUp(s);
            state.ResumeTiming();
        }
        download(state, s);
    }
    if (english && globalListFoods.front().title.startsWith(QStringLiteral("Aceite de oliva")))
        state.SkipWithError("the foods were not translated");
    setTranslator(nullptr);
}
BENCHMARK(BM_DownloadCatalogues)
    ->ArgNames({"into", "large"})
    ->ArgsProduct({{int(Mode::EnglishFirst), int(Mode::EnglishFirstWarm), int(Mode::EnglishRestarted),
                    int(Mode::English), int(Mode::Spanish), int(Mode::Untranslated)},
                   {0, 1}})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The downloads write their caches: into a throw-away folder.
    QTemporaryDir home;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString path = home.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    }
    {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("TreValoBench"));
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        for (std::unique_ptr<Server> &instance : serverInstances) {
            if (instance) {
                stop(*instance);
                instance.reset();
            }
        }
    }
    return 0;
}

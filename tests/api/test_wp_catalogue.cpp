#include "support/api_fixture.h"
#include "controller/app_config.h"

#include "api/api_error.h"
#include "controller/global_functions.h"
#include "controller/http_translator.h"
#include "controller/shared_preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QCoro/QCoroTimer>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace trevalo {
// The catalogue downloads' reply limit; tests shorten it.
void setCatalogueReplyLimit(std::chrono::milliseconds limit);
} // namespace trevalo

namespace test_wp_catalogue {

using namespace trevalo;
using namespace trevalo::testing;
using namespace std::chrono_literals;

namespace {

// Gives this test process folders of its own (tests run in
// parallel), so nothing touches the real user folders or another test's files.
void useTestFolders()
{
    static QTemporaryDir root;
    static const bool ready = [] {
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            qputenv(name, QFile::encodeName(root.path() + u'/' + QString::fromLatin1(name)));
        QStandardPaths::setTestModeEnabled(true);
        if (QCoreApplication::organizationName().isEmpty())
            QCoreApplication::setOrganizationName(QStringLiteral("TreValoTests"));
        return root.isValid();
    }();
    ASSERT_TRUE(ready);
}

// What a translation service was asked, call by call.
struct TranslationLog {
    struct Call {
        QStringList texts;
        QString from, to;
    };
    std::vector<Call> calls;
    // Texts the service answers nothing for.
    std::set<QString> failing;
    // The service fails as a whole.
    bool down = false;
    // It answers one text too few.
    bool shortAnswer = false;

    QStringList askedTexts() const
    {
        QStringList out;
        for (const Call &call : calls)
            out << call.texts;
        return out;
    }
};

// Answers "<to>:<text>" for each text.
class FakeTranslator final : public Translator {
public:
    explicit FakeTranslator(std::shared_ptr<TranslationLog> log) : log_(std::move(log)) {}

    QCoro::Task<Translations> translate(QStringList texts, QString from, QString to) override
    {
        auto log = log_;
        log->calls.push_back({texts, from, to});
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (log->down)
            throw std::runtime_error("translation service down");
        Translations out;
        for (const QString &text : texts)
            out.push_back(log->failing.contains(text) ? std::nullopt : std::optional(to + u':' + text));
        if (log->shortAnswer && !out.empty())
            out.pop_back();
        co_return out;
    }

private:
    std::shared_ptr<TranslationLog> log_;
};

Json exerciseEntry(qint64 id, const char *title, const char *content)
{
    return Json{{"id", id}, {"title", title}, {"content", content}, {"exercise_difficulty", "1"},
                {"exercise_muscles", {"Pecho"}}};
}

Json foodEntry(qint64 id, const char *title, const char *content)
{
    return Json{{"id", id}, {"title", title}, {"content", content}, {"alimento_calorias", "120"},
                {"alimento_proteinas", "12.5"}};
}

QByteArray text(const Json &json)
{
    return QByteArray::fromStdString(json.dump());
}

// "id title | content" of each entry, in list order.
QStringList shown(const std::vector<Exercise> &list)
{
    QStringList out;
    for (const Exercise &e : list)
        out << QStringLiteral("%1 %2 | %3").arg(*e.postId).arg(e.postTitle.value_or("-"), e.description.value_or("-"));
    return out;
}

QStringList shown(const std::vector<Food> &list)
{
    QStringList out;
    for (const Food &f : list)
        out << QStringLiteral("%1 %2 | %3").arg(f.id).arg(f.title, f.content);
    return out;
}

class Catalogue : public ApiTest {
protected:
    static void SetUpTestSuite() { useTestFolders(); }

    void SetUp() override
    {
        ApiTest::SetUp();
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        log = std::make_shared<TranslationLog>();
        setTranslator(std::make_unique<FakeTranslator>(log));
    }

    void TearDown() override
    {
        setTranslator(nullptr);
        setCatalogueReplyLimit(30s);
    }

    // The cached copies, read back without touching the process-wide lists.
    static QStringList cachedExercises()
    {
        auto kept = globalListExercises;
        runTask(UserPreferences().getExerciseList());
        QStringList out = shown(globalListExercises);
        globalListExercises = std::move(kept);
        return out;
    }

    static QStringList cachedFoods()
    {
        auto kept = globalListFoods;
        runTask(UserPreferences().getFoodList());
        QStringList out = shown(globalListFoods);
        globalListFoods = std::move(kept);
        return out;
    }

    // A catalogue in place and cached, as after an earlier download.
    static void keepEarlierFoods()
    {
        globalListFoods = {Food::fromJson(foodEntry(1, "Arroz", "Cereal")), Food::fromJson(foodEntry(2, "Pan", ""))};
        runTask(UserPreferences().setFoodList());
    }

    std::shared_ptr<TranslationLog> log;
};

const QStringList kEarlierFoods{"1 Arroz | Cereal", "2 Pan | "};

TEST_F(Catalogue, DownloadsAskWithoutTokenAndFillListAndCache)
{
    server.reply(200, text(Json::array({exerciseEntry(4, "Remo", "Tira"), exerciseEntry(2, "Curl", "Sube")})));
    runTask(client().wpGetExercises());
    server.reply(200, text(Json::array({foodEntry(7, "Leche", "Entera")})));
    runTask(client().wpGetFoods());

    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].requestLine(), "GET /wp-json/custom/v1/exercises");
    EXPECT_EQ(server.requests()[1].requestLine(), "GET /wp-json/custom/v1/foods");
    for (const auto &request : server.requests()) {
        EXPECT_EQ(request.header("Accept"), "application/json");
        EXPECT_FALSE(request.hasHeader("Authorization"));
    }

    const QStringList exercises{"4 en:Remo | en:Tira", "2 en:Curl | en:Sube"};
    EXPECT_EQ(shown(globalListExercises), exercises);
    EXPECT_EQ(cachedExercises(), exercises);
    EXPECT_EQ(shown(globalListFoods), QStringList{"7 en:Leche | en:Entera"});
    EXPECT_EQ(cachedFoods(), QStringList{"7 en:Leche | en:Entera"});
    EXPECT_FALSE(globalLoadingExercises);
    EXPECT_FALSE(globalLoadingFoods);
}

// Pages prepare their copies once the loop is free after a list changed;
// calls made before that run share it.
TEST_F(Catalogue, AReplacedListSchedulesOnePreparationWhenTheLoopIsFree)
{
    // A preparation an earlier test's download left pending runs first, and
    // not through this handler.
    QCoreApplication::processEvents();
    std::vector<std::size_t> seen;
    setCatalogueReplacedHandler([&seen] { seen.push_back(globalListFoods.size()); });
    server.reply(200, text(Json::array({foodEntry(7, "Leche", "Entera"), foodEntry(8, "Pan", "")})));
    runTask(client().wpGetFoods());
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, std::vector<std::size_t>{2});

    seen.clear();
    catalogueReplaced();
    catalogueReplaced();
    EXPECT_TRUE(seen.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 1u);

    setCatalogueReplacedHandler({});
    catalogueReplaced();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(Catalogue, ExerciseReplyIsReadWhateverItsStatusAndMayBeEmpty)
{
    server.reply(500, text(Json::array({exerciseEntry(1, "Plancha", "")})));
    runTask(client().wpGetExercises());
    EXPECT_EQ(shown(globalListExercises), QStringList{"1 en:Plancha | "});

    server.reply(200, "[]");
    runTask(client().wpGetExercises());
    EXPECT_TRUE(globalListExercises.empty());
    EXPECT_TRUE(cachedExercises().isEmpty());
    EXPECT_FALSE(globalLoadingExercises);
}

// A failed download raises the catalogue's message and leaves the list and
// the cache as they were before it started.
TEST_F(Catalogue, FailedFoodDownloadKeepsTheEarlierCatalogue)
{
    struct Case {
        const char *name;
        RecordingServer::CannedReply reply;
        const char *message; // expected within the raised text
    } cases[] = {
        {"status 404", {404, text(Json::array({foodEntry(3, "Sal", "")}))}, "Error al obtener alimentos: 404"},
        {"empty list", {200, "[]"}, "No se encontraron alimentos"},
        {"not a list", {200, R"({"foods": []})"}, "The reply is not a list"},
        {"not JSON", {200, "<html>"}, "The reply is not JSON"},
        {"unreadable entry", {200, text(Json::array({foodEntry(3, "Sal", ""), Json{{"id", 4}, {"title", 5}}}))},
         "\"title\": expected a string"},
        // What the reply is comes before what its entries are.
        {"unreadable entry, then the reply breaks off",
         {200, R"([{"id":4,"title":5},{"id":5,"title":"Sal","content":"")"},
         "The reply is not JSON"},
        {"unreadable entry in a list nested too deep",
         {200, R"([{"id":4,"title":5},)" + QByteArray(100, '[') + QByteArray(100, ']') + "]"},
         "nested deeper than"},
        {"no reply in time", {200, text(Json::array({foodEntry(3, "Sal", "")})), "application/json", 1500}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A short limit only where no answer comes in time: an answer on a
        // busy machine may take longer than that.
        setCatalogueReplyLimit(c.reply.delayMs > 0 ? 200ms : 30s);
        keepEarlierFoods();
        server.reply(c.reply);
        try {
            runTask(client().wpGetFoods());
            ADD_FAILURE() << "no error raised";
        } catch (const ApiError &e) {
            EXPECT_TRUE(e.message().startsWith("Error al cargar alimentos: ")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
        }
        EXPECT_EQ(shown(globalListFoods), kEarlierFoods);
        EXPECT_EQ(cachedFoods(), kEarlierFoods);
        EXPECT_FALSE(globalLoadingFoods);
    }

    keepEarlierFoods();
    EXPECT_THROW(runTask(unreachable().wpGetFoods()), ApiError);
    EXPECT_EQ(shown(globalListFoods), kEarlierFoods);
    EXPECT_EQ(cachedFoods(), kEarlierFoods);
}

TEST_F(Catalogue, FailedExerciseDownloadRaisesItsMessage)
{
    globalListExercises = {Exercise::fromJson(exerciseEntry(1, "Plancha", ""))};
    runTask(UserPreferences().setExerciseList());
    server.reply(200, text(Json::array({Json{{"id", "x"}, {"exercise_difficulty", "1"}}})));
    try {
        runTask(client().wpGetExercises());
        ADD_FAILURE() << "no error raised";
    } catch (const ApiError &e) {
        EXPECT_TRUE(e.message().startsWith("Error al cargar ejercicios: ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("\"id\"")) << e.message().toStdString();
    }
    EXPECT_EQ(shown(globalListExercises), QStringList{"1 Plancha | "});
    EXPECT_EQ(cachedExercises(), QStringList{"1 Plancha | "});
    EXPECT_FALSE(globalLoadingExercises);
}

TEST_F(Catalogue, WhileDownloadingTheListIsEmptyAndFlagged)
{
    keepEarlierFoods();
    server.reply({200, text(Json::array({foodEntry(5, "Miel", "")})), "application/json", 300});
    auto download = client().wpGetFoods();
    ASSERT_TRUE(server.waitForRequests(1, 20000));
    EXPECT_TRUE(globalListFoods.empty());
    EXPECT_TRUE(globalLoadingFoods);
    // The cache keeps the earlier catalogue until the new one is complete.
    EXPECT_EQ(cachedFoods(), kEarlierFoods);
    runTask(std::move(download));
    EXPECT_EQ(shown(globalListFoods), QStringList{"5 en:Miel | "});
    EXPECT_EQ(cachedFoods(), QStringList{"5 en:Miel | "});
}

TEST_F(Catalogue, SecondCallWhileOneRunsOnlyClearsTheFlag)
{
    server.reply({200, text(Json::array({foodEntry(5, "Miel", "Dulce")})), "application/json", 300});
    auto first = client().wpGetFoods();
    ASSERT_TRUE(globalLoadingFoods);

    runTask(client().wpGetFoods());
    EXPECT_FALSE(globalLoadingFoods);

    runTask(std::move(first));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(shown(globalListFoods), QStringList{"5 en:Miel | en:Dulce"});
    EXPECT_EQ(cachedFoods(), QStringList{"5 en:Miel | en:Dulce"});
    EXPECT_FALSE(globalLoadingFoods);
}

// First call A, a call that clears the flag, then call C: only C, the
// latest, may fill the list and the cache, whichever ends first.
TEST_F(Catalogue, OnlyTheLatestOfOverlappingDownloadsCounts)
{
    struct Case {
        const char *name;
        int olderDelayMs;
        int newerDelayMs;
        int newerStatus;
    } cases[] = {
        {"older ends first", 50, 400, 200},
        {"newer ends first", 400, 50, 200},
        {"newer fails while older runs", 400, 50, 500},
        {"newer fails after older ended", 50, 400, 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        keepEarlierFoods();
        intl::setDefaultLocaleName("en_US");
        server.reply({200, text(Json::array({foodEntry(10, "Viejo", ""), foodEntry(11, "Viejo2", "")})),
                      "application/json", c.olderDelayMs});
        auto older = client().wpGetFoods();
        ASSERT_TRUE(server.waitForRequests(server.requests().size() + 1, 20000));
        runTask(client().wpGetFoods());
        ASSERT_FALSE(globalLoadingFoods);

        intl::setDefaultLocaleName("de_DE");
        server.reply({c.newerStatus, text(Json::array({foodEntry(20, "Nuevo", "")})), "application/json",
                      c.newerDelayMs});
        auto newer = client().wpGetFoods();
        ASSERT_TRUE(globalLoadingFoods);

        if (c.olderDelayMs < c.newerDelayMs) {
            runTask(std::move(older));
            // The newer download still runs: its flag and its empty list stay.
            EXPECT_TRUE(globalLoadingFoods);
            EXPECT_TRUE(globalListFoods.empty());
            EXPECT_EQ(cachedFoods(), kEarlierFoods);
            if (c.newerStatus == 200)
                runTask(std::move(newer));
            else
                EXPECT_THROW(runTask(std::move(newer)), ApiError);
        } else {
            if (c.newerStatus == 200)
                runTask(std::move(newer));
            else
                EXPECT_THROW(runTask(std::move(newer)), ApiError);
            runTask(std::move(older));
        }

        const QStringList expected = c.newerStatus == 200 ? QStringList{"20 de:Nuevo | "} : kEarlierFoods;
        EXPECT_EQ(shown(globalListFoods), expected);
        EXPECT_EQ(cachedFoods(), expected);
        EXPECT_FALSE(globalLoadingFoods);
    }
}

// A replacing call made while a download runs starts another at once; only
// it fills the list, whichever ends first, and when it fails the list gets
// back the catalogue held before both.
TEST_F(Catalogue, AReplacingDownloadSupersedesTheRunningOne)
{
    const struct {
        const char *name;
        int olderDelayMs;
        int newerDelayMs;
        int newerStatus;
    } cases[] = {
        {"older ends last", 400, 50, 200},
        {"older ends first", 50, 400, 200},
        {"replacing one fails", 400, 50, 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        keepEarlierFoods();
        server.reply({200, text(Json::array({foodEntry(10, "Viejo", "")})), "application/json", c.olderDelayMs});
        auto older = client().wpGetFoods();
        ASSERT_TRUE(server.waitForRequests(server.requests().size() + 1, 20000));
        server.reply({c.newerStatus, text(Json::array({foodEntry(20, "Nuevo", "")})), "application/json",
                      c.newerDelayMs});
        const std::size_t asked = server.requests().size();
        auto newer = client().wpGetFoods(true);
        EXPECT_TRUE(globalLoadingFoods);
        ASSERT_TRUE(server.waitForRequests(asked + 1, 20000)) << "the replacing call asks at once";

        if (c.newerStatus == 200)
            runTask(std::move(newer));
        else
            EXPECT_THROW(runTask(std::move(newer)), ApiError);
        runTask(std::move(older));

        const QStringList expected = c.newerStatus == 200 ? QStringList{"20 en:Nuevo | "} : kEarlierFoods;
        EXPECT_EQ(shown(globalListFoods), expected);
        EXPECT_EQ(cachedFoods(), expected);
        EXPECT_FALSE(globalLoadingFoods);
    }
}

TEST_F(Catalogue, EntriesAreTranslatedTogetherAndKeepTheirOrder)
{
    intl::setDefaultLocaleName("pt_BR");
    server.reply(200, text(Json::array({exerciseEntry(100, "T0", "C0"), exerciseEntry(101, "T1", ""),
                                        exerciseEntry(102, "T2", "C2"), exerciseEntry(103, "", "")})));
    runTask(client().wpGetExercises());

    // One call for the whole catalogue, title before description for each
    // entry; empty texts cost nothing.
    ASSERT_EQ(log->calls.size(), 1u);
    EXPECT_EQ(log->calls[0].texts, (QStringList{"T0", "C0", "T1", "T2", "C2"}));
    EXPECT_EQ(log->calls[0].from, "es");
    EXPECT_EQ(log->calls[0].to, "pt");
    EXPECT_EQ(shown(globalListExercises),
              (QStringList{"100 pt:T0 | pt:C0", "101 pt:T1 | ", "102 pt:T2 | pt:C2", "103  | "}));

    // The translator is asked for Spanish too; the HTTP one answers it
    // without a request (see HttpTranslation).
    intl::setDefaultLocaleName("es");
    server.reply(200, text(Json::array({exerciseEntry(100, "T0", "C0")})));
    runTask(client().wpGetExercises());
    ASSERT_EQ(log->calls.size(), 2u);
    EXPECT_EQ(log->calls[1].to, "es");

    // A catalogue with nothing to translate asks nothing.
    server.reply(200, text(Json::array({exerciseEntry(103, "", "")})));
    runTask(client().wpGetExercises());
    EXPECT_EQ(log->calls.size(), 2u);
}

TEST_F(Catalogue, AnEntryThatCannotBeTranslatedStaysInSpanish)
{
    log->failing = {"Falla", "Sin traducir"};
    Json untitled = exerciseEntry(2, "", "Sin título");
    untitled["title"] = nullptr;
    Json noTitle = exerciseEntry(3, "", "Sin clave");
    noTitle.erase("title");
    Json numericContent = exerciseEntry(4, "Número", "");
    numericContent["content"] = 7;
    server.reply(200, text(Json::array({exerciseEntry(1, "Falla", "Descripción"), untitled, noTitle,
                                        exerciseEntry(5, "Bien", "Hecho"), exerciseEntry(6, "Título", "Sin traducir")})));
    runTask(client().wpGetExercises());
    EXPECT_EQ(shown(globalListExercises), (QStringList{"1 Falla | Descripción", "2  | Sin título", "3  | Sin clave",
                                                       "5 en:Bien | en:Hecho", "6 Título | Sin traducir"}));
    // An entry whose title is no text asks for nothing.
    EXPECT_FALSE(log->askedTexts().contains(QString::fromUtf8("Sin título")));

    // When the untranslated entry cannot be read either, the download fails.
    server.reply(200, text(Json::array({exerciseEntry(5, "Bien", "Hecho"), numericContent})));
    EXPECT_THROW(runTask(client().wpGetExercises()), ApiError);
    EXPECT_EQ(globalListExercises.size(), 5u);
}

// A service that fails as a whole, or answers in a shape that cannot be
// matched to the texts, leaves the catalogue in Spanish and never fails the
// download.
TEST_F(Catalogue, AFailedTranslationNeverFailsTheDownload)
{
    const struct {
        const char *name;
        bool down, shortAnswer;
    } cases[] = {{"service down", true, false}, {"answer too short", false, true}};
    for (const auto &c : cases) {
        log->down = c.down;
        log->shortAnswer = c.shortAnswer;
        server.reply(200, text(Json::array({foodEntry(7, "Leche", "Entera"), foodEntry(8, "Pan", "")})));
        runTask(client().wpGetFoods());
        EXPECT_EQ(shown(globalListFoods), (QStringList{"7 Leche | Entera", "8 Pan | "})) << c.name;
        EXPECT_EQ(cachedFoods(), (QStringList{"7 Leche | Entera", "8 Pan | "})) << c.name;
        EXPECT_FALSE(globalLoadingFoods) << c.name;
    }
}

TEST_F(Catalogue, ServerStatus)
{
    const AppServerStatus earlier{.version = QString("0.9"), .status = 1, .isAdmin = false, .exerciseCount = 1,
                                  .foodCount = 2};
    const QByteArray good = R"({"version":"1.2.0","status":0,"isAdmin":true,"exercise_count":40,"food_count":300})";

    struct TokenCase {
        const char *token;
        const char *authorization; // nullptr: no header
    } tokens[] = {{"", nullptr}, {"tok-9", "Bearer tok-9"}};
    for (const TokenCase &t : tokens) {
        globalToken = t.token;
        globalServerAppStatus = earlier;
        server.reply(200, good);
        EXPECT_TRUE(runTask(client().wpGetAppStatus()));
        EXPECT_EQ(server.last().requestLine(), "GET /wp-json/custom/v1/status");
        EXPECT_EQ(server.last().header("Accept"), "application/json");
        if (t.authorization)
            EXPECT_EQ(server.last().header("Authorization"), t.authorization);
        else
            EXPECT_FALSE(server.last().hasHeader("Authorization"));
        EXPECT_EQ(globalServerAppStatus, (AppServerStatus{.version = QString("1.2.0"), .status = 0, .isAdmin = true,
                                                          .exerciseCount = 40, .foodCount = 300}));
    }

    struct FailureCase {
        const char *name;
        int status;
        QByteArray body;
    } failures[] = {
        {"404", 404, good},
        {"201", 201, good},
        {"not JSON", 200, "<html>"},
        {"wrong type", 200, R"({"version":12,"status":1})"},
        {"not an object", 200, "[]"},
    };
    for (const FailureCase &f : failures) {
        globalServerAppStatus = earlier;
        server.reply(f.status, f.body);
        EXPECT_FALSE(runTask(client().wpGetAppStatus())) << f.name;
        EXPECT_EQ(globalServerAppStatus, earlier) << f.name;
    }
    globalServerAppStatus = earlier;
    EXPECT_FALSE(runTask(unreachable().wpGetAppStatus()));
    EXPECT_EQ(globalServerAppStatus, earlier);
}

TEST_F(Catalogue, TranslateTextAsksFromSpanishIntoTheInterfaceLanguage)
{
    EXPECT_EQ(runTask(translateText("")), "");
    EXPECT_TRUE(log->calls.empty());

    for (const char *locale : {"es", "es_ES", "zh_Hant_TW", "fr"}) {
        intl::setDefaultLocaleName(locale);
        const QString language = QString(locale).section(u'_', 0, 0);
        EXPECT_EQ(currentInterfaceLanguage(), language);
        EXPECT_EQ(runTask(translateText("Hola")), language + ":Hola");
        EXPECT_EQ(log->calls.back().texts, QStringList{"Hola"});
        EXPECT_EQ(log->calls.back().from, "es");
        EXPECT_EQ(log->calls.back().to, language);
    }
    EXPECT_EQ(log->calls.size(), 4u);

    log->failing = {"Roto"};
    EXPECT_THROW(runTask(translateText("Roto")), ApiError);
    log->down = true;
    EXPECT_THROW(runTask(translateText("Hola")), std::runtime_error);

    // Without one installed, the HTTP adapter asks the configured service;
    // one text goes as a text.
    setAppConfig({server.baseUrl(), server.baseUrl() + "/translate"});
    setTranslator(nullptr);
    server.clear();
    server.reply(200, R"({"translatedText":"Bonjour"})");
    EXPECT_EQ(runTask(translateText("Hola")), "Bonjour");
    EXPECT_EQ(server.last().requestLine(), "POST /translate");
    EXPECT_EQ(server.last().body, R"({"q":"Hola","source":"es","target":"fr"})");
    for (const QByteArray &body : {QByteArray(R"({"other":1})"), QByteArray(R"({"translatedText":["Bonjour"]})")}) {
        server.reply(200, body);
        EXPECT_THROW(runTask(translateText("Hola")), ApiError) << body.toStdString();
    }
    server.reply(400, "{}");
    EXPECT_THROW(runTask(translateText("Hola")), ApiError);
}

// Against a backend without the translation route, a whole catalogue costs
// the first batches in flight, not a request per text.
TEST_F(Catalogue, ABackendWithoutTheTranslationRouteGetsAFewRequestsPerDownload)
{
    Json entries = Json::array();
    for (int i = 0; i < 160; ++i)
        entries.push_back(exerciseEntry(i + 1, "Press de banca", "Tumbado en el banco"));
    setTranslator(std::make_unique<HttpTranslator>(server.baseUrl() + "/translate"));
    intl::setDefaultLocaleName("en");
    server.reply(200, text(entries));
    server.setDefaultReply({.status = 404, .body = R"({"code":"rest_no_route"})"});
    runTask(client().wpGetExercises());
    ASSERT_EQ(globalListExercises.size(), 160u);
    EXPECT_EQ(globalListExercises.front().postTitle.value_or(QString()), QString("Press de banca")) << "left in Spanish";
    const std::size_t asked = server.requests().size() - 1;
    EXPECT_GE(asked, 1u);
    EXPECT_LE(asked, 4u);

    // Spanish into Spanish asks nothing at all.
    server.clear();
    intl::setDefaultLocaleName("es");
    server.reply(200, text(entries));
    runTask(client().wpGetExercises());
    EXPECT_EQ(server.requests().size(), 1u);
}

// A catalogue entry nested far deeper than any entry is an unreadable reply:
// the download fails with its message, the earlier catalogue stays, and the
// process lives on.
TEST_F(Catalogue, ADeepCatalogueFailsItsDownloadOnly)
{
    keepEarlierFoods();
    const QByteArray deep = "[" + text(foodEntry(7, "Leche", "")).chopped(1) + R"(,"alimento_marca":)" +
                            QByteArray(200000, '[') + QByteArray(200000, ']') + "}]";
    server.reply(200, deep);
    try {
        runTask(client().wpGetFoods());
        ADD_FAILURE() << "downloaded";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.message(), "Error al cargar alimentos: The reply is not JSON: nested deeper than 64 levels");
    }
    EXPECT_EQ(shown(globalListFoods), kEarlierFoods);
    EXPECT_FALSE(globalLoadingFoods);
    EXPECT_TRUE(log->calls.empty()) << "nothing of it went to the translator";

    server.reply(200, text(Json::array({foodEntry(7, "Leche", "")})));
    runTask(client().wpGetFoods());
    EXPECT_EQ(shown(globalListFoods), QStringList{"7 en:Leche | "});
}

// A catalogue of many more texts than go to the translator in one part:
// every entry gets its own translation, whichever part or batch its texts
// went in.
TEST_F(Catalogue, ALargeCatalogueIsTranslatedWholeAndInOrderThroughTheService)
{
    constexpr int kEntries = 700; // 1,400 texts: several parts and batches
    Json entries = Json::array();
    QStringList texts;
    for (int i = 0; i < kEntries; ++i) {
        const std::string title = "Alimento " + std::to_string(i);
        const std::string content = "Descripción " + std::to_string(i);
        entries.push_back(foodEntry(i + 1, title.c_str(), content.c_str()));
        texts << QString::fromStdString(title) << QString::fromStdString(content);
    }
    // One batch at a time, so that the answers are queued in the order the
    // batches go; a batch spans the parts the texts were handed over in.
    const int perBatch = 300;
    setTranslator(std::make_unique<HttpTranslator>(server.baseUrl() + "/translate",
                                                   HttpTranslator::Limits{.textsPerBatch = perBatch,
                                                                          .batchesInFlight = 1}));
    intl::setDefaultLocaleName("en");
    server.reply(200, text(entries));
    for (qsizetype first = 0; first < texts.size(); first += perBatch) {
        Json answer = Json::array();
        for (const QString &t : texts.mid(first, perBatch))
            answer.push_back(("en " + t).toStdString());
        server.reply(200, text(Json{{"translatedText", answer}}));
    }
    runTask(client().wpGetFoods());

    ASSERT_EQ(globalListFoods.size(), std::size_t(kEntries));
    for (int i = 0; i < kEntries; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(globalListFoods[std::size_t(i)].title, "en " + texts[2 * i]);
        EXPECT_EQ(globalListFoods[std::size_t(i)].content, "en " + texts[2 * i + 1]);
    }
    QStringList asked;
    for (std::size_t r = 1; r < server.requests().size(); ++r) {
        const Json body = Json::parse(server.requests()[r].body.toStdString());
        for (const Json &t : body["q"])
            asked << QString::fromStdString(t.get<std::string>());
    }
    EXPECT_TRUE(asked == texts) << "each text asked once, in order: " << asked.size() << " asked";
}

// A reply that turns out unreadable after some of its texts went to the
// translator fails as before, and the translator is asked nothing more.
TEST_F(Catalogue, AnUnreadableReplyStopsItsTranslation)
{
    keepEarlierFoods();
    Json entries = Json::array();
    for (int i = 0; i < 2000; ++i)
        entries.push_back(foodEntry(i + 1, "Leche", "Entera"));
    Json unreadable = foodEntry(9999, "Pan", "");
    unreadable["content"] = 7;
    entries.push_back(unreadable);
    setTranslator(std::make_unique<HttpTranslator>(server.baseUrl() + "/translate",
                                                   HttpTranslator::Limits{.textsPerBatch = 100,
                                                                          .batchesInFlight = 1}));
    intl::setDefaultLocaleName("en");
    server.reply(200, text(entries));
    Json answer = Json::array();
    for (int i = 0; i < 100; ++i)
        answer.push_back("Milk");
    server.setDefaultReply({.body = text(Json{{"translatedText", answer}})});
    EXPECT_THROW(runTask(client().wpGetFoods()), ApiError);
    EXPECT_EQ(shown(globalListFoods), kEarlierFoods);
    EXPECT_FALSE(globalLoadingFoods);

    // Whatever went, goes no further: the one batch in flight at the
    // failure may still land, no other goes (the whole reply has 40).
    const std::size_t asked = server.requests().size();
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_LE(server.requests().size(), asked + 1);
}

// The HTTP adapter against a real HTTP server: batches bounded in texts and
// characters, answered list for list; a failed batch costs its own texts only.
class HttpTranslation : public ApiTest {
protected:
    Translations translate(const QStringList &texts, HttpTranslator::Limits limits)
    {
        HttpTranslator translator(server.baseUrl() + "/translate", limits);
        return runTask(translator.translate(texts, "es", "en"));
    }

    static Json sentTexts(const RecordingServer::Recorded &request)
    {
        return Json::parse(request.body.toStdString())["q"];
    }
};

TEST_F(HttpTranslation, TextsGoInBatchesAnsweredInOrder)
{
    const QStringList texts{"uno", "dos", "tres", "cuatro", "cinco", "seis", "siete"};
    server.reply(200, R"({"translatedText":["one","two","three"]})");
    server.reply(200, R"({"translatedText":["four","five","six"]})");
    server.reply(200, R"({"translatedText":"seven"})");
    const Translations got = translate(texts, {.textsPerBatch = 3, .batchesInFlight = 1});

    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(sentTexts(server.requests()[0]), (Json{"uno", "dos", "tres"}));
    EXPECT_EQ(sentTexts(server.requests()[1]), (Json{"cuatro", "cinco", "seis"}));
    EXPECT_EQ(sentTexts(server.requests()[2]), Json("siete"));
    const Json first = Json::parse(server.requests()[0].body.toStdString());
    EXPECT_EQ(first["source"], "es");
    EXPECT_EQ(first["target"], "en");
    EXPECT_EQ(got, (Translations{"one", "two", "three", "four", "five", "six", "seven"}));
}

// Every text goes exactly as it is, whatever characters it holds.
TEST_F(HttpTranslation, TextsGoAsTheyAre)
{
    const QStringList texts{QStringLiteral("di \"hola\" / a\\b"), QStringLiteral("línea\nnueva\ttab\u0001\u001f\u007f"),
                            QStringLiteral("💪 مرحبا — 日本"), QString(""), QStringLiteral("\b\f\r")};
    server.reply(200, R"({"translatedText":["a","b","c","d","e"]})");
    server.reply(200, R"({"translatedText":"f"})");
    EXPECT_EQ(translate(texts, {.textsPerBatch = 5, .batchesInFlight = 1}),
              (Translations{"a", "b", "c", "d", "e"}));
    translate({texts.front()}, {});
    ASSERT_EQ(server.requests().size(), 2u);
    Json expected = Json::array();
    for (const QString &text : texts)
        expected.push_back(text.toStdString());
    EXPECT_EQ(sentTexts(server.requests()[0]), expected);
    EXPECT_EQ(sentTexts(server.requests()[1]), expected.front());
    const Json body = Json::parse(server.requests()[1].body.toStdString());
    EXPECT_EQ(body, (Json{{"q", expected.front()}, {"source", "es"}, {"target", "en"}}));
}

// What else a reply holds is passed over; of a repeated member the last
// counts, as with any JSON the program reads.
TEST_F(HttpTranslation, TheTextsAreReadWhateverElseTheReplyHolds)
{
    const struct {
        const char *name;
        QByteArray body;
        Translations expected;
    } replies[] = {
        {"other members around", R"({"detectedLanguage":{"confidence":90,"language":"es"},"translatedText":["a","b"],"alternatives":[["c"],["d"]]})",
         {"a", "b"}},
        {"repeated, the last counts", R"({"translatedText":"z","translatedText":["a","b"]})", {"a", "b"}},
        {"repeated, a last that is no list", R"({"translatedText":["a","b"],"translatedText":"z"})",
         {std::nullopt, std::nullopt}},
        {"escapes and other scripts", R"({"translatedText":["caf\u00e9 \"fr\u00edo\"","\u0645\u0631\u062d\u0628\u0627 \ud83d\udcaa"]})",
         {QStringLiteral("café \"frío\""), QStringLiteral("مرحبا 💪")}},
        {"empty texts", R"({"translatedText":["",""]})", {QString(""), QString("")}},
        {"spaces between", " {\n \"translatedText\" :\t[ \"a\" ,\r\n\"b\" ] }\n", {"a", "b"}},
        {"letters of every length", "{\"translatedText\":[\"caf\xc3\xa9 \xe2\x80\x94\",\"\xf0\x9f\x92\xaa\"]}",
         {QStringLiteral("café —"), QStringLiteral("💪")}},
        {"escaped and plain together", R"({"translatedText":["caf\u00e9","café"]})", {QStringLiteral("café"), QStringLiteral("café")}},
    };
    for (const auto &r : replies) {
        SCOPED_TRACE(r.name);
        server.clear();
        server.reply(200, r.body);
        // A refused pair goes again one by one: those answers are refused too.
        server.setDefaultReply({.status = 400, .body = "{}"});
        const Translations got = translate({"uno", "dos"}, {.textsPerBatch = 2, .batchesInFlight = 1});
        EXPECT_EQ(got, r.expected);
    }
}

TEST_F(HttpTranslation, ABatchEndsBeforeItsTextsPassTheCharacterLimit)
{
    const QString longText(30, u'x');
    server.reply(200, R"({"translatedText":["AB","CD"]})");
    server.reply(200, R"({"translatedText":"XX"})");
    server.reply(200, R"({"translatedText":"EF"})");
    translate({"ab", "cd", longText, "ef"}, {.textsPerBatch = 100, .charactersPerBatch = 10, .batchesInFlight = 1});
    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(sentTexts(server.requests()[0]), (Json{"ab", "cd"}));
    // A text longer than the limit goes alone.
    EXPECT_EQ(sentTexts(server.requests()[1]), Json(longText.toStdString()));
    EXPECT_EQ(sentTexts(server.requests()[2]), Json("ef"));
}

// What a failed batch does depends on what the answer says. Refused texts
// (another 4xx, a reply of another shape): the batch goes again in halves, so
// that only the text the service cannot translate stays untranslated. A
// missing route: nothing more is asked. A busy or failing service: the same
// batch is asked again after a wait, a few times, then left untranslated.
TEST_F(HttpTranslation, AFailedBatchGoesAgainAsItsAnswerSays)
{
    enum Then { Halves, Ends, AgainWhole };
    const struct {
        const char *name;
        int status;
        QByteArray body;
        Then then;
    } failures[] = {
        {"status 400", 400, "{}", Halves},
        {"status 413", 413, "{}", Halves},
        {"status 422", 422, "{}", Halves},
        {"not JSON", 200, "<html>", Halves},
        {"one answer too few", 200, R"({"translatedText":["x"]})", Halves},
        {"a value that is no text", 200, R"({"translatedText":["x",2]})", Halves},
        {"a text for a list", 200, R"({"translatedText":"x"})", Halves},
        {"a list in the list", 200, R"({"translatedText":["x",["y"]]})", Halves},
        {"an object in the list", 200, R"({"translatedText":[{"t":"x"},"y"]})", Halves},
        {"the texts under another name", 200, R"({"translation":["x","y"]})", Halves},
        {"a list alone", 200, R"(["x","y"])", Halves},
        {"nested past the bound", 200, "{\"translatedText\":" + QByteArray(70, '[') + QByteArray(70, ']') + "}",
         Halves},
        {"cut short", 200, R"({"translatedText":["x","y")", Halves},
        {"an overlong letter", 200, "{\"translatedText\":[\"x\",\"\xc0\xaf\"]}", Halves},
        {"a surrogate in UTF-8", 200, "{\"translatedText\":[\"x\",\"\xed\xa0\x80\"]}", Halves},
        {"past the last letter", 200, "{\"translatedText\":[\"x\",\"\xf4\x90\x80\x80\"]}", Halves},
        {"a letter cut short", 200, "{\"translatedText\":[\"x\",\"a\xe2\x82\"]}", Halves},
        {"a bare control character", 200, "{\"translatedText\":[\"x\",\"a\x01\"]}", Halves},
        {"something after", 200, R"({"translatedText":["x","y"]} {})", Halves},
        {"status 404", 404, "{}", Ends},
        {"status 405", 405, "{}", Ends},
        {"status 401", 401, "{}", Ends},
        {"status 403", 403, "{}", Ends},
        {"status 500", 500, "{}", AgainWhole},
        {"status 502", 502, "{}", AgainWhole},
        {"status 503", 503, "{}", AgainWhole},
        {"status 429", 429, "{}", AgainWhole},
        {"status 408", 408, "{}", AgainWhole},
    };
    const HttpTranslator::Limits limits{.textsPerBatch = 2, .batchesInFlight = 1, .busyRetries = 2,
                                        .firstBusyWait = std::chrono::milliseconds(1)};
    const QStringList texts{"uno", "dos", "tres", "cuatro", "cinco", "seis"};
    for (const auto &f : failures) {
        SCOPED_TRACE(f.name);
        server.clear();
        server.reply(200, R"({"translatedText":["one","two"]})");
        server.reply(f.status, f.body);
        switch (f.then) {
        case Halves: {
            server.reply(200, R"({"translatedText":["five","six"]})");
            server.reply(400, "{}");                           // "tres" alone is refused again
            server.reply(200, R"({"translatedText":"four"})"); // "cuatro" alone
            const Translations got = translate(texts, limits);
            ASSERT_EQ(server.requests().size(), 5u);
            EXPECT_EQ(sentTexts(server.requests()[3]), Json("tres"));
            EXPECT_EQ(sentTexts(server.requests()[4]), Json("cuatro"));
            EXPECT_EQ(got, (Translations{"one", "two", std::nullopt, "four", "five", "six"}));
            break;
        }
        case Ends: {
            const Translations got = translate(texts, limits);
            EXPECT_EQ(server.requests().size(), 2u) << "nothing asked after the route was found missing";
            EXPECT_EQ(got, (Translations{"one", "two", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
            break;
        }
        case AgainWhole: {
            server.reply(f.status, f.body);                           // once more busy
            server.reply(200, R"({"translatedText":["three","four"]})"); // then it answers
            server.reply(200, R"({"translatedText":["five","six"]})");
            const Translations got = translate(texts, limits);
            ASSERT_EQ(server.requests().size(), 5u);
            for (std::size_t i : {1u, 2u, 3u})
                EXPECT_EQ(sentTexts(server.requests()[i]), (Json{"tres", "cuatro"})) << "the same batch, whole";
            EXPECT_EQ(got, (Translations{"one", "two", "three", "four", "five", "six"}));
            break;
        }
        }
    }

    // Busy for longer than the tries: the batch stays untranslated, the next goes on.
    server.clear();
    server.reply(200, R"({"translatedText":["one","two"]})");
    for (int i = 0; i < 3; ++i)
        server.reply(503, "{}");
    server.reply(200, R"({"translatedText":["five","six"]})");
    EXPECT_EQ(translate(texts, limits), (Translations{"one", "two", std::nullopt, std::nullopt, "five", "six"}));
    EXPECT_EQ(server.requests().size(), 5u);

    // A batch of five halves down to the one text the service refuses.
    server.clear();
    server.reply(400, "{}");                               // [a b c d e]
    server.reply(200, R"({"translatedText":["A","B"]})"); // [a b]
    server.reply(400, "{}");                               // [c d e]
    server.reply(200, R"({"translatedText":"C"})");       // [c]
    server.reply(400, "{}");                               // [d e]
    server.reply(400, "{}");                               // [d]
    server.reply(200, R"({"translatedText":"E"})");       // [e]
    EXPECT_EQ(translate({"a", "b", "c", "d", "e"}, {.textsPerBatch = 5, .batchesInFlight = 1}),
              (Translations{"A", "B", "C", std::nullopt, "E"}));
    EXPECT_EQ(server.requests().size(), 7u);

    // An unreachable service is asked again a few times, then nothing is
    // translated and nothing thrown.
    HttpTranslator nowhere(QStringLiteral("http://127.0.0.1:%1/translate").arg(RecordingServer::closedPort()), limits);
    EXPECT_EQ(runTask(nowhere.translate({"uno", "dos"}, "es", "en")), (Translations{std::nullopt, std::nullopt}));
    // An address that is none asks nothing.
    HttpTranslator none(QString(), limits);
    EXPECT_EQ(runTask(none.translate({"uno"}, "es", "en")), (Translations{std::nullopt}));
}

// The service's own wish for the wait is followed; one past the longest
// wait is no passing overload, and the batch is not asked for again.
TEST_F(HttpTranslation, ABusyServiceIsAskedAgainNoSoonerThanItSays)
{
    const HttpTranslator::Limits limits{.busyRetries = 1, .firstBusyWait = std::chrono::milliseconds(1),
                                        .longestBusyWait = std::chrono::seconds(5)};
    server.reply({.status = 429, .body = "{}", .retryAfter = "1"});
    server.reply(200, R"({"translatedText":"one"})");
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(translate({"uno"}, limits), Translations{"one"});
    EXPECT_GE(timer.elapsed(), 1000);

    server.clear();
    server.reply({.status = 429, .body = "{}", .retryAfter = "3600"});
    EXPECT_EQ(translate({"uno"}, limits), Translations{std::nullopt});
    EXPECT_EQ(server.requests().size(), 1u);
}


TEST_F(HttpTranslation, OnlyABoundedNumberOfBatchesIsInFlight)
{
    server.setDefaultReply({.body = R"({"translatedText":["a","b"]})", .delayMs = 300});
    QStringList texts;
    for (int i = 0; i < 10; ++i)
        texts << QStringLiteral("t%1").arg(i);
    const Translations got = translate(texts, {.textsPerBatch = 2, .batchesInFlight = 2});
    EXPECT_EQ(server.requests().size(), 5u);
    EXPECT_EQ(server.mostWaiting(), 2u);
    EXPECT_EQ(got.size(), 10u);
    EXPECT_EQ(got.back(), "b");
}

// Texts given in parts: a batch goes as soon as it is full, before the
// last part is given; a batch spans parts; answers come in the order given.
TEST_F(HttpTranslation, TextsGivenInPartsGoAsTheirBatchesFill)
{
    HttpTranslator translator(server.baseUrl() + "/translate", {.textsPerBatch = 3, .batchesInFlight = 2});
    server.reply(200, R"({"translatedText":["one","two","three"]})");
    server.reply(200, R"({"translatedText":["four","five"]})");
    const std::shared_ptr<TranslationFeed> feed = translator.feed("es", "en");
    feed->add({"uno", "dos"});
    feed->add({"tres", "cuatro"});
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(sentTexts(server.requests()[0]), (Json{"uno", "dos", "tres"}));
    feed->add({"cinco"});
    const Translations got = runTask(feed->finish());
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(sentTexts(server.requests()[1]), (Json{"cuatro", "cinco"}));
    EXPECT_EQ(got, (Translations{"one", "two", "three", "four", "five"}));
}

// What needs no request is answered alike through a feed.
TEST_F(HttpTranslation, AFeedWithNothingToAskAsksNothing)
{
    const struct {
        const char *name;
        QString url, from;
        Translations expected;
    } cases[] = {
        {"into the texts' own language", {}, "en", {"uno", "dos"}},
        {"no service address", "not a url", "es", {std::nullopt, std::nullopt}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HttpTranslator translator(c.url.isNull() ? server.baseUrl() + "/translate" : c.url);
        const std::shared_ptr<TranslationFeed> feed = translator.feed(c.from, "en");
        feed->add({"uno"});
        feed->add({"dos"});
        EXPECT_EQ(runTask(feed->finish()), c.expected);
    }
    // Nothing at all given.
    HttpTranslator translator(server.baseUrl() + "/translate");
    EXPECT_TRUE(runTask(translator.feed("es", "en")->finish()).empty());
    EXPECT_TRUE(server.requests().empty());
}

} // namespace

} // namespace test_wp_catalogue

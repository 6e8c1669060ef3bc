#include "controller/global_variables.h"
#include "controller/shared_preferences.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace trevalo;
using trevalo::testing::runTask;

namespace {

// Gives this test process folders and a name of its own (tests run in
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
        // Also names this process's entries in the shared test keyring.
        QCoreApplication::setApplicationName(QStringLiteral("TreValoTests-%1").arg(QCoreApplication::applicationPid()));
        return root.isValid();
    }();
    ASSERT_TRUE(ready);
}

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// The cache file behind a catalogue key.
QString cacheFile(const QString &key)
{
    const QStringList found = QDir(dataFolder()).entryList({key + QStringLiteral("*")}, QDir::Files);
    return found.isEmpty() ? QString() : dataFolder() + u'/' + found.first();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// As the backend sends it: every text and both lists present.
Exercise exercise(qint64 id, const char *title, const char *description)
{
    return Exercise::fromJson(Json{
        {"id", id}, {"title", title}, {"content", description}, {"exercise_type", "Fuerza"},
        {"exercise_muscles", {"Pecho", "Tríceps"}}, {"exercise_difficulty", "2"}, {"exercise_equipment", Json::array()},
    });
}

Food food(qint64 id, const char *title, double proteins)
{
    Food f = Food::fromJson(Json{{"id", id}, {"title", title}});
    f.content = QString::fromUtf8("Línea uno\nlínea dos");
    f.alimentoProteinas = proteins;
    f.alimentoCalorias = 250;
    return f;
}

class Preferences : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useTestFolders(); }

    void SetUp() override
    {
        QSettings settings;
        settings.clear();
        settings.sync();
        QDir(dataFolder()).removeRecursively();
        globalListExercises.clear();
        globalListFoods.clear();
    }

    UserPreferences prefs;
};

TEST_F(Preferences, SmallValuesAreNoneUntilWrittenThenReadBack)
{
    EXPECT_EQ(runTask(prefs.getPreviousVersion()), std::nullopt);
    EXPECT_EQ(runTask(prefs.getThemeApp()), std::nullopt);
    EXPECT_EQ(runTask(prefs.getLanguage()), std::nullopt);
    EXPECT_EQ(runTask(prefs.getCronoConfig()), std::nullopt);
    EXPECT_EQ(runTask(prefs.getVolumeApp()), std::nullopt);

    const QStringList crono{"300", "0", "10", "60", "90", "180", "60"};
    runTask(prefs.setPreviousVersion("1.4.2"));
    runTask(prefs.setThemeApp(true));
    runTask(prefs.setLanguage("pt"));
    runTask(prefs.setCronoConfig(crono));
    runTask(prefs.setVolumeApp(false));

    // A fresh instance sees every write.
    UserPreferences later;
    EXPECT_EQ(runTask(later.getPreviousVersion()), QString("1.4.2"));
    EXPECT_EQ(runTask(later.getThemeApp()), true);
    EXPECT_EQ(runTask(later.getLanguage()), QString("pt"));
    EXPECT_EQ(runTask(later.getCronoConfig()), crono);
    EXPECT_EQ(runTask(later.getVolumeApp()), false);

    runTask(prefs.setThemeApp(false));
    EXPECT_EQ(runTask(later.getThemeApp()), false);

    // They are in the program's settings file, under the configuration folder.
    const QString file = QSettings().fileName();
    EXPECT_TRUE(file.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))) << file.toStdString();
    const QByteArray text = readAll(file);
    EXPECT_TRUE(text.contains("language=pt")) << text.toStdString();
    EXPECT_TRUE(text.contains("previousVersion=1.4.2")) << text.toStdString();
}

TEST_F(Preferences, CronoListsOfAnyLengthComeBackWhole)
{
    const QStringList cases[] = {{"300"}, {"a, b", "c"}, {"300", "300", "10", "60", "90", "180", "60"}};
    for (const QStringList &values : cases) {
        runTask(prefs.setCronoConfig(values));
        EXPECT_EQ(runTask(prefs.getCronoConfig()), values) << values.join('|').toStdString();
    }
    // An empty list stored reads as no usable list: the callers' defaults apply.
    runTask(prefs.setCronoConfig({}));
    const auto empty = runTask(prefs.getCronoConfig());
    EXPECT_TRUE(!empty || empty->isEmpty());
}

TEST_F(Preferences, CataloguesWrittenAndReadBackAreEqualAndInOrder)
{
    const std::vector<Exercise> exercises{exercise(9, "Press banca", "Túmbate\ny empuja"),
                                          exercise(3, "Sentadilla", ""), exercise(5, "Remo \"bajo\"", "x")};
    const std::vector<Food> foods{food(20, "Yogur", 3.5), food(4, "Atún", 23.25)};
    globalListExercises = exercises;
    globalListFoods = foods;
    runTask(prefs.setExerciseList());
    runTask(prefs.setFoodList());

    globalListExercises.clear();
    globalListFoods = {food(99, "Otro", 1.0)};
    UserPreferences later;
    runTask(later.getExerciseList());
    runTask(later.getFoodList());
    EXPECT_EQ(globalListExercises, exercises);
    EXPECT_EQ(globalListFoods, foods);

    // The caches are files in the data folder, not settings.
    EXPECT_FALSE(cacheFile("exerciseList").isEmpty());
    EXPECT_FALSE(cacheFile("foodList").isEmpty());
    EXPECT_TRUE(QSettings().allKeys().isEmpty());

    // Writing again replaces the cache as a whole.
    globalListFoods = {foods[1]};
    runTask(prefs.setFoodList());
    globalListFoods.clear();
    runTask(prefs.getFoodList());
    EXPECT_EQ(globalListFoods, std::vector<Food>{foods[1]});
}

TEST_F(Preferences, NothingCachedGivesEmptyCatalogues)
{
    globalListExercises = {exercise(1, "a", "b")};
    globalListFoods = {food(1, "a", 1.0)};
    runTask(prefs.getExerciseList());
    runTask(prefs.getFoodList());
    EXPECT_TRUE(globalListExercises.empty());
    EXPECT_TRUE(globalListFoods.empty());

    // A removed cache reads as nothing cached; removing twice is harmless.
    globalListFoods = {food(1, "a", 1.0)};
    runTask(prefs.setFoodList());
    runTask(prefs.removeFoodList());
    runTask(prefs.removeFoodList());
    runTask(prefs.getFoodList());
    EXPECT_TRUE(globalListFoods.empty());

    // An empty catalogue written is an empty catalogue read.
    globalListExercises.clear();
    runTask(prefs.setExerciseList());
    globalListExercises = {exercise(1, "a", "b")};
    runTask(prefs.getExerciseList());
    EXPECT_TRUE(globalListExercises.empty());
}

TEST_F(Preferences, AnUnreadableCachedEntryDropsThatCache)
{
    struct Case {
        const char *key;
        const char *badLine;
    } cases[] = {
        {"exerciseList", "not json"},
        {"exerciseList", "[1, 2]"},
        {"exerciseList", R"({"id": "7", "exercise_difficulty": "1"})"},
        {"exerciseList", R"({"id": 7})"},
        {"exerciseList", ""},
        {"foodList", R"({"id": 1, "title": 5})"},
        {"foodList", "\"text\""},
    };
    for (const Case &c : cases) {
        globalListExercises = {exercise(1, "a", "b")};
        globalListFoods = {food(1, "a", 1.0)};
        runTask(prefs.setExerciseList());
        runTask(prefs.setFoodList());

        const QString path = cacheFile(c.key);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append)) << path.toStdString();
        file.write(QByteArray(c.badLine) + '\n');
        file.close();

        // The unreadable cache is dropped: an empty catalogue, downloaded again at start.
        if (QString(c.key) == "exerciseList") {
            runTask(prefs.getExerciseList());
            EXPECT_TRUE(globalListExercises.empty()) << c.badLine;
            EXPECT_EQ(globalListFoods.size(), 1u) << c.badLine;
        } else {
            runTask(prefs.getFoodList());
            EXPECT_TRUE(globalListFoods.empty()) << c.badLine;
            EXPECT_EQ(globalListExercises.size(), 1u) << c.badLine;
        }
        EXPECT_FALSE(QFile::exists(path)) << c.badLine;
    }
}

TEST_F(Preferences, TokenLivesOnlyInTheCredentialStore)
{
    const QString token = QStringLiteral("eyJ.secret-token.sig");
    runTask(prefs.setToken("probe"));
    if (runTask(prefs.getToken()) != QStringLiteral("probe"))
        GTEST_SKIP() << "No credential store here (scripts/test provides a throw-away keyring)";
    runTask(prefs.removeToken());
    EXPECT_EQ(runTask(prefs.getToken()), std::nullopt);

    runTask(prefs.setLanguage("de"));
    runTask(prefs.setToken(token));
    EXPECT_EQ(runTask(UserPreferences().getToken()), token);

    // Never written to any file of the program.
    for (const QString &folder : {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                                  QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)}) {
        QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            EXPECT_FALSE(readAll(path).contains(token.toUtf8())) << path.toStdString();
        }
    }

    runTask(prefs.setToken("newer"));
    EXPECT_EQ(runTask(prefs.getToken()), QString("newer"));

    // Signing out removes the token and nothing else.
    runTask(prefs.removeToken());
    EXPECT_EQ(runTask(prefs.getToken()), std::nullopt);
    EXPECT_EQ(runTask(prefs.getLanguage()), QString("de"));
    EXPECT_NO_THROW(runTask(prefs.removeToken()));
}

// Without any credential store the session is simply not kept. Runs in a
// fresh process that cannot reach a session bus.
TEST(PreferencesWithoutCredentialStore, TokenIsNotKeptAndNothingFails)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/trevalo-test-bus");
            qunsetenv("DISPLAY");
            useTestFolders();
            UserPreferences prefs;
            int failures = 0;
            try {
                runTask(prefs.setToken("tok"));
                failures += runTask(prefs.getToken()).has_value() ? 1 : 0;
                runTask(prefs.removeToken());
            } catch (...) {
                failures += 10;
            }
            std::_Exit(failures);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

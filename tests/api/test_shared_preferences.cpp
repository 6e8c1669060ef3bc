#include "controller/app_config.h"
#include "controller/global_variables.h"
#include "controller/shared_preferences.h"
#include "support/run_task.h"
#include "support/timer_watch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace test_shared_preferences {

using namespace trevalo;
using trevalo::testing::runTask;
using trevalo::testing::SelfDeletingTimers;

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
        QSettings settings(appConfigPath(), QSettings::IniFormat);
        settings.clear();
        settings.sync();
        QDir(dataFolder()).removeRecursively();
        globalListExercises.clear();
        globalListFoods.clear();
    }

    // A wait on the credential store never deletes its timer inside the
    // timer's own timeout().
    void TearDown() override { EXPECT_EQ(timers.count(), 0); }

    SelfDeletingTimers timers;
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

    // They are in the program's one settings file, under the configuration folder.
    const QString file = appConfigPath();
    EXPECT_TRUE(file.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))) << file.toStdString();
    const QByteArray text = readAll(file);
    EXPECT_TRUE(text.contains("language=pt")) << text.toStdString();
    EXPECT_TRUE(text.contains("previousVersion=1.4.2")) << text.toStdString();
}

// An installation kept its preferences in a file of their own beside the
// settings file ("TreValo.conf" beside "trevalo.conf"). They come over into
// the settings file once, each value as stored, and the old file goes; a value
// the settings file has stays.
TEST(PreferencesCarriedOver, IntoTheOneSettingsFileOnce)
{
    // A window's place as QWidget::saveGeometry writes it: any bytes.
    QByteArray geometry("\x01\xd9\xd0\xcb\x00\x03\x00\x00\x00\x00\x01\x2c", 12);
    const QStringList crono{"300", "0", "10", "60", "90", "180", "60"};
    struct Value {
        const char *key;
        QVariant value;
    };
    struct Case {
        const char *name;
        std::vector<Value> old;     // the preferences' own file; none: absent
        std::vector<Value> current; // the settings file; none: absent
        std::vector<Value> after;   // the settings file afterwards
        bool carried;
    };
    const Value url{"backendBaseUrl", QStringLiteral("https://coach.example.org")};
    const Value place{"windowGeometry", geometry};
    const Value german{"language", QStringLiteral("de")};
    const Value dark{"theme", true};
    const Value version{"previousVersion", QStringLiteral("1.0.0")};
    const Value timer{"crono", crono};
    const Case cases[] = {
        {"both files", {place, german, dark, version, timer}, {url}, {url, place, german, dark, version, timer}, true},
        {"the old file alone", {place, german}, {}, {place, german}, true},
        {"a key in both", {german, place}, {url, {"language", QStringLiteral("fr")}},
         {url, place, {"language", QStringLiteral("fr")}}, true},
        {"no old file", {}, {url, german}, {url, german}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString from = folder.filePath(QStringLiteral("TreValo/TreValo.conf"));
        const QString to = folder.filePath(QStringLiteral("TreValo/trevalo.conf"));
        const auto write = [](const QString &path, const std::vector<Value> &values) {
            if (values.empty())
                return;
            QSettings file(path, QSettings::IniFormat);
            for (const Value &v : values)
                file.setValue(QLatin1String(v.key), v.value);
            file.sync();
            ASSERT_EQ(file.status(), QSettings::NoError);
        };
        write(from, c.old);
        write(to, c.current);

        EXPECT_EQ(carryOverPreferences(from, to), c.carried);
        EXPECT_FALSE(QFileInfo::exists(from)) << "the old file stays";
        {
            const QSettings kept(to, QSettings::IniFormat);
            EXPECT_EQ(kept.allKeys().size(), qsizetype(c.after.size())) << kept.allKeys().join(u' ').toStdString();
            for (const Value &v : c.after) {
                SCOPED_TRACE(v.key);
                const QVariant read = kept.value(QLatin1String(v.key));
                if (v.value.typeId() == QMetaType::QByteArray)
                    EXPECT_EQ(read.toByteArray(), v.value.toByteArray());
                else if (v.value.typeId() == QMetaType::QStringList)
                    EXPECT_EQ(read.toStringList(), v.value.toStringList());
                else
                    EXPECT_EQ(read.toString(), v.value.toString());
            }
        }
        // Once: a second start has nothing to carry and changes nothing.
        const QByteArray text = readAll(to);
        EXPECT_FALSE(carryOverPreferences(from, to));
        EXPECT_EQ(readAll(to), text);
    }
}

// One file under two names (as in a folder that ignores case): nothing moves
// and nothing is removed.
TEST(PreferencesCarriedOver, NotFromTheSettingsFileItself)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString to = folder.filePath(QStringLiteral("trevalo.conf"));
    const QString from = folder.filePath(QStringLiteral("TreValo.conf"));
    {
        QSettings file(to, QSettings::IniFormat);
        file.setValue(QStringLiteral("language"), QStringLiteral("ja"));
    }
    ASSERT_TRUE(QFile::link(to, from));
    EXPECT_FALSE(carryOverPreferences(from, to));
    EXPECT_FALSE(carryOverPreferences(to, to));
    EXPECT_TRUE(QFileInfo::exists(to));
    EXPECT_EQ(QSettings(to, QSettings::IniFormat).value(QStringLiteral("language")).toString(), QStringLiteral("ja"));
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
    EXPECT_TRUE(QSettings(appConfigPath(), QSettings::IniFormat).allKeys().isEmpty());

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

// A credential store that takes the calls and does not answer: a frozen
// keyring, one that waits on an unlock prompt nobody answers, one that leaves
// the bus. Each case runs in a fresh process whose session bus is a private
// dbus-daemon, where a stand-in owns the Secret Service name and holds every
// call. The store's operations give up after the answer limit and the session
// is simply not kept; answers that come later reach jobs that still live.
namespace {

class HeldSecrets : public QDBusVirtualObject {
public:
    explicit HeldSecrets(QDBusConnection bus) : bus_(std::move(bus)) {}

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        if (answering_) {
            bus_.send(message.createErrorReply(QDBusError::Failed, QStringLiteral("refused")));
            return true;
        }
        message.setDelayedReply(true);
        held_.push_back(message);
        return true;
    }
    QString introspect(const QString &) const override { return {}; }

    std::size_t held() const { return held_.size(); }
    // Answers every held call and every later one with an error.
    void answerFromNowOn()
    {
        answering_ = true;
        for (const QDBusMessage &message : held_)
            bus_.send(message.createErrorReply(QDBusError::Failed, QStringLiteral("refused")));
        held_.clear();
    }

private:
    QDBusConnection bus_;
    std::vector<QDBusMessage> held_;
    bool answering_ = false;
};

enum class Afterwards { NeverAnswers, AnswersLate, LeavesTheBus };

struct SilentStoreCase {
    const char *name;
    Afterwards afterwards;
};

void PrintTo(const SilentStoreCase &c, std::ostream *os)
{
    *os << c.name;
}

class SilentCredentialStore : public ::testing::TestWithParam<SilentStoreCase> {};

// Runs in the child: 0 when every operation came back as "no store".
int runAgainstSilentStore(Afterwards afterwards)
{
    // A store that never answers must not hold the process for ever.
    QTimer hung;
    QObject::connect(&hung, &QTimer::timeout, [] { std::_Exit(90); });
    hung.start(60000);

    QTemporaryDir busFolder;
    QFile config(busFolder.filePath(QStringLiteral("bus.conf")));
    if (!busFolder.isValid() || !config.open(QIODevice::WriteOnly))
        return 91;
    // No service activation: nothing but the stand-in can own the name.
    config.write("<busconfig><type>session</type><listen>unix:tmpdir=" + QFile::encodeName(busFolder.path()) +
                 "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
    config.close();
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                  QStringLiteral("--config-file=") + config.fileName()});
    if (!daemon.waitForStarted() || !daemon.waitForReadyRead())
        return 92;
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

    int result = 0;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("held-secrets"));
        HeldSecrets secrets(bus);
        if (!bus.registerService(QStringLiteral("org.freedesktop.secrets")) ||
            !bus.registerVirtualObject(QStringLiteral("/"), &secrets, QDBusConnection::SubPath))
            return 93;

        UserPreferences::setStoreAnswerLimit(std::chrono::milliseconds(300));
        // Leaves once the first call is held: the bus tells the waiting
        // caller that its peer is gone.
        QTimer leave;
        QObject::connect(&leave, &QTimer::timeout, [&] {
            if (secrets.held() > 0) {
                leave.stop();
                bus.unregisterService(QStringLiteral("org.freedesktop.secrets"));
                QDBusConnection::disconnectFromBus(QStringLiteral("held-secrets"));
            }
        });
        if (afterwards == Afterwards::LeavesTheBus) {
            leave.start(10);
            UserPreferences::setStoreAnswerLimit(std::chrono::milliseconds(30000));
        }
        UserPreferences prefs;
        SelfDeletingTimers timers;
        try {
            runTask(prefs.setToken(QStringLiteral("tok")));
            result += runTask(prefs.getToken()).has_value() ? 1 : 0;
            runTask(prefs.removeToken());
            if (afterwards == Afterwards::AnswersLate) {
                // The jobs given up on get their answers now and finish; the
                // next operation waits behind them and gets its own.
                secrets.answerFromNowOn();
                UserPreferences::setStoreAnswerLimit(std::chrono::milliseconds(30000));
                result += runTask(prefs.getToken()).has_value() ? 1 : 0;
            }
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            result += 10;
        }
        result += timers.count() > 0 ? 100 : 0;
        if (afterwards != Afterwards::LeavesTheBus)
            QDBusConnection::disconnectFromBus(QStringLiteral("held-secrets"));
    }
    daemon.kill();
    daemon.waitForFinished();
    return result;
}

} // namespace

TEST_P(SilentCredentialStore, OperationsGiveUpAndTheSessionIsNotKept)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Afterwards afterwards = GetParam().afterwards;
    EXPECT_EXIT(
        {
            useTestFolders();
            std::_Exit(runAgainstSilentStore(afterwards));
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Stores, SilentCredentialStore,
                         ::testing::Values(SilentStoreCase{"NeverAnswers", Afterwards::NeverAnswers},
                                           SilentStoreCase{"AnswersLate", Afterwards::AnswersLate},
                                           SilentStoreCase{"LeavesTheBus", Afterwards::LeavesTheBus}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace test_shared_preferences

// The real program against a hostile backend, as a user on a plain desktop
// meets it: a status answer of a gibibyte, or catalogues nested far past any
// record, fail the request that asked for them, and the program stays up.
#include "support/hostile_backend.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace test_hostile_backend_process {

using namespace trevalo::testing;

namespace {

const QByteArray kStatus = "/wp-json/custom/v1/status";
const QByteArray kExercises = "/wp-json/custom/v1/exercises";
const QByteArray kFoods = "/wp-json/custom/v1/foods";

// The trevalo program with folders of its own, pointed at the backend.
class ClientProcess {
public:
    explicit ClientProcess(const QByteArray &backend)
    {
        const QString config = home_.filePath(QStringLiteral("config"));
        {
            QSettings settings(config + QStringLiteral("/TreValo/trevalo.conf"), QSettings::IniFormat);
            settings.setValue(QStringLiteral("backendBaseUrl"), QString::fromUtf8(backend));
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home_.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral(TREVALO_CLIENT_PATH), {});
    }
    ~ClientProcess()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }

    bool running()
    {
        output_ += process_.readAll();
        return process_.state() == QProcess::Running;
    }
    QByteArray output()
    {
        output_ += process_.readAll();
        return output_;
    }

private:
    QTemporaryDir home_;
    QProcess process_;
    QByteArray output_;
};

QByteArray deepEntries()
{
    return R"([{"id":1,"title":"Remo","content":"","exercise_difficulty":"1","exercise_muscles":)" +
           QByteArray(200000, '[') + QByteArray(200000, ']') + "}]";
}

} // namespace

TEST(HostileBackendProcess, TheProgramOutlivesHostileAnswersAtStartUp)
{
    const QByteArray status =
        R"({"version":"0.0.1","status":1,"isAdmin":false,"exercise_count":1,"food_count":1})";
    const struct Case {
        const char *what;
        std::map<QByteArray, HostileBackend::Answer> answers;
        std::vector<QByteArray> asked; // what the program asks for before it is looked at
    } cases[] = {
        {"a status of 1 GiB",
         {{kStatus, {"Content-Type: application/json\r\n", QByteArray(64 * 1024, ' '), qint64(1) << 30}}},
         {kStatus}},
        {"catalogues nested 200,000 deep",
         {{kStatus, HostileBackend::json(status)},
          {kExercises, HostileBackend::json(deepEntries())},
          {kFoods, HostileBackend::json(deepEntries())}},
         {kStatus, kExercises, kFoods}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HostileBackend backend(c.answers);
        ASSERT_TRUE(backend.listening());
        ClientProcess client(backend.baseUrl());
        for (const QByteArray &path : c.asked) {
            EXPECT_TRUE(waitUntil([&] { return backend.answered(path) >= 1 || !client.running(); }, 60000))
                << path.toStdString();
        }
        EXPECT_LT(backend.written(kStatus), qint64(100) << 20) << "read on long after the bound";
        // Checks that nothing ends it a little later either.
        nothingHappensFor(1000);
        EXPECT_TRUE(client.running()) << client.output().toStdString();
    }
}

} // namespace test_hostile_backend_process

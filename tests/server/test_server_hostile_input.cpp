// What a stranger sends or an operator supplies never ends the stand-in:
// JSON nested or spread past any record is refused before it is built, on
// every route that reads JSON; files supplied in the data folder are read
// with the same bounds; a relative data folder works like an absolute one.
#include "server/server_fixture.h"

#include "translation_memory.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <string>

namespace test_server_hostile_input {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

QByteArray nestedArrays(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

QByteArray nestedObjects(int depth)
{
    return QByteArray("{\"a\":").repeated(depth) + '1' + QByteArray(depth, '}');
}

QByteArray objectWithMembers(int members)
{
    QByteArray text = "{";
    for (int i = 0; i < members; ++i)
        text += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":0";
    return text + '}';
}

// Every route that takes a body, who sends it ("" for nobody), and whether it
// reads JSON (the others take a form or files, and these bodies are neither).
struct BodyRoute {
    const char *verb;
    const char *path; // one ending in "/" takes the sender's own name
    const char *role;
    bool json;
};

const BodyRoute kBodyRoutes[] = {
    {"POST", "/translate", "", true},
    {"POST", "/wp-json/trevalo/v2/user/register", "", true},
    {"POST", "/wp-json/trevalo/v2/add_notification", "customer", true},
    {"PUT", "/wp-json/trevalo/v2/set-fixed-training-diet", "customer", true},
    {"PUT", "/wp-json/trevalo/v2/set-current-day-meal", "customer", true},
    {"POST", "/wp-json/custom/v1/training", "trainer", true},
    {"PUT", "/wp-json/custom/v1/training/1", "trainer", true},
    {"POST", "/wp-json/custom/v1/diet", "trainer", true},
    {"PUT", "/wp-json/custom/v1/diet/1", "trainer", true},
    {"POST", "/wp-json/trevalo/v2/mark_notification_as_read", "customer", true},
    {"POST", "/wp-json/trevalo/v2/crear_actividad", "trainer", true},
    {"POST", "/wp-json/trevalo/v2/actualizar_actividad", "trainer", true},
    {"POST", "/wp-json/trevalo/v2/borrar_actividad", "trainer", true},
    {"POST", "/wp-json/trevalo/v2/inscribir_usuario", "customer", true},
    {"POST", "/wp-json/trevalo/v2/desapuntar_usuario", "customer", true},
    {"POST", "/wp-json/trevalo/v2/actualizar_estado_inscripciones", "trainer", true},
    {"POST", "/wp-json/custom/v1/lifted_weight", "customer", true},
    {"POST", "/wp-json/jwt-auth/v1/token", "", false},
    {"POST", "/wp-json/bdpwr/v1/reset-password", "", false},
    {"POST", "/wp-json/bdpwr/v1/set-password", "", false},
    {"POST", "/wp-json/trevalo/v2/email/confirm", "", false},
    {"POST", "/wp-json/trevalo/v2/email/restore", "", false},
    {"POST", "/wp-json/trevalo/v2/updateUser/", "customer", false},
    {"PUT", "/wp-json/trevalo/v2/update_personaltrainer", "customer", false},
    {"PUT", "/wp-json/trevalo/v2/confirm_customer", "trainer", false},
    {"PUT", "/wp-json/trevalo/v2/remove_customer", "trainer", false},
    {"POST", "/wp-json/custom/v1/check", "customer", false},
    {"POST", "/wp-json/custom/v1/check/1", "customer", false},
};

using ServerHostileInput = ServerTest;

} // namespace

TEST_F(ServerHostileInput, JsonPastItsBoundsIsRefusedOnEveryRouteAndTheServerServesOn)
{
    const struct {
        const char *what;
        QByteArray body;
        const char *reason;
    } bodies[] = {
        {"arrays 60,000 deep", "{\"q\":" + nestedArrays(60000) + ",\"target\":\"en\"}", "nested deeper than 64 levels"},
        {"arrays 500,000 deep", "{\"q\":" + nestedArrays(500000) + "}", "nested deeper than 64 levels"},
        {"1,000,000 arrays never closed", QByteArray(1000000, '['), "nested deeper than 64 levels"},
        {"objects 100,000 deep", nestedObjects(100000), "nested deeper than 64 levels"},
        {"one object of 60,000 members", objectWithMembers(60000), "an object with more than 1000 members"},
    };
    const QString snapshotBefore = snapshot();
    for (const BodyRoute &route : kBodyRoutes) {
        const QString role = QString::fromLatin1(route.role);
        const std::optional<QByteArray> token = role.isEmpty() ? std::nullopt : std::optional(tokenOf(role));
        QByteArray path = route.path;
        if (path.endsWith('/'))
            path += http::encode(user(role));
        for (const auto &b : bodies) {
            SCOPED_TRACE(std::string(route.verb) + ' ' + path.toStdString() + ", " + b.what);
            const RawReply reply = rawBytes(route.verb, path, token, "application/json", b.body);
            if (route.json) {
                EXPECT_EQ(reply.status, 400) << reply.body.left(300).toStdString();
                EXPECT_NE(reply.body.indexOf(b.reason), -1) << reply.body.left(300).toStdString();
            } else {
                EXPECT_GE(reply.status, 400) << reply.body.left(300).toStdString();
                EXPECT_LT(reply.status, 500) << reply.body.left(300).toStdString();
            }
        }
    }
    EXPECT_NE(server_->processId(), 0) << "the server ended";
    EXPECT_EQ(snapshot(), snapshotBefore) << "a refused body changed something";

    // It serves the next client, and JSON within the bounds as before.
    EXPECT_EQ(raw(http::Verb::Get, "/wp-json/custom/v1/status").status, 200);
    const RawReply translated = raw(http::Verb::Post, "/translate", std::nullopt,
                                    Json{{"q", Json::array({"Press de banca con barra"})}, {"target", "en"}});
    EXPECT_EQ(translated.status, 200);
    EXPECT_EQ(translated.json()["translatedText"], Json::array({"Barbell Bench Press"}));
}

// A catalogue supplied in the data folder that nests past the bounds stops
// the start with a message naming the file, not a crash.
TEST_F(ServerHostileInput, ASuppliedCatalogueIsReadWithinTheSameBounds)
{
    server_->stop();
    const QString folder = QDir(server_->dataDir()).filePath(QStringLiteral("catalogue"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(QDir(folder).filePath(QStringLiteral("exercises.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"([{"id":1,"title":"Remo","content":"","exercise_type":"Fuerza","exercise_main_muscle":"Espalda",)"
               R"("exercise_difficulty":"1","exercise_equipment":[],"exercise_muscles":)" +
               nestedArrays(200000) + "}]");
    file.close();
    EXPECT_FALSE(server_->start());
    EXPECT_NE(server_->output().indexOf("exercises.json: nested deeper than 64 levels"), -1)
        << server_->output().toStdString();
    EXPECT_EQ(server_->exitStatus(), QProcess::NormalExit);

    QFile::remove(file.fileName());
    EXPECT_TRUE(server_->start()) << server_->output().toStdString();
}

TEST(TranslationMemoryBounds, AMemoryFileNestedPastTheBoundsIsRefusedByName)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("de.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"language":"de","translations":{"Pasas":)" + nestedArrays(300000) + "}}");
    file.close();
    try {
        trevalo::server::TranslationMemory::load(dir.path());
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("de.json: nested deeper than 64 levels"), std::string::npos) << e.what();
    }
}

// Started with a data folder relative to its working folder, the server
// keeps uploads where it made their folders: a new avatar is stored and
// served.
TEST(ServerDataFolder, ARelativeDataFolderTakesUploads)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    ServerProcess server(QStringLiteral("data"));
    server.setWorkingDirectory(work.path());
    ASSERT_TRUE(server.start()) << server.output().toStdString();

    WordpressConnection client(server.baseUrl());
    const QString name = server.setting(QStringLiteral("demo/customer_username"));
    ASSERT_TRUE(runTask(client.loginUser(name, server.setting(QStringLiteral("demo/customer_password")), false)));
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = work.filePath(QStringLiteral("avatar.png"));
    ASSERT_TRUE(picture.save(path));
    EXPECT_TRUE(runTask(client.wpUpdateCurrentUserDataAccount({}, path)));
    EXPECT_FALSE(QDir(work.filePath(QStringLiteral("data/uploads/avatars"))).isEmpty(QDir::Files));
    EXPECT_FALSE(QDir(work.filePath(QStringLiteral("data/data"))).exists()) << "folders made in the wrong place";
}

} // namespace test_server_hostile_input

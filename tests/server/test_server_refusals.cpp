// Refused and malformed requests: each gets a clear 4xx with a JSON error,
// and none of them changes anything stored.
#include "server/server_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

using namespace trevalo;
using namespace trevalo::testing;

namespace {

class ServerRefusals : public ServerTest {
protected:
    // The id of a seeded post by its title, as its author sees it.
    qint64 postId(const QString &role, const QString &title)
    {
        const Json feed = raw(http::Verb::Get, "/wp-json/trevalo/v2/social?search=" + http::encode(title), tokenOf(role)).json();
        for (const Json &post : feed) {
            if (post["post_title"] == title.toStdString())
                return post["post_id"].get<qint64>();
        }
        ADD_FAILURE() << "no post " << title.toStdString();
        return 0;
    }
};

TEST_F(ServerRefusals, RefusedAndMalformedRequestsChangeNothing)
{
    const QByteArray plan = QByteArray::number(postId(QStringLiteral("customer"), QStringLiteral("Fuerza en tres días")));
    const QByteArray diet = QByteArray::number(postId(QStringLiteral("customer"), QStringLiteral("Definición suave")));
    const QByteArray check = QByteArray::number(postId(QStringLiteral("customer"), QStringLiteral("Segunda revisión")));
    const QByteArray trainerLift = QByteArray::fromStdString(
        raw(http::Verb::Get, "/wp-json/custom/v1/lifted_weights/1", tokenOf(QStringLiteral("trainer"))).json()[0]["id"]);
    const QByteArray trainerNote = QByteArray::fromStdString(
        raw(http::Verb::Get, "/wp-json/trevalo/v2/get_notifications", tokenOf(QStringLiteral("trainer")))
            .json()["notifications"][0]["id"]);
    const QByteArray trainingBody =
        R"({"post_id":0,"training_title":"X","training_instructions":"","training_user_recipient":"","training_type":"","training_days":[]})";
    const QByteArray activityBody =
        R"({"id_actividad":1,"activo":1,"nombre_actividad":"X","descripcion":"","ubicacion":"","fecha":"2030-01-01","hora_inicio":"10:00","hora_fin":"11:00","aforo":5,"antelacion":1})";
    const QByteArray json = "application/json";
    const QByteArray form = "application/x-www-form-urlencoded";

    const struct Case {
        const char *what;
        const char *role; // "" for no token, "bad" for a forged one
        QByteArray verb, path, contentType, body;
        int status;
    } cases[] = {
        // Not signed in.
        {"no token", "", "GET", "/wp-json/trevalo/v2/getUser/ana_demo", "", "", 401},
        {"forged token", "bad", "GET", "/wp-json/trevalo/v2/today", "", "", 401},
        {"no token for a write", "", "POST", "/wp-json/trevalo/v2/add_notification", json,
         R"({"username":"ana_demo","title":"t","message":"m"})", 401},
        // Not the owner.
        {"recipient updates the trainer's training", "customer", "PUT", "/wp-json/custom/v1/training/" + plan, json,
         trainingBody, 403},
        {"recipient deletes the trainer's diet", "customer", "DELETE", "/wp-json/custom/v1/diet/" + diet, "", "", 403},
        {"trainer deletes the customer's check", "trainer", "DELETE", "/wp-json/custom/v1/check/" + check, "", "", 403},
        {"trainer updates the customer's check", "trainer", "POST", "/wp-json/custom/v1/check/" + check,
         kMultipartType, multipartBody({{"post_title", "mío"}}), 403},
        {"training for a pending customer", "trainer", "POST", "/wp-json/custom/v1/training", json,
         R"({"training_title":"X","training_user_recipient":"pablo_demo"})", 403},
        {"deleting another account", "customer", "DELETE", "/wp-json/trevalo/v2/deleteUser/marta_coach", "", "", 403},
        {"changing another account", "customer", "POST", "/wp-json/trevalo/v2/updateUser/marta_coach", kMultipartType,
         multipartBody({{"user_weight", "50"}}), 403},
        {"customer creates an activity", "customer", "POST", "/wp-json/trevalo/v2/crear_actividad", json, activityBody, 403},
        {"customer updates the trainer's activity", "customer", "POST", "/wp-json/trevalo/v2/actualizar_actividad", json,
         activityBody, 403},
        {"customer deletes the trainer's activity", "customer", "POST", "/wp-json/trevalo/v2/borrar_actividad", json,
         R"({"id_actividad":1})", 403},
        {"customer sets sign-up states", "customer", "POST", "/wp-json/trevalo/v2/actualizar_estado_inscripciones", json,
         R"({"id_actividad":1,"inscripciones":[{"username":"ana_demo","estado":"Pagado"}]})", 403},
        {"signing up somebody else", "prospect", "POST", "/wp-json/trevalo/v2/inscribir_usuario", json,
         R"({"id_actividad":3,"username":"ana_demo"})", 403},
        {"marking another's notification", "customer", "POST", "/wp-json/trevalo/v2/mark_notification_as_read", json,
         R"({"notification_id":)" + trainerNote + "}", 403},
        {"deleting another's lift", "customer", "DELETE", "/wp-json/custom/v1/delete_lifted_weight/" + trainerLift, "", "",
         403},
        {"confirming somebody else's customer", "customer", "PUT", "/wp-json/trevalo/v2/confirm_customer", form,
         "user_customer_name=pablo_demo", 403},
        // Unknown ids and names.
        {"unknown training", "trainer", "DELETE", "/wp-json/custom/v1/training/999999", "", "", 404},
        {"unknown activity", "trainer", "POST", "/wp-json/trevalo/v2/borrar_actividad", json, R"({"id_actividad":999999})",
         404},
        {"unknown exercise", "customer", "POST", "/wp-json/custom/v1/lifted_weight", json,
         R"({"exercise_id":99999,"weight":10.0,"repetitions":5})", 404},
        {"SQL in a name", "customer", "GET", "/wp-json/trevalo/v2/getUser/x%27%20OR%20%271%27%3D%271", "", "", 404},
        {"SQL in a notification's name", "customer", "POST", "/wp-json/trevalo/v2/add_notification", json,
         R"({"username":"x' OR '1'='1","title":"t","message":"m"})", 404},
        {"no such route", "customer", "GET", "/wp-json/trevalo/v2/nothing", "", "", 404},
        {"wrong verb", "customer", "DELETE", "/wp-json/trevalo/v2/social", "", "", 405},
        // Malformed.
        {"broken JSON", "trainer", "POST", "/wp-json/trevalo/v2/crear_actividad", json, R"({"activo":1,)", 400},
        {"JSON list for an object", "trainer", "POST", "/wp-json/custom/v1/training", json, "[]", 400},
        {"text for a number", "trainer", "POST", "/wp-json/trevalo/v2/crear_actividad", json,
         QByteArray(activityBody).replace("\"aforo\":5", "\"aforo\":\"5\""), 400},
        {"real for a whole number", "customer", "POST", "/wp-json/custom/v1/lifted_weight", json,
         R"({"exercise_id":1,"weight":10.0,"repetitions":5.5})", 400},
        {"text for a list", "trainer", "POST", "/wp-json/custom/v1/training", json,
         R"({"training_title":"X","training_days":"lunes"})", 400},
        {"bad date", "customer", "GET", "/wp-json/trevalo/v2/actividades?fecha_inicio=2025-13-01&fecha_fin=2025-13-07", "",
         "", 400},
        {"page zero", "customer", "GET", "/wp-json/trevalo/v2/trainings/ana_demo?page=0&per_page=10", "", "", 400},
        {"page as a word", "customer", "GET", "/wp-json/trevalo/v2/get_notifications?page=dos", "", "", 400},
        {"a day that is no number", "customer", "PUT", "/wp-json/trevalo/v2/set-current-day-meal", json,
         R"({"trainingday":2.5})", 400},
        {"a control character", "customer", "POST", "/wp-json/trevalo/v2/add_notification", json,
         "{\"username\":\"marta_coach\",\"title\":\"a\\u0000b\",\"message\":\"m\"}", 400},
        {"slash in a path value", "customer", "GET", "/wp-json/trevalo/v2/getUser/a%2Fb", "", "", 400},
        {"climbing out of the uploads", "", "GET", "/uploads/checks/..%2F..%2Fsigning.key", "", "", 400},
        {"a file the server did not store", "", "GET", "/uploads/avatars/signing.key", "", "", 404},
        {"account update as JSON", "customer", "POST", "/wp-json/trevalo/v2/updateUser/ana_demo", json,
         R"({"user_weight":"50"})", 415},
        {"check photo under another name", "customer", "POST", "/wp-json/custom/v1/check", kMultipartType,
         multipartBody({{"post_title", "x"}}, {{"photo", pngBytes()}}), 400},
        {"check photo that is no picture", "customer", "POST", "/wp-json/custom/v1/check", kMultipartType,
         multipartBody({{"post_title", "x"}}, {{"check_photos[]", "<?php system($_GET['c']); ?>"}}), 415},
        {"multipart without its end", "customer", "POST", "/wp-json/custom/v1/check", kMultipartType,
         "--XyZ\r\nContent-Disposition: form-data; name=\"post_title\"\r\n\r\nx", 400},
        {"oversized body", "customer", "POST", "/wp-json/custom/v1/training", json,
         R"({"training_title":")" + QByteArray(2 << 20, 'a') + R"("})", 413},
        {"sign-in without a password", "", "POST", "/wp-json/jwt-auth/v1/token", form, "username=ana_demo", 400},
        {"reset for a malformed address", "", "POST", "/wp-json/bdpwr/v1/reset-password", form, "email=no-address", 400},
        {"registration with a slash", "", "POST", "/wp-json/trevalo/v2/user/register", json,
         R"({"username":"a/b_c","email":"ab@example.org","password":"secreto1"})", 400},
    };

    std::map<QString, QByteArray> tokens;
    for (const char *role : {"trainer", "customer", "prospect"})
        tokens[QLatin1String(role)] = tokenOf(QLatin1String(role));
    const QString before = snapshot();
    for (const Case &c : cases) {
        std::optional<QByteArray> token;
        if (QLatin1String(c.role) == QLatin1String("bad"))
            token = tokens[QStringLiteral("customer")].chopped(4) + "AAAA";
        else if (*c.role)
            token = tokens[QLatin1String(c.role)];
        const RawReply reply = rawBytes(c.verb, c.path, token, c.contentType, c.body);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body.left(300).toStdString();
        EXPECT_EQ(reply.contentType, "application/json; charset=UTF-8") << c.what;
        const Json error = Json::parse(reply.body.toStdString(), nullptr, false);
        EXPECT_TRUE(error.is_object() && error.contains("message")) << c.what;
    }
    // Targets an HTTP client would tidy up first, sent as they are.
    const QByteArray customer = tokens[QStringLiteral("customer")];
    EXPECT_EQ(rawTarget("GET", "/wp-json/trevalo/v2/getUser/..", customer), 400);
    EXPECT_EQ(rawTarget("GET", "/wp-json/trevalo/v2/getUser/%2E%2E", customer), 400);
    EXPECT_EQ(rawTarget("DELETE", "/wp-json/custom/v1/training/..%2F..%2F1", customer), 400);
    EXPECT_EQ(rawTarget("GET", "/uploads/checks/../../signing.key", std::nullopt), 404); // no such route
    // Not even HTTP: the connection is dropped, the server carries on.
    EXPECT_EQ(rawTarget("GET", "/wp-json/trevalo/v2/getUser/ana demo", customer), 0);
    EXPECT_EQ(rawTarget("GET", "/wp-json/custom/v1/status", std::nullopt), 200);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ServerRefusals, UploadedFileNamesNeverChooseThePath)
{
    const RawReply reply = rawBytes("POST", "/wp-json/custom/v1/check", tokenOf(QStringLiteral("customer")), kMultipartType,
                                    multipartBody({{"post_title", "Con nombre raro"}}, {{"check_photos[]", pngBytes(4)}}));
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    const QStringList stored =
        QDir(QDir(server_->dataDir()).filePath(QStringLiteral("uploads/checks"))).entryList(QDir::Files);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.png$")).match(stored[0]).hasMatch()) << stored[0].toStdString();
    EXPECT_FALSE(QFile::exists(QDir(server_->dataDir()).filePath(QStringLiteral("../../etc/passwd"))));
}

TEST_F(ServerRefusals, SizeCapsComeFromTheSettings)
{
    {
        QSettings ini(QDir(server_->dataDir()).filePath(QStringLiteral("server.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("server/max_body_bytes"), 2048);
        ini.setValue(QStringLiteral("server/max_upload_bytes"), 4096);
    }
    restartServer();
    const QByteArray token = tokenOf(QStringLiteral("customer"));
    const QByteArray title(1900, 'a');
    EXPECT_EQ(rawBytes("POST", "/wp-json/custom/v1/training", token, "application/json",
                       R"({"training_title":")" + title.left(150) + R"("})")
                  .status,
              200);
    EXPECT_EQ(rawBytes("POST", "/wp-json/custom/v1/training", token, "application/json",
                       R"({"training_title":")" + title + title + R"("})")
                  .status,
              413);
    const QByteArray bigPicture = pngBytes() + QByteArray(5000, '\0');
    const QString before = snapshot();
    EXPECT_EQ(rawBytes("POST", "/wp-json/custom/v1/check", token, kMultipartType,
                       multipartBody({{"post_title", "x"}}, {{"check_photos[]", bigPicture}}))
                  .status,
              413);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(rawBytes("POST", "/wp-json/custom/v1/check", token, kMultipartType,
                       multipartBody({{"post_title", "x"}}, {{"check_photos[]", pngBytes()}}))
                  .status,
              200);
}

} // namespace

// Refused and malformed requests: each gets a clear 4xx with a JSON error,
// and none of them changes anything stored. Attacks from clients that are
// not signed in, or signed in as someone else, are refused or bounded.
#include "server/server_fixture.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace test_server_refusals {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Requests go to a running server as exact bytes or through small helpers, and the tests judge the
// status, the JSON body and, where nothing may change, a snapshot() of the stored data compared
// before and after. A snapshot is therefore taken after the sign-ins and wanted writes of a test
// and before the requests that must be refused. Tests about limits first restart the server with
// small numbers and long windows, then count requests up to and past the limit, so the order and
// number of requests within them matter. One fixture looks up seeded posts; the other builds
// sign-ins, raw requests and socket checks.
class ServerRefusals : public ServerTest {
protected:
    // The id of a seeded post by its title, as its author sees it.
    qint64 postId(const QString &role, const QString &title)
    {
        // The title is encoded because seeded titles hold spaces and accented letters. The search
        // only narrows the feed: it may return other posts too, so the loop below still asks for
        // an exactly equal title.
        const Json feed = raw(http::Verb::Get, "/wp-json/trevalo/v2/social?search=" + http::encode(title), tokenOf(role)).json();
        for (const Json &post : feed) {
            if (post["post_title"] == title.toStdString())
                return post["post_id"].get<qint64>();
        }
        // ADD_FAILURE marks the test as failed but lets it run on, since an ASSERT cannot be used
        // in a function that returns a value. The caller then goes on with id 0.
        ADD_FAILURE() << "no post " << title.toStdString();
        return 0;
    }
};

TEST_F(ServerRefusals, RefusedAndMalformedRequestsChangeNothing)
{
    // Ids are looked up rather than written down, so the table below does not depend on the order
    // of seeding. The customer can see all three: the training and the diet are the trainer's, the
    // check is the customer's own, which gives both directions of "not the owner".
    const QByteArray plan = QByteArray::number(postId(QStringLiteral("customer"), QStringLiteral("Fuerza en tres días")));
    const QByteArray diet = QByteArray::number(postId(QStringLiteral("customer"), QStringLiteral("Definición suave")));
    const QByteArray check = QByteArray::number(postId(QStringLiteral("customer"), QStringLiteral("Segunda revisión")));
    // The conversion to a string works only while the server sends this id as JSON text; a number
    // would throw here. postId reads the opposite kind, a whole number.
    const QByteArray trainerLift = QByteArray::fromStdString(
        raw(http::Verb::Get, "/wp-json/custom/v1/lifted_weights/1", tokenOf(QStringLiteral("trainer"))).json()[0]["id"]);
    // The id is later pasted without quotes into a JSON body as the value of notification_id, so
    // it has to consist of digits for that body to parse and reach the ownership check.
    const QByteArray trainerNote = QByteArray::fromStdString(
        raw(http::Verb::Get, "/wp-json/trevalo/v2/get_notifications", tokenOf(QStringLiteral("trainer")))
            .json()["notifications"][0]["id"]);
    // A complete body, so that the 403 expected for it comes from who is asking and not from a
    // missing field, which could give 400 instead.
    const QByteArray trainingBody =
        R"({"post_id":0,"training_title":"X","training_instructions":"","training_user_recipient":"","training_type":"","training_days":[]})";
    // The "text for a number" case replaces the exact characters "aforo":5 in a copy of this body.
    // If they are written differently here, for example with a space after the colon, the
    // replacement finds nothing and that case sends a valid activity.
    const QByteArray activityBody =
        R"({"id_actividad":1,"activo":1,"nombre_actividad":"X","descripcion":"","ubicacion":"","fecha":"2030-01-01","hora_inicio":"10:00","hora_fin":"11:00","aforo":5,"antelacion":1})";
    const QByteArray json = "application/json";
    const QByteArray form = "application/x-www-form-urlencoded";

    // Each row is one request and the status it must get. The rows run in order against the same
    // server and the same stored data, so a new row must be a request that is refused; one that
    // succeeds would alter the data and break the snapshot comparison at the end. The first field
    // only names the row in failure messages.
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

    // One token for each role used in the table. A role added to a row must be added to this list
    // as well, or operator[] silently gives an empty token and the row tests something else.
    std::map<QString, QByteArray> tokens;
    for (const char *role : {"trainer", "customer", "prospect"})
        tokens[QLatin1String(role)] = tokenOf(QLatin1String(role));
    // Taken after the sign-ins above, so whatever they may store is already part of it and only
    // the table's requests can make a difference.
    const QString before = snapshot();
    for (const Case &c : cases) {
        // Stays without a value for the role "", which sends no token at all; that is a different
        // case from sending an empty one.
        std::optional<QByteArray> token;
        // Keeps the length and all but the last four characters of a real token, so the forgery
        // still looks well formed and has to be refused by its signature.
        if (QLatin1String(c.role) == QLatin1String("bad"))
            token = tokens[QStringLiteral("customer")].chopped(4) + "AAAA";
        else if (*c.role)
            token = tokens[QLatin1String(c.role)];
        // Sends verb, path and body just as the row has them, which the malformed rows need: a
        // helper that builds JSON could not send a cut-off object or a wrong content type.
        const RawReply reply = rawBytes(c.verb, c.path, token, c.contentType, c.body);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body.left(300).toStdString();
        EXPECT_EQ(reply.contentType, "application/json; charset=UTF-8") << c.what;
        // With exceptions turned off, a body that is not JSON gives a discarded value that is no
        // object. The row then fails under its own name and the loop goes on, instead of a throw
        // ending the whole test.
        const Json error = Json::parse(reply.body.toStdString(), nullptr, false);
        EXPECT_TRUE(error.is_object() && error.contains("message")) << c.what;
    }
    // Targets an HTTP client would tidy up first, sent as they are.
    const QByteArray customer = tokens[QStringLiteral("customer")];
    // Here ".." stands as the value of a path part, plain, escaped, or with escaped slashes around
    // it, and each form is a 400. With unescaped slashes, as in the uploads target further down,
    // the path has more parts than any route and the answer is 404.
    EXPECT_EQ(rawTarget("GET", "/wp-json/trevalo/v2/getUser/..", customer), 400);
    EXPECT_EQ(rawTarget("GET", "/wp-json/trevalo/v2/getUser/%2E%2E", customer), 400);
    EXPECT_EQ(rawTarget("DELETE", "/wp-json/custom/v1/training/..%2F..%2F1", customer), 400);
    EXPECT_EQ(rawTarget("GET", "/uploads/checks/../../signing.key", std::nullopt), 404); // no such route
    // Not even HTTP: the connection is dropped, the server carries on.
    EXPECT_EQ(rawTarget("GET", "/wp-json/trevalo/v2/getUser/ana demo", customer), 0);
    // A 200 here also shows that the 0 just before meant a dropped connection and not a server
    // that had gone down.
    EXPECT_EQ(rawTarget("GET", "/wp-json/custom/v1/status", std::nullopt), 200);
    // One comparison covers the table and the raw targets together. When it fails, the statuses
    // reported above are the first place to look for the request that got through.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ServerRefusals, UploadedFileNamesNeverChooseThePath)
{
    // The title and picture are valid, so the upload is accepted and a file really is written; a
    // refused upload would leave no stored name to examine.
    const RawReply reply = rawBytes("POST", "/wp-json/custom/v1/check", tokenOf(QStringLiteral("customer")), kMultipartType,
                                    multipartBody({{"post_title", "Con nombre raro"}}, {{"check_photos[]", pngBytes(4)}}));
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    // The folder is read from disk instead of asking the server, so the name checked is the one
    // actually used.
    const QStringList stored =
        QDir(QDir(server_->dataDir()).filePath(QStringLiteral("uploads/checks"))).entryList(QDir::Files);
    // Fatal because stored[0] is read next. Exactly one file also means the folder has to be empty
    // before this upload, so no seeded check may bring a photo.
    ASSERT_EQ(stored.size(), 1);
    // The stored name must be 32 lower-case hex digits and ".png" from start to end, which leaves
    // no room for any part of a name sent by the client.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.png$")).match(stored[0]).hasMatch()) << stored[0].toStdString();
    // Two levels above the data folder is where a name that climbs with "../../" from there would
    // have landed.
    EXPECT_FALSE(QFile::exists(QDir(server_->dataDir()).filePath(QStringLiteral("../../etc/passwd"))));
}

TEST_F(ServerRefusals, SizeCapsComeFromTheSettings)
{
    {
        // The inner block matters: QSettings writes its changes to disk at the latest when it is
        // destroyed, and that has to happen before the restart reads server.ini.
        QSettings ini(QDir(server_->dataDir()).filePath(QStringLiteral("server.ini")), QSettings::IniFormat);
        // The two caps differ so that the requests below can tell them apart: a body between 2048
        // and 4096 bytes is too large for plain JSON but not for an upload.
        ini.setValue(QStringLiteral("server/max_body_bytes"), 2048);
        ini.setValue(QStringLiteral("server/max_upload_bytes"), 4096);
    }
    // The new caps are expected only from the restarted server, so the token and every request
    // come after this line.
    restartServer();
    const QByteArray token = tokenOf(QStringLiteral("customer"));
    const QByteArray title(1900, 'a');
    // The JSON around the title takes 21 bytes, so this body has 171 and stays well under 2048.
    EXPECT_EQ(rawBytes("POST", "/wp-json/custom/v1/training", token, "application/json",
                       R"({"training_title":")" + title.left(150) + R"("})")
                  .status,
              200);
    // Twice 1900 letters and 21 bytes of JSON make 3821: over the body cap of 2048 but under the
    // upload cap of 4096. The 413 thus shows that this route is held to the smaller one.
    EXPECT_EQ(rawBytes("POST", "/wp-json/custom/v1/training", token, "application/json",
                       R"({"training_title":")" + title + title + R"("})")
                  .status,
              413);
    // The bytes begin as a real picture, so the refusal is about size, 413, and not about the kind
    // of file, 415. The 5000 zeros alone exceed the upload cap.
    const QByteArray bigPicture = pngBytes() + QByteArray(5000, '\0');
    // Taken after the accepted training, which is a wanted change and so belongs to both
    // snapshots.
    const QString before = snapshot();
    EXPECT_EQ(rawBytes("POST", "/wp-json/custom/v1/check", token, kMultipartType,
                       multipartBody({{"post_title", "x"}}, {{"check_photos[]", bigPicture}}))
                  .status,
              413);
    EXPECT_EQ(snapshot(), before);
    // The same request with the small picture is accepted, so the refusal before it came from the
    // size and not from the route or the form.
    EXPECT_EQ(rawBytes("POST", "/wp-json/custom/v1/check", token, kMultipartType,
                       multipartBody({{"post_title", "x"}}, {{"check_photos[]", pngBytes()}}))
                  .status,
              200);
}

// Helpers for clients that sign in, reset passwords or misbehave on the socket. Sign-in exists in
// two forms: signIn waits for its reply, while signInRequest only builds the bytes, for tests that
// send many at once or leave before the answer.
class ServerAttacks : public ServerTest {
protected:
    // No token by default, because signing in and resetting a password are done by clients that
    // have none yet.
    RawReply form(const QByteArray &path, const QByteArray &body, std::optional<QByteArray> token = std::nullopt)
    {
        return rawBytes("POST", path, token, "application/x-www-form-urlencoded", body);
    }
    // Returns the whole reply instead of asserting success, since most callers expect 403 or 429.
    // The login may be a user name or an e-mail address; encoding keeps characters such as & from
    // splitting the form.
    RawReply signIn(const QString &login, const QString &password)
    {
        return form("/wp-json/jwt-auth/v1/token",
                    "username=" + http::encode(login) + "&password=" + http::encode(password));
    }
    QByteArray signInRequest(const QString &login, const QString &password) const
    {
        // Built first because Content-Length must give the size after encoding; a shorter number
        // would cut the password and a longer one would leave the server waiting.
        const QByteArray body = "username=" + http::encode(login) + "&password=" + http::encode(password);
        return "POST /wp-json/jwt-auth/v1/token HTTP/1.1\r\nHost: x\r\n"
               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    // Waits until the connection is closed by the server; false after timeoutMs.
    static bool closedWithin(QTcpSocket &socket, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        // No event loop runs here, so the socket notices the server's close only while one of its
        // wait functions is working. Waiting in steps of 50 ms lets the state change be seen soon,
        // at the cost of overrunning timeoutMs by up to one step.
        while (socket.state() != QAbstractSocket::UnconnectedState && timer.elapsed() < timeoutMs) {
            socket.waitForReadyRead(50);
            // What the server may still send before closing is thrown away; only the close counts.
            socket.readAll();
        }
        return socket.state() == QAbstractSocket::UnconnectedState;
    }

    qint64 idOf(const QByteArray &token)
    {
        // An error reply has no id and gives 0, so callers can check for a value above 0 before
        // they compare ids.
        return raw(http::Verb::Get, "/wp-json/wp/v2/users/me", token).json().value("id", qint64(0));
    }
};

TEST_F(ServerAttacks, ADeletedAccountsTokenNeverServesTheNextAccount)
{
    ASSERT_TRUE(runTask(client().wpRegister(QStringLiteral("leaver"), QStringLiteral("leaver@example.org"),
                                            QStringLiteral("secreto1"), QString())));
    const RawReply leaverIn = signIn(QStringLiteral("leaver"), QStringLiteral("secreto1"));
    ASSERT_EQ(leaverIn.status, 200);
    // Kept past the deletion on purpose: it was validly issued, so only the missing account can
    // make the server refuse it.
    const QByteArray old = QByteArray::fromStdString(leaverIn.json()["token"].get<std::string>());
    const qint64 leaverId = idOf(old);
    ASSERT_GT(leaverId, 0);
    // The account deletes itself with its own token, the last request for which that token is
    // good.
    ASSERT_EQ(raw(http::Verb::Delete, "/wp-json/trevalo/v2/deleteUser/leaver", old).status, 200);

    // Registered right after the deletion, when reuse is most likely: SQLite gives a plain integer
    // key the highest existing value plus one, so deleting the newest row would free its number
    // for this account.
    ASSERT_TRUE(runTask(client().wpRegister(QStringLiteral("joiner"), QStringLiteral("joiner@example.org"),
                                            QStringLiteral("secreto2"), QString())));
    const RawReply joinerIn = signIn(QStringLiteral("joiner"), QStringLiteral("secreto2"));
    ASSERT_EQ(joinerIn.status, 200);
    const QByteArray joiner = QByteArray::fromStdString(joinerIn.json()["token"].get<std::string>());
    // A new id, never the deleted account's.
    EXPECT_GT(idOf(joiner), leaverId);

    const QString before = snapshot();
    // 401 and not 403 is the point of these four requests: the token itself no longer counts, so
    // it is never weighed whether its bearer may touch the new account.
    EXPECT_EQ(raw(http::Verb::Get, "/wp-json/wp/v2/users/me", old).status, 401);
    EXPECT_EQ(raw(http::Verb::Get, "/wp-json/trevalo/v2/getUser/joiner", old).status, 401);
    EXPECT_EQ(rawBytes("POST", "/wp-json/trevalo/v2/updateUser/joiner", old, kMultipartType,
                       multipartBody({{"user_weight", "50"}}))
                  .status,
              401);
    EXPECT_EQ(raw(http::Verb::Delete, "/wp-json/trevalo/v2/deleteUser/joiner", old).status, 401);
    EXPECT_EQ(snapshot(), before);
    // The new account is still there under its own name, and its own token is not affected by the
    // refusals.
    EXPECT_EQ(raw(http::Verb::Get, "/wp-json/wp/v2/users/me", joiner).json()["username"], "joiner");
}

TEST_F(ServerAttacks, AnOlderDataFolderIsUpgradedWithoutReusingIds)
{
    const QByteArray before = tokenOf(QStringLiteral("official"));
    // This seeded account stands for the highest id in the users table, the one that SQLite would
    // give out again once its row is gone.
    const qint64 highest = idOf(before);
    ASSERT_GT(highest, 0);
    // Cuts one block out of the snapshot: everything after the heading "== posts", up to the next
    // "== ". Only posts are compared, because the upgrade rebuilds the users table and may rightly
    // change what is stored there.
    const QString posts = snapshot().section(QStringLiteral("== posts\n"), 1).section(QStringLiteral("== "), 0, 0);
    // The server has to let go of the database before the test rewrites its tables from outside.
    // The data folder stays and is used again by the later start.
    server_->stop();
    {
        // The users table as the first schema had it: no stamps, ids that
        // SQLite may give again.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("downgrade"));
        // The connection and its queries live only in this block. Qt wants them gone before
        // removeDatabase, which otherwise warns that the connection is still in use.
        db.setDatabaseName(QDir(server_->dataDir()).filePath(QStringLiteral("trevalo.sqlite")));
        ASSERT_TRUE(db.open());
        QStringList columns;
        QSqlQuery info(QStringLiteral("PRAGMA table_info(users)"), db);
        while (info.next()) {
            // Column 1 of table_info is the column's name. Leaving out token_stamp here is what
            // takes the stamps away, since the copy below selects only the collected names.
            if (info.value(1).toString() != QLatin1String("token_stamp"))
                columns.append(info.value(1).toString());
        }
        // The order counts. SQLite ignores the foreign_keys switch inside a transaction, so it
        // comes before BEGIN; with keys on, dropping users could delete or block rows that refer
        // to it. CREATE TABLE AS copies values but no primary key or AUTOINCREMENT, clearing
        // sqlite_sequence forgets the highest ids given so far, and user_version 1 marks the file
        // as the older layout.
        QSqlQuery q(db);
        for (const QString &statement :
             {QStringLiteral("PRAGMA foreign_keys = OFF"), QStringLiteral("BEGIN"),
              QStringLiteral("CREATE TABLE users_v1 AS SELECT %1 FROM users").arg(columns.join(u',')),
              QStringLiteral("DROP TABLE users"), QStringLiteral("ALTER TABLE users_v1 RENAME TO users"),
              QStringLiteral("DELETE FROM sqlite_sequence"), QStringLiteral("PRAGMA user_version = 1"),
              QStringLiteral("COMMIT")})
            ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("downgrade"));
    // Starting on the altered folder is the upgrade under test; there is no separate step for it.
    ASSERT_TRUE(server_->start()) << server_->output().toStdString();

    // Everything is there; tokens of before the upgrade are over.
    EXPECT_EQ(snapshot().section(QStringLiteral("== posts\n"), 1).section(QStringLiteral("== "), 0, 0), posts);
    EXPECT_EQ(raw(http::Verb::Get, "/wp-json/wp/v2/users/me", before).status, 401);
    // Makes tokenOf sign in anew; a token remembered from before the upgrade would be refused like
    // the one just tried.
    forgetTokens();
    const QByteArray official = tokenOf(QStringLiteral("official"));
    // The upgrade must keep each account's id, since posts and other rows refer to it. It is also
    // the number the new account must not get below.
    ASSERT_EQ(idOf(official), highest);
    ASSERT_EQ(raw(http::Verb::Delete, "/wp-json/trevalo/v2/deleteUser/" + user(QStringLiteral("official")).toUtf8(),
                  official)
                  .status,
              200);
    ASSERT_TRUE(runTask(client().wpRegister(QStringLiteral("recien_llegado"), QStringLiteral("nuevo@example.org"),
                                            QStringLiteral("secreto1"), QString())));
    const RawReply in = signIn(QStringLiteral("recien_llegado"), QStringLiteral("secreto1"));
    ASSERT_EQ(in.status, 200);
    // With sqlite_sequence cleared, the upgraded table has to learn the highest id from the
    // existing rows. If it did not, deleting this account would let the next one take the same
    // number.
    EXPECT_GT(idOf(QByteArray::fromStdString(in.json()["token"].get<std::string>())), highest);
    // Asked once more after the new account exists, when a reused id would have made this token
    // valid again.
    EXPECT_EQ(raw(http::Verb::Get, "/wp-json/wp/v2/users/me", official).status, 401);
}

TEST_F(ServerAttacks, RegistrationsPerClientAreLimited)
{
    // The hour-long window cannot end during the test, so the counts below depend only on the
    // number of requests.
    restartWith({{"limits/registrations_per_client", 2}, {"limits/registration_window_seconds", 3600}});
    // Each name gives its own e-mail address, so a refusal cannot come from an address already
    // taken.
    auto registerUser = [this](const char *name) {
        const QByteArray user(name);
        return raw(http::Verb::Post, "/wp-json/trevalo/v2/user/register", std::nullopt,
                   Json{{"username", user.toStdString()},
                        {"email", (user + "@example.org").toStdString()},
                        {"password", "secreto1"}});
    };
    // A refused name costs no hash and is not counted.
    EXPECT_EQ(registerUser("a/b").status, 400);
    // Together with the refused "a/b" these make three requests with two counted. Had the first
    // one counted, "nuevo_dos" would be the third and get 429.
    EXPECT_EQ(registerUser("nuevo_uno").status, 200);
    EXPECT_EQ(registerUser("nuevo_dos").status, 200);
    const RawReply third = registerUser("nuevo_tres");
    EXPECT_EQ(third.status, 429);
    EXPECT_EQ(third.json()["code"], "too_many_requests");
    // The 403 shows that the limited registration created no account, and the next line that the
    // last one within the limit did.
    EXPECT_EQ(signIn(QStringLiteral("nuevo_tres"), QStringLiteral("secreto1")).status, 403);
    EXPECT_EQ(signIn(QStringLiteral("nuevo_dos"), QStringLiteral("secreto1")).status, 200);
}

TEST_F(ServerAttacks, ResetCodesCannotBeGuessedAndAddressesLookAlike)
{
    // The four numbers are chosen together. Requests: two each for the known and the unknown
    // address, then two more, fill the client's six. Failures: three for the known address and two
    // for another fill the client's five.
    restartWith({{"limits/reset_requests_per_address", 2},
                 {"limits/reset_requests_per_client", 6},
                 {"limits/reset_failures_per_address", 3},
                 {"limits/reset_failures_per_client", 5},
                 {"limits/reset_window_seconds", 3600}});
    const QByteArray known = "cliente@example.org";
    const QByteArray unknown = "nadie@example.org";
    // Known and unknown addresses get the same answers, and the same limit.
    for (const QByteArray &address : {known, unknown}) {
        // The third request is refused for both addresses and uses up none of the client's six, or
        // the later requests for new addresses would not get their 200.
        const RawReply first = form("/wp-json/bdpwr/v1/reset-password", "email=" + address);
        const RawReply second = form("/wp-json/bdpwr/v1/reset-password", "email=" + address);
        const RawReply third = form("/wp-json/bdpwr/v1/reset-password", "email=" + address);
        EXPECT_EQ(first.status, 200);
        // Equal bodies mean the reply does not vary from one request to the next; a difference
        // between the addresses would also give away which one has an account.
        EXPECT_EQ(second.body, first.body);
        EXPECT_EQ(third.status, 429) << address.toStdString();
        EXPECT_EQ(third.json()["code"], "too_many_requests");
    }
    // The address's limit holds whatever the case of its letters.
    EXPECT_EQ(form("/wp-json/bdpwr/v1/reset-password", "email=Cliente@Example.org").status, 429);
    const QString code = mailedCode(QString::fromLatin1(known));
    // Fatal, since the guesses below only mean something beside a real code of six characters.
    ASSERT_EQ(code.size(), 6);

    // Three wrong codes for the address, then not even the right one is tried.
    auto setPassword = [this](const QByteArray &address, const QString &tried) {
        return form("/wp-json/bdpwr/v1/set-password",
                    "email=" + address + "&code=" + tried.toLatin1() + "&password=robada123");
    };
    // The code is random and could be "000000" itself; then "000001" is used, so the guess is
    // wrong in every run.
    const QString wrong = code == QLatin1String("000000") ? QStringLiteral("000001") : QStringLiteral("000000");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(setPassword(known, wrong).status, 400);
    // The right code comes fourth, after three failures, and gets 429 instead of 200. The two
    // sign-ins below confirm it: the new password does not work and the old one still does.
    EXPECT_EQ(setPassword(known, code).status, 429);
    EXPECT_EQ(signIn(user(QStringLiteral("customer")), QStringLiteral("robada123")).status, 403);
    EXPECT_EQ(signIn(user(QStringLiteral("customer")), password(QStringLiteral("customer"))).status, 200);

    // One client trying many addresses runs into its own limits.
    EXPECT_EQ(setPassword("otra@example.org", wrong).status, 400);
    // The fifth failure of this client: three for the known address and two here. This address is
    // still below its own limit of three, so the refusal for the next, untouched address can only
    // come from the client's limit.
    EXPECT_EQ(setPassword("otra@example.org", wrong).status, 400);
    EXPECT_EQ(setPassword("una.mas@example.org", wrong).status, 429);
    for (const char *address : {"a@example.org", "b@example.org"})
        EXPECT_EQ(form("/wp-json/bdpwr/v1/reset-password", "email=" + QByteArray(address)).status, 200) << address;
    // Four requests were granted in the loop above and two just now, which makes six. This address
    // is new, so it is the client's limit that answers.
    EXPECT_EQ(form("/wp-json/bdpwr/v1/reset-password", "email=c@example.org").status, 429);
    // Only the two requests for the known address within its limit mailed a
    // code; the wrong codes that spent them mailed its owner a notice.
    QFile mail(QDir(server_->dataDir()).filePath(QStringLiteral("mail.log")));
    ASSERT_TRUE(mail.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = mail.readAll().split('\n');
    // Counts lines that begin with the text, so the same words in the middle of a line do not add
    // to it.
    const auto count = [&lines](const QByteArray &start) {
        return std::count_if(lines.begin(), lines.end(), [&start](const QByteArray &line) { return line.startsWith(start); });
    };
    // Two mails with a code and one notice make three, all to the known address. The unknown and
    // made-up addresses got a 200 but no mail.
    EXPECT_EQ(count("To: "), 3);
    EXPECT_EQ(count("To: " + known), 3);
    EXPECT_EQ(count("Code: "), 2);
    EXPECT_EQ(count("Someone entered wrong password reset codes"), 1);
}

TEST_F(ServerAttacks, SignInAttemptsAreLimitedPerAccountAndPerClient)
{
    // Three for an account and five for a client, so the account's limit is reached first and two
    // failures remain to reach the client's.
    restartWith({{"limits/sign_in_failures_per_account", 3},
                 {"limits/sign_in_failures_per_client", 5},
                 {"limits/sign_in_window_seconds", 3600}});
    const QString customer = user(QStringLiteral("customer"));
    {
        // A client that goes before its answer: the server carries on.
        QTcpSocket gone;
        const QUrl base(server_->baseUrl());
        gone.connectToHost(base.host(), quint16(base.port()));
        ASSERT_TRUE(gone.waitForConnected(5000));
        // The password is right, so this attempt uses up none of the failures counted below,
        // whether or not the server finishes it.
        gone.write(signInRequest(customer, password(QStringLiteral("customer"))));
        ASSERT_TRUE(gone.waitForBytesWritten(5000));
        // abort() closes at once without reading, so the server may find nobody there when it
        // wants to answer.
        gone.abort();
    }
    // Right passwords do not count.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(signIn(customer, password(QStringLiteral("customer"))).status, 200);
    // Three failures fill the account's limit and bring the client to three of five. They come
    // after four good sign-ins, which would have passed the limit of three had they counted.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(signIn(customer, QStringLiteral("adivina") + QString::number(i)).status, 403);
    // Even the right password is refused now, so the answer tells a guesser nothing about whether
    // a guess was correct.
    const RawReply limited = signIn(customer, password(QStringLiteral("customer")));
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.json()["code"], "too_many_requests");
    // The address signs in the same account: the same limit.
    EXPECT_EQ(signIn(QStringLiteral("cliente@example.org"), password(QStringLiteral("customer"))).status, 429);
    // Another account still signs in, until the client's own limit is used.
    EXPECT_EQ(signIn(user(QStringLiteral("trainer")), password(QStringLiteral("trainer"))).status, 200);
    // Unknown names get the same 403 as a wrong password, and count too: these are the client's
    // fourth and fifth failures. The refusals with 429 did not count, or the trainer's sign-in
    // just before would have been refused.
    EXPECT_EQ(signIn(QStringLiteral("nobody_here"), QStringLiteral("x1234567")).status, 403);
    EXPECT_EQ(signIn(QStringLiteral("nobody_else"), QStringLiteral("x1234567")).status, 403);
    // The trainer's account has no failures and signed in a moment ago, so only the client's limit
    // can refuse it here.
    EXPECT_EQ(signIn(user(QStringLiteral("trainer")), password(QStringLiteral("trainer"))).status, 429);
}

// Limits are easy to keep when requests come singly. Here fourteen come together, so an attempt
// must take its place in the count before its password is checked; if only finished failures
// counted, many more could start while the first was still running.
TEST_F(ServerAttacks, SignInsSentAtOnceAreBoundedAndDoNotHoldUpOthers)
{
    restartWith({{"limits/sign_in_failures_per_client", 6}, {"limits/sign_in_window_seconds", 3600}});
    std::vector<Exchange> exchanges;
    for (int i = 0; i < 14; ++i)
        exchanges.push_back({signInRequest(user(QStringLiteral("trainer")), QStringLiteral("adivina%1").arg(i))});
    // Added last so that it is sent behind all the sign-ins. The loop below relies on this
    // position and leaves the last entry out.
    exchanges.push_back({"GET /wp-json/custom/v1/status HTTP/1.1\r\nHost: x\r\n\r\n"});
    // One client's six checks run one after the other; each derives a key
    // 120,000 rounds long, which under AddressSanitizer's allocator on a busy
    // machine takes seconds: room for all six.
    exchange(exchanges, 60000);
    int refused = 0, limited = 0, lastSignIn = -1;
    for (std::size_t i = 0; i + 1 < exchanges.size(); ++i) {
        refused += exchanges[i].status == 403;
        limited += exchanges[i].status == 429;
        // Keeps the latest arrival among the sign-ins, to be compared with the status request at
        // the end.
        lastSignIn = std::max(lastSignIn, exchanges[i].arrived);
    }
    // Six password checks at most; the rest answered at once.
    EXPECT_EQ(refused, 6);
    // Fourteen attempts less the six allowed. Checking both numbers also rules out answers with
    // some other status.
    EXPECT_EQ(limited, 8);
    for (const Exchange &e : exchanges)
        EXPECT_NE(e.status, 0) << "unanswered after " << e.sentMs << " ms";
    // Password checks run beside the other requests, not before them.
    EXPECT_EQ(exchanges.back().status, 200);
    // The status request was sent after every sign-in, yet must be answered before the last of
    // them; if password checks blocked the server, it would come at the end.
    EXPECT_LT(exchanges.back().arrived, lastSignIn);
}

TEST_F(ServerAttacks, ALimitEndsWithItsWindow)
{
    // With a clock the test moves itself, a window of 900 seconds passes without waiting. It is
    // set before the restart so that the server runs with it from the start.
    server_->setSteppedClock(true);
    restartWith({{"limits/sign_in_failures_per_account", 1}, {"limits/sign_in_window_seconds", 900}});
    const QString customer = user(QStringLiteral("customer"));
    // The limit is one, so this single failure fills it and opens the window whose end is tested.
    EXPECT_EQ(signIn(customer, QStringLiteral("adivina1")).status, 403);
    ASSERT_EQ(signIn(customer, password(QStringLiteral("customer"))).status, 429);

    // A second short of the window: still refused, whenever the step lands.
    server_->advanceClock(899000);
    // No waiting for the step is needed: before it lands and after it, the window is not over, so
    // the answer is 429 either way.
    EXPECT_EQ(signIn(customer, password(QStringLiteral("customer"))).status, 429);
    // The window over: let in once the step has landed.
    server_->advanceClock(1000);
    // 899 and 1 seconds complete the 900, but the moment the server sees the step is not known, so
    // the sign-in is repeated until it succeeds. This also needs refused attempts not to renew the
    // window, or the one at 899 seconds would keep the account shut.
    EXPECT_TRUE(waitUntil([&] { return signIn(customer, password(QStringLiteral("customer"))).status == 200; }));
}

TEST_F(ServerAttacks, BodiesAreRefusedFromTheirDeclaredLengthBeforeTheyAreRead)
{
    // A valid token goes with the large requests, so that 413 and 411 are answers about length and
    // not a 401 in disguise.
    const QByteArray token = tokenOf(QStringLiteral("customer"));
    const QByteArray head = "Host: x\r\nAuthorization: Bearer " + token + "\r\nContent-Type: application/json\r\n";
    // None of these requests is ever completed, so a server that read to the end before judging
    // would not answer at all. The chunked one sends a first chunk of hex 10, the 16 bytes of
    // {"training_title, and then no closing chunk.
    std::vector<Exchange> exchanges = {
        // 500 MB announced, a little sent: answered without waiting for the rest.
        {"POST /wp-json/custom/v1/training HTTP/1.1\r\n" + head + "Content-Length: 524288000\r\n\r\n{\"training_title\":\""},
        {"POST /wp-json/custom/v1/check HTTP/1.1\r\n" + head + "Content-Length: 524288000\r\n\r\n--XyZ\r\n"},
        // More than the small limit on a route that takes only small bodies.
        {"POST /wp-json/trevalo/v2/add_notification HTTP/1.1\r\n" + head + "Content-Length: 2000000\r\n\r\n{"},
        // No length at all.
        {"POST /wp-json/custom/v1/training HTTP/1.1\r\n" + head +
         "Transfer-Encoding: chunked\r\n\r\n10\r\n{\"training_title\r\n"},
        // A head without end.
        {"GET /wp-json/custom/v1/status HTTP/1.1\r\nX-Filler: " + QByteArray(40000, 'a')},
    };
    const QString before = snapshot();
    exchange(exchanges);
    // In the order of the requests above: three lengths that are too large, one missing length,
    // and a head that is too large. A request added there needs its status here at the same place.
    const int expected[] = {413, 413, 413, 411, 431};
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        EXPECT_EQ(exchanges[i].status, expected[i]) << i << ": " << exchanges[i].answer.left(200).toStdString();
        EXPECT_GE(exchanges[i].arrived, 0) << i;
        // The raw answer is searched because it includes the head; even refusals this early have
        // to come as JSON.
        EXPECT_TRUE(exchanges[i].answer.contains("application/json")) << i;
    }
    EXPECT_EQ(snapshot(), before);
    // The server carries on.
    std::vector<Exchange> status = {{"GET /wp-json/custom/v1/status HTTP/1.1\r\nHost: x\r\n\r\n"}};
    exchange(status);
    EXPECT_EQ(status[0].status, 200);
}

TEST_F(ServerAttacks, SilentAndSlowConnectionsAreClosed)
{
    // The idle limit is the shorter one, so a quiet connection ends by the first and only one that
    // keeps sending lasts long enough to meet the second.
    restartWith({{"server/idle_timeout_seconds", 1}, {"server/request_timeout_seconds", 2}});
    const QUrl base(server_->baseUrl());
    QTcpSocket silent, halfHead, halfBody, trickle;
    for (QTcpSocket *socket : {&silent, &halfHead, &halfBody, &trickle}) {
        socket->connectToHost(base.host(), quint16(base.port()));
        ASSERT_TRUE(socket->waitForConnected(5000));
    }
    // The blank line that ends a head is missing, so the request never becomes complete. The next
    // one has its whole head but only five of the hundred bytes it announces.
    halfHead.write("GET /wp-json/custom/v1/status HTTP/1.1\r\nHost: x\r\n");
    halfBody.write("POST /wp-json/custom/v1/training HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"a\":");
    // A byte every 0.3 s is never idle, but the request takes too long.
    QElapsedTimer timer;
    timer.start();
    // At 157 bytes and about 0.3 s each, sending it all would take some 47 s, far beyond the two
    // seconds allowed for a request.
    const QByteArray slow = "GET /wp-json/custom/v1/status HTTP/1.1\r\nHost: x\r\nX-Slow: " + QByteArray(100, 'a');
    qsizetype sent = 0;
    // Ends as soon as the socket sees the server's close. The 8 seconds are only a stop for a
    // server that never closes, which the check after the loop then reports.
    while (trickle.state() == QAbstractSocket::ConnectedState && sent < slow.size() && timer.elapsed() < 8000) {
        trickle.write(slow.mid(sent++, 1));
        trickle.waitForBytesWritten(100);
        // Serves as the pause between two bytes and also lets the socket notice a close; it
        // returns early when that happens.
        trickle.waitForReadyRead(300);
    }
    EXPECT_TRUE(closedWithin(trickle, 1000));
    EXPECT_LT(sent, slow.size());
    // These three have been quiet since before the slow sending began, so their time is up by now.
    // The wait is still needed because their sockets learn of the close only while they are being
    // waited on.
    for (QTcpSocket *socket : {&silent, &halfHead, &halfBody})
        EXPECT_TRUE(closedWithin(*socket, 3000));
}

TEST_F(ServerAttacks, NotificationsAreLimitedPerSender)
{
    restartWith({{"limits/notifications_per_sender", 4}, {"limits/notification_window_seconds", 3600}});
    const QByteArray customer = tokenOf(QStringLiteral("customer"));
    // The same note is sent each time, so the fifth differs from the four accepted ones only in
    // its place in the count.
    const Json note{{"username", user(QStringLiteral("trainer")).toStdString()}, {"title", "t"}, {"message", "m"}};
    // Fatal, because a notification refused within the limit would make the 429 below say nothing.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(raw(http::Verb::Post, "/wp-json/trevalo/v2/add_notification", customer, note).status, 200);
    const RawReply limited = raw(http::Verb::Post, "/wp-json/trevalo/v2/add_notification", customer, note);
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.json()["code"], "too_many_requests");
    // Another sender is not held back by it.
    const Json back{{"username", user(QStringLiteral("customer")).toStdString()}, {"title", "t"}, {"message", "m"}};
    // Sent while the customer's window is still full and from the same machine, so the count must
    // go by the signed-in sender and not by the connection's address.
    EXPECT_EQ(raw(http::Verb::Post, "/wp-json/trevalo/v2/add_notification", tokenOf(QStringLiteral("trainer")), back)
                  .status,
              200);
}

} // namespace

} // namespace test_server_refusals

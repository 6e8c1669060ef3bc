/*
 * Checks the WordPress-side calls for notifications, activities and lifted weights from both ends:
 * the exact request that reaches the fixture's server, and the value or error that comes back. A
 * table pairs each call with its request, a canned reply and the result expected per status; two
 * tests walk it, once with a server that answers and once with none. The remaining tests feed
 * hand-written replies to pin down which malformed bodies raise, which give an empty result, and
 * how values are converted. In each test with an answering server, the reply is queued before the
 * call, because running the task waits for the answer.
 */
#include "api/api_error.h"
#include "support/api_fixture.h"

#include <functional>
#include <limits>

namespace test_wp_activity {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Results of every operation rendered as JSON, so one table can hold them all.
Json toJson(const NotificationPage &page)
{
    // The paging members hold JSON, not integers, so a total that came as the text "22" is
    // rendered as text and differs from the number 22 in a comparison.
    return Json{{"notifications", page.notifications},
                {"total", page.total},
                {"page", page.page},
                {"per_page", page.perPage},
                {"total_pages", page.totalPages}};
}

Json toJson(const TopLiftedWeights &top) { return Json{{"men", top.men}, {"women", top.women}}; }

// Only the ids are kept, enough for the table to show which activities were read and in what
// order. ActivitiesAreReadFromTextValues compares the other fields.
Json toJson(const std::vector<Actividad> &activities)
{
    // Starting from an explicit array makes an empty list render as [], which is what the table
    // expects on failure; a default Json would stay null and compare unequal.
    Json ids = Json::array();
    for (const Actividad &activity : activities)
        ids.push_back(activity.idActividad);
    return ids;
}

// JSON keeps booleans and numbers apart, so an operation expected to give true does not pass by
// giving 1.
Json toJson(bool value) { return value; }
Json toJson(int value) { return value; }
Json toJson(qint64 value) { return value; }
// Lets run() treat a result that is already JSON like the others, passing it through unchanged.
Json toJson(const Json &value) { return value; }

// The result type T picks the toJson overload at compile time. An exception raised by the task
// leaves through here, which the EXPECT_THROW checks rely on.
template <typename T>
Json run(QCoro::Task<T> task)
{
    return toJson(runTask(std::move(task)));
}

using Call = std::function<Json(WordpressConnection &)>;

// These values must match kActivityFields, which spells out the same activity as JSON; change both
// together.
Actividad sampleActivity()
{
    Actividad activity;
    // The id appears in the body expected for actualizarActividad but not in the one for
    // crearActividad.
    activity.idActividad = 41;
    activity.activo = 1;
    // Neither expected body holds the author, so setting it here shows that it is left out of what
    // is sent.
    activity.authorUsername = QStringLiteral("coach");
    // The quotes must arrive escaped as \" while the ampersand and the accented letters stay as
    // they are.
    activity.nombreActividad = QString::fromUtf8("Yoga \"suave\" & estiramientos");
    activity.descripcion = QString::fromUtf8("Clase para todos los niveles, año 2025");
    activity.ubicacion = QStringLiteral("Sala 2");
    activity.fecha = QStringLiteral("2025-03-05");
    activity.horaInicio = QStringLiteral("09:00");
    activity.horaFin = QStringLiteral("10:30");
    activity.aforo = 12;
    activity.antelacion = 24;
    return activity;
}

// Bodies are compared byte for byte, so the order of the members matters. The braces and the id
// are left out so that creating can wrap this text as it is and updating can put "id_actividad":41
// in front.
const QByteArray kActivityFields =
    R"("activo":1,"nombre_actividad":"Yoga \"suave\" & estiramientos",)"
    R"("descripcion":"Clase para todos los niveles, año 2025","ubicacion":"Sala 2","fecha":"2025-03-05",)"
    R"("hora_inicio":"09:00","hora_fin":"10:30","aforo":12,"antelacion":24)";

// Text and numbers are mixed on purpose: the total is the text "22" and the page the number 2, and
// both must come back in the form they had.
const QByteArray kNotificationsReply =
    R"({"notifications":[{"id":"9","title":"Nuevo","message":"Hola","date":"2025-03-01 10:00:00","read_status":"0"},)"
    R"({"id":"8","title":"Viejo","message":"Adiós","date":"2025-02-01 10:00:00","read_status":"1"}],)"
    R"("total":"22","page":2,"per_page":20,"total_pages":2})";

// Serves as reply and, once parsed, as expected result, so weights such as "80.5" must stay text.
const QByteArray kLiftsReply = R"([{"id":"5","weight":"80.5","repetitions":"5","date":"2025-03-01"},)"
                               R"({"id":"3","weight":"75","repetitions":"8","date":"2025-02-01"}])";

const QByteArray kTopReply = R"({"men":[{"username":"luis","avatar_url":"a","weight":"120","repetitions":"1",)"
                             R"("date":"2025-01-01"}],"women":[]})";

// The ids are text here but expected as the numbers 7 and 9. The second entry has nothing but its
// id, so absent fields must not drop it.
const QByteArray kActivitiesReply = R"([{"id_actividad":"7","nombre_actividad":"Pilates"},{"id_actividad":"9"}])";

// The page is 1 even though the table's call asks for page 2: a failed call gives this fixed
// value, not an echo of the request.
const Json kNeutralPage = Json{{"notifications", Json::array()}, {"total", 0}, {"page", 1}, {"per_page", 20},
                               {"total_pages", 0}};

// Rows are filled by position, so a field added or moved here has to be added or moved in each row
// of operations().
struct Operation {
    const char *name;
    Call call;
    QByteArray requestLine;
    QByteArray body; // exact bytes; "" for a request without body
    // Sent with every status, not just 200. A failure result therefore proves that the status
    // decided, since the body was readable.
    QByteArray replyOn200;
    Json on200;
    // Kept apart from onFailure for saveLiftedWeight, which gives 0 for 200, 1 for 201 and -1 for
    // a failure. In the other rows 201 gives the same as a failure.
    Json on201;
    Json onFailure; // 404 and 500, and an unreachable backend when failures are caught
    // When false, an unreachable backend must raise NetworkError instead of giving onFailure.
    // Answers of 404 and 500 give onFailure either way.
    bool catchesFailures;
};

std::vector<Operation> operations()
{
    // A body that is not JSON: operations that only look at the status never read it.
    const QByteArray notJson = "<html>ok</html>";
    // Mind the argument order of saveLiftedWeight: (7, 5, 80) means exercise 7, 5 repetitions,
    // weight 80, while the body puts the weight first and writes it as 80.0. The username "ana
    // maría/2" checks that a space, an accent and a slash travel in the body unchanged.
    return {
        {"wpGetNotifications", [](WordpressConnection &c) { return run(c.wpGetNotifications(2)); },
         "GET /wp-json/trevalo/v2/get_notifications?page=2&per_page=20", "", kNotificationsReply,
         Json::parse(kNotificationsReply.toStdString()), kNeutralPage, kNeutralPage, false},
        {"wpGetUnreadNotificationsCount",
         [](WordpressConnection &c) { return run(c.wpGetUnreadNotificationsCount()); },
         "GET /wp-json/trevalo/v2/unread_notifications_count", "", R"({"unread_count":4})", 4, 0, 0, false},
        {"wpMarkNotificationAsRead", [](WordpressConnection &c) { return run(c.wpMarkNotificationAsRead(93)); },
         "POST /wp-json/trevalo/v2/mark_notification_as_read", R"({"notification_id":93})", notJson, true, false,
         false, false},
        {"wpDeleteNotifications", [](WordpressConnection &c) { return run(c.wpDeleteNotifications()); },
         "DELETE /wp-json/trevalo/v2/delete_notifications", "", notJson, true, false, false, false},
        {"obtenerActividades",
         [](WordpressConnection &c) {
             // Single-digit months and days must be padded in the query, as in 2025-03-03.
             return run(c.obtenerActividades(QDate(2025, 3, 3), QDate(2025, 3, 9)));
         },
         "GET /wp-json/trevalo/v2/actividades?fecha_inicio=2025-03-03&fecha_fin=2025-03-09", "", kActivitiesReply,
         Json{7, 9}, Json::array(), Json::array(), true},
        {"crearActividad", [](WordpressConnection &c) { return run(c.crearActividad(sampleActivity())); },
         "POST /wp-json/trevalo/v2/crear_actividad", "{" + kActivityFields + "}", notJson, true, false, false, true},
        {"actualizarActividad", [](WordpressConnection &c) { return run(c.actualizarActividad(sampleActivity())); },
         "POST /wp-json/trevalo/v2/actualizar_actividad", R"({"id_actividad":41,)" + kActivityFields + "}", notJson,
         true, false, false, true},
        {"borrarActividad", [](WordpressConnection &c) { return run(c.borrarActividad(41)); },
         "POST /wp-json/trevalo/v2/borrar_actividad", R"({"id_actividad":41})", notJson, true, false, false, true},
        {"inscribirUsuario",
         [](WordpressConnection &c) { return run(c.inscribirUsuario(41, QString::fromUtf8("ana maría/2"))); },
         "POST /wp-json/trevalo/v2/inscribir_usuario", R"({"id_actividad":41,"username":"ana maría/2"})", notJson,
         true, false, false, true},
        {"desapuntarUsuario", [](WordpressConnection &c) { return run(c.desapuntarUsuario(41, "luis")); },
         "POST /wp-json/trevalo/v2/desapuntar_usuario", R"({"id_actividad":41,"username":"luis"})", notJson, true,
         false, false, true},
        {"actualizarEstadoInscripciones",
         [](WordpressConnection &c) {
             // Each pair becomes an object with username and estado, in the order given here.
             return run(c.actualizarEstadoInscripciones(
                 41, {{"ana", "Pagado"}, {"luis", "Cancelado"}, {"eva", "Apuntado"}}));
         },
         "POST /wp-json/trevalo/v2/actualizar_estado_inscripciones",
         R"({"id_actividad":41,"inscripciones":[{"username":"ana","estado":"Pagado"},)"
         R"({"username":"luis","estado":"Cancelado"},{"username":"eva","estado":"Apuntado"}]})",
         notJson, true, false, false, true},
        {"actualizarEstadoInscripciones without sign-ups",
         [](WordpressConnection &c) { return run(c.actualizarEstadoInscripciones(41, {})); },
         "POST /wp-json/trevalo/v2/actualizar_estado_inscripciones", R"({"id_actividad":41,"inscripciones":[]})",
         notJson, true, false, false, true},
        {"saveLiftedWeight", [](WordpressConnection &c) { return run(c.saveLiftedWeight(7, 5, 80)); },
         "POST /wp-json/custom/v1/lifted_weight", R"({"exercise_id":7,"weight":80.0,"repetitions":5})", notJson, 0,
         1, -1, false},
        {"saveLiftedWeight with a fraction", [](WordpressConnection &c) { return run(c.saveLiftedWeight(7, 8, 82.5)); },
         "POST /wp-json/custom/v1/lifted_weight", R"({"exercise_id":7,"weight":82.5,"repetitions":8})", notJson, 0,
         1, -1, false},
        {"getLiftedWeights", [](WordpressConnection &c) { return run(c.getLiftedWeights(7)); },
         "GET /wp-json/custom/v1/lifted_weights/7", "", kLiftsReply, Json::parse(kLiftsReply.toStdString()),
         Json::array(), Json::array(), false},
        {"getTopLiftedWeights", [](WordpressConnection &c) { return run(c.getTopLiftedWeights(7)); },
         "GET /wp-json/custom/v1/top-lifted-weights/7", "", kTopReply, Json::parse(kTopReply.toStdString()),
         Json{{"men", Json::array()}, {"women", Json::array()}}, Json{{"men", Json::array()}, {"women", Json::array()}},
         false},
        {"deleteLiftedWeight", [](WordpressConnection &c) { return run(c.deleteLiftedWeight(12)); },
         "DELETE /wp-json/custom/v1/delete_lifted_weight/12", "", notJson, true, false, false, false},
    };
}

} // namespace

using WpActivityTest = ApiTest;

TEST_F(WpActivityTest, EachOperationSendsItsRequestAndReadsEachStatus)
{
    for (const Operation &op : operations()) {
        for (int status : {200, 201, 404, 500}) {
            SCOPED_TRACE(std::string(op.name) + " answered " + std::to_string(status));
            // The request count below is per round, so what the previous round recorded has to go
            // first.
            server.clear();
            server.reply(status, op.replyOn200);
            auto connection = client();
            const Json result = op.call(connection);

            // Stops the test if nothing was recorded, as last() needs a request. Exactly one also
            // means that 404 and 500 are not retried.
            ASSERT_EQ(server.requests().size(), 1u);
            const auto &sent = server.last();
            EXPECT_EQ(sent.requestLine(), op.requestLine);
            EXPECT_EQ(sent.header("Authorization"), "Bearer tok-123");
            // An empty expected body stands for a request without one, which must not announce a
            // content type either.
            if (op.body.isEmpty())
                EXPECT_FALSE(sent.hasHeader("Content-Type"));
            else
                EXPECT_EQ(sent.header("Content-Type"), "application/json");
            // A comparison of bytes, not of parsed JSON: member order and number forms such as
            // 80.0 count.
            EXPECT_EQ(sent.body, op.body);

            const Json &expected = status == 200 ? op.on200 : status == 201 ? op.on201 : op.onFailure;
            EXPECT_EQ(result, expected) << result.dump();
        }
    }
}

TEST_F(WpActivityTest, UnreachableBackendRaisesUnlessTheOperationCatchesFailures)
{
    for (const Operation &op : operations()) {
        SCOPED_TRACE(op.name);
        auto connection = unreachable();
        // For example, obtenerActividades gives an empty list here, while wpGetNotifications
        // raises although it gives the neutral page for a 500.
        if (op.catchesFailures)
            EXPECT_EQ(op.call(connection), op.onFailure);
        else
            EXPECT_THROW(op.call(connection), NetworkError);
    }
}

// A 200 whose body has the wrong shape must raise, so that callers can tell it from an empty
// result. Activity lists behave differently, see MalformedActivityListGivesNoActivities.
TEST_F(WpActivityTest, UnreadableRepliesRaise)
{
    struct Case {
        const char *what;
        Call call;
        QByteArray body;
        // Even "<html>" goes out labelled as JSON, so it is the body that has to be found
        // unreadable.
        QByteArray contentType = "application/json; charset=UTF-8";
    };
    const Call notifications = [](WordpressConnection &c) { return run(c.wpGetNotifications(1)); };
    const Call unread = [](WordpressConnection &c) { return run(c.wpGetUnreadNotificationsCount()); };
    const Call lifts = [](WordpressConnection &c) { return run(c.getLiftedWeights(7)); };
    const Call top = [](WordpressConnection &c) { return run(c.getTopLiftedWeights(7)); };
    // The count must be a JSON integer: 3.0 and "3" are both refused. The invalid UTF-8 sits in an
    // unrelated member beside a good count, and still spoils the whole reply.
    const Case cases[] = {
        {"notifications: not JSON", notifications, "<html>"},
        {"notifications: a list instead of an object", notifications, "[]"},
        {"notifications: no list", notifications, R"({"total":0,"page":1,"per_page":20,"total_pages":0})"},
        {"notifications: list is null", notifications, R"({"notifications":null})"},
        {"notifications: list is an object", notifications, R"({"notifications":{}})"},
        {"notifications: element not an object", notifications, R"({"notifications":["hola"]})"},
        {"unread count: not JSON", unread, "oops"},
        {"unread count: text", unread, R"({"unread_count":"3"})"},
        {"unread count: real number", unread, R"({"unread_count":3.0})"},
        {"unread count: reply not an object", unread, "3"},
        {"unread count: invalid UTF-8", unread, "{\"unread_count\":1,\"x\":\"\xff\"}"},
        {"lifts: an object", lifts, "{}"},
        {"lifts: element not an object", lifts, "[1]"},
        {"lifts: not JSON", lifts, ""},
        {"ranking: no women", top, R"({"men":[]})"},
        {"ranking: men not a list", top, R"({"men":{},"women":[]})"},
        {"ranking: element not an object", top, R"({"men":[],"women":[null]})"},
        {"ranking: a list", top, "[]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.reply(200, c.body, c.contentType);
        auto connection = client();
        EXPECT_THROW(c.call(connection), ApiError);
    }
}

// The lenient side of the count: absent or null means 0, whereas a value of another type raises.
TEST_F(WpActivityTest, UnreadCountIsZeroWhenMissingOrNull)
{
    for (const QByteArray &body : {QByteArray("{}"), QByteArray(R"({"unread_count":null})")}) {
        SCOPED_TRACE(body.toStdString());
        server.reply(200, body);
        EXPECT_EQ(runTask(client().wpGetUnreadNotificationsCount()), 0);
    }
}

// Paging values are neither converted nor filled in: "1" stays text, and the missing total_pages
// becomes null instead of 0.
TEST_F(WpActivityTest, NotificationValuesArePassedOnAsTheyCame)
{
    server.reply(200, R"({"notifications":[],"total":"3","page":"1","per_page":"20"})");
    const NotificationPage page = runTask(client().wpGetNotifications(1));
    EXPECT_EQ(page.notifications, Json::array());
    EXPECT_EQ(page.total, "3");
    EXPECT_EQ(page.page, "1");
    EXPECT_EQ(page.perPage, "20");
    EXPECT_TRUE(page.totalPages.is_null());
}

// Numbers arrive as text and must be converted, "12" to 12 and "-2" to -2 with its sign.
TEST_F(WpActivityTest, ActivitiesAreReadFromTextValues)
{
    server.reply(200, R"([
        {"id_actividad":"12","fecha_creacion":"2025-02-20 08:00:00","activo":"1","author_username":"coach",
         "avatar_author":"https://example.org/a.png","nombre_actividad":"Yoga","descripcion":"Suave",
         "ubicacion":"Sala 1","fecha":"2025-03-04","hora_inicio":"09:00","hora_fin":"10:00","aforo":"15",
         "antelacion":"-2","inscripciones":[{"username":"ana","estado":"Pagado"},
         {"username":"luis","estado":"Cancelado","fecha_creacion":"2025-02-21"}]},
        {"id_actividad":"13","activo":"0","aforo":"0","antelacion":"0","inscripciones":null}
    ])");
    const auto activities = runTask(client().obtenerActividades(QDate(2025, 3, 3), QDate(2025, 3, 9)));

    Actividad first;
    first.idActividad = 12;
    first.fechaCreacion = QStringLiteral("2025-02-20 08:00:00");
    first.activo = 1;
    first.authorUsername = QStringLiteral("coach");
    first.avatarAuthor = QStringLiteral("https://example.org/a.png");
    first.nombreActividad = QStringLiteral("Yoga");
    first.descripcion = QStringLiteral("Suave");
    first.ubicacion = QStringLiteral("Sala 1");
    first.fecha = QStringLiteral("2025-03-04");
    first.horaInicio = QStringLiteral("09:00");
    first.horaFin = QStringLiteral("10:00");
    first.aforo = 15;
    first.antelacion = -2;
    // Derived from the sign-ups: every username is listed, including luis, whose state is
    // "Cancelado".
    first.usuariosInscritos = {QStringLiteral("ana"), QStringLiteral("luis")};
    // Only username and estado are kept; the extra fecha_creacion in the second sign-up is passed
    // over.
    first.inscripciones = {{"ana", "Pagado"}, {"luis", "Cancelado"}};
    // Apart from the id it must equal a default Actividad: "0" values, absent texts and a null
    // sign-up list leave nothing behind.
    Actividad second;
    second.idActividad = 13;

    ASSERT_EQ(activities.size(), 2u);
    EXPECT_EQ(activities[0], first);
    EXPECT_EQ(activities[1], second);
}

// One unreadable entry discards the whole list: a good id "1" followed by an aforo of "doce" gives
// no activities, not one. Numeric fields must be text, so even the plain number 1 as an id is
// refused. Nothing is raised.
TEST_F(WpActivityTest, MalformedActivityListGivesNoActivities)
{
    const QByteArray bodies[] = {
        "not json",
        R"({"id_actividad":"1"})",
        R"([{"id_actividad":1}])",
        R"([{"id_actividad":"1"},{"aforo":""}])",
        R"([{"id_actividad":"1"},{"aforo":"doce"}])",
        R"([{"inscripciones":{}}])",
        R"([{"inscripciones":["ana"]}])",
        R"([{"inscripciones":[{"username":7}]}])",
        R"(["actividad"])",
    };
    for (const QByteArray &body : bodies) {
        SCOPED_TRACE(body.toStdString());
        server.reply(200, body);
        EXPECT_TRUE(runTask(client().obtenerActividades(QDate(2025, 3, 3), QDate(2025, 3, 9))).empty());
    }
}

// JSON has no form for NaN or infinity, so such a weight has to be stopped before a request is
// built.
TEST_F(WpActivityTest, NonFiniteWeightIsNotSent)
{
    for (double weight : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        // The same -1 as for a failed request; no reply is queued because none should be needed.
        EXPECT_EQ(runTask(client().saveLiftedWeight(7, 5, weight)), -1);
    }
    // Checked after both weights, so neither may have reached the server.
    EXPECT_TRUE(server.requests().empty());
}

} // namespace test_wp_activity

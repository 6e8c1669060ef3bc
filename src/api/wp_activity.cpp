/*
 * Carries notifications, activities and lifted weights between the application and the backend's
 * JSON routes. An operation builds its request, adds the bearer token and, where needed, a JSON
 * body or a larger reply bound, then awaits the reply. Activity operations turn failures of
 * sending or reading into false or an empty list. The others answer a neutral value for an
 * unsuccessful status but let exceptions from the send or from reading the body reach the caller.
 * Lists are checked for shape before they are handed on, while pagination values pass through
 * unchecked.
 */
#include "api/wordpress_connection.h"

#include "api/api_error.h"
#include "controller/global_variables.h"
#include "model/json_read.h"

#include <cmath>

namespace trevalo {

namespace {

constexpr int kNotificationsPerPage = 20;

// Returns the error instead of throwing it, so the throw stays visible at the place that found the
// problem.
ApiError unexpectedReply(const QString &problem)
{
    return ApiError(QStringLiteral("Unexpected reply: %1").arg(problem));
}

// The reply body as a JSON object; anything else cannot be read.
Json replyObject(const http::Reply &reply)
{
    // json() already throws ApiError for text that is not JSON; the check below adds the shape, so
    // a valid "[]" is refused too.
    Json body = reply.json();
    if (!body.is_object())
        throw unexpectedReply(QStringLiteral("expected an object, found %1")
                                  .arg(QString::fromStdString(jsonread::typeName(body))));
    return body;
}

// A list whose elements are all objects, copied as it came.
Json objectArray(const Json &value, const QString &what)
{
    // Null fails here as well, so a key that valueOf() did not find is reported as a wrong type
    // rather than read as an empty list.
    if (!value.is_array())
        throw unexpectedReply(QStringLiteral("\"%1\" is %2, not a list")
                                  .arg(what, QString::fromStdString(jsonread::typeName(value))));
    // One element of another type rejects the whole list; an empty list passes.
    for (const Json &element : value) {
        if (!element.is_object())
            throw unexpectedReply(QStringLiteral("an element of \"%1\" is %2, not an object")
                                      .arg(what, QString::fromStdString(jsonread::typeName(element))));
    }
    return value;
}

// The value under a key, null when absent.
Json valueOf(const Json &object, const char *key)
{
    // The lookup leaves the object unchanged and lets an absent key be told apart without an
    // exception. Callers pass the result of replyObject(), so the value searched is known to be an
    // object.
    const auto it = object.find(key);
    return it == object.end() ? Json() : *it;
}

// Digits and a leading minus need no percent-encoding, so callers append the result straight to a
// path: 42 ends the address in "/42".
QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

} // namespace

// ---- Notifications -----------------------------------------------------------------------------------------

QCoro::Task<NotificationPage> WordpressConnection::wpGetNotifications(int page)
{
    auto r = request(http::Verb::Get,
                     "/wp-json/trevalo/v2/get_notifications" +
                         http::query({{QStringLiteral("page"), QString::number(page)},
                                      {QStringLiteral("per_page"), QString::number(kNotificationsPerPage)}}));
    addBearer(r);
    // The default bound is 1 MiB, meant for single records; a page of notifications may take up to
    // 32 MiB before send() gives up on it. It has to be set before the request is moved away.
    r.maxReplyBytes = http::kListReplyBytes;
    const http::Reply reply = co_await http::send(std::move(r));
    // The status is tested before the body is read, so an error page that is not JSON gives an
    // empty default page instead of an exception.
    if (reply.status != 200)
        co_return NotificationPage{};

    const Json body = replyObject(reply);
    NotificationPage result;
    result.notifications = objectArray(valueOf(body, "notifications"), QStringLiteral("notifications"));
    // These four are copied whatever their type. A missing key becomes null and replaces the
    // default of the struct, so perPage can end up null rather than 20.
    result.total = valueOf(body, "total");
    result.page = valueOf(body, "page");
    result.perPage = valueOf(body, "per_page");
    result.totalPages = valueOf(body, "total_pages");
    co_return result;
}

QCoro::Task<qint64> WordpressConnection::wpGetUnreadNotificationsCount()
{
    auto r = request(http::Verb::Get, "/wp-json/trevalo/v2/unread_notifications_count");
    addBearer(r);
    const http::Reply reply = co_await http::send(std::move(r));
    if (reply.status != 200)
        co_return 0;

    const Json body = replyObject(reply);
    // An absent count is taken as zero unread. A read error is rethrown as ApiError, in the same
    // wording as the other shape problems of this code.
    try {
        co_return jsonread::optInt(body, "unread_count").value_or(0);
    } catch (const RecordReadError &e) {
        throw unexpectedReply(QString::fromStdString(e.what()));
    }
}

QCoro::Task<bool> WordpressConnection::wpMarkNotificationAsRead(qint64 notificationId)
{
    auto r = request(http::Verb::Post, "/wp-json/trevalo/v2/mark_notification_as_read");
    addBearer(r);
    // The inner pair becomes one member of an object: id 7 is sent as {"notification_id":7}.
    setJsonBody(r, Json{{"notification_id", notificationId}});
    // Awaits send() directly, so an unreachable backend throws here; false means that the backend
    // answered with another status.
    const http::Reply reply = co_await http::send(std::move(r));
    co_return reply.status == 200;
}

QCoro::Task<bool> WordpressConnection::wpDeleteNotifications()
{
    auto r = request(http::Verb::Delete, "/wp-json/trevalo/v2/delete_notifications");
    addBearer(r);
    const http::Reply reply = co_await http::send(std::move(r));
    co_return reply.status == 200;
}

// ---- Activities --------------------------------------------------------------------------------------------

namespace {

// The nine keys an activity write shares, in wire order.
void putActivityFields(Json &body, const Actividad &activity)
{
    body["activo"] = activity.activo;
    body["nombre_actividad"] = toWire(activity.nombreActividad);
    body["descripcion"] = toWire(activity.descripcion);
    body["ubicacion"] = toWire(activity.ubicacion);
    body["fecha"] = toWire(activity.fecha);
    body["hora_inicio"] = toWire(activity.horaInicio);
    body["hora_fin"] = toWire(activity.horaFin);
    body["aforo"] = activity.aforo;
    body["antelacion"] = activity.antelacion;
}

} // namespace

QCoro::Task<std::vector<Actividad>> WordpressConnection::obtenerActividades(QDate firstDay, QDate lastDay)
{
    const QString dateFormat = QStringLiteral("yyyy-MM-dd");
    // Both days go out zero-padded, year first. An invalid QDate formats as an empty string, so
    // its parameter is sent without a value.
    auto r = request(http::Verb::Get,
                     "/wp-json/trevalo/v2/actividades" +
                         http::query({{QStringLiteral("fecha_inicio"), firstDay.toString(dateFormat)},
                                      {QStringLiteral("fecha_fin"), lastDay.toString(dateFormat)}}));
    addBearer(r);
    r.maxReplyBytes = http::kListReplyBytes;
    // Covers the sending, the parsing and the conversion of each element. If the third of three
    // activities cannot be read, the two before it are discarded with the local vector and the
    // caller gets an empty list.
    try {
        const http::Reply reply = co_await http::send(std::move(r));
        if (reply.status != 200)
            co_return std::vector<Actividad>{};
        // This route answers with a bare array, so replyObject() does not fit; any other JSON
        // value gives an empty list below.
        const Json body = reply.json();
        if (!body.is_array())
            co_return std::vector<Actividad>{};
        std::vector<Actividad> activities;
        activities.reserve(body.size());
        for (const Json &element : body)
            activities.push_back(Actividad::fromJson(element));
        co_return activities;
    } catch (...) {
        // The calendar shows an empty week and reports the failure itself.
    }
    co_return std::vector<Actividad>{};
}

QCoro::Task<bool> WordpressConnection::crearActividad(Actividad activity)
{
    Json body = Json::object();
    putActivityFields(body, activity);
    auto r = request(http::Verb::Post, "/wp-json/trevalo/v2/crear_actividad");
    addBearer(r);
    setJsonBody(r, std::move(body));
    // sendExpectingOk() accepts 200 alone, so a 201 would count as a failure here, unlike in
    // saveLiftedWeight(). Exceptions from the send become false as well.
    co_return co_await http::sendExpectingOk(std::move(r));
}

QCoro::Task<bool> WordpressConnection::actualizarActividad(Actividad activity)
{
    Json body = Json::object();
    // The id names the activity to change; the remaining keys are the ones crearActividad() sends,
    // so a field added to putActivityFields() reaches both routes.
    body["id_actividad"] = activity.idActividad;
    putActivityFields(body, activity);
    auto r = request(http::Verb::Post, "/wp-json/trevalo/v2/actualizar_actividad");
    addBearer(r);
    setJsonBody(r, std::move(body));
    co_return co_await http::sendExpectingOk(std::move(r));
}

QCoro::Task<bool> WordpressConnection::borrarActividad(qint64 activityId)
{
    auto r = request(http::Verb::Post, "/wp-json/trevalo/v2/borrar_actividad");
    addBearer(r);
    setJsonBody(r, Json{{"id_actividad", activityId}});
    co_return co_await http::sendExpectingOk(std::move(r));
}

QCoro::Task<bool> WordpressConnection::inscribirUsuario(qint64 activityId, QString username)
{
    auto r = request(http::Verb::Post, "/wp-json/trevalo/v2/inscribir_usuario");
    addBearer(r);
    // Two pairs make one object with two members; desapuntarUsuario() sends the same body to its
    // own route.
    setJsonBody(r, Json{{"id_actividad", activityId}, {"username", toWire(username)}});
    co_return co_await http::sendExpectingOk(std::move(r));
}

QCoro::Task<bool> WordpressConnection::desapuntarUsuario(qint64 activityId, QString username)
{
    auto r = request(http::Verb::Post, "/wp-json/trevalo/v2/desapuntar_usuario");
    addBearer(r);
    setJsonBody(r, Json{{"id_actividad", activityId}, {"username", toWire(username)}});
    co_return co_await http::sendExpectingOk(std::move(r));
}

QCoro::Task<bool> WordpressConnection::actualizarEstadoInscripciones(qint64 activityId,
                                                                    std::vector<Inscripcion> signUps)
{
    // Starting from an explicit array keeps the member a list even when there are no sign-ups: it
    // is sent as [], not null.
    Json list = Json::array();
    for (const Inscripcion &signUp : signUps)
        list.push_back(Json{{"username", toWire(signUp.username)}, {"estado", toWire(signUp.estado)}});
    Json body = Json::object();
    body["id_actividad"] = activityId;
    body["inscripciones"] = std::move(list);
    auto r = request(http::Verb::Post, "/wp-json/trevalo/v2/actualizar_estado_inscripciones");
    addBearer(r);
    setJsonBody(r, std::move(body));
    // All sign-ups travel in one request with one answer, so false does not tell which entry was
    // refused.
    co_return co_await http::sendExpectingOk(std::move(r));
}

// ---- Lifted weights ----------------------------------------------------------------------------------------

QCoro::Task<int> WordpressConnection::saveLiftedWeight(qint64 exerciseId, qint64 repetitions, double weight)
{
    // JSON has no form for NaN or infinity; such a weight would reach the backend as null.
    if (!std::isfinite(weight))
        co_return -1;

    Json body = Json::object();
    body["exercise_id"] = exerciseId;
    body["weight"] = weight;
    body["repetitions"] = repetitions;
    auto r = request(http::Verb::Post, "/wp-json/custom/v1/lifted_weight");
    addBearer(r);
    setJsonBody(r, std::move(body));
    // Only a status is mapped to a number below; a failed connection leaves as an exception, not
    // as -1.
    const http::Reply reply = co_await http::send(std::move(r));
    switch (reply.status) {
    case 200: co_return 0;
    case 201: co_return 1; // a new best lift
    default: co_return -1;
    }
}

QCoro::Task<Json> WordpressConnection::getLiftedWeights(qint64 exerciseId)
{
    auto r = request(http::Verb::Get, "/wp-json/custom/v1/lifted_weights/" + number(exerciseId));
    addBearer(r);
    r.maxReplyBytes = http::kListReplyBytes;
    const http::Reply reply = co_await http::send(std::move(r));
    if (reply.status != 200)
        co_return Json::array();
    // The list is the whole body here, so "lifted weights" only labels the error text and is not a
    // key of the reply.
    co_return objectArray(reply.json(), QStringLiteral("lifted weights"));
}

QCoro::Task<TopLiftedWeights> WordpressConnection::getTopLiftedWeights(qint64 exerciseId)
{
    auto r = request(http::Verb::Get, "/wp-json/custom/v1/top-lifted-weights/" + number(exerciseId));
    addBearer(r);
    r.maxReplyBytes = http::kListReplyBytes;
    const http::Reply reply = co_await http::send(std::move(r));
    if (reply.status != 200)
        co_return TopLiftedWeights{};
    const Json body = replyObject(reply);
    TopLiftedWeights result;
    // Both keys must be present: a reply with "men" alone throws at "women", because the absent
    // value is null. A side without lifts has to arrive as an empty list.
    result.men = objectArray(valueOf(body, "men"), QStringLiteral("men"));
    result.women = objectArray(valueOf(body, "women"), QStringLiteral("women"));
    co_return result;
}

QCoro::Task<bool> WordpressConnection::deleteLiftedWeight(qint64 entryId)
{
    auto r = request(http::Verb::Delete, "/wp-json/custom/v1/delete_lifted_weight/" + number(entryId));
    addBearer(r);
    // As with the notification writes, a refused deletion answers false while a failed connection
    // throws.
    const http::Reply reply = co_await http::send(std::move(r));
    co_return reply.status == 200;
}

} // namespace trevalo

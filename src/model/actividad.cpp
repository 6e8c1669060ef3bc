/*
 * Builds an activity and its sign-ups from JSON objects. Absent texts become empty strings, and
 * the numeric fields are read as texts and converted by numberFromText. The nested sign-ups go
 * through Inscripcion::fromJson, and the list of user names is derived from them at the end.
 */
#include "model/actividad.h"

#include "model/json_read.h"

namespace trevalo {

using namespace jsonread;

Inscripcion Inscripcion::fromJson(const Json &object)
{
    requireObject(object);
    optString(object, "fecha_creacion"); // checked, not kept
    return Inscripcion{
        .username = optString(object, "username").value_or(QString("")),
        .estado = optString(object, "estado").value_or(QString("")),
    };
}

namespace {

qint64 numberFromText(const Json &object, std::string_view key)
{
    // An absent field counts as 0, whereas a text that is no whole number throws with the key and
    // the text found.
    const QString text = optString(object, key).value_or(QStringLiteral("0"));
    // Needs a name of its own: the string_view below points into its bytes.
    const QByteArray utf8 = text.toUtf8();
    if (auto value = parseWholeNumber(std::string_view(utf8.constData(), std::size_t(utf8.size()))))
        return *value;
    throw JsonFormatError(std::string(key), "expected a decimal integer, found \"" + utf8.toStdString() + "\"");
}

} // namespace

Actividad Actividad::fromJson(const Json &object)
{
    requireObject(object);
    const auto text = [&](const char *key) { return optString(object, key).value_or(QString("")); };

    Actividad activity{
        .idActividad = numberFromText(object, "id_actividad"),
        .fechaCreacion = text("fecha_creacion"),
        .activo = numberFromText(object, "activo"),
        .authorUsername = text("author_username"),
        .avatarAuthor = text("avatar_author"),
        .nombreActividad = text("nombre_actividad"),
        .descripcion = text("descripcion"),
        .ubicacion = text("ubicacion"),
        .fecha = text("fecha"),
        .horaInicio = text("hora_inicio"),
        .horaFin = text("hora_fin"),
        .aforo = numberFromText(object, "aforo"),
        .antelacion = numberFromText(object, "antelacion"),
        .usuariosInscritos = {},
        .inscripciones = objectList<Inscripcion>(object, "inscripciones", Inscripcion::fromJson),
    };
    // Everyone signed up, whatever the state of the sign-up.
    for (const Inscripcion &signUp : activity.inscripciones)
        activity.usuariosInscritos.append(signUp.username);
    return activity;
}

} // namespace trevalo

// Catalogues, server status, the translation route and stored pictures.
#include "backend.h"

#include "fields.h"
#include "uploads.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace trevalo::server {

Reply Backend::exercises(Request &)
{
    Reply reply;
    reply.body = catalogue_.exercisesJson();
    return reply;
}

Reply Backend::foods(Request &)
{
    Reply reply;
    reply.body = catalogue_.foodsJson();
    return reply;
}

Reply Backend::status(Request &)
{
    return jsonReply(Json{
        {"version", TREVALO_SERVER_APP_VERSION},
        {"status", 1},
        {"isAdmin", false},
        {"exercise_count", catalogue_.exerciseCount()},
        {"food_count", catalogue_.foodCount()},
    });
}

Reply Backend::translate(Request &request)
{
    const Json body = request.jsonObject();
    const QString text = requiredJsonText(body, "q", 10000, true);
    const QString source = jsonText(body, "source", 10).value_or(QStringLiteral("auto"));
    const QString target = requiredJsonText(body, "target", 10);
    static const QRegularExpression code(QStringLiteral("^([a-z]{2,3}(-[A-Za-z]{2,4})?|auto)$"));
    if (!code.match(source).hasMatch() || !code.match(target).hasMatch() || target == QLatin1String("auto"))
        badRequest(QStringLiteral("\"source\" and \"target\" are language codes"));
    return jsonReply(Json{{"translatedText", catalogue_.translate(text, source, target).toStdString()}});
}

Reply Backend::uploadedFile(Request &request, const char *kind)
{
    const QString name = request.args[0];
    // Only names this server generated; anything else is simply not there.
    if (!isStoredFileName(name))
        notFound(QStringLiteral("no such file"));
    QFile file(QDir(uploadsDir(kind)).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        notFound(QStringLiteral("no such file"));
    Reply reply;
    reply.body = file.readAll();
    reply.contentType = mediaTypeOf(name);
    return reply;
}

} // namespace trevalo::server

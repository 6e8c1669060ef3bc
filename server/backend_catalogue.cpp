// Catalogues, server status, the translation route and stored pictures.
#include "backend.h"

#include "database.h"
#include "fields.h"
#include "uploads.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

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

QCoro::Task<Reply> Backend::translate(Request request)
{
    // "q" is one text, answered by one text, or a list of texts, answered by
    // a list in the same order. Only Spanish is translated, by the engine;
    // a text it cannot translate comes back as it is.
    constexpr int kMaxTextLength = 10000;
    constexpr std::size_t kMaxTexts = 1000;
    const Json body = request.jsonObject();
    const QString source = jsonText(body, "source", 10).value_or(QStringLiteral("auto"));
    const QString target = requiredJsonText(body, "target", 10);
    static const QRegularExpression code(QStringLiteral("^([a-z]{2,3}(-[A-Za-z]{2,4})?|auto)$"));
    if (!code.match(source).hasMatch() || !code.match(target).hasMatch() || target == QLatin1String("auto"))
        badRequest(QStringLiteral("\"source\" and \"target\" are language codes"));

    const auto q = body.find("q");
    const bool single = q == body.end() || !q->is_array();
    QStringList texts;
    if (single) {
        texts.append(requiredJsonText(body, "q", kMaxTextLength, true));
    } else {
        if (q->size() > kMaxTexts)
            badRequest(QStringLiteral("\"q\" holds more than %1 texts").arg(kMaxTexts));
        texts.reserve(qsizetype(q->size()));
        for (const Json &item : *q) {
            if (!item.is_string())
                badRequest(QStringLiteral("\"q\" must hold texts only"));
            texts.append(checkedText(QString::fromStdString(item.get<std::string>()), QStringLiteral("q"),
                                     kMaxTextLength, true));
        }
    }

    if (source == QLatin1String("es") || source == QLatin1String("auto")) {
        // The future is made before co_await (see signIn).
        QFuture<QStringList> work = QtConcurrent::run(
            &translating_, [this, texts, target] { return translations_->translate(texts, target); });
        texts = co_await work;
    }
    if (single)
        co_return jsonReply(Json{{"translatedText", texts.front().toStdString()}});
    Json translated = Json::array();
    for (const QString &text : texts)
        translated.push_back(text.toStdString());
    co_return jsonReply(Json{{"translatedText", std::move(translated)}});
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
    // Stored files never change under their generated names.
    reply.cacheControl = "private, max-age=604800";
    return reply;
}

Reply Backend::checkPhoto(Request &request)
{
    // Only for whoever may see the check now; its address alone is not enough.
    if (!request.userId)
        unauthorized(QStringLiteral("check photos are for signed-in users"));
    const qint64 me = request.user();
    Sql sql(db_, QStringLiteral("SELECT 1 FROM check_photos f JOIN posts p ON p.id = f.post_id "
                                "JOIN users r ON r.id = p.recipient_id WHERE f.file = ? AND ") +
                     visibleTo(),
            {request.args[0], me, me, me});
    sql.exec();
    if (!sql.next())
        notFound(QStringLiteral("no such file"));
    Reply reply = uploadedFile(request, "checks");
    // Whoever may see it can change: never kept by caches.
    reply.cacheControl = "no-store";
    return reply;
}

Reply Backend::cataloguePicture(Request &request)
{
    Reply reply;
    reply.body = Catalogue::picture(request.args[0]);
    if (reply.body.isEmpty())
        notFound(QStringLiteral("no such file"));
    reply.contentType = "image/png";
    reply.cacheControl = "public, max-age=604800";
    return reply;
}

} // namespace trevalo::server

// Catalogues, server status, the translation route and stored pictures.
#include "backend.h"

#include "database.h"
#include "fields.h"
#include "uploads.h"

#include "model/json_plain.h"
#include "model/json_text.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <numeric>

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

namespace {

// Refuses a source that is no language code and a target that is none of
// the app's languages.
void checkLanguages(const QString &source, const QString &target)
{
    static const QRegularExpression code(QStringLiteral("^([a-z]{2,3}(-[A-Za-z]{2,4})?|auto)$"));
    // The languages of the app.
    static const QSet<QString> targets = {
        QStringLiteral("ar"), QStringLiteral("ca"), QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("es"),
        QStringLiteral("fr"), QStringLiteral("hi"), QStringLiteral("it"), QStringLiteral("ja"), QStringLiteral("ko"),
        QStringLiteral("nl"), QStringLiteral("pl"), QStringLiteral("pt"), QStringLiteral("ro"), QStringLiteral("ru"),
        QStringLiteral("sv"), QStringLiteral("tr"), QStringLiteral("uk"), QStringLiteral("zh")};
    if (!code.match(source).hasMatch())
        badRequest(QStringLiteral("\"source\" is a language code"));
    if (!targets.contains(target))
        badRequest(QStringLiteral("\"target\" is the code of one of the app's languages"));
}

} // namespace

QCoro::Task<Reply> Backend::translate(Request request)
{
    // "q" is one text, answered by one text, or a list of texts, answered by
    // a list in the same order. Only Spanish is translated, by the engine;
    // a text it cannot translate comes back as it is.
    constexpr int kMaxTextLength = 10000;
    constexpr std::size_t kMaxTexts = 1000;
    // The start-up translation waits while clients are asking.
    const TranslationEngine::RequestScope asking(*translations_);
    QString source;
    QString target;
    QStringList texts;
    bool single = true;
    // A body written plainly, as the app writes it, is read the quick way;
    // any other by the full reader. What either reads is checked alike.
    wire::PlainJson plain(request.body);
    bool list = false;
    std::optional<QString> plainSource, plainTarget;
    if (plain.take('{') && plain.key("q") && plain.textOrList(texts, list) && plain.take(',') &&
        plain.key("source") && (plainSource = plain.text()) && plain.take(',') && plain.key("target") &&
        (plainTarget = plain.text()) && plain.take('}') && plain.atEnd()) {
        source = checkedText(*plainSource, QStringLiteral("source"), 10, false);
        target = checkedText(*plainTarget, QStringLiteral("target"), 10, false);
        single = !list;
        checkLanguages(source, target);
        if (qsizetype(kMaxTexts) < texts.size())
            badRequest(QStringLiteral("\"q\" holds more than %1 texts").arg(kMaxTexts));
        for (const QString &text : std::as_const(texts))
            checkedText(text, QStringLiteral("q"), kMaxTextLength, true);
    } else {
        texts.clear();
        const Json body = request.jsonObject();
        source = jsonText(body, "source", 10).value_or(QStringLiteral("auto"));
        target = requiredJsonText(body, "target", 10);
        checkLanguages(source, target);
        const auto q = body.find("q");
        single = q == body.end() || !q->is_array();
        if (single) {
            texts.append(requiredJsonText(body, "q", kMaxTextLength, true));
        } else {
            if (q->size() > kMaxTexts)
                badRequest(QStringLiteral("\"q\" holds more than %1 texts").arg(kMaxTexts));
            texts.reserve(qsizetype(q->size()));
            for (const Json &item : *q) {
                if (!item.is_string())
                    badRequest(QStringLiteral("\"q\" must hold texts only"));
                const std::string &text = item.get_ref<const std::string &>();
                texts.append(checkedText(QString::fromUtf8(text.data(), qsizetype(text.size())), QStringLiteral("q"),
                                         kMaxTextLength, true));
            }
        }
    }

    if (source == QLatin1String("es") || source == QLatin1String("auto")) {
        // What needs no engine (kept for everyone, blank, no pair) is
        // answered at once.
        QStringList missing;
        QList<qsizetype> places;
        std::vector<std::optional<QString>> known = translations_->known(texts, target);
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (std::optional<QString> &found = known[std::size_t(i)]) {
                texts[i] = std::move(*found);
            } else {
                missing.append(texts[i]);
                places.append(i);
            }
        }
        if (!missing.isEmpty() && request.userId) {
            // What was kept for this user is theirs alone: answered to them
            // without a turn or the quota, to no one else but as a new text.
            // (The future is made before co_await, see signIn.)
            QFuture<std::vector<std::optional<QString>>> lookup =
                QtConcurrent::run(&reads_, [this, missing, target, user = *request.userId] {
                    return translations_->keptFor(missing, target, user);
                });
            const std::vector<std::optional<QString>> kept = co_await lookup;
            QStringList left;
            QList<qsizetype> leftPlaces;
            for (qsizetype m = 0; m < missing.size(); ++m) {
                if (kept[std::size_t(m)]) {
                    texts[places[m]] = *kept[std::size_t(m)];
                } else {
                    left.append(missing[m]);
                    leftPlaces.append(places[m]);
                }
            }
            missing = std::move(left);
            places = std::move(leftPlaces);
        }
        if (!missing.isEmpty()) {
            // Texts other than the catalogues' count against the client's
            // quota; each client waits for a turn of its own.
            qint64 cost = 0;
            QSet<QString> counted;
            for (const QString &text : std::as_const(missing)) {
                if (!catalogue_.hasText(text) && !counted.contains(text)) {
                    counted.insert(text);
                    cost += (text.size() + 999) / 1000;
                }
            }
            const QString client = request.client();
            if (const qint64 wait = limits_.translations.waitSeconds(client, cost))
                tooManyRequests(wait);
            const auto waiting = translating_.wait(client);
            if (!waiting)
                serverBusy(5);
            limits_.translations.record(client, cost);
            co_await *waiting;
            FairQueue::Turn turn(translating_, client);
            // Catalogue texts are kept for everyone, others only for the
            // signed-in user who asked.
            TranslationEngine::Keeping keeping{[this](const QString &text) { return catalogue_.hasText(text); },
                                               request.userId};
            // The future is made before co_await (see signIn).
            QFuture<QStringList> work =
                QtConcurrent::run(translating_.pool(), [this, missing, target, keeping] {
                    return translations_->translate(missing, target, keeping);
                });
            const QStringList done = co_await work;
            for (qsizetype m = 0; m < places.size(); ++m)
                texts[places[m]] = done[m];
        }
    }
    // Written at once: a list of a thousand texts is no document first.
    Reply reply;
    reply.body.reserve(32 + std::accumulate(texts.cbegin(), texts.cend(), qsizetype(0),
                                            [](qsizetype n, const QString &text) { return n + 2 * text.size() + 3; }));
    reply.body += "{\"translatedText\":";
    wire::appendJsonTextOrList(reply.body, texts, !single);
    reply.body += '}';
    co_return reply;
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

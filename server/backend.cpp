/*
 * Ties the HTTP server to the database, the signing key, the work queues and the translations. The
 * constructor registers the routes; start() then prepares everything their handlers use and opens
 * the port last. Slow work leaves the event loop: password hashing and picture re-encoding wait in
 * queues shared out by client, and lists of posts are read on pool threads with their own database
 * connections. What a viewer may see of posts is decided in one SQL condition, visibleTo(), used
 * for the profile counts as well. The destructor stops the background work before it closes the
 * database.
 */
#include "backend.h"

#include "database.h"
#include "fields.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QFile>
#include <QSettings>
#include <QTextStream>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace trevalo::server {

using Method = QHttpServerRequest::Method;

namespace {

// Qt finds database connections by name across the process, so each Backend needs a name of its
// own: the first is trevalo-1, the next trevalo-2.
int connectionCounter = 0;

// Requests for new translations that may wait for a turn, in all and per
// client (the client sends four batches at once).
constexpr int kTranslationsWaiting = 16;
constexpr int kTranslationsWaitingPerClient = 4;

// A folder needs the execute bit as well, or even its owner could not enter it.
void ownerOnly(const QString &path, bool folder)
{
    QFile::setPermissions(path, folder ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                       : QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

// The queues are first sized from the defaults in settings_, as server.ini is read only in
// start(); applySettings() then sets the real limits. Members are initialised in the order they
// are declared, so settings_ must be declared before the queues. The thread counts are half the
// cores, kept within 1 to 4: one core gives 1, six give 3, sixteen give 4.
Backend::Backend(BackendOptions options)
    : options_(std::move(options)), passwords_(QThread::idealThreadCount(), int(settings_.passwordChecksWaiting),
                                           int(settings_.passwordChecksWaitingPerClient)),
      pictures_(std::clamp(QThread::idealThreadCount() / 2, 1, 4), int(settings_.picturesWaiting),
                int(settings_.picturesWaitingPerClient)),
      translating_(std::clamp(QThread::idealThreadCount() / 2, 1, 4), kTranslationsWaiting, kTranslationsWaitingPerClient),
      connectionName_(QStringLiteral("trevalo-%1").arg(++connectionCounter))
{
    // Resolved once: every path below is made from it, whatever the working
    // folder (QDir::mkpath takes a relative path as relative to the QDir).
    if (!options_.dataDir.isEmpty())
        options_.dataDir = QDir(options_.dataDir).absolutePath();
    reads_.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
    // Both this callback and the routes capture this, so the Backend has to stay at one address.
    // authenticate() also copes with being asked before start() has made the signer.
    http_.setAuthenticator([this](const QByteArray &authorization) { return authenticate(authorization); });
    addRoutes();
}

Backend::~Backend()
{
    // Set before join(): warm() is handed this flag, and without it the destructor would wait for
    // the whole catalogue to be translated.
    stopWarming_ = true;
    if (warming_.joinable())
        warming_.join();
    // Pool tasks are let finish before the members they may use are destroyed.
    reads_.waitForDone();
    translating_.pool()->waitForDone();
    if (db_.isValid()) {
        db_.close();
        // removeDatabase() wants no handle to the connection left, so the member is emptied first.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
    }
}

QString Backend::settingsPath() const
{
    return QDir(options_.dataDir).filePath(QStringLiteral("server.ini"));
}

// Reads server.ini again and hands each part its limits. start() calls it before anything that
// depends on a setting.
void Backend::applySettings()
{
    settings_ = loadSettings(settingsPath());
    http_.setLimits(settings_.maxBodyBytes, settings_.maxUploadBytes);
    // The settings are in seconds and the server takes milliseconds: 30 becomes 30000.
    http_.setTimeouts(int(settings_.idleTimeoutSeconds * 1000), int(settings_.requestTimeoutSeconds * 1000));
    http_.setBufferLimits(settings_.maxBufferedBodyBytes, settings_.maxBufferedBodyBytesPerClient);
    http_.setConnectionLimits(int(settings_.maxConnectionsPerClient), settings_.minBodyBytesPerSecond);
    passwords_.setLimits(int(settings_.passwordChecksWaiting), int(settings_.passwordChecksWaitingPerClient));
    pictures_.setLimits(int(settings_.picturesWaiting), int(settings_.picturesWaitingPerClient));
    // Filled by position, so the order has to match the fields of Limiters. codesPerAddress stands
    // here twice because two separate limiters share one setting. All limiters are built anew, so
    // attempts counted so far are forgotten.
    limits_ = Limiters{
        RateLimiter(settings_.signInPerAccount),        RateLimiter(settings_.signInPerClient),
        RateLimiter(settings_.resetRequestsPerAddress), RateLimiter(settings_.resetRequestsPerClient),
        RateLimiter(settings_.resetFailuresPerAddress), RateLimiter(settings_.resetFailuresPerClient),
        RateLimiter(settings_.notificationsPerSender),
        RateLimiter(settings_.registrationsPerClient),
        RateLimiter(settings_.notificationsPerRecipient),
        RateLimiter(settings_.postWritesPerUser),
        RateLimiter(settings_.translationsPerClient),
        RateLimiter(settings_.noticesPerAddress),        RateLimiter(settings_.codesPerAddress),
        RateLimiter(settings_.registrationsPerAddress), RateLimiter(settings_.codesPerAddress),
    };
}

// Only asks the limiter; a wait of 0 lets the request through. Nothing is recorded here, so the
// caller has to count the attempt itself, unlike with mayMail().
void Backend::throttle(RateLimiter &limiter, const QString &key)
{
    if (const qint64 wait = limiter.waitSeconds(key))
        tooManyRequests(wait);
}

// Waits for this client's place among the password checks. On a normal return the turn is still
// held, and the caller must give it back with passwords_.done(). The arguments are taken by value
// because the coroutine outlives the call that started it.
QCoro::Task<> Backend::passwordTurn(QString client, GoneFlag gone)
{
    if (isGone(gone))
        clientGone();
    // An empty result means that there is no room left to wait, so the client is told to come back
    // instead of being queued.
    const auto turn = passwords_.wait(client);
    if (!turn)
        serverBusy(5);
    co_await *turn;
    // The client may have left during the wait. The turn is given back before clientGone() leaves
    // the function; otherwise it would stay taken with nobody to end it.
    if (isGone(gone)) {
        passwords_.done(client);
        clientGone();
    }
}

// Runs the key derivation on the password pool, so the event loop goes on serving others. It takes
// no turn itself; passwordTurn() is there for that.
QCoro::Task<QString> Backend::hashed(QString password)
{
    // (The future is made before co_await: GCC 12 destroys a lambda made
    // inside the co_await expression twice.)
    QFuture<QString> hashing = QtConcurrent::run(passwords_.pool(), [password] { return hashPassword(password); });
    co_return co_await hashing;
}

// Re-encodes the uploads one after the other and returns the pictures in the same order. It is all
// or nothing: one upload that is refused ends the call with 415, and the pictures already made are
// dropped.
QCoro::Task<std::vector<Picture>> Backend::reencode(QString client, GoneFlag gone, std::vector<QByteArray> uploads)
{
    std::vector<Picture> out;
    // One picture per turn, so that clients take turns between pictures.
    for (QByteArray &upload : uploads) {
        if (isGone(gone))
            clientGone();
        const auto waiting = pictures_.wait(client);
        if (!waiting)
            serverBusy(5);
        co_await *waiting;
        // The turn belongs to this local object, so it ends with each pass of the loop, also when
        // something below throws.
        FairQueue::Turn turn(pictures_, client);
        if (isGone(gone))
            clientGone();
        // Stops between its steps once the client has gone.
        QFuture<std::optional<Picture>> work =
            QtConcurrent::run(pictures_.pool(), [upload = std::move(upload), gone] {
                return reencodePicture(upload, [&gone] { return isGone(gone); });
            });
        const std::optional<Picture> picture = co_await work;
        // Asked before the result is looked at: work stopped because the client left may have no
        // picture either, and that must not be taken for a wrong file type.
        if (isGone(gone))
            clientGone();
        if (!picture)
            throw HttpError(415, "unsupported_media_type",
                            QStringLiteral("only PNG, JPEG, GIF and WebP pictures are accepted"));
        out.push_back(*picture);
    }
    co_return out;
}

// Returns the port in use, or 0 with the reason in error_. The order matters: settings come before
// the parts sized by them, the catalogue before the pruning that asks it, and the port last.
quint16 Backend::start()
{
    try {
        QDir dir(options_.dataDir);
        // An empty name is refused explicitly, because QDir would take it as the current folder.
        // mkpath(".") creates the data folder itself.
        if (options_.dataDir.isEmpty() || !dir.mkpath(QStringLiteral(".")))
            throw std::runtime_error("cannot create the data folder " + options_.dataDir.toStdString());
        ownerOnly(dir.absolutePath(), true);
        for (const char *kind : {"avatars", "checks"}) {
            if (!dir.mkpath(uploadsDir(kind)))
                throw std::runtime_error("cannot create " + uploadsDir(kind).toStdString());
        }

        // Needs the data folder to exist. The translation store and engine further down take their
        // limits from what is read here.
        applySettings();
        signer_ = std::make_unique<TokenSigner>(loadOrCreateKey(dir.filePath(QStringLiteral("signing.key"))));
        catalogue_.load(dir.filePath(QStringLiteral("catalogue")));

        const QString dbPath = dir.filePath(QStringLiteral("trevalo.sqlite"));
        if (!QFile::exists(dbPath)) {
            // Created owner-only before SQLite opens it (its side files copy the mode).
            QFile file(dbPath);
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
                throw std::runtime_error("cannot create " + dbPath.toStdString());
        }
        // Repeated for a database that was already there, whose mode may have been changed since.
        ownerOnly(dbPath, false);
        db_ = openDatabase(dbPath, connectionName_);
        keptTranslations_ = std::make_unique<SqliteTranslationStore>(dbPath, settings_.translationsKeptPerUser,
                                                                     settings_.translationsKept);
        // The translation memory goes into the store over what the engine
        // made of the same texts; beyond it, only what the catalogues served
        // now need is kept for everyone. All that is kept is answered from
        // memory.
        translationMemory_ = TranslationMemory::load();
        keptTranslations_->putMemory(translationMemory_);
        // Asks the catalogue loaded above and the memory just read. Pruning before either is
        // loaded would throw away texts that are still needed.
        keptTranslations_->prune([this](const QString &text) {
            return catalogue_.hasText(text) || translationMemory_.holds(text);
        });
        // The engine gets plain pointers to the store and the memory, so both have to exist before
        // it and outlive it.
        translations_ = std::make_unique<TranslationEngine>(
            TranslationEngine::Options{.modesDir = settings_.translationModesDir,
                                       .pipesPerTarget = std::clamp(QThread::idealThreadCount(), 1, 4),
                                       .replyLimit = std::chrono::seconds(settings_.translationReplySeconds),
                                       .stallLimit = std::chrono::seconds(settings_.translationStallSeconds)},
            keptTranslations_.get(), &translationMemory_);
        translations_->preload();
        // The marker row decides, not whether tables are empty: once it is there, demo data that
        // users have deleted does not come back at the next start.
        if (!scalar(db_, QStringLiteral("SELECT value FROM meta WHERE key = 'seeded'")).isValid()) {
            seedDemoData();
            seededNow_ = true;
        }
    } catch (const std::exception &e) {
        // A failure in any step above ends up here as text for the caller, before the port has
        // been opened.
        error_ = QString::fromUtf8(e.what());
        return 0;
    }

    // Handlers use signer_, the database and translations_ without waiting for them, so listening
    // starts only now that all of them exist.
    const quint16 port = http_.start(options_.address, options_.port);
    if (port == 0) {
        error_ = QStringLiteral("cannot listen on %1:%2").arg(options_.address.toString()).arg(options_.port);
        return 0;
    }
    // A configured address wins, for example when clients reach the server under another name.
    // Paths such as "/uploads/avatars/" are appended to it directly.
    if (!settings_.publicUrl.isEmpty()) {
        publicBase_ = settings_.publicUrl;
    } else {
        QString host = options_.address.toString();
        if (options_.address == QHostAddress::Any || options_.address == QHostAddress::AnyIPv4)
            host = QStringLiteral("127.0.0.1");
        else if (options_.address == QHostAddress::AnyIPv6)
            host = QStringLiteral("[::1]");
        else if (options_.address.protocol() == QAbstractSocket::IPv6Protocol)
            host = u'[' + host + u']';
        // Built from the port http_ reports, not the one asked for.
        publicBase_ = QStringLiteral("http://%1:%2").arg(host).arg(port);
    }
    catalogue_.setPictureBase(publicBase_);

    // The catalogue texts the memory does not hold (a catalogue supplied in
    // the data folder) are translated now, so that the first download finds
    // them ready.
    warming_ = std::thread([this, texts = catalogue_.texts()] {
        QElapsedTimer timer;
        timer.start();
        const qsizetype made =
            translations_->warm(texts, std::max(QThread::idealThreadCount() - 1, 1), stopWarming_);
        // Stays quiet when every text was already there or when the server is stopping.
        if (made > 0 && !stopWarming_)
            QTextStream(stdout) << "catalogue translations ready: " << made << " worked out in " << timer.elapsed()
                                << " ms" << Qt::endl;
    });
    return port;
}

// Connects each method and path to its handler and says who may call it. A "<>" in a path reaches
// the handler in r.args. Bodies are limited to the small size unless BodyLimit::Upload is given,
// which only the routes for changing a user and for creating or changing a check do.
void Backend::addRoutes()
{
    auto route = [this](Method method, const char *path, Access access, Reply (Backend::*handler)(Request &),
                        BodyLimit limit = BodyLimit::Small) {
        http_.add(
            method, QString::fromLatin1(path), access,
            [this, handler](Request &r) {
                // The start-up translation waits while clients are asking.
                const TranslationEngine::RequestScope asking(*translations_);
                return (this->*handler)(r);
            },
            limit);
    };
    // Takes a ready handler, for lambdas that pass extra arguments. Unlike route(), it opens no
    // RequestScope.
    auto routeWith = [this](Method method, const char *path, Access access, Router::Handler handler,
                            BodyLimit limit = BodyLimit::Small) {
        http_.add(method, QString::fromLatin1(path), access, std::move(handler), limit);
    };
    // Routes whose handlers wait for work off the event loop.
    auto routeAsync = [this](Method method, const char *path, Access access,
                             QCoro::Task<Reply> (Backend::*handler)(Request), BodyLimit limit = BodyLimit::Small) {
        // The request is handed over by value, because the handler goes on after this call has
        // returned.
        http_.addAsync(method, QString::fromLatin1(path), access,
                       [this, handler](Request r) { return (this->*handler)(std::move(r)); }, limit);
    };
    const Access in = Access::SignedIn;

    // Sign-in, users, trainer relation.
    routeAsync(Method::Post, "/wp-json/jwt-auth/v1/token", Access::Public, &Backend::signIn);
    route(Method::Get, "/wp-json/wp/v2/users/me", in, &Backend::tokenOwner);
    route(Method::Get, "/wp-json/trevalo/v2/getUser/<>", in, &Backend::getUser);
    routeAsync(Method::Post, "/wp-json/trevalo/v2/user/register", Access::Public, &Backend::registerUser);
    route(Method::Post, "/wp-json/bdpwr/v1/reset-password", Access::Public, &Backend::resetPassword);
    routeAsync(Method::Post, "/wp-json/bdpwr/v1/set-password", Access::Public, &Backend::setPassword);
    route(Method::Post, "/wp-json/trevalo/v2/email/confirm", Access::Public, &Backend::confirmAddress);
    routeAsync(Method::Post, "/wp-json/trevalo/v2/email/restore", Access::Public, &Backend::restoreAddress);
    routeAsync(Method::Post, "/wp-json/trevalo/v2/updateUser/<>", in, &Backend::updateUser, BodyLimit::Upload);
    route(Method::Delete, "/wp-json/trevalo/v2/deleteUser/<>", in, &Backend::deleteUser);
    route(Method::Put, "/wp-json/trevalo/v2/update_personaltrainer", in, &Backend::updatePersonalTrainer);
    route(Method::Put, "/wp-json/trevalo/v2/confirm_customer", in, &Backend::confirmCustomer);
    route(Method::Put, "/wp-json/trevalo/v2/remove_customer", in, &Backend::removeCustomer);
    route(Method::Get, "/wp-json/trevalo/v2/getUserList", in, &Backend::userList);
    route(Method::Post, "/wp-json/trevalo/v2/add_notification", in, &Backend::addNotification);

    // Feed, lists, plans, post writes.
    routeAsync(Method::Get, "/wp-json/trevalo/v2/social", in, &Backend::feed);
    // Makes /trainings/<>, /diets/<> and /checks/<>. The lambdas keep only the pointer in type,
    // which stays valid because it points to a string literal.
    for (const char *type : {"training", "diet", "check"}) {
        http_.addAsync(Method::Get, QStringLiteral("/wp-json/trevalo/v2/%1s/<>").arg(QLatin1String(type)), in,
                       [this, type](Request r) { return userPosts(std::move(r), type); });
    }
    route(Method::Get, "/wp-json/trevalo/v2/today", in, &Backend::today);
    route(Method::Put, "/wp-json/trevalo/v2/set-fixed-training-diet", in, &Backend::setFixedTrainingDiet);
    route(Method::Put, "/wp-json/trevalo/v2/set-current-day-meal", in, &Backend::setCurrentDayMeal);
    for (const char *type : {"training", "diet"}) {
        const QString base = QStringLiteral("/wp-json/custom/v1/%1").arg(QLatin1String(type));
        // One function serves both creating and changing a plan: without an id it makes a new
        // post, with the id from the path it changes that one.
        http_.add(Method::Post, base, in, [this, type](Request &r) { return savePlan(r, type, std::nullopt); });
        http_.add(Method::Put, base + QLatin1String("/<>"), in, [this, type](Request &r) {
            return savePlan(r, type, decimalId(r.args[0], QStringLiteral("post id")));
        });
        http_.add(Method::Delete, base + QLatin1String("/<>"), in, [this, type](Request &r) { return deletePost(r, type); });
    }
    http_.addAsync(Method::Post, QStringLiteral("/wp-json/custom/v1/check"), in,
                   [this](Request r) { return saveCheck(std::move(r), std::nullopt); }, BodyLimit::Upload);
    http_.addAsync(Method::Post, QStringLiteral("/wp-json/custom/v1/check/<>"), in,
                   [this](Request r) {
                       // Read in a statement of its own: within a single call, r could be moved
                       // away before its arguments are read.
                       const qint64 id = decimalId(r.args[0], QStringLiteral("post id"));
                       return saveCheck(std::move(r), id);
                   },
                   BodyLimit::Upload);
    routeWith(Method::Delete, "/wp-json/custom/v1/check/<>", in, [this](Request &r) { return deletePost(r, "check"); });

    // Catalogues and status.
    route(Method::Get, "/wp-json/custom/v1/exercises", Access::Public, &Backend::exercises);
    route(Method::Get, "/wp-json/custom/v1/foods", Access::Public, &Backend::foods);
    route(Method::Get, "/wp-json/custom/v1/status", Access::Optional, &Backend::status);

    // Notifications, activities, lifted weights.
    route(Method::Get, "/wp-json/trevalo/v2/get_notifications", in, &Backend::notifications);
    route(Method::Get, "/wp-json/trevalo/v2/unread_notifications_count", in, &Backend::unreadCount);
    route(Method::Post, "/wp-json/trevalo/v2/mark_notification_as_read", in, &Backend::markRead);
    route(Method::Delete, "/wp-json/trevalo/v2/delete_notifications", in, &Backend::deleteNotifications);
    route(Method::Get, "/wp-json/trevalo/v2/actividades", in, &Backend::activities);
    route(Method::Post, "/wp-json/trevalo/v2/crear_actividad", in, &Backend::createActivity);
    route(Method::Post, "/wp-json/trevalo/v2/actualizar_actividad", in, &Backend::updateActivity);
    route(Method::Post, "/wp-json/trevalo/v2/borrar_actividad", in, &Backend::deleteActivity);
    route(Method::Post, "/wp-json/trevalo/v2/inscribir_usuario", in, &Backend::signUp);
    route(Method::Post, "/wp-json/trevalo/v2/desapuntar_usuario", in, &Backend::signOff);
    route(Method::Post, "/wp-json/trevalo/v2/actualizar_estado_inscripciones", in, &Backend::setSignUpStates);
    route(Method::Post, "/wp-json/custom/v1/lifted_weight", in, &Backend::saveLift);
    route(Method::Get, "/wp-json/custom/v1/lifted_weights/<>", in, &Backend::lifts);
    route(Method::Get, "/wp-json/custom/v1/top-lifted-weights/<>", in, &Backend::topLifts);
    route(Method::Delete, "/wp-json/custom/v1/delete_lifted_weight/<>", in, &Backend::deleteLift);

    // Translation and stored pictures.
    routeAsync(Method::Post, "/translate", Access::Optional, &Backend::translate);
    routeWith(Method::Get, "/uploads/avatars/<>", Access::Public, [this](Request &r) { return uploadedFile(r, "avatars"); });
    route(Method::Get, "/uploads/checks/<>", Access::Optional, &Backend::checkPhoto);
    route(Method::Get, "/uploads/catalogue/<>", Access::Public, &Backend::cataloguePicture);
}

// Turns the Authorization header into a user id, or nothing. A valid signature is not enough: the
// account is looked up on every request, so that a raised token version takes effect at once.
std::optional<qint64> Backend::authenticate(const QByteArray &authorization) const
{
    // Before start() has finished, or after it has failed, there is no signer or open database,
    // and nobody is signed in.
    if (!authorization.startsWith("Bearer ") || !signer_ || !db_.isOpen())
        return std::nullopt;
    const auto claims = signer_->verify(authorization.mid(7).trimmed());
    if (!claims)
        return std::nullopt;
    // A password reset ends the tokens issued before; the stamp ties a token
    // to its account, never to a later one with the same id.
    Sql sql(db_, QStringLiteral("SELECT token_version, token_stamp FROM users WHERE id = ?"), {claims->userId});
    sql.exec();
    // An account without a stamp is refused outright, or a token with an empty stamp would match
    // it.
    if (!sql.next() || sql.text(1).isEmpty() || !sameBytes(sql.text(1).toUtf8(), claims->stamp.toUtf8()))
        return std::nullopt;
    if (sql.integer(0) == claims->tokenVersion)
        return claims->userId;
    // An address change ends every session but the one that made it.
    if (claims->session.isEmpty())
        return std::nullopt;
    // For example, the account is now at version 5 and the token says 4: it is accepted only if
    // the kept row names this token's session and version 4 as well.
    Sql kept(db_, QStringLiteral("SELECT session, token_version FROM kept_sessions WHERE user_id = ?"), {claims->userId});
    kept.exec();
    if (!kept.next() || kept.integer(1) != claims->tokenVersion ||
        !sameBytes(kept.text(0).toUtf8(), claims->session.toUtf8()))
        return std::nullopt;
    return claims->userId;
}

std::optional<qint64> Backend::userIdByName(const QString &username) const
{
    const QVariant id = scalar(db_, QStringLiteral("SELECT id FROM users WHERE username = ?"), {username});
    if (!id.isValid())
        return std::nullopt;
    return id.toLongLong();
}

// For handlers that cannot go on without the user: an unknown name ends the request through
// notFound(), so the id returned is a real one.
qint64 Backend::existingUser(const QString &username) const
{
    const auto id = userIdByName(username);
    if (!id)
        notFound(QStringLiteral("no user is called \"%1\"").arg(username));
    return *id;
}

// An unknown id has no subscription and so counts as no trainer.
bool Backend::isTrainer(qint64 userId) const
{
    return scalar(db_, QStringLiteral("SELECT subscription FROM users WHERE id = ?"), {userId}).toString() ==
           QLatin1String("PRO");
}

QString Backend::usernameOf(qint64 userId) const
{
    return scalar(db_, QStringLiteral("SELECT username FROM users WHERE id = ?"), {userId}).toString();
}

QString Backend::uploadsDir(const char *kind) const
{
    return QDir(options_.dataDir).filePath(QStringLiteral("uploads/") + QLatin1String(kind));
}

// No file gives an empty text rather than the address of the bare folder, so the client can tell
// that there is no picture.
QString Backend::avatarUrl(const QString &file) const
{
    return file.isEmpty() ? QString() : publicBase_ + QStringLiteral("/uploads/avatars/") + file;
}

// Builds the profile of userId as viewerId may see it. The condition from visibleTo() stands in
// the query three times and binds the viewer three times each, hence nine viewer ids before the
// user's own id. Trainings and diets are counted for author and recipient, checks only for the
// recipient.
Json Backend::userJson(qint64 userId, qint64 viewerId) const
{
    // Counts are of the posts the viewer may open (see userPosts).
    Sql row(db_, QStringLiteral(R"(
        SELECT u.username, u.avatar, u.email, u.description, u.registered, u.subscription, u.birthdate, u.sex,
               u.height, u.weight, u.body, u.goal_weight, u.goals, u.training_level, u.equipment,
               u.visibility_training, u.visibility_diets, u.visibility_checks, u.trainer_status,
               COALESCE(t.username, ''), u.current_training, u.current_training_day, u.current_diet,
               u.current_diet_meal, u.unit_system, u.date_format, u.start_day_week,
               (SELECT COUNT(*) FROM posts p JOIN users r ON r.id = p.recipient_id
                WHERE p.type = 'training' AND (p.author_id = u.id OR p.recipient_id = u.id) AND %1),
               (SELECT COUNT(*) FROM posts p JOIN users r ON r.id = p.recipient_id
                WHERE p.type = 'diet' AND (p.author_id = u.id OR p.recipient_id = u.id) AND %1),
               (SELECT COUNT(*) FROM posts p JOIN users r ON r.id = p.recipient_id
                WHERE p.type = 'check' AND p.recipient_id = u.id AND %1),
               u.trainer_id
        FROM users u LEFT JOIN users t ON t.id = u.trainer_id
        WHERE u.id = ?)")
                     .arg(visibleTo()),
            {viewerId, viewerId, viewerId, viewerId, viewerId, viewerId, viewerId, viewerId, viewerId, userId});
    row.exec();
    if (!row.next())
        notFound(QStringLiteral("no such user"));
    // Columns are read by position, from 0 for the username to 30 for the trainer's id. A new
    // column belongs at the end, or every number after it shifts.
    auto s = [&row](int column) { return row.text(column).toStdString(); };
    const bool own = userId == viewerId;
    // This holds for a request still pending too; only full, below, asks for the confirmation. A
    // user without a trainer has NULL here.
    const bool viewerIsTrainer = !row.isNull(30) && row.integer(30) == viewerId;
    // The owner and their confirmed trainer see the whole profile; everyone
    // else what a profile header and a member card show.
    const bool full = own || (viewerIsTrainer && row.text(18) == QLatin1String("confirmed"));
    Json equipment = Json::array();
    // For other viewers the list stays empty, but it is still sent.
    if (full) {
        for (const QString &item : row.text(14).split(u',', Qt::SkipEmptyParts))
            equipment.push_back(item.toStdString());
    }
    Json user{
        {"user_username", s(0)},
        {"user_avatar", avatarUrl(row.text(1)).toStdString()},
    };
    // The address is the owner's own business.
    if (own) {
        // An address waiting for its confirmation shows as the account's to its owner.
        const QVariant asked =
            scalar(db_, QStringLiteral("SELECT email FROM address_requests WHERE user_id = ? AND expires > ?"),
                   {userId, QDateTime::currentSecsSinceEpoch()});
        // Once the request has expired, the stored address shows again.
        user["user_email"] = asked.isValid() ? asked.toString().toStdString() : s(2);
    }
    user["user_description"] = s(3);
    if (full)
        user["user_registered"] = s(4);
    user["user_suscription"] = s(5);
    user["user_birthdate"] = s(6);
    user["user_sex"] = s(7);
    user["user_height"] = s(8);
    user["user_weight"] = s(9);
    if (full) {
        user["user_body"] = s(10);
        user["user_goal_weight"] = s(11);
        user["user_goals"] = s(12);
        user["user_training_level"] = s(13);
    }
    user["user_equipment"] = equipment; // the client needs the key
    user["user_visibility_training"] = s(15);
    user["user_visibility_diets"] = s(16);
    user["user_visibility_checks"] = s(17);
    // A trainer sees who asked for them, pending or confirmed.
    if (full || viewerIsTrainer) {
        user["user_status_personal_trainer"] = s(18);
        user["user_personal_trainer_name"] = s(19);
    }
    if (full) {
        user["user_current_training"] = row.isNull(20) ? std::string() : s(20);
        user["user_current_training_day"] = s(21);
        user["user_current_diet"] = row.isNull(22) ? std::string() : s(22);
        user["user_current_diet_meal"] = s(23);
        user["user_unit_system"] = s(24);
        user["user_date_format"] = s(25);
        user["user_start_day_week"] = s(26);
    }
    user["user_trainings_count"] = row.integer(27);
    user["user_diets_count"] = row.integer(28);
    user["user_checks_count"] = row.integer(29);
    return user;
}

// The visibility setting of a post's owner for the post's kind.
static const char *const kOwnerVisibility =
    "CASE p.type WHEN 'training' THEN r.visibility_training WHEN 'diet' THEN r.visibility_diets "
    "ELSE r.visibility_checks END";

// The common start of every query whose rows go to postRow(), which reads these columns by
// position. Callers add their WHERE using the aliases p (post), a (author) and r (recipient). The
// last column is true only for a user's own post that is open to everyone, and becomes isPublic.
QString Backend::postSelect()
{
    return QStringLiteral(
               "SELECT p.id, p.type, p.title, p.description, p.kind, CAST(p.content AS BLOB), p.created, p.modified, "
               "a.username, a.avatar, r.username, r.avatar, "
               "(p.author_id = p.recipient_id AND %1 = 'Cualquiera') "
               "FROM posts p JOIN users a ON a.id = p.author_id JOIN users r ON r.id = p.recipient_id ")
        .arg(QLatin1String(kOwnerVisibility));
}

// The condition relies on the aliases p and r, so the query around it must join the recipient as
// r. Its outer brackets let callers put AND beside it.
QString Backend::visibleTo()
{
    // Author and recipient always; a post someone wrote for another user
    // stays between the two; a user's own post follows the user's setting
    // ("Entrenador" and "Amigos": the confirmed trainer). Binds the viewer
    // three times.
    return QStringLiteral(
               "(p.author_id = ? OR p.recipient_id = ? OR (p.author_id = p.recipient_id AND ("
               "%1 = 'Cualquiera' OR (%1 IN ('Entrenador', 'Amigos') AND r.trainer_id = ? "
               "AND r.trainer_status = 'confirmed'))))")
        .arg(QLatin1String(kOwnerVisibility));
}

// Takes the connection as an argument because a pool thread must use its own, not db_. The row has
// to come from postSelect().
Backend::PostRow Backend::postRow(const QSqlDatabase &db, const Sql &row)
{
    PostRow post;
    post.id = row.integer(0);
    post.type = row.text(1);
    post.title = row.text(2);
    post.description = row.text(3);
    post.kind = row.text(4);
    post.content = row.value(5).toByteArray();
    post.created = row.text(6);
    post.modified = row.text(7);
    post.authorName = row.text(8);
    post.authorAvatar = row.text(9);
    post.recipientName = row.text(10);
    post.recipientAvatar = row.text(11);
    post.isPublic = row.integer(12) != 0;
    // Only checks have photos, and they need a query of their own. The id settles the order of
    // photos at the same position.
    if (post.type == QLatin1String("check")) {
        Sql sql(db, QStringLiteral("SELECT file FROM check_photos WHERE post_id = ? ORDER BY position, id"), {post.id});
        sql.exec();
        while (sql.next())
            post.photos.append(sql.text(0));
    }
    return post;
}

// Writes one post as JSON text. It uses no member, the public address included, so a pool thread
// can call it without touching the Backend.
QByteArray Backend::postText(const PostRow &row, const QString &publicBase)
{
    auto avatar = [&publicBase](const QString &file) {
        return file.isEmpty() ? std::string() : (publicBase + QStringLiteral("/uploads/avatars/") + file).toStdString();
    };
    Json post{
        {"post_id", row.id},
        {"post_type", row.type.toStdString()},
        {"post_title", row.title.toStdString()},
        {"created_date", row.created.toStdString()},
        {"modified_date", row.modified.toStdString()},
        {"author_name", row.authorName.toStdString()},
        {"author_avatar", avatar(row.authorAvatar)},
        {"user_recipient_name", row.recipientName.toStdString()},
        {"user_recipient_avatar", avatar(row.recipientAvatar)},
        {"post_description", row.description.toStdString()},
        {"is_private", !row.isPublic},
    };
    // Stays null for a check, which has no stored list to append at the end.
    const char *list = nullptr;
    if (row.type == QLatin1String("training")) {
        post["training_type"] = row.kind.toStdString();
        list = "training_days";
    } else if (row.type == QLatin1String("diet")) {
        post["diet_type"] = row.kind.toStdString();
        list = "diet_meals";
    } else {
        // A check's measures are stored as one object and spread out among the post's own keys. A
        // measure named like a key set above would replace it.
        const Json measures = Json::parse(row.content.toStdString());
        for (const auto &[key, value] : measures.items())
            post[key] = value;
        Json photos = Json::array();
        for (const QString &file : row.photos)
            photos.push_back((publicBase + QStringLiteral("/uploads/checks/") + file).toStdString());
        post["check_photos"] = photos;
    }
    // With this handler, broken UTF-8 in a text is replaced; by default dump() would throw, and
    // one bad post would spoil the whole list.
    QByteArray text = QByteArray::fromStdString(post.dump(-1, ' ', false, Json::error_handler_t::replace));
    if (list) {
        // A plan's content is this server's own dump of {"<list>": [...]}:
        // the list goes out as it is stored, never parsed and written again.
        const QByteArray head = "{\"" + QByteArray(list) + "\":";
        QByteArray value;
        // Cuts off the head and the last brace. With {"diet_meals":[1]}, 18 characters long and
        // with a head of 14, the 3 characters from position 14 are left: [1].
        if (row.content.startsWith(head) && row.content.endsWith('}'))
            value = row.content.mid(head.size(), row.content.size() - head.size() - 1);
        else
            value = QByteArray::fromStdString(Json::parse(row.content.toStdString()).at(list).dump());
        // Drops the closing brace to add the list as the last key. The comma is right because the
        // post already has keys at this point.
        text.chop(1);
        text += ",\"" + QByteArray(list) + "\":" + value + '}';
    }
    return text;
}

// Goes through the same text as the lists, so a single post and a listed one have the same shape.
Json Backend::postJson(const Sql &row) const
{
    return Json::parse(postText(postRow(db_, row), publicBase_).toStdString());
}

// Answers with the posts that match where, newest first. values fill the placeholders of where in
// their order; before and after go around the array, so that it can be part of a larger object.
QCoro::Task<Reply> Backend::postsReply(QString where, QVariantList values, qint64 limit, qint64 offset,
                                       QByteArray before, QByteArray after)
{
    // Large posts cost time to read and write: a pool thread does both with
    // a connection of its own, and other requests go on meanwhile. The
    // future is made before co_await (see signIn).
    const QString path = db_.databaseName();
    // The task gets copies of everything, publicBase_ included, and does not touch the Backend
    // from its thread.
    QFuture<QByteArray> work = QtConcurrent::run(&reads_, [=, base = publicBase_] {
        // A Qt database connection may only be used in the thread that opened it, so db_ is of no
        // use here; just its path is passed on.
        const QSqlDatabase db = threadConnection(path, false);
        // The id decides between posts made at the same time. Without it their order could change
        // from one page to the next, and a post could show up twice or not at all.
        Sql sql(db, postSelect() + QStringLiteral("WHERE ") + where +
                        QStringLiteral(" ORDER BY p.created DESC, p.id DESC LIMIT ? OFFSET ?"));
        for (const QVariant &value : values)
            sql.bind(value);
        // Limit and offset are the last two placeholders, so they are bound after the values of
        // where.
        sql.bind(limit).bind(offset).exec();
        QByteArray text = before + '[';
        // The comma goes before each post but the first, so no match gives a plain [].
        for (bool first = true; sql.next(); first = false) {
            if (!first)
                text += ',';
            text += postText(postRow(db, sql), base);
        }
        return text + ']' + after;
    });
    Reply reply;
    reply.body = co_await work;
    co_return reply;
}

// Unlike throttle(), this counts the message at once and reports a refusal as false, which leaves
// the answer to the caller. Lower case makes different spellings of one address share the same
// count.
bool Backend::mayMail(RateLimiter &limiter, const QString &to)
{
    const QString key = to.toLower();
    if (limiter.waitSeconds(key) > 0)
        return false;
    limiter.record(key);
    return true;
}

void Backend::sendMail(const QString &to, const QString &subject, const QString &text)
{
    // Kept open: a message costs one write, next to nothing beside the
    // request it answers.
    const QString path = QDir(options_.dataDir).filePath(QStringLiteral("mail.log"));
    // Opened with the first message and appended to from then on, with a new file readable by its
    // owner only.
    if (!mail_.isOpen()) {
        mail_.setFileName(path);
        if (!mail_.open(QIODevice::WriteOnly | QIODevice::Append, QFile::ReadOwner | QFile::WriteOwner))
            throw std::runtime_error("cannot write the mail sink " + path.toStdString());
    }
    // All four values go into one arg() call, which does not look for markers in what it inserts:
    // a "%1" in the subject stays as it is.
    const QString message = QStringLiteral("Date: %1\nTo: %2\nSubject: %3\n\n%4\n.\n").arg(timestamp(), to, subject, text);
    const QByteArray bytes = message.toUtf8();
    // Compared in bytes, because write() counts bytes and letters outside ASCII take more than
    // one. Flushing brings a full disk to light now instead of at some later message.
    if (mail_.write(bytes) != bytes.size() || !mail_.flush()) {
        // Closed so that the next message opens the file afresh instead of going on with one that
        // has failed.
        mail_.close();
        throw std::runtime_error("cannot write the mail sink " + path.toStdString());
    }
}

} // namespace trevalo::server

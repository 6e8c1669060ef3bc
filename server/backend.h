#pragma once

#include "auth.h"
#include "catalogue.h"
#include "fair_queue.h"
#include "http.h"
#include "rate_limit.h"
#include "settings.h"
#include "translation_engine.h"
#include "translation_memory.h"
#include "translation_store.h"
#include "uploads.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>

#include <atomic>
#include <memory>
#include <thread>
#include <optional>
#include <vector>

namespace trevalo::server {

// For this long after an address change, reset codes go to the address
// before it.
constexpr qint64 kAddressChangeHoldSeconds = 3600;
// How long a new address may wait for its confirmation, and how long the
// address before a change may take the account back.
constexpr qint64 kAddressConfirmSeconds = 24 * 3600;
constexpr qint64 kAddressRestoreSeconds = 7 * 24 * 3600;

struct BackendOptions {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 0; // 0: any free port
    QString dataDir;
};

// The backend's routes on one HTTP server, over one SQLite database.
class Backend {
public:
    explicit Backend(BackendOptions options);
    ~Backend();

    // Opens the data folder (seeding it at first start) and starts
    // listening; the port actually bound, or 0 with the reason in
    // errorString().
    quint16 start();
    QString errorString() const { return error_; }
    // Set by start() when it created the data folder's content.
    bool seededNow() const { return seededNow_; }
    QString settingsPath() const;

private:
    void applySettings();
    void addRoutes();
    void seedDemoData();

    // Shared helpers (backend.cpp).
    std::optional<qint64> authenticate(const QByteArray &authorization) const;
    std::optional<qint64> userIdByName(const QString &username) const;
    qint64 existingUser(const QString &username) const; // 404 when unknown
    bool isTrainer(qint64 userId) const;
    QString usernameOf(qint64 userId) const;
    QString avatarUrl(const QString &file) const;
    Json userJson(qint64 userId, qint64 viewerId) const;
    // Post objects as the client reads them; the row comes from postSelect().
    static QString postSelect();
    static QString visibleTo();
    struct PostRow {
        qint64 id = 0;
        QString type, title, description, kind, created, modified;
        QString authorName, authorAvatar, recipientName, recipientAvatar;
        bool isPublic = false;
        QByteArray content;  // the stored JSON text
        QStringList photos;  // a check's photo files
    };
    static PostRow postRow(const QSqlDatabase &db, const class Sql &row);
    // The JSON text of a post; safe on any thread.
    static QByteArray postText(const PostRow &row, const QString &publicBase);
    Json postJson(const class Sql &row) const;
    // before + [one page of the posts postSelect() finds with `where`, newest
    // first] + after: read and written off the event loop.
    QCoro::Task<Reply> postsReply(QString where, QVariantList values, qint64 limit, qint64 offset,
                                  QByteArray before = {}, QByteArray after = {});
    // 429 while the user is at the post write limit; counts the write.
    void countPostWrite(qint64 userId);
    QString uploadsDir(const char *kind) const;

    // 429 while the key is at the limiter's limit.
    static void throttle(RateLimiter &limiter, const QString &key);
    // Pictures decoded and encoded anew off the event loop, one at a time
    // per client; 415 for one that is not a picture.
    // Work stops once the client has gone.
    QCoro::Task<std::vector<Picture>> reencode(QString client, GoneFlag gone, std::vector<QByteArray> uploads);
    // Waits for the client's turn at password work; 503 when too many wait.
    // A client gone meanwhile gets no turn.
    QCoro::Task<> passwordTurn(QString client, GoneFlag gone);
    // A new password's hash, worked out on the password threads (in a turn).
    QCoro::Task<QString> hashed(QString password);

    // Sign-in, registration and password reset (backend_access.cpp).
    QCoro::Task<Reply> signIn(Request request);
    Reply tokenOwner(Request &request);
    QCoro::Task<Reply> registerUser(Request request);
    Reply resetPassword(Request &request);
    QCoro::Task<Reply> setPassword(Request request);
    Reply confirmAddress(Request &request);
    QCoro::Task<Reply> restoreAddress(Request request);

    // Users and the trainer relation (backend_users.cpp).
    Reply getUser(Request &request);
    QCoro::Task<Reply> updateUser(Request request);
    // Records an asked-for address (see updateUser); the mails to send once
    // the change is committed.
    struct Mail {
        QString to, subject, text;
    };
    std::vector<Mail> requestAddress(qint64 userId, const QString &requested, const QByteArray &authorization);
    Reply deleteUser(Request &request);
    Reply updatePersonalTrainer(Request &request);
    Reply confirmCustomer(Request &request);
    Reply removeCustomer(Request &request);
    Reply userList(Request &request);
    Reply addNotification(Request &request);

    // Feed, lists, plans and post writes (backend_posts.cpp).
    QCoro::Task<Reply> feed(Request request);
    QCoro::Task<Reply> userPosts(Request request, const char *type);
    Reply today(Request &request);
    Reply setFixedTrainingDiet(Request &request);
    Reply setCurrentDayMeal(Request &request);
    Reply savePlan(Request &request, const char *type, std::optional<qint64> postId);
    Reply deletePost(Request &request, const char *type);
    QCoro::Task<Reply> saveCheck(Request request, std::optional<qint64> postId);

    // Notifications, activities and lifted weights (backend_activity.cpp).
    Reply notifications(Request &request);
    Reply unreadCount(Request &request);
    Reply markRead(Request &request);
    Reply deleteNotifications(Request &request);
    Reply activities(Request &request);
    Reply createActivity(Request &request);
    Reply updateActivity(Request &request);
    Reply deleteActivity(Request &request);
    Reply signUp(Request &request);
    Reply signOff(Request &request);
    Reply setSignUpStates(Request &request);
    Reply saveLift(Request &request);
    Reply lifts(Request &request);
    Reply topLifts(Request &request);
    Reply deleteLift(Request &request);

    // Catalogues, status, translation and stored files (backend_catalogue.cpp).
    Reply exercises(Request &request);
    Reply foods(Request &request);
    Reply status(Request &request);
    QCoro::Task<Reply> translate(Request request);
    Reply uploadedFile(Request &request, const char *kind);
    Reply checkPhoto(Request &request);
    Reply cataloguePicture(Request &request);

    // Appends one message to the mail sink.
    void sendMail(const QString &to, const QString &subject, const QString &text);
    // Whether one more message of the limiter's kind may go to this address
    // now; counts it when it may.
    static bool mayMail(RateLimiter &limiter, const QString &to);

    BackendOptions options_;
    ServerSettings settings_;
    // Password hashes and pictures are worked out off the event loop, each
    // on threads of their own, so that one never waits for the other.
    FairQueue passwords_;
    FairQueue pictures_;
    // Post lists are read and written out on threads of their own too.
    QThreadPool reads_;
    // Translations wait for the engine on threads of their own, in turns
    // per client; kept ones are answered without a turn.
    FairQueue translating_;
    // Made at start, with the database.
    std::unique_ptr<SqliteTranslationStore> keptTranslations_;
    TranslationMemory translationMemory_;
    std::unique_ptr<TranslationEngine> translations_;
    // Works out the catalogues' translations the memory lacks, right after
    // start, at a low priority.
    std::thread warming_;
    std::atomic<bool> stopWarming_{false};
    struct Limiters {
        RateLimiter signInAccount, signInClient;
        RateLimiter resetRequestAddress, resetRequestClient, resetFailureAddress, resetFailureClient;
        RateLimiter notifications;
        RateLimiter registrationClient;
        RateLimiter notificationPairs; // per sender and recipient
        RateLimiter postWrites;
        RateLimiter translations;
        RateLimiter noticeMail, codeMail;
        RateLimiter registrationAddress, codeRequests;
    } limits_;
    Router http_;
    QSqlDatabase db_;
    QString connectionName_;
    std::unique_ptr<TokenSigner> signer_;
    Catalogue catalogue_;
    QString publicBase_;
    QFile mail_; // the mail sink
    QString error_;
    bool seededNow_ = false;
};

} // namespace trevalo::server

#pragma once

#include "api/api_error.h"
#include "api/http_client.h"
#include "model/actividad.h"
#include "model/check.h"
#include "model/diet.h"
#include "model/training.h"
#include "model/user.h"

#include <QDate>
#include <QMap>
#include <QString>

#include <chrono>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace trevalo {

class S;

// The backend wants proof that the user is there (a sign-in of the last few
// minutes) before deleting the account or asking for a new address; it
// changed nothing. Sign in again with wpConfirmIdentity and send it again.
class FreshSignInRequired : public ApiError {
public:
    using ApiError::ApiError;
};

// How a sign-in to confirm who the user is ended.
enum class IdentityCheck {
    Confirmed,     // a new token is in place
    WrongPassword, // the backend refused the password
    Throttled,     // too many tries: wait before the next one
};

// One page of the member directory.
struct UserListPage {
    std::vector<User> users;
    // "total", "perPage", "currentPage" and "totalPages" as the backend sent them.
    Json pagination = Json::object();
};

// One page of a user's trainings, diets or checks.
template <typename T>
struct PostPage {
    std::vector<T> posts;
    // The backend's pagination object as it came ("total", "page", "total_pages").
    Json pagination = Json::object();
};

// The signed-in user's pinned training and diet.
struct TodayData {
    std::optional<Training> training;
    std::optional<Diet> diet;
};

// One page of the signed-in user's notifications, values as the backend sent them.
struct NotificationPage {
    Json notifications = Json::array();
    Json total = 0;
    Json page = 1;
    Json perPage = 20;
    Json totalPages = 0;
};

// The best lifts of an exercise, by sex.
struct TopLiftedWeights {
    Json men = Json::array();
    Json women = Json::array();
};

// What a new password with a mailed code came to.
struct PasswordResetResult {
    enum class Outcome {
        Changed,
        WrongCode,    // wrong or expired, or refused otherwise
        CodeSpent,    // cancelled after wrong codes from elsewhere
        TooManyTries, // this client must wait
    };
    Outcome outcome = Outcome::WrongCode;
    // CodeSpent: seconds until a new code can be asked for (0: now);
    // TooManyTries: until the next try (0: not said).
    qint64 waitSeconds = 0;

    bool operator==(const PasswordResetResult &) const = default;
};

// The one client of the backend. Made for one use with the backend base URL
// and an empty header map; every operation adds its own headers.
//
// Failures: writes, plan setters, activity operations and the status
// request answer false (an empty list); the list loads throw ApiError with
// their fixed text and the status; every other operation answers a neutral
// result for an unsuccessful status and throws when the backend cannot be
// reached or its reply cannot be read.
class WordpressConnection {
public:
    explicit WordpressConnection(QString baseUrl, QMap<QByteArray, QByteArray> defaultHeaders = {});

    const QString &baseUrl() const { return baseUrl_; }

    // Sign-in, users, trainer/customer relation.
    QCoro::Task<bool> loginUser(QString username, QString password, bool keepSignedIn);
    QCoro::Task<bool> checkLoginUserByToken(QString token);
    // Signs the current user in again with this password; on success the new
    // token replaces the old one in memory and, when the session is kept, in
    // the credential store. Throws ApiError for any other answer and
    // NetworkError when the backend cannot be reached.
    QCoro::Task<IdentityCheck> wpConfirmIdentity(QString password);
    QCoro::Task<User> wpGetUser(QString username);
    QCoro::Task<bool> wpRegister(QString username, QString email, QString password, QString trainerName);
    QCoro::Task<bool> wpResetPassword(QString email);
    QCoro::Task<PasswordResetResult> wpSetResetPassword(QString email, QString code, QString password);
    // Text fields in order, then the avatar file when given. A new address
    // may throw FreshSignInRequired, as wpDeleteUser may.
    QCoro::Task<bool> wpUpdateCurrentUserDataAccount(std::vector<std::pair<QString, QString>> fields,
                                                     std::optional<QString> avatarPath = std::nullopt);
    QCoro::Task<bool> wpDeleteUser(QString username);
    // A trainer's user name to request that trainer, "0" to drop the current one.
    QCoro::Task<bool> wpUpdatePersonalTrainer(QString trainerName);
    QCoro::Task<bool> wpConfirmCustomer(QString customerName);
    QCoro::Task<bool> wpRemoveCustomer(QString customerName);
    QCoro::Task<UserListPage> wpGetListUsers(bool customersOnly, std::optional<QString> order,
                                             std::optional<QString> orderBy, int page,
                                             std::optional<QString> search, std::optional<QString> accountType);
    QCoro::Task<bool> wpAddNotification(QString username, QString title, QString message);

    // Feed, per-user lists, "Today", current plan and day, post writes.
    QCoro::Task<std::vector<std::shared_ptr<Post>>> wpGetAllPostsWithVisibility(
        QStringList postTypes, std::optional<QString> search, std::optional<QString> user,
        std::optional<int> page = std::nullopt);
    QCoro::Task<PostPage<Training>> wpGetTrainingsUser(QString username, int page, QString search);
    QCoro::Task<PostPage<Diet>> wpGetDietsUser(QString username, int page, QString search);
    QCoro::Task<PostPage<Check>> wpGetChecksUser(QString username, int page, QString search);
    // Like wpUpdateCurrentDayAndMeal, it waits at most todayReplyLimit() for
    // the reply and then fails as unreachable.
    QCoro::Task<TodayData> wpGetTodayData();
    QCoro::Task<bool> wpUpdateFixedTrainingAndDiet(std::optional<QString> trainingID,
                                                   std::optional<QString> dietID);
    QCoro::Task<bool> wpUpdateCurrentDayAndMeal(std::optional<QString> day, std::optional<QString> meal);
    QCoro::Task<bool> wpCreateTraining(Training training);
    QCoro::Task<bool> wpUpdateTraining(Training training);
    QCoro::Task<bool> wpDeleteTraining(Training training);
    QCoro::Task<bool> wpCreateDiet(Diet diet);
    QCoro::Task<bool> wpUpdateDiet(Diet diet);
    QCoro::Task<bool> wpDeleteDiet(Diet diet);
    QCoro::Task<bool> wpCreateCheck(Check check, QStringList photoPaths);
    QCoro::Task<bool> wpUpdateCheck(Check check, QStringList photoPaths);
    QCoro::Task<bool> wpDeleteCheck(Check check);
    // Each sends at most one notification, without waiting for it. The kind
    // is "Create", "Update" or "Delete"; any other kind sends nothing.
    void sendNotificationTraining(const Training &training, const QString &kind);
    void sendNotificationDiet(const Diet &diet, const QString &kind);
    void sendNotificationCheck(const QString &kind);

    // Catalogues and server status.
    QCoro::Task<void> wpGetExercises();
    QCoro::Task<void> wpGetFoods();
    // With replaceRunning, a download already running is superseded (only
    // this one fills the list) instead of only having its flag cleared.
    QCoro::Task<void> wpGetExercises(bool replaceRunning);
    QCoro::Task<void> wpGetFoods(bool replaceRunning);
    QCoro::Task<bool> wpGetAppStatus();

    // Notifications, activities, lifted weights.
    QCoro::Task<NotificationPage> wpGetNotifications(int page);
    QCoro::Task<qint64> wpGetUnreadNotificationsCount();
    QCoro::Task<bool> wpMarkNotificationAsRead(qint64 notificationId);
    QCoro::Task<bool> wpDeleteNotifications();
    QCoro::Task<std::vector<Actividad>> obtenerActividades(QDate firstDay, QDate lastDay);
    QCoro::Task<bool> crearActividad(Actividad activity);
    QCoro::Task<bool> actualizarActividad(Actividad activity);
    QCoro::Task<bool> borrarActividad(qint64 activityId);
    QCoro::Task<bool> inscribirUsuario(qint64 activityId, QString username);
    QCoro::Task<bool> desapuntarUsuario(qint64 activityId, QString username);
    QCoro::Task<bool> actualizarEstadoInscripciones(qint64 activityId, std::vector<Inscripcion> signUps);
    // 0 for a saved lift, 1 for a new best lift, -1 on failure.
    QCoro::Task<int> saveLiftedWeight(qint64 exerciseId, qint64 repetitions, double weight);
    QCoro::Task<Json> getLiftedWeights(qint64 exerciseId);
    QCoro::Task<TopLiftedWeights> getTopLiftedWeights(qint64 exerciseId);
    QCoro::Task<bool> deleteLiftedWeight(qint64 entryId);

private:
    // A request to base URL + path (already encoded, with its query).
    http::Request request(http::Verb verb, const QByteArray &pathAndQuery) const;
    // Adds "Authorization: Bearer <globalToken>".
    static void addBearer(http::Request &request);
    static void addAcceptJson(http::Request &request);
    static void setJsonBody(http::Request &request, Json body);

    // The trainer's answer to a customer: a PUT of the customer's name, then
    // the customer is told with the given message.
    QCoro::Task<bool> answerCustomer(QByteArray path, QString customerName,
                                     QString (S::*message)(const QString &) const);

    // Starts wpAddNotification without waiting; its outcome is ignored.
    void notifyWithoutWaiting(const QString &username, const QString &title, const QString &message) const;

    QString baseUrl_;
    QMap<QByteArray, QByteArray> defaultHeaders_;
};

// How long the Today data and the current day/meal save wait for a reply
// (30 s); tests shorten it.
std::chrono::milliseconds todayReplyLimit();
void setTodayReplyLimit(std::chrono::milliseconds limit);

} // namespace trevalo

/*
 * Carries out the account calls to the WordPress backend: signing in, registering, resetting a
 * password, editing or deleting a user, and linking trainers with customers. The methods build a
 * request, await http::send and turn the HTTP status into their result. The session lives in
 * globals: checkLoginUserByToken sets globalToken first and then loads the user record, so that
 * wpGetUser runs with the new session in place. Methods that change the signed-in account load it
 * again through wpGetUser and pass it to replaceCurrentUser. Because the session can change while
 * a reply is pending, names and tokens needed afterwards are copied before the wait.
 */
#include "api/wordpress_connection.h"

#include "api/api_error.h"
#include "controller/global_variables.h"
#include "controller/shared_preferences.h"
#include "generated/l10n.h"
#include "model/json_read.h"

#include <QLoggingCategory>

#include <algorithm>
#include <exception>
#include <string>

namespace trevalo {

namespace {

Q_LOGGING_CATEGORY(lcUsers, "trevalo.api.users")

using Verb = http::Verb;
using BodyKind = http::Request::BodyKind;

constexpr int kOk = 200;
constexpr int kBadRequest = 400;
constexpr int kTooManyRequests = 429;
// The longest wait a Retry-After is taken at: a week.
constexpr qint64 kMaxRetryAfterSeconds = 7 * 24 * 3600;

// The seconds of a Retry-After header, at most a week; 0 when it gives
// none (or a date).
qint64 retryAfterSeconds(const QByteArray &header)
{
    // For example, "120" gives 120, "604801" is cut to 604800, and a date gives 0 at its first
    // letter.
    const QByteArray digits = header.trimmed();
    if (digits.isEmpty())
        return 0;
    for (const char c : digits) {
        // A minus sign counts as a non-digit too, so "-5" gives 0 and the result is never
        // negative.
        if (c < '0' || c > '9')
            return 0;
    }
    // Longer numbers are not parsed at all: toLongLong answers 0 when a value overflows, which
    // would read as no wait. Twelve digits always fit.
    if (digits.size() > 12)
        return kMaxRetryAfterSeconds;
    return std::min(digits.toLongLong(), kMaxRetryAfterSeconds);
}

// The "code" of an error reply's JSON object; empty when it has none.
std::string errorCode(const http::Reply &reply)
{
    // The caller can compare the code straight away, since a body that cannot be parsed ends up as
    // an empty code and not as an exception.
    try {
        const Json body = reply.json();
        if (body.is_object()) {
            // A code that is a number, not text, is treated as if there were none.
            if (const auto it = body.find("code"); it != body.end() && it->is_string())
                return it->get<std::string>();
        }
    } catch (const std::exception &) {
        // Not JSON: no code.
    }
    return {};
}

// The text under a key of a reply object; a missing or non-text value makes
// the reply unreadable.
QString requiredText(const Json &reply, std::string_view key)
{
    // Checked before the lookup, so a body that is an array or a bare value is refused here.
    jsonread::requireObject(reply);
    std::optional<QString> text = jsonread::optString(reply, key);
    // Only an absent value throws here; an empty string counts as found and is returned.
    if (!text)
        throw JsonTypeError(std::string(key), "expected a string, found nothing");
    return *text;
}

// Sets the kind and the fields together, so the body is sent as a form. The given pairs replace
// any fields the request already had.
void setFormBody(http::Request &request, std::vector<std::pair<QString, QString>> fields)
{
    request.bodyKind = BodyKind::Form;
    request.fields = std::move(fields);
}

// The user record a reply of status 200 did not deliver.
User blankUser()
{
    User user;
    // The empty name is what turns a failed load into a failed sign-in: checkLoginUserByToken ends
    // by testing whether the current user's name is empty.
    user.userUsername = QString();
    return user;
}

// The backend's answer that a fresh sign-in must come first; any other
// answer, or one that cannot be read, is not.
bool asksForFreshSignIn(const http::Reply &reply)
{
    // Other statuses are turned away before the body is parsed.
    if (reply.status != 403)
        return false;
    try {
        const Json body = reply.json();
        // The pointer leads into body, so it may only be used while body is in scope.
        const Json *code = body.is_object() ? jsonread::field(body, "code") : nullptr;
        return code && code->is_string() && code->get<std::string>() == "fresh_sign_in_required";
    } catch (const std::exception &) {
        // A 403 with, say, an HTML page is an ordinary refusal; the callers then go on to their
        // own status test and return false.
        return false;
    }
}

// Meant to be called without co_await. As nobody waits for the task, an exception would reach no
// one, so every kind is caught and logged here. The preferences object is a local of the coroutine
// and so lives until the removal has finished.
QCoro::Task<> removeStoredTokenWithoutWaiting()
{
    try {
        UserPreferences preferences;
        co_await preferences.removeToken();
    } catch (const std::exception &e) {
        qCWarning(lcUsers) << "Could not remove the stored session:" << e.what();
    } catch (...) {
        qCWarning(lcUsers) << "Could not remove the stored session";
    }
}

} // namespace

// Signs in in two steps: the password is exchanged for a token, then checkLoginUserByToken asks
// whose token it is and fills the session. Any status but 200 gives false, while a 200 whose
// object has no text under "token" throws.
QCoro::Task<bool> WordpressConnection::loginUser(QString username, QString password, bool keepSignedIn)
{
    http::Request r = request(Verb::Post, "/wp-json/jwt-auth/v1/token");
    setFormBody(r, {{QStringLiteral("username"), username}, {QStringLiteral("password"), password}});
    const http::Reply reply = co_await http::send(std::move(r));
    if (reply.status != kOk)
        co_return false;
    const Json body = reply.json();
    // Tested before requiredText, which would throw on a null body instead of reporting a failed
    // sign-in.
    if (body.is_null())
        co_return false;
    const QString token = requiredText(body, "token");

    const bool signedIn = co_await checkLoginUserByToken(token);
    // The token is written to the store only after the backend has accepted it, so a refused one
    // is never kept.
    if (signedIn && keepSignedIn) {
        // Without a usable credential store the session is simply not kept.
        try {
            UserPreferences preferences;
            co_await preferences.setToken(globalToken);
        } catch (const std::exception &e) {
            qCWarning(lcUsers) << "Could not keep the session:" << e.what();
        }
    }
    co_return signedIn;
}

// Checks the signed-in user's password by requesting another token with it; on success that token
// replaces the session's. A wrong password and throttling are results the caller can show, whereas
// any other status than 200 throws.
QCoro::Task<IdentityCheck> WordpressConnection::wpConfirmIdentity(QString password)
{
    // The name and the token are copied before the wait, so that the session found afterwards can
    // be compared with the one this check began with.
    const QString me = currentUserName();
    const QString previous = globalToken;
    http::Request r = request(Verb::Post, "/wp-json/jwt-auth/v1/token");
    setFormBody(r, {{QStringLiteral("username"), me}, {QStringLiteral("password"), password}});
    const http::Reply reply = co_await http::send(std::move(r));
    if (reply.status == 403)
        co_return IdentityCheck::WrongPassword;
    if (reply.status == 429)
        co_return IdentityCheck::Throttled;
    if (reply.status != kOk)
        throw ApiError(QStringLiteral("Failed to confirm the sign-in: %1").arg(reply.status));
    const QString token = requiredText(reply.json(), "token");
    // Signed out (or in as someone else) meanwhile: no session to renew.
    if (globalToken != previous || currentUserName() != me)
        throw ApiError(QStringLiteral("The session changed while it was confirmed"));
    // There is no wait between the comparison above and this assignment, so no other coroutine of
    // this thread can change the session in between.
    globalToken = token;
    // The kept session is this one: it is renewed too.
    try {
        const std::optional<QString> kept = co_await UserPreferences().getToken();
        // The store is touched only if it holds the token just replaced: a user who chose not to
        // stay signed in has none there, and nothing is written. globalToken is compared again
        // because reading the store was another wait, during which the user may have signed out.
        if (kept == previous && globalToken == token)
            co_await UserPreferences().setToken(token);
    } catch (const std::exception &e) {
        // The session in memory is already renewed, so trouble with the store is logged and the
        // result stays Confirmed.
        qCWarning(lcUsers) << "Could not keep the renewed session:" << e.what();
    }
    co_return IdentityCheck::Confirmed;
}

// Asks the backend whose token this is and, when it names a user, makes that user and token the
// session. Until the name has been read the current session is untouched, so a refused token
// changes nothing.
QCoro::Task<bool> WordpressConnection::checkLoginUserByToken(QString token)
{
    http::Request r = request(Verb::Get, "/wp-json/wp/v2/users/me" + http::query({{"context", "edit"}}));
    // The header is built from the argument, because globalToken still holds the former session's
    // value at this point.
    r.headers.emplace_back("Authorization", "Bearer " + token.toUtf8());
    const http::Reply reply = co_await http::send(std::move(r));
    if (reply.status != kOk)
        co_return false;
    // A 200 without a user behind it signs nobody in.
    if (reply.text().trimmed().isEmpty())
        co_return false;
    const Json body = reply.json();
    // A body holding the JSON word null passes the emptiness test above, so it is caught here
    // before requiredText throws on it.
    if (body.is_null())
        co_return false;
    const QString username = requiredText(body, "username");

    // Must come before wpGetUser, whose request is made on behalf of the new session.
    globalToken = token;
    User user = co_await wpGetUser(username);
    replaceCurrentUser(std::move(user));
    // wpGetUser does not throw on a refusal but returns a blank user, so the name decides whether
    // anybody is signed in.
    co_return !currentUserName().isEmpty();
}

// Loads one user record by name. A status other than 200 gives a blank user, so callers that need
// to tell success from failure must look at the name.
QCoro::Task<User> WordpressConnection::wpGetUser(QString username)
{
    // The name becomes part of the path and has to be encoded; a "/" in it would otherwise start
    // another path segment.
    http::Request r = request(Verb::Get, "/wp-json/trevalo/v2/getUser/" + http::encode(username));
    addBearer(r);
    const http::Reply reply = co_await http::send(std::move(r));
    if (reply.status != kOk)
        co_return blankUser();
    co_return User::fromJson(reply.json());
}

// Sent without a bearer, since a new user has no session yet. True only says that the backend
// answered 200; nobody is signed in by it.
QCoro::Task<bool> WordpressConnection::wpRegister(QString username, QString email, QString password,
                                                  QString trainerName)
{
    Json body = Json::object();
    body["username"] = toWire(username);
    body["email"] = toWire(email);
    body["password"] = toWire(password);
    // Without a trainer the three keys are left out altogether instead of being sent empty.
    if (!trainerName.isEmpty()) {
        // The backend hands this notification to the trainer.
        body["trainer_username"] = toWire(trainerName);
        body["notification_title"] = toWire(S::current().notificationTitleCustomer());
        body["notification_message"] = toWire(S::current().notificationAddPersonalTrainer(username));
    }
    http::Request r = request(Verb::Post, "/wp-json/trevalo/v2/user/register");
    setJsonBody(r, std::move(body));
    const http::Reply reply = co_await http::send(std::move(r));
    co_return reply.status == kOk;
}

QCoro::Task<bool> WordpressConnection::wpResetPassword(QString email)
{
    http::Request r = request(Verb::Post, "/wp-json/bdpwr/v1/reset-password");
    setFormBody(r, {{QStringLiteral("email"), email}});
    const http::Reply reply = co_await http::send(std::move(r));
    co_return reply.status == kOk;
}

// Translates the answer into an outcome and a wait in seconds. A 429 with a Retry-After of "90"
// gives TooManyTries and 90; a 400 whose code is "code_spent" gives CodeSpent with its wait.
QCoro::Task<PasswordResetResult> WordpressConnection::wpSetResetPassword(QString email, QString code,
                                                                         QString password)
{
    using Outcome = PasswordResetResult::Outcome;
    http::Request r = request(Verb::Post, "/wp-json/bdpwr/v1/set-password");
    setFormBody(r, {{QStringLiteral("email"), email},
                    {QStringLiteral("code"), code},
                    {QStringLiteral("password"), password}});
    const http::Reply reply = co_await http::send(std::move(r));
    if (reply.status == kOk)
        co_return PasswordResetResult{Outcome::Changed, 0};
    if (reply.status == kTooManyRequests)
        co_return PasswordResetResult{Outcome::TooManyTries, retryAfterSeconds(reply.retryAfter)};
    // The status is tested first, so the body is parsed for a 400 only.
    if (reply.status == kBadRequest && errorCode(reply) == "code_spent")
        co_return PasswordResetResult{Outcome::CodeSpent, retryAfterSeconds(reply.retryAfter)};
    co_return PasswordResetResult{Outcome::WrongCode, 0};
}

QCoro::Task<bool> WordpressConnection::wpUpdateCurrentUserDataAccount(std::vector<std::pair<QString, QString>> fields,
                                                                      std::optional<QString> avatarPath)
{
    // Kept across the wait, so that the reload below asks for the same user the update was sent
    // for.
    const QString me = currentUserName();
    http::Request r = request(Verb::Post, "/wp-json/trevalo/v2/updateUser/" + http::encode(me));
    addBearer(r);
    r.bodyKind = BodyKind::Multipart;
    r.fields = std::move(fields);
    // The body is multipart with or without a picture; without one it simply has no file part.
    if (avatarPath)
        r.files.push_back({QStringLiteral("new_avatar"), *avatarPath});
    const http::Reply reply = co_await http::send(std::move(r));
    // Has to precede the general status test: this answer is a 403 and would otherwise return as a
    // plain false, leaving the caller unable to ask for a sign-in.
    if (asksForFreshSignIn(reply))
        throw FreshSignInRequired(QStringLiteral("A new address needs a fresh sign-in"));
    if (reply.status != kOk)
        co_return false;
    // The reply's own body is not used; the record is fetched again so that the session shows what
    // the backend stored.
    User user = co_await wpGetUser(me);
    replaceCurrentUser(std::move(user));
    co_return true;
}

// On success only the stored token is removed, and the result does not wait for that. globalToken
// and the current user stay as they are here.
QCoro::Task<bool> WordpressConnection::wpDeleteUser(QString username)
{
    http::Request r = request(Verb::Delete, "/wp-json/trevalo/v2/deleteUser/" + http::encode(username));
    addBearer(r);
    const http::Reply reply = co_await http::send(std::move(r));
    if (asksForFreshSignIn(reply))
        throw FreshSignInRequired(QStringLiteral("Deleting the account needs a fresh sign-in"));
    if (reply.status != kOk)
        co_return false;
    // The caller signs out; the stored session goes now.
    removeStoredTokenWithoutWaiting();
    co_return true;
}

// Changes the trainer and tells both sides. Going from "coach1" to "coach2" notifies coach1 of the
// removal and coach2 of the addition; going from "coach1" to "0" sends only the removal.
QCoro::Task<bool> WordpressConnection::wpUpdatePersonalTrainer(QString trainerName)
{
    const QString me = currentUserName();
    // Read before the request, because replaceCurrentUser below overwrites the record that holds
    // it.
    const QString formerTrainer = globalCurrentUser.userPersonalTrainerName.value_or(QString());

    http::Request r = request(Verb::Put, "/wp-json/trevalo/v2/update_personaltrainer");
    addBearer(r);
    setFormBody(r, {{QStringLiteral("user_trainer_name"), trainerName}});
    const http::Reply reply = co_await http::send(std::move(r));
    if (reply.status != kOk)
        co_return false;

    if (!formerTrainer.isEmpty())
        notifyWithoutWaiting(formerTrainer, S::current().notificationTitleCustomer(),
                             S::current().notificationRemovePersonalTrainer(me));
    User user = co_await wpGetUser(me);
    replaceCurrentUser(std::move(user));
    if (trainerName != QLatin1String("0"))
        notifyWithoutWaiting(trainerName, S::current().notificationTitleCustomer(),
                             S::current().notificationAddPersonalTrainer(me));
    co_return true;
}

QCoro::Task<bool> WordpressConnection::wpConfirmCustomer(QString customerName)
{
    co_return co_await answerCustomer("/wp-json/trevalo/v2/confirm_customer", std::move(customerName),
                                      &S::notificationAcceptCustomer);
}

QCoro::Task<bool> WordpressConnection::wpRemoveCustomer(QString customerName)
{
    co_return co_await answerCustomer("/wp-json/trevalo/v2/remove_customer", std::move(customerName),
                                      &S::notificationRemoveCustomer);
}

// Shared by wpConfirmCustomer and wpRemoveCustomer, which differ in the path and the message. The
// message is passed as a member pointer so that its text is produced after the reply, in the
// language in force then.
QCoro::Task<bool> WordpressConnection::answerCustomer(QByteArray path, QString customerName,
                                                      QString (S::*message)(const QString &) const)
{
    const QString me = currentUserName();
    http::Request r = request(Verb::Put, path);
    addBearer(r);
    // The name is copied into the form, not moved, as the notification below still needs it.
    setFormBody(r, {{QStringLiteral("user_customer_name"), customerName}});
    const http::Reply reply = co_await http::send(std::move(r));
    if (reply.status != kOk)
        co_return false;
    notifyWithoutWaiting(customerName, S::current().notificationTitleTrainer(), (S::current().*message)(me));
    co_return true;
}

// Loads one page of users. A refused request throws, so it cannot be mistaken for a page without
// users.
QCoro::Task<UserListPage> WordpressConnection::wpGetListUsers(bool customersOnly, std::optional<QString> order,
                                                              std::optional<QString> orderBy, int page,
                                                              std::optional<QString> search,
                                                              std::optional<QString> accountType)
{
    std::vector<std::pair<QString, QString>> parameters{
        {QStringLiteral("page"), QString::number(page)},
        {QStringLiteral("per_page"), QStringLiteral("48")},
    };
    // Unset filters are left out of the query, while one set to an empty text is still sent.
    if (accountType)
        parameters.emplace_back(QStringLiteral("subscription"), *accountType);
    if (search)
        parameters.emplace_back(QStringLiteral("search"), *search);
    if (orderBy)
        parameters.emplace_back(QStringLiteral("orderby"), *orderBy);
    if (order)
        parameters.emplace_back(QStringLiteral("order"), *order);
    parameters.emplace_back(QStringLiteral("get_customers"),
                            customersOnly ? QStringLiteral("true") : QStringLiteral("false"));

    http::Request r = request(Verb::Get, "/wp-json/trevalo/v2/getUserList" + http::query(parameters));
    addBearer(r);
    r.maxReplyBytes = http::kListReplyBytes;
    const http::Reply reply = co_await http::send(std::move(r));
    if (reply.status != kOk)
        throw ApiError(QStringLiteral("Failed to load users: %1").arg(reply.status));

    const Json body = reply.json();
    jsonread::requireObject(body);
    // An absent list makes the reply unreadable; an empty array is a valid page.
    if (!jsonread::optArray(body, "users"))
        throw JsonTypeError("users", "expected an array, found nothing");
    const Json *pagination = jsonread::field(body, "pagination");
    if (!pagination)
        throw JsonTypeError("pagination", "expected an object, found nothing");
    jsonread::requireObject(*pagination, "pagination");

    UserListPage result;
    result.users = jsonread::objectList<User>(body, "users", &User::fromJson);
    // A count the backend leaves out becomes JSON null, so the four keys below are present in
    // every result.
    const auto value = [&](std::string_view key) -> Json {
        const Json *found = jsonread::field(*pagination, key);
        return found ? *found : Json();
    };
    // The values are copied under the names the rest of the program reads: "per_page" becomes
    // "perPage", for example.
    result.pagination = Json::object();
    result.pagination["total"] = value("total");
    result.pagination["perPage"] = value("per_page");
    result.pagination["currentPage"] = value("current_page");
    result.pagination["totalPages"] = value("total_pages");
    co_return result;
}

// Unlike the notification inside wpRegister, this one is a request of its own and needs a
// signed-in sender.
QCoro::Task<bool> WordpressConnection::wpAddNotification(QString username, QString title, QString message)
{
    Json body = Json::object();
    body["username"] = toWire(username);
    body["title"] = toWire(title);
    body["message"] = toWire(message);
    http::Request r = request(Verb::Post, "/wp-json/trevalo/v2/add_notification");
    addBearer(r);
    setJsonBody(r, std::move(body));
    const http::Reply reply = co_await http::send(std::move(r));
    co_return reply.status == kOk;
}

} // namespace trevalo

/*
 * Checks the user operations of WordpressConnection against a recording server: what each one
 * sends, how it reads the reply and what it leaves in globalToken and globalCurrentUser. A test
 * queues canned replies, runs the coroutine to its end with runTask, then inspects the recorded
 * requests and the two globals. Server and globals are shared by the cases of a table, so the
 * loops clear or set them up again where a case could disturb the next. Some operations send
 * notifications without waiting, so those requests are waited for before they are counted. A
 * second fixture covers the token kept in the credential store and skips itself where that store
 * must not or cannot be used.
 */
#include "support/api_fixture.h"

#include "api/api_error.h"
#include "controller/shared_preferences.h"
#include "model/json_read.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test_wp_users {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

using Canned = RecordingServer::CannedReply;

// Compared with the whole request target in notifications(), so a target with a query string would
// not match.
const QByteArray kNotificationPath = "/wp-json/trevalo/v2/add_notification";
const QByteArray kFormType = "application/x-www-form-urlencoded";

// Builds the backend's record for a user by plain concatenation. Nothing is escaped, so the
// arguments must not hold quotes or backslashes. The equipment list is part of every record
// because a record without one raises when it is read.
QByteArray userJson(const QByteArray &name, const QByteArray &trainer = {})
{
    QByteArray out = R"({"user_username":")" + name + R"(","user_email":")" + name + R"(@x.es")";
    // Without a trainer both fields are left out instead of sent empty, which matches userNamed()
    // leaving the two members alone.
    if (!trainer.isEmpty())
        out += R"(,"user_personal_trainer_name":")" + trainer + R"(","user_status_personal_trainer":"pending")";
    return out + R"(,"user_equipment":["Mancuernas"]})";
}

User userNamed(const QString &name, const QString &trainer = {})
{
    User user;
    user.userUsername = name;
    user.userEmail = name + QStringLiteral("@x.es");
    if (!trainer.isEmpty()) {
        user.userPersonalTrainerName = trainer;
        user.userStatusPersonalTrainer = QStringLiteral("pending");
    }
    user.userEquipment = QStringList{QStringLiteral("Mancuernas")};
    return user;
}

// The blank record a failed user load yields.
User blankUser()
{
    // The name is assigned, not reset, so it is present but empty. A record that lacks the name
    // field is a different value; see the nameless user in the token check test.
    User user;
    user.userUsername = QString();
    return user;
}

Canned ok(QByteArray body) { return Canned{200, std::move(body)}; }

// The status is 200, so this reply passes a status check and fails only where the body is parsed
// as JSON.
const Canned kUnreadable{200, "<html>busy</html>", "text/html; charset=utf-8"};

// The notification requests, in the order they arrived.
std::vector<RecordingServer::Recorded> notifications(const RecordingServer &server)
{
    // The matches are copied, so the result does not depend on the server's own list staying
    // unchanged.
    std::vector<RecordingServer::Recorded> out;
    for (const auto &r : server.requests()) {
        if (r.target == kNotificationPath)
            out.push_back(r);
    }
    return out;
}

// Bodies are compared byte for byte, so key order and escaping count as much as the values. "bob",
// "t" and "m" stand for {"username":"bob","title":"t","message":"m"}.
QByteArray notificationBody(const char *to, const char *title, const char *message)
{
    return QByteArray::fromStdString(Json{{"username", to}, {"title", title}, {"message", message}}.dump());
}

// True when exactly this many requests arrived. Where a request may have
// been sent without waiting, it is given a moment to arrive first.
bool exactlyRequests(RecordingServer &server, std::size_t expected, bool sendsWithoutWaiting)
{
    // Waits for one request too many: with 2 expected it returns early only if a third turns up,
    // and otherwise uses up the short limit. The result is ignored because the count below
    // decides.
    if (sendsWithoutWaiting)
        server.waitForRequests(expected + 1, 150);
    return server.requests().size() == expected;
}

// wpDeleteUser removes the stored session without waiting; the store runs
// its jobs one after another, so a later read returns once it is gone.
QCoro::Task<bool> deleteUser(WordpressConnection &connection, QString username)
{
    // The name is taken by value so that it lives in the coroutine frame across the suspension.
    // The connection is only referenced and has to outlive the task.
    const bool deleted = co_await connection.wpDeleteUser(std::move(username));
    // Only the completion of this read matters, not the token it finds. A store that cannot be
    // used may raise here, which must not hide the result of the deletion; an error from the
    // deletion itself still gets out, since it is awaited before the try.
    try {
        co_await UserPreferences().getToken();
    } catch (const std::exception &) {
    }
    co_return deleted;
}

// wpSetResetPassword as a flag: whether the password was changed.
QCoro::Task<bool> passwordChanged(WordpressConnection &connection)
{
    // Drops the wait time and gives the operation the Task<bool> shape that the tables below need.
    const PasswordResetResult result = co_await connection.wpSetResetPassword("a@x.es", "1", "pw");
    co_return result.outcome == PasswordResetResult::Outcome::Changed;
}

} // namespace

// Adds nothing to ApiTest but a suite name. The expectations rely on each test starting signed in
// as "ana" with the token "tok-123".
class WpUsers : public ApiTest {};

// Method, target, headers and body of every operation. Each case is answered
// with 500, so no follow-up request is sent.
TEST_F(WpUsers, RequestShapes)
{
    struct Case {
        const char *name;
        // Returns nothing because the operations have different result types; each lambda runs its
        // task itself and drops the result.
        std::function<void(WordpressConnection &)> call;
        // Method and target separated by one space, with the percent-encoding as it goes over the
        // wire.
        QByteArray requestLine;
        std::optional<QByteArray> authorization; // nullopt: no header at all
        QByteArray contentType;                  // prefix; empty: no header
        QByteArray body;
    };
    // The arguments hold characters that mean something where they are placed. The password
    // "p+w&d= #" must arrive as p%2Bw%26d%3D%20%23, so a space becomes %20 and not a plus sign,
    // and the slash in "ana b/c" must become %2F or it would start a new path segment.
    const std::vector<Case> cases{
        {"loginUser",
         [](WordpressConnection &c) { runTask(c.loginUser(QString::fromUtf8("ana maría"), "p+w&d= #", true)); },
         "POST /wp-json/jwt-auth/v1/token", std::nullopt, kFormType,
         "username=ana%20mar%C3%ADa&password=p%2Bw%26d%3D%20%23"},
        {"checkLoginUserByToken", [](WordpressConnection &c) { runTask(c.checkLoginUserByToken("jwt-9")); },
         "GET /wp-json/wp/v2/users/me?context=edit", "Bearer jwt-9", {}, {}},
        {"wpGetUser", [](WordpressConnection &c) { runTask(c.wpGetUser("ana b/c")); },
         "GET /wp-json/trevalo/v2/getUser/ana%20b%2Fc", "Bearer tok-123", {}, {}},
        {"wpRegister",
         [](WordpressConnection &c) { runTask(c.wpRegister("nuevo", "n@x.es", "pw\"1", "")); },
         "POST /wp-json/trevalo/v2/user/register", std::nullopt, "application/json",
         R"({"username":"nuevo","email":"n@x.es","password":"pw\"1"})"},
        {"wpResetPassword", [](WordpressConnection &c) { runTask(c.wpResetPassword("a+b@x.es")); },
         "POST /wp-json/bdpwr/v1/reset-password", std::nullopt, kFormType, "email=a%2Bb%40x.es"},
        {"wpSetResetPassword",
         [](WordpressConnection &c) { runTask(c.wpSetResetPassword("a@x.es", "12 34", "n&w=")); },
         "POST /wp-json/bdpwr/v1/set-password", std::nullopt, kFormType,
         "email=a%40x.es&code=12%2034&password=n%26w%3D"},
        {"wpUpdateCurrentUserDataAccount",
         [](WordpressConnection &c) { runTask(c.wpUpdateCurrentUserDataAccount({{"user_sex", "Mujer"}})); },
         "POST /wp-json/trevalo/v2/updateUser/ana%20b%2Fc", "Bearer tok-123", "multipart/form-data; boundary=", {}},
        {"wpDeleteUser", [](WordpressConnection &c) { runTask(c.wpDeleteUser("ana b/c")); },
         "DELETE /wp-json/trevalo/v2/deleteUser/ana%20b%2Fc", "Bearer tok-123", {}, {}},
        {"wpUpdatePersonalTrainer", [](WordpressConnection &c) { runTask(c.wpUpdatePersonalTrainer("coach b")); },
         "PUT /wp-json/trevalo/v2/update_personaltrainer", "Bearer tok-123", kFormType,
         "user_trainer_name=coach%20b"},
        {"wpConfirmCustomer", [](WordpressConnection &c) { runTask(c.wpConfirmCustomer("carla&co")); },
         "PUT /wp-json/trevalo/v2/confirm_customer", "Bearer tok-123", kFormType, "user_customer_name=carla%26co"},
        {"wpRemoveCustomer", [](WordpressConnection &c) { runTask(c.wpRemoveCustomer("carla&co")); },
         "PUT /wp-json/trevalo/v2/remove_customer", "Bearer tok-123", kFormType, "user_customer_name=carla%26co"},
        {"wpGetListUsers (no options)",
         [](WordpressConnection &c) {
             // The directory raises on a refusing status where the other operations return a
             // value. The exception is caught inside the lambda so that the shared loop can go on
             // to check the request.
             EXPECT_THROW(runTask(c.wpGetListUsers(false, std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt)),
                          ApiError);
         },
         "GET /wp-json/trevalo/v2/getUserList?page=1&per_page=48&get_customers=false", "Bearer tok-123", {}, {}},
        {"wpGetListUsers (every option)",
         [](WordpressConnection &c) {
             // The arguments stand in another order than the query they become: "desc" is sent as
             // order, "registered" as orderby, 2 as page, "a&b #c" as search and "PRO" as
             // subscription.
             EXPECT_THROW(runTask(c.wpGetListUsers(true, "desc", "registered", 2, "a&b #c", "PRO")), ApiError);
         },
         "GET /wp-json/trevalo/v2/getUserList?page=2&per_page=48&subscription=PRO&search=a%26b%20%23c"
         "&orderby=registered&order=desc&get_customers=true",
         "Bearer tok-123", {}, {}},
        {"wpAddNotification",
         [](WordpressConnection &c) { runTask(c.wpAddNotification("bob b", QString::fromUtf8("Título"), "Hola \"x\"")); },
         "POST /wp-json/trevalo/v2/add_notification", "Bearer tok-123", "application/json",
         QString::fromUtf8(R"({"username":"bob b","title":"Título","message":"Hola \"x\""})").toUtf8()},
    };

    // The account update takes the name for its path from here, so the name needs the same awkward
    // characters as the arguments above. It is set once, as the loop does not call SetUp again.
    globalCurrentUser.userUsername = QStringLiteral("ana b/c");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        server.reply(500, R"({"code":"boom"})");
        WordpressConnection connection = client();
        c.call(connection);

        // Asserted, because server.last() needs a request to look at. A failure here ends the
        // whole test, not just this case.
        ASSERT_EQ(server.requests().size(), 1u);
        const auto &r = server.last();
        EXPECT_EQ(r.requestLine(), c.requestLine);
        // A missing value demands that the header is absent, which is not the same as a header
        // with an empty value.
        if (c.authorization) {
            EXPECT_EQ(r.header("Authorization"), *c.authorization);
        } else {
            EXPECT_FALSE(r.hasHeader("Authorization"));
        }
        if (c.contentType.isEmpty()) {
            EXPECT_FALSE(r.hasHeader("Content-Type"));
        } else {
            EXPECT_TRUE(r.header("Content-Type").startsWith(c.contentType)) << r.header("Content-Type").constData();
        }
        EXPECT_FALSE(r.hasHeader("Accept"));
        // A multipart body contains its boundary, which the table does not know. The parts are
        // checked in AccountUpdateSendsFieldsAndAvatarThenReloadsTheUser.
        if (!c.contentType.startsWith("multipart")) {
            EXPECT_EQ(r.body, c.body);
        }
    }
}

// Success is status 200 alone; an unsuccessful status changes nothing and
// sends nothing more.
TEST_F(WpUsers, FlagOperationsSucceedOnlyOn200)
{
    struct Case {
        const char *name;
        std::function<QCoro::Task<bool>(WordpressConnection &)> call;
        QByteArray firstBody;
        std::vector<Canned> followUps; // replies after a first 200
        // Counts the first request, the follow-ups and any notification. The trainer update makes
        // 3: the change, the reload of the user and one notification to the new trainer.
        std::size_t requestsOnSuccess;
    };
    // The two customer decisions list no follow-up reply although they send a second request. That
    // request is the notification, whose answer does not affect their result.
    const std::vector<Case> cases{
        {"loginUser", [](WordpressConnection &c) { return c.loginUser("ana", "pw", false); },
         R"({"token":"jwt-1"})", {ok(R"({"username":"ana"})"), ok(userJson("ana"))}, 3},
        {"checkLoginUserByToken", [](WordpressConnection &c) { return c.checkLoginUserByToken("jwt-1"); },
         R"({"username":"ana"})", {ok(userJson("ana"))}, 2},
        {"wpRegister", [](WordpressConnection &c) { return c.wpRegister("nuevo", "n@x.es", "pw", "coach"); }, "{}",
         {}, 1},
        {"wpResetPassword", [](WordpressConnection &c) { return c.wpResetPassword("a@x.es"); }, "{}", {}, 1},
        {"wpSetResetPassword", [](WordpressConnection &c) { return passwordChanged(c); }, "{}", {}, 1},
        {"wpUpdateCurrentUserDataAccount",
         [](WordpressConnection &c) { return c.wpUpdateCurrentUserDataAccount({{"user_sex", "Mujer"}}); }, "{}",
         {ok(userJson("ana"))}, 2},
        {"wpDeleteUser", [](WordpressConnection &c) { return deleteUser(c, "ana"); }, "{}", {}, 1},
        {"wpUpdatePersonalTrainer", [](WordpressConnection &c) { return c.wpUpdatePersonalTrainer("coach"); }, "{}",
         {ok(userJson("ana", "coach"))}, 3},
        {"wpConfirmCustomer", [](WordpressConnection &c) { return c.wpConfirmCustomer("carla"); }, "{}", {}, 2},
        {"wpRemoveCustomer", [](WordpressConnection &c) { return c.wpRemoveCustomer("carla"); }, "{}", {}, 2},
        {"wpAddNotification", [](WordpressConnection &c) { return c.wpAddNotification("bob", "t", "m"); }, "{}", {},
         1},
    };
    for (const Case &c : cases) {
        for (int status : {200, 201, 404, 500}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(status));
            // Called by hand for every round because a successful one changes the session: after
            // loginUser the token is "jwt-1", while the next failing round expects "tok-123"
            // again.
            SetUp();
            const User before = globalCurrentUser;
            server.clear();
            // Each status comes with the same body, so a 201 that carries a token must still not
            // sign anyone in.
            server.reply(status, c.firstBody);
            if (status == 200) {
                // Queued only after a 200, since with the other statuses no second request may
                // come to use them up.
                for (const Canned &f : c.followUps)
                    server.reply(f);
            }
            WordpressConnection connection = client();
            EXPECT_EQ(runTask(c.call(connection)), status == 200);
            const std::string name = c.name;
            // These three may still be sending when runTask returns, so a surplus request has to
            // be given time to show. The other operations are counted at once.
            const bool notifies = name == "wpUpdatePersonalTrainer" || name == "wpConfirmCustomer" ||
                                  name == "wpRemoveCustomer";
            if (status == 200) {
                // Two waits with different aims: the long limit lets a slow machine reach the
                // expected number and ends as soon as it is reached, and the short one in
                // exactlyRequests then looks for a request too many.
                EXPECT_TRUE(server.waitForRequests(c.requestsOnSuccess, 20000));
                EXPECT_TRUE(exactlyRequests(server, c.requestsOnSuccess, notifies));
            } else {
                EXPECT_TRUE(exactlyRequests(server, 1, notifies));
                EXPECT_EQ(globalToken, "tok-123");
                EXPECT_EQ(globalCurrentUser, before);
            }
        }
    }
}

TEST_F(WpUsers, UnreachableBackendRaises)
{
    // Each lambda runs its own task, which lets wpGetUser and wpGetListUsers, with their other
    // result types, share the table with the flag operations.
    const std::vector<std::pair<const char *, std::function<void(WordpressConnection &)>>> cases{
        {"loginUser", [](WordpressConnection &c) { runTask(c.loginUser("ana", "pw", true)); }},
        {"checkLoginUserByToken", [](WordpressConnection &c) { runTask(c.checkLoginUserByToken("jwt-1")); }},
        {"wpGetUser", [](WordpressConnection &c) { runTask(c.wpGetUser("ana")); }},
        {"wpRegister", [](WordpressConnection &c) { runTask(c.wpRegister("n", "n@x.es", "pw", "")); }},
        {"wpResetPassword", [](WordpressConnection &c) { runTask(c.wpResetPassword("a@x.es")); }},
        {"wpSetResetPassword", [](WordpressConnection &c) { runTask(c.wpSetResetPassword("a@x.es", "1", "pw")); }},
        {"wpUpdateCurrentUserDataAccount",
         [](WordpressConnection &c) { runTask(c.wpUpdateCurrentUserDataAccount({{"user_sex", "Mujer"}})); }},
        {"wpDeleteUser", [](WordpressConnection &c) { runTask(c.wpDeleteUser("ana")); }},
        {"wpUpdatePersonalTrainer", [](WordpressConnection &c) { runTask(c.wpUpdatePersonalTrainer("coach")); }},
        {"wpConfirmCustomer", [](WordpressConnection &c) { runTask(c.wpConfirmCustomer("carla")); }},
        {"wpRemoveCustomer", [](WordpressConnection &c) { runTask(c.wpRemoveCustomer("carla")); }},
        {"wpGetListUsers",
         [](WordpressConnection &c) {
             runTask(c.wpGetListUsers(false, std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt));
         }},
        {"wpAddNotification", [](WordpressConnection &c) { runTask(c.wpAddNotification("bob", "t", "m")); }},
    };
    // Taken once, before the loop. No case may change the session, so no SetUp is needed in
    // between, and a change made by one case would also show in those after it.
    const User before = globalCurrentUser;
    for (const auto &[name, call] : cases) {
        SCOPED_TRACE(name);
        WordpressConnection connection = unreachable();
        // A lost connection has to raise instead of returning false, because false already means
        // that the backend answered and refused.
        EXPECT_THROW(call(connection), NetworkError);
        EXPECT_EQ(globalToken, "tok-123");
        EXPECT_EQ(globalCurrentUser, before);
    }
}

// A reply that cannot be read raises where the operation reads it; the
// operations that only look at the status still succeed.
TEST_F(WpUsers, UnreadableReplyRaisesOnlyWhereItIsRead)
{
    struct Case {
        const char *name;
        std::function<QCoro::Task<bool>(WordpressConnection &)> call;
        bool raises;
        // Includes what was sent before the error. The trainer update gets to 2, the change and
        // the reload, and raises there, so the notification that makes it 3 on success is not
        // sent.
        std::size_t requests;
    };
    const std::vector<Case> cases{
        {"loginUser", [](WordpressConnection &c) { return c.loginUser("ana", "pw", false); }, true, 1},
        {"checkLoginUserByToken", [](WordpressConnection &c) { return c.checkLoginUserByToken("jwt-1"); }, true, 1},
        {"wpRegister", [](WordpressConnection &c) { return c.wpRegister("n", "n@x.es", "pw", ""); }, false, 1},
        {"wpResetPassword", [](WordpressConnection &c) { return c.wpResetPassword("a@x.es"); }, false, 1},
        {"wpSetResetPassword", [](WordpressConnection &c) { return passwordChanged(c); }, false, 1},
        // The reload of the signed-in user reads its reply.
        {"wpUpdateCurrentUserDataAccount",
         [](WordpressConnection &c) { return c.wpUpdateCurrentUserDataAccount({{"user_sex", "Mujer"}}); }, true, 2},
        {"wpDeleteUser", [](WordpressConnection &c) { return deleteUser(c, "ana"); }, false, 1},
        {"wpUpdatePersonalTrainer", [](WordpressConnection &c) { return c.wpUpdatePersonalTrainer("coach"); }, true,
         2},
        {"wpConfirmCustomer", [](WordpressConnection &c) { return c.wpConfirmCustomer("carla"); }, false, 2},
        {"wpRemoveCustomer", [](WordpressConnection &c) { return c.wpRemoveCustomer("carla"); }, false, 2},
        {"wpAddNotification", [](WordpressConnection &c) { return c.wpAddNotification("bob", "t", "m"); }, false, 1},
    };
    // A default instead of queued replies, because the number of requests differs by case and
    // notifications need an answer too. It is set once, so the test relies on it outlasting SetUp
    // and clear() in the loop.
    server.setDefaultReply(kUnreadable);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        server.clear();
        WordpressConnection connection = client();
        if (c.raises) {
            EXPECT_THROW(runTask(c.call(connection)), std::runtime_error);
            EXPECT_EQ(globalToken, "tok-123");
            // The account and trainer updates had already been accepted when their reload failed.
            // Even then the user in memory has to stay in place.
            EXPECT_EQ(globalCurrentUser.userUsername, "ana");
        } else {
            EXPECT_TRUE(runTask(c.call(connection)));
        }
        EXPECT_TRUE(server.waitForRequests(c.requests, 20000));
        // More than one request serves as the sign that something may have been sent without
        // waiting. That covers the three notifying operations; for the account update it only
        // costs the short wait.
        EXPECT_TRUE(exactlyRequests(server, c.requests, c.requests > 1));
    }
}

// What a refused code came to, from the status, the error's "code" and
// Retry-After; anything else refused is a wrong code.
TEST_F(WpUsers, PasswordResetTellsWhyACodeWasRefused)
{
    using Outcome = PasswordResetResult::Outcome;
    // The body repeats a status of its own. The case that sends this body with 403 expects a wrong
    // code, so the status of the reply decides and not the 400 written in here.
    const QByteArray spent = R"({"code":"code_spent","message":"m","data":{"status":400}})";
    const QByteArray invalid = R"({"code":"invalid_code","message":"m","data":{"status":400}})";
    const QByteArray throttled = R"({"code":"too_many_requests","message":"m","data":{"status":429}})";
    // The second expected value is the wait in seconds. " 86400 " is read despite its spaces,
    // while a date or "-5" counts as no wait and gives 0. The number of twenty digits does not fit
    // into 64 bits and must end at the cap of 7 * 24 * 3600 = 604800 instead of wrapping round or
    // falling to 0.
    const struct {
        const char *name;
        Canned reply;
        PasswordResetResult expected;
    } cases[] = {
        {"changed", Canned{200, "{}"}, {Outcome::Changed, 0}},
        {"wrong code", Canned{400, invalid}, {Outcome::WrongCode, 0}},
        {"spent, new code now", Canned{400, spent}, {Outcome::CodeSpent, 0}},
        {"spent, new code later", Canned{.status = 400, .body = spent, .retryAfter = "1800"}, {Outcome::CodeSpent, 1800}},
        {"too many tries", Canned{.status = 429, .body = throttled, .retryAfter = " 86400 "}, {Outcome::TooManyTries, 86400}},
        {"too many tries, no wait said", Canned{429, throttled}, {Outcome::TooManyTries, 0}},
        {"a wait given as a date", Canned{.status = 429, .body = throttled, .retryAfter = "Wed, 21 Oct 2037 07:28:00 GMT"},
         {Outcome::TooManyTries, 0}},
        {"a negative wait", Canned{.status = 400, .body = spent, .retryAfter = "-5"}, {Outcome::CodeSpent, 0}},
        {"an endless wait is a week", Canned{.status = 429, .body = throttled, .retryAfter = "99999999999999999999"},
         {Outcome::TooManyTries, 7 * 24 * 3600}},
        {"spent, but not a 400", Canned{403, spent}, {Outcome::WrongCode, 0}},
        {"a code that is no text", Canned{400, R"({"code":5})"}, {Outcome::WrongCode, 0}},
        {"not JSON", Canned{400, "<html>no</html>", "text/html"}, {Outcome::WrongCode, 0}},
        {"server error", Canned{500, "{}"}, {Outcome::WrongCode, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        server.reply(c.reply);
        WordpressConnection connection = client();
        // The whole result is compared, so a wait reported with an outcome that should have none
        // fails as well.
        EXPECT_EQ(runTask(connection.wpSetResetPassword("a@x.es", "123456", "nueva1")), c.expected);
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

TEST_F(WpUsers, TokenCheckSetsTheSessionOnlyForAKnownUser)
{
    const User signedIn = globalCurrentUser;
    User nameless = userNamed("x");
    // Reset, so there is no name at all, as in the record that lacks the field. blankUser() would
    // not compare equal, since it holds an empty name.
    nameless.userUsername.reset();
    struct Case {
        const char *name;
        std::vector<Canned> replies;
        std::optional<bool> result; // nullopt: raises
        // "jwt-new" in this column marks the cases that got as far as a reply naming a user. The
        // token is set at that point, before the record is loaded, so a load that fails leaves the
        // new token behind; earlier failures leave "tok-123".
        QString token;
        User user;
        std::size_t requests;
    };
    // In the first case the check names "bea b" while the record says "bea". This separates the
    // two sources: the name from the check goes into the path of the load, and the record becomes
    // the current user.
    const std::vector<Case> cases{
        {"known user", {ok(R"({"id":7,"username":"bea b"})"), ok(userJson("bea"))}, true, "jwt-new",
         userNamed("bea"), 2},
        // The token stays set; the caller signs out.
        {"user unknown to the backend", {ok(R"({"username":"ghost"})"), Canned{404, "{}"}}, false, "jwt-new",
         blankUser(), 2},
        {"record without a user name",
         {ok(R"({"username":"x"})"), ok(R"({"user_email":"x@x.es","user_equipment":["Mancuernas"]})")}, false,
         "jwt-new", nameless, 2},
        {"refused token", {Canned{401, R"({"code":"jwt_auth_invalid_token"})"}}, false, "tok-123", signedIn, 1},
        {"created is no success", {Canned{201, R"({"username":"bea"})"}}, false, "tok-123", signedIn, 1},
        // A 200 without a user behind it signs nobody in.
        {"empty body", {ok("")}, false, "tok-123", signedIn, 1},
        {"blank body", {ok(" \r\n")}, false, "tok-123", signedIn, 1},
        {"JSON null", {ok("null")}, false, "tok-123", signedIn, 1},
        {"no user name", {ok(R"({"id":7})")}, std::nullopt, "tok-123", signedIn, 1},
        {"user name not a text", {ok(R"({"username":7})")}, std::nullopt, "tok-123", signedIn, 1},
        {"not an object", {ok(R"(["bea"])")}, std::nullopt, "tok-123", signedIn, 1},
        {"user record unreadable", {ok(R"({"username":"bea"})"), ok(R"({"user_username":"bea"})")}, std::nullopt,
         "jwt-new", signedIn, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        server.clear();
        for (const Canned &reply : c.replies)
            server.reply(reply);
        WordpressConnection connection = client();
        // Tests whether a result is expected at all, not whether it is true; an expected false
        // takes this branch too.
        if (c.result) {
            EXPECT_EQ(runTask(connection.checkLoginUserByToken("jwt-new")), *c.result);
        } else {
            // std::runtime_error also matches the types derived from it, so these cases do not pin
            // down which error is raised.
            EXPECT_THROW(runTask(connection.checkLoginUserByToken("jwt-new")), std::runtime_error);
        }
        EXPECT_EQ(globalToken, c.token);
        EXPECT_EQ(globalCurrentUser, c.user);
        // Asserted, because the second request is accessed by index below.
        ASSERT_EQ(server.requests().size(), c.requests);
        if (c.requests == 2) {
            // The reply's user is loaded with the token being checked.
            EXPECT_TRUE(server.requests()[1].requestLine().startsWith("GET /wp-json/trevalo/v2/getUser/"));
            // The comparison is false both for an expected false and for a missing result, so the
            // exact path is checked only for the known user. The other loads ask for other names.
            if (c.result == true) {
                EXPECT_EQ(server.requests()[1].requestLine(), "GET /wp-json/trevalo/v2/getUser/bea%20b");
            }
            EXPECT_EQ(server.requests()[1].header("Authorization"), "Bearer jwt-new");
        }
    }
}

TEST_F(WpUsers, LoginPassesTheTokenToTheCheck)
{
    struct Case {
        const char *name;
        std::vector<Canned> replies;
        std::optional<bool> result; // nullopt: raises
        QString token;
        std::size_t requests;
        // The default lets the cases that stop early leave this out; only a complete sign-in
        // replaces "ana" by "bea".
        bool loadsUser = false;
    };
    // A token taken from the login reply is not yet the session. When the check refuses "jwt-1",
    // globalToken has to be "tok-123" still, so the login must hand the token on without setting
    // it.
    const std::vector<Case> cases{
        {"signed in", {ok(R"({"token":"jwt-1","user_display_name":"Bea"})"), ok(R"({"username":"bea"})"),
                       ok(userJson("bea"))},
         true, "jwt-1", 3, true},
        {"wrong password", {Canned{403, R"({"code":"incorrect_password"})"}}, false, "tok-123", 1},
        {"created is no success", {Canned{201, R"({"token":"jwt-1"})"}}, false, "tok-123", 1},
        {"JSON null", {ok("null")}, false, "tok-123", 1},
        {"token refused by the check", {ok(R"({"token":"jwt-1"})"), Canned{401, "{}"}}, false, "tok-123", 2},
        {"no token", {ok(R"({"user_display_name":"Bea"})")}, std::nullopt, "tok-123", 1},
        {"token not a text", {ok(R"({"token":12})")}, std::nullopt, "tok-123", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        server.clear();
        for (const Canned &reply : c.replies)
            server.reply(reply);
        WordpressConnection connection = client();
        if (c.result) {
            EXPECT_EQ(runTask(connection.loginUser("bea", "pw", false)), *c.result);
        } else {
            EXPECT_THROW(runTask(connection.loginUser("bea", "pw", false)), std::runtime_error);
        }
        EXPECT_EQ(globalToken, c.token);
        EXPECT_EQ(globalCurrentUser.userUsername, c.loadsUser ? "bea" : "ana");
        ASSERT_EQ(server.requests().size(), c.requests);
        if (c.requests >= 2) {
            // The session still holds "tok-123" when the check is sent, so "Bearer jwt-1" shows
            // that the token comes from the login reply and not from globalToken.
            EXPECT_EQ(server.requests()[1].requestLine(), "GET /wp-json/wp/v2/users/me?context=edit");
            EXPECT_EQ(server.requests()[1].header("Authorization"), "Bearer jwt-1");
        }
    }
}

TEST_F(WpUsers, GetUserReadsTheRecordOrGivesABlankOne)
{
    const User before = globalCurrentUser;
    server.reply(200, userJson("bea"));
    // The temporary client lives until the end of the full expression, and so until runTask has
    // finished the task that uses it.
    EXPECT_EQ(runTask(client().wpGetUser("bea")), userNamed("bea"));
    // The body is a perfectly readable record, so that only the status can be the reason for the
    // blank user.
    for (int status : {201, 404, 500}) {
        SCOPED_TRACE(status);
        server.reply(status, userJson("bea"));
        const User user = runTask(client().wpGetUser("bea"));
        EXPECT_EQ(user, blankUser());
        EXPECT_TRUE(user.userUsername.has_value());
    }
    server.reply(kUnreadable);
    // Two kinds of error: a body that is not JSON gives ApiError, and JSON of the wrong shape
    // gives JsonTypeError. A plain null belongs to the second kind here, while the token check
    // takes it as a refusal and returns false.
    EXPECT_THROW(runTask(client().wpGetUser("bea")), ApiError);
    server.reply(200, R"({"user_username":"bea"})"); // no equipment list
    EXPECT_THROW(runTask(client().wpGetUser("bea")), JsonTypeError);
    server.reply(200, "null");
    EXPECT_THROW(runTask(client().wpGetUser("bea")), JsonTypeError);
    EXPECT_EQ(globalCurrentUser, before); // loading a user changes nothing
    EXPECT_EQ(globalToken, "tok-123");
}

TEST_F(WpUsers, RegisterCarriesTheTrainerRequestOnlyWithATrainer)
{
    // Without a trainer the three extra keys must be missing, not empty. With one, the message
    // names the account being registered, "nuevo b", and not the user who is signed in.
    const struct {
        const char *trainer;
        const char *body;
    } cases[] = {
        {"", R"({"username":"nuevo b","email":"n@x.es","password":"pw"})"},
        {"coach", R"({"username":"nuevo b","email":"n@x.es","password":"pw","trainer_username":"coach",)"
                  R"("notification_title":"Customer","notification_message":"User 'nuevo b' requested you as a trainer"})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trainer);
        server.clear();
        server.reply(200, "{}");
        EXPECT_TRUE(runTask(client().wpRegister("nuevo b", "n@x.es", "pw", c.trainer)));
        EXPECT_EQ(server.last().body, c.body);
        // The backend delivers the trainer's notification.
        EXPECT_TRUE(exactlyRequests(server, 1, true));
    }
}

TEST_F(WpUsers, AccountUpdateSendsFieldsAndAvatarThenReloadsTheUser)
{
    QTemporaryDir dir;
    const QString avatar = dir.filePath(QStringLiteral("me.png"));
    {
        // The inner block closes the file, which flushes it to disk before the upload reads it.
        QFile f(avatar);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is needed because the data contains a zero byte: 1 + 3 + 1 + 6 = 11 bytes.
        // Without it the array would end after the first 4. The zero byte also shows that the
        // upload does not treat the file as text.
        f.write(QByteArray("\x89PNG\0avatar", 11));
    }
    // The first reply answers the update, the second the reload of the user.
    server.reply(200, "{}");
    server.reply(200, userJson("ana"));
    EXPECT_TRUE(runTask(client().wpUpdateCurrentUserDataAccount(
        {{"user_weight", "80.5"}, {"user_description", QString::fromUtf8("Año & más")}}, avatar)));

    ASSERT_EQ(server.requests().size(), 2u);
    const QByteArray body = server.requests()[0].body;
    // Each pattern spans the empty line that ends the headers of a part, so the value has to
    // follow directly. Weight comes before description as in the call; sorted by name they would
    // be the other way round.
    const qsizetype weight = body.indexOf("name=\"user_weight\"\r\n\r\n80.5\r\n");
    const qsizetype description = body.indexOf("name=\"user_description\"\r\n\r\n" + QString::fromUtf8("Año & más").toUtf8());
    const qsizetype file = body.indexOf("name=\"new_avatar\"; filename=\"me.png\"");
    // indexOf gives -1 for a missing part. Once the weight is known to be at 0 or later, each
    // following comparison proves both that the next part exists and that it comes after the one
    // before.
    EXPECT_GE(weight, 0);
    EXPECT_GT(description, weight);
    EXPECT_GT(file, description);
    EXPECT_GT(body.indexOf(QByteArray("\x89PNG\0avatar", 11)), file);
    EXPECT_EQ(server.requests()[1].requestLine(), "GET /wp-json/trevalo/v2/getUser/ana");
    // The result is the reloaded record and not a merge with the fields sent: the canned record
    // has no weight, so the 80.5 must not appear.
    EXPECT_EQ(globalCurrentUser, userNamed("ana"));

    // Without a file there is no file part.
    server.clear();
    server.reply(200, "{}");
    server.reply(200, userJson("ana"));
    EXPECT_TRUE(runTask(client().wpUpdateCurrentUserDataAccount({{"user_sex", "Mujer"}})));
    EXPECT_FALSE(server.requests()[0].body.contains("filename="));
    EXPECT_FALSE(server.requests()[0].body.contains("new_avatar"));

    // A file that cannot be read raises before anything is sent.
    server.clear();
    // A bare user with only a name, so that a reload would be noticed by the address and equipment
    // it brings.
    globalCurrentUser = User();
    globalCurrentUser.userUsername = QStringLiteral("ana");
    const User before = globalCurrentUser;
    EXPECT_THROW(runTask(client().wpUpdateCurrentUserDataAccount({{"user_sex", "Mujer"}}, dir.filePath("gone.png"))),
                 ApiError);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(globalCurrentUser, before);
}

// Deleting the account leaves the sign-out to the caller.
TEST_F(WpUsers, DeleteUserKeepsTheSessionValues)
{
    const User before = globalCurrentUser;
    server.reply(200, "{}");
    WordpressConnection connection = client();
    // Goes through the helper so that the removal from the store is finished before the test ends
    // and cannot run on into a later one.
    EXPECT_TRUE(runTask(deleteUser(connection, "ana")));
    EXPECT_EQ(globalToken, "tok-123");
    EXPECT_EQ(globalCurrentUser, before);
}

TEST_F(WpUsers, TrainerChangeNotifiesFormerThenNewTrainer)
{
    struct Case {
        const char *name;
        const char *former; // "" for none
        // "0" asks for no trainer. It is not a name, so nobody is notified of a request.
        const char *given;
        std::vector<QByteArray> expected; // notification bodies in order
    };
    // The former trainer is always told first. Choosing the same trainer again is not a special
    // case: "carl" gets both messages, the removal and then the request.
    const std::vector<Case> cases{
        {"drop without a trainer", "", "0", {}},
        {"drop the current trainer", "carl", "0",
         {notificationBody("carl", "Customer", "User 'ana' removed you as a trainer")}},
        {"first request", "", "bob b", {notificationBody("bob b", "Customer", "User 'ana' requested you as a trainer")}},
        {"change of trainer", "carl", "bob b",
         {notificationBody("carl", "Customer", "User 'ana' removed you as a trainer"),
          notificationBody("bob b", "Customer", "User 'ana' requested you as a trainer")}},
        {"same trainer again", "carl", "carl",
         {notificationBody("carl", "Customer", "User 'ana' removed you as a trainer"),
          notificationBody("carl", "Customer", "User 'ana' requested you as a trainer")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // An empty text means the member is left as SetUp made it, instead of being set to an
        // empty name.
        if (*c.former)
            globalCurrentUser.userPersonalTrainerName = QString::fromUtf8(c.former);
        server.clear();
        // The only queued reply, meant for the update itself, which is the first request in each
        // case.
        server.reply(200, "{}");
        // Every later request gets the record, late enough that a notification
        // sent before the reload arrives before one sent after it.
        server.setDefaultReply(Canned{200, userJson("ana", "bob b"), "application/json", 150});

        EXPECT_TRUE(runTask(client().wpUpdatePersonalTrainer(QString::fromUtf8(c.given))));
        // The canned record names "bob b" whatever was asked for, so even the cases that give "0"
        // or "carl" end with it. This shows that the user comes from the reload and not from the
        // argument.
        EXPECT_EQ(globalCurrentUser, userNamed("ana", "bob b"));
        // The 2 stands for the update and the reload. A change of trainer adds two notifications
        // and makes 4.
        const std::size_t total = 2 + c.expected.size();
        EXPECT_TRUE(server.waitForRequests(total, 20000));
        EXPECT_TRUE(exactlyRequests(server, total, true));
        // Leaves the reload out, so the check covers the order of the notifications among
        // themselves and not their place around the reload.
        const auto sent = notifications(server);
        ASSERT_EQ(sent.size(), c.expected.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].body, c.expected[i]) << i;
            EXPECT_EQ(sent[i].header("Authorization"), "Bearer tok-123");
        }
    }
}

TEST_F(WpUsers, CustomerDecisionsNotifyTheCustomer)
{
    struct Case {
        const char *name;
        std::function<QCoro::Task<bool>(WordpressConnection &)> call;
        QByteArray notification;
    };
    const std::vector<Case> cases{
        {"confirm", [](WordpressConnection &c) { return c.wpConfirmCustomer("carla m"); },
         notificationBody("carla m", "Trainer", "Trainer 'ana' accepted you as a customer")},
        {"remove", [](WordpressConnection &c) { return c.wpRemoveCustomer("carla m"); },
         notificationBody("carla m", "Trainer", "Trainer 'ana' removed you as a customer")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        server.reply(200, "{}");
        // The notification fails; the decision still succeeded.
        server.reply(500, R"({"code":"boom"})");
        WordpressConnection connection = client();
        EXPECT_TRUE(runTask(c.call(connection)));
        // The operation does not wait for its notification, so the second request may still be on
        // its way. Asserted, because it is accessed by index below.
        ASSERT_TRUE(server.waitForRequests(2, 20000));
        EXPECT_EQ(server.requests()[1].requestLine(), "POST " + kNotificationPath);
        EXPECT_EQ(server.requests()[1].body, c.notification);
        EXPECT_EQ(server.requests()[1].header("Content-Type"), "application/json");
    }
}

TEST_F(WpUsers, MemberDirectoryPage)
{
    // total_pages is a text while the other three are numbers, which shows that the values are
    // passed on without conversion.
    server.reply(200, R"({"users":[)" + userJson("bea") + "," + userJson("ana", "bea") +
                          R"(],"pagination":{"total":50,"per_page":48,"current_page":2,"total_pages":"2"}})");
    const UserListPage page =
        runTask(client().wpGetListUsers(false, std::nullopt, std::nullopt, 2, std::nullopt, std::nullopt));
    EXPECT_EQ(server.last().requestLine(),
              "GET /wp-json/trevalo/v2/getUserList?page=2&per_page=48&get_customers=false");
    ASSERT_EQ(page.users.size(), 2u);
    EXPECT_EQ(page.users[0], userNamed("bea"));
    EXPECT_EQ(page.users[1], userNamed("ana", "bea"));
    // The four values as they came, under the client's names.
    EXPECT_EQ(page.pagination.dump(), R"({"total":50,"perPage":48,"currentPage":2,"totalPages":"2"})");

    for (int status : {201, 404, 500}) {
        server.reply(status, R"({"users":[],"pagination":{}})");
        // Caught by hand instead of with EXPECT_THROW because the message is checked too; a 404
        // must read "Failed to load users: 404". The body is a plausible page, so the status alone
        // has to cause the error.
        try {
            runTask(client().wpGetListUsers(true, std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt));
            // Reached only when nothing was raised. It records the failure and lets the loop go on
            // to the next status.
            ADD_FAILURE() << "no error for " << status;
        } catch (const ApiError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Failed to load users: %1").arg(status));
        }
    }

    // A single bad entry fails the whole page: a user without equipment raises instead of being
    // left out of the list.
    const struct {
        const char *name;
        Canned reply;
    } unreadable[] = {
        {"not JSON", kUnreadable},
        {"no users", ok(R"({"pagination":{"total":0}})")},
        {"users not a list", ok(R"({"users":{},"pagination":{"total":0}})")},
        {"no pagination", ok(R"({"users":[]})")},
        {"a user without equipment", ok(R"({"users":[{"user_username":"bea"}],"pagination":{}})")},
        {"a user that is not an object", ok(R"({"users":["bea"],"pagination":{}})")},
    };
    for (const auto &c : unreadable) {
        SCOPED_TRACE(c.name);
        server.reply(c.reply);
        EXPECT_THROW(runTask(client().wpGetListUsers(false, std::nullopt, std::nullopt, 1, std::nullopt, std::nullopt)),
                     std::runtime_error);
    }
}

TEST_F(WpUsers, SignedOutClientStillSendsTheBearerHeader)
{
    globalToken.clear();
    server.reply(401, R"({"code":"rest_forbidden"})");
    EXPECT_FALSE(runTask(client().wpConfirmCustomer("carla")));
    ASSERT_TRUE(server.last().hasHeader("Authorization"));
    // Trimmed so that it makes no difference whether the space after "Bearer", with no token
    // behind it, survives the way to the server.
    EXPECT_EQ(server.last().header("Authorization").trimmed(), "Bearer");
}

// The stored session lives in the credential store. These checks need the
// throw-away home and keyring that scripts/test provides; they never touch
// the real user's store.
class WpUsersStoredSession : public ApiTest {
protected:
    // A skip in here keeps the test body from running, but TearDown is still called. The home has
    // to be checked before the first access to the store, because the probe overwrites whatever
    // token is there.
    void SetUp() override
    {
        ApiTest::SetUp();
        // With /tmp as the temporary path, a home of /tmp/t1 goes on and /home/u skips.
        if (!QDir::homePath().startsWith(QDir::tempPath()))
            GTEST_SKIP() << "The credential store is only used under a throw-away home; run through scripts/test";
        // Writes a value and reads it back, which shows more than a call that merely returns: a
        // store that drops the value yields no token, and that differs from "probe" too.
        runTask(UserPreferences().setToken("probe"));
        if (runTask(UserPreferences().getToken()) != QStringLiteral("probe"))
            GTEST_SKIP() << "No credential store available (no D-Bus keyring); the stored session is not checked";
        // The tests expect to start with nothing stored, so the probe must not stay behind.
        runTask(UserPreferences().removeToken());
        // Set last, after each check has passed, because TearDown takes it as leave to change the
        // store.
        usable_ = true;
    }

    void TearDown() override
    {
        // TearDown also runs after a skip. Without this condition it would remove the stored token
        // of a real user on exactly the machines where SetUp refused to touch the store.
        if (usable_)
            runTask(UserPreferences().removeToken());
    }

    // No value means that nothing is stored. The store runs its jobs in order, so the read also
    // sees the effect of those queued before it.
    static std::optional<QString> storedToken() { return runTask(UserPreferences().getToken()); }

private:
    bool usable_ = false;
};

TEST_F(WpUsersStoredSession, KeepSignedInStoresTheTokenOfASuccessfulSignIn)
{
    struct Case {
        const char *name;
        bool keep;
        std::vector<Canned> replies;
        bool result;
        std::optional<QString> stored;
    };
    // The last two cases have already received "jwt-1" when they fail, so the token must be stored
    // only after the check and the user load, not as soon as it arrives.
    const std::vector<Case> cases{
        {"kept", true, {ok(R"({"token":"jwt-1"})"), ok(R"({"username":"ana"})"), ok(userJson("ana"))}, true,
         QStringLiteral("jwt-1")},
        {"not asked to keep", false, {ok(R"({"token":"jwt-1"})"), ok(R"({"username":"ana"})"), ok(userJson("ana"))},
         true, std::nullopt},
        {"sign-in refused", true, {Canned{403, "{}"}}, false, std::nullopt},
        {"token refused by the check", true, {ok(R"({"token":"jwt-1"})"), Canned{401, "{}"}}, false, std::nullopt},
        {"unknown user", true, {ok(R"({"token":"jwt-1"})"), ok(R"({"username":"ghost"})"), Canned{404, "{}"}}, false,
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the base version, which renews the session without repeating the home check and the
        // probe.
        ApiTest::SetUp();
        // The first case leaves "jwt-1" in the store; without this the next one, which expects
        // nothing stored, would find it.
        runTask(UserPreferences().removeToken());
        for (const Canned &reply : c.replies)
            server.reply(reply);
        EXPECT_EQ(runTask(client().loginUser("ana", "pw", c.keep)), c.result);
        EXPECT_EQ(storedToken(), c.stored);
    }
}

TEST_F(WpUsersStoredSession, DeletedAccountLosesItsStoredSession)
{
    runTask(UserPreferences().setToken("jwt-old"));
    server.reply(500, "{}");
    // A refused deletion must keep the stored session. As jobs run in order, a removal already
    // started by this call would show in the read that follows.
    EXPECT_FALSE(runTask(client().wpDeleteUser("ana")));
    EXPECT_EQ(storedToken(), QStringLiteral("jwt-old"));

    server.reply(200, "{}");
    // Calls the operation directly and not through deleteUser(), since the effect on the store is
    // what is being tested here.
    EXPECT_TRUE(runTask(client().wpDeleteUser("ana")));
    // The removal is not waited for.
    EXPECT_TRUE(waitUntil([] { return !storedToken().has_value(); }));
}

} // namespace test_wp_users

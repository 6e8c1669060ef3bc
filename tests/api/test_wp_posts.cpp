/*
 * Checks the WordPress client's post calls from outside: a recording server hands back canned
 * replies, runTask drives each coroutine to its end, and the test then compares the recorded
 * request with the exact line, headers and body expected. Results show up in the return value, in
 * a thrown error or in the shared globalCurrentUser, which the plan tests set beforehand and read
 * back. Calls that differ only in path or wording are run through case tables. Notifications are
 * separate requests that may arrive after the write has finished, so those tests wait on the
 * number of requests and clear the server between cases to keep the indexes meaningful.
 */
#include "support/api_fixture.h"

#include "api/api_error.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

namespace test_wp_posts {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Must match the token that the fixture's client signs its requests with.
const QByteArray kBearer = "Bearer tok-123";
// Method and path only, the form that requestLine() is compared in.
const QByteArray kNotificationLine = "POST /wp-json/trevalo/v2/add_notification";

// The pointer range takes the length from the byte array, so parsing doesn't depend on a
// terminating null.
Json parse(const QByteArray &bytes)
{
    return Json::parse(bytes.constBegin(), bytes.constEnd());
}

// The message of the ApiError the task throws, or "(no error)".
template <typename T>
QString errorOf(QCoro::Task<T> task)
{
    // Other exception types pass through and fail the calling test, so "(no error)" can only mean
    // that the task completed.
    try {
        runTask(std::move(task));
    } catch (const ApiError &e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// One part of a multipart body.
struct BodyPart {
    QByteArray name;
    // Unset for a plain text field. textFields() tells text parts from uploads by this and not by
    // the content type.
    std::optional<QByteArray> fileName;
    QByteArray contentType; // empty when the part carries none
    QByteArray body;
};

// Splits the raw body at each boundary and reads name, file name and type from the part headers.
// Parts keep the order they were sent in, which the check tests compare.
std::vector<BodyPart> multipartParts(const RecordingServer::Recorded &request)
{
    const QByteArray contentType = request.header("Content-Type");
    // 9 is the length of "boundary=". The value may be quoted, and the quotes aren't part of the
    // delimiter used in the body.
    QByteArray boundary = contentType.mid(contentType.indexOf("boundary=") + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "\r\n--" + boundary;
    // The first boundary opens the body with no line break before it. Adding one lets the same
    // delimiter match the first part and all later ones.
    const QByteArray body = "\r\n" + request.body;

    // The \b keeps this from matching inside filename=", where "e" and "n" are both word
    // characters. The backslash before the last quote is needed too: a bare )" there would end the
    // raw string early.
    static const QRegularExpression nameRe(QStringLiteral(R"(\bname="([^"]*)\")"));
    static const QRegularExpression fileRe(QStringLiteral(R"(\bfilename="([^"]*)\")"));
    std::vector<BodyPart> parts;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        const qsizetype start = at + delimiter.size();
        // Two dashes straight after the delimiter mark the end of the whole body, so no part
        // follows.
        if (body.mid(start, 2) == "--")
            break;
        // A part counts only when another delimiter closes it. Text after the last delimiter of a
        // cut-off body is dropped.
        const qsizetype next = body.indexOf(delimiter, start);
        if (next < 0)
            break;
        // The line break before the next boundary belongs to the delimiter, so it doesn't end up
        // in the part's bytes.
        const QByteArray chunk = body.mid(start + 2, next - start - 2); // after the CRLF
        // The first blank line ends the headers. Later blank lines belong to the content and stay
        // in it.
        const qsizetype split = chunk.indexOf("\r\n\r\n");
        BodyPart part;
        part.body = chunk.mid(split + 4);
        // Splitting at \n leaves a \r on the header lines, which trimmed() removes.
        for (const QByteArray &line : chunk.left(split).split('\n')) {
            const QString header = QString::fromUtf8(line.trimmed());
            if (header.startsWith(u"Content-Disposition:", Qt::CaseInsensitive)) {
                part.name = nameRe.match(header).captured(1).toUtf8();
                const auto file = fileRe.match(header);
                if (file.hasMatch())
                    part.fileName = file.captured(1).toUtf8();
            } else if (header.startsWith(u"Content-Type:", Qt::CaseInsensitive)) {
                // 13 is the length of "Content-Type:".
                part.contentType = header.mid(13).trimmed().toUtf8();
            }
        }
        parts.push_back(std::move(part));
        // The closing delimiter of this part is also the opening one of the next, so the search
        // resumes on it and not after it.
        at = next;
    }
    return parts;
}

// Posts as the backend sends them. The names differ from those the client writes: a day is read
// from training_day_name here but sent as day_name in writeCases().
const char *const kTrainingObject =
    R"({"post_type":"training","post_id":1,"post_title":"Push","training_days":[{"training_day_name":"Lunes"}]})";
const char *const kDietObject = R"({"post_type":"diet","post_id":2,"post_title":"Cut"})";
const char *const kCheckObject = R"({"post_type":"check","post_id":3,"post_title":"May","check_weight":"80.5"})";

// The values reappear byte for byte in trainingBody and in the expected paths and messages, so a
// change here has to be made there too. The recipient decides whether a write notifies anyone.
Training sampleTraining(std::optional<QString> recipient)
{
    return Training(Training::Args{
        .post = {.postId = 42, .postTitle = QString("Push"), .userRecipientName = std::move(recipient)},
        .trainingType = QString("Fuerza"),
        .trainingDays = std::vector<TrainingDay>{{QString("Lunes"), {{10, QString("12-10")}}}},
    });
}

// Counterpart of sampleTraining() for dietBody. The accented letter in the description makes the
// body comparison cover UTF-8 output: ú must go out as the bytes c3 ba.
Diet sampleDiet(std::optional<QString> recipient)
{
    return Diet(Diet::Args{
        .post = {.postId = 43,
                 .postTitle = QString("Cut"),
                 .userRecipientName = std::move(recipient),
                 .description = QString::fromUtf8("Sin azúcar")},
        .dietType = QString("Volumen"),
        .dietMeals = std::vector<DietMeal>{
            DietMeal(QString("Desayuno"), {DietMealOption(std::vector<DietFood>{{5, QString("80")}})})},
    });
}

// Carries no recipient and leaves most measures unset, so kCheckFields can show that unset values
// are still sent as empty text. The photos are addresses of already stored images, apart from the
// files uploaded with a call.
Check sampleCheck()
{
    Check check;
    check.postId = 44;
    check.postTitle = QString("May");
    check.checkWeight = QString("80.5");
    check.setCheckPhotos(QStringList{"https://img/a.jpg", "https://img/b.jpg"});
    return check;
}

class WpPostsTest : public ApiTest {
protected:
    // True when a further request (a notification) arrives after the n seen.
    bool moreRequestsThan(std::size_t n) { return server.waitForRequests(n + 1, 300); }

    // Checks the request at a zero-based index, so index 1 is the notification that follows one
    // write.
    void expectNotification(std::size_t index, const char *user, const char *title, const QString &message)
    {
        // Waiting for index + 1 requests comes first because the notification may still be on its
        // way. A fatal failure here also keeps the lookup below from reading past the end.
        ASSERT_TRUE(server.waitForRequests(index + 1, 20000));
        const auto &n = server.requests()[index];
        EXPECT_EQ(n.requestLine(), kNotificationLine);
        const Json body = parse(n.body);
        EXPECT_EQ(body.value("username", ""), user);
        EXPECT_EQ(body.value("title", ""), title);
        EXPECT_EQ(QString::fromStdString(body.value("message", "")), message);
    }
};

// ---------------------------------------------------------------- feed

TEST_F(WpPostsTest, FeedQueryHoldsOnlyTheGivenParametersInOrder)
{
    // An empty search or user counts as not given, as the second row shows. The parameters come
    // out as page, post_types, search, user, and the values are percent-encoded: the kinds are
    // joined to "training,diet,check" and sent with %2C, and "a&b #c" becomes a%26b%20%23c.
    struct Case {
        QStringList kinds;
        std::optional<QString> search;
        std::optional<QString> user;
        std::optional<int> page;
        const char *target;
    } cases[] = {
        {{}, std::nullopt, std::nullopt, std::nullopt, "/wp-json/trevalo/v2/social"},
        {{}, QString(""), QString(""), std::nullopt, "/wp-json/trevalo/v2/social"},
        {{"training"}, std::nullopt, std::nullopt, std::nullopt, "/wp-json/trevalo/v2/social?post_types=training"},
        {{}, std::nullopt, std::nullopt, 2, "/wp-json/trevalo/v2/social?page=2"},
        {{"training", "diet", "check"},
         QString("a&b #c"),
         QString("trevalo app"),
         3,
         "/wp-json/trevalo/v2/social?page=3&post_types=training%2Cdiet%2Ccheck&search=a%26b%20%23c&user=trevalo%20app"},
        {{}, QString("x=1"), std::nullopt, std::nullopt, "/wp-json/trevalo/v2/social?search=x%3D1"},
    };
    for (const Case &c : cases) {
        server.reply(200, "[]");
        runTask(client().wpGetAllPostsWithVisibility(c.kinds, c.search, c.user, c.page));
        const auto &r = server.last();
        EXPECT_EQ(r.requestLine(), QByteArray("GET ") + c.target);
        EXPECT_EQ(r.header("Authorization"), kBearer);
        EXPECT_EQ(r.header("Accept"), "application/json");
        EXPECT_FALSE(r.hasHeader("Content-Type"));
        EXPECT_TRUE(r.body.isEmpty());
    }
}

TEST_F(WpPostsTest, FeedReadsPostsByTheirTypeAndSkipsOthers)
{
    // Six entries go in and three come out in their original order: an unknown type, a missing
    // type and a numeric type are skipped without failing the load.
    server.reply(200, QByteArray("[") + kTrainingObject + "," +
                          R"({"post_type":"exercise","post_id":9},)" + kCheckObject + "," +
                          R"({"post_id":8,"post_title":"no type"},)" + R"({"post_type":7,"post_id":6},)" +
                          kDietObject + "]");
    const auto posts = runTask(client().wpGetAllPostsWithVisibility({}, std::nullopt, std::nullopt));
    // Fatal, because the lines below index three posts.
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0]->kind(), PostKind::Training);
    EXPECT_EQ(posts[0]->postId, 1);
    EXPECT_EQ(static_cast<const Training &>(*posts[0]).trainingDays().size(), 1u);
    EXPECT_EQ(posts[1]->kind(), PostKind::Check);
    EXPECT_EQ(static_cast<const Check &>(*posts[1]).checkWeight, QString("80.5"));
    EXPECT_EQ(posts[2]->kind(), PostKind::Diet);
    EXPECT_EQ(posts[2]->postTitle, QString("Cut"));

    // An empty feed is a valid answer and not an error.
    server.reply(200, "[]");
    EXPECT_TRUE(runTask(client().wpGetAllPostsWithVisibility({}, std::nullopt, std::nullopt)).empty());
}

TEST_F(WpPostsTest, FeedFailures)
{
    // 201 is among the failures on purpose: a load accepts 200 and not the other success codes.
    for (int status : {201, 404, 500}) {
        server.reply(status, "[]");
        EXPECT_EQ(errorOf(client().wpGetAllPostsWithVisibility({}, std::nullopt, std::nullopt)),
                  QString("Error al cargar los posts: %1").arg(status));
    }
    // Unreadable replies: not JSON, not a list, a post of the wrong shape.
    for (const char *body : {"<html>", R"({"posts":[]})", R"(["training"])",
                             R"([{"post_type":"training","post_id":"1"}])"}) {
        // The last body marks the limit of skipping: an entry of an unknown type is passed over,
        // but a known type with a wrong field, here a post_id sent as text, fails the whole load.
        server.reply(200, body);
        EXPECT_THROW(runTask(client().wpGetAllPostsWithVisibility({}, std::nullopt, std::nullopt)), ApiError)
            << body;
    }
    EXPECT_THROW(runTask(unreachable().wpGetAllPostsWithVisibility({}, std::nullopt, std::nullopt)), NetworkError);
}

// ---------------------------------------------------------------- per-user lists

struct ListResult {
    // Reduces the differently typed pages to one form, so that a single case table can cover
    // trainings, diets and checks.
    std::vector<qint64> ids;
    Json pagination;
};

// A post without an id shows up as -1, which no expected list holds, so a lost id fails the
// comparison.
template <typename T>
ListResult summary(const PostPage<T> &page)
{
    ListResult out{{}, page.pagination};
    for (const T &post : page.posts)
        out.ids.push_back(post.postId.value_or(-1));
    return out;
}

// One row per list call. The loaders take their arguments by value, so the coroutine frame owns
// them while it is suspended, even when the caller passed temporaries.
struct ListCase {
    const char *name;
    std::function<QCoro::Task<ListResult>(WordpressConnection, QString, int, QString)> load;
    const char *prefix;
    // The three calls differ here: the checks list sends an Accept header and the other two must
    // not.
    bool acceptJson;
    const char *errorPrefix;
    const char *postObject; // one valid post of the list's kind, id 5
    // Valid JSON with one field of the wrong kind, such as a number where check_weight is text.
    const char *badPost;    // one post of the list's kind with a wrong JSON type
};

// Built on the first call and shared by the request test and the failure test.
const std::vector<ListCase> &listCases()
{
    static const std::vector<ListCase> cases{
        {"trainings",
         [](WordpressConnection c, QString u, int p, QString s) -> QCoro::Task<ListResult> {
             co_return summary(co_await c.wpGetTrainingsUser(u, p, s));
         },
         "/wp-json/trevalo/v2/trainings/", false, "Error al cargar entrenamientos: ",
         R"({"post_id":5,"training_days":[]})", R"({"post_id":5,"training_days":{}})"},
        {"diets",
         [](WordpressConnection c, QString u, int p, QString s) -> QCoro::Task<ListResult> {
             co_return summary(co_await c.wpGetDietsUser(u, p, s));
         },
         "/wp-json/trevalo/v2/diets/", false, "Error al cargar dietas: ", R"({"post_id":5,"diet_meals":[]})",
         R"({"post_id":5,"diet_type":3})"},
        {"checks",
         [](WordpressConnection c, QString u, int p, QString s) -> QCoro::Task<ListResult> {
             co_return summary(co_await c.wpGetChecksUser(u, p, s));
         },
         "/wp-json/trevalo/v2/checks/", true, "Error al cargar checks: ", R"({"post_id":5,"check_weight":"80"})",
         R"({"post_id":5,"check_weight":80})"},
    };
    return cases;
}

TEST_F(WpPostsTest, UserListRequestAndReply)
{
    for (const ListCase &c : listCases()) {
        SCOPED_TRACE(c.name);
        // Makes a second post by turning "post_id":5 into 6. This relies on ":5" occurring once in
        // each postObject.
        const QByteArray reply = QByteArray(R"({"posts":[)") + c.postObject + "," +
                                 QByteArray(c.postObject).replace(":5", ":6") +
                                 R"(],"pagination":{"total":12,"page":2,"total_pages":2,"extra":"kept"}})";
        server.reply(200, reply);
        const ListResult result = runTask(c.load(client(), "ana", 2, ""));
        const auto &r = server.last();
        // The loader passes a page but no page size, so per_page=10 comes from the client. The
        // empty search leaves no parameter behind.
        EXPECT_EQ(r.requestLine(), QByteArray("GET ") + c.prefix + "ana?page=2&per_page=10");
        EXPECT_EQ(r.header("Authorization"), kBearer);
        EXPECT_EQ(r.hasHeader("Accept"), c.acceptJson);
        if (c.acceptJson) {
            EXPECT_EQ(r.header("Accept"), "application/json");
        }
        EXPECT_FALSE(r.hasHeader("Content-Type"));
        EXPECT_EQ(result.ids, (std::vector<qint64>{5, 6}));
        // The pagination is handed on whole, including a key the client has no use for.
        EXPECT_EQ(result.pagination, parse(R"({"total":12,"page":2,"total_pages":2,"extra":"kept"})"));

        // The user name is one path segment; the search reaches the backend whole.
        server.reply(200, R"({"posts":[],"pagination":{}})");
        EXPECT_TRUE(runTask(c.load(client(), QString::fromUtf8("ana maría/x"), 1, "a&b #c")).ids.empty());
        EXPECT_EQ(server.last().requestLine(),
                  QByteArray("GET ") + c.prefix + "ana%20mar%C3%ADa%2Fx?page=1&per_page=10&search=a%26b%20%23c");
    }
}

TEST_F(WpPostsTest, UserListFailures)
{
    for (const ListCase &c : listCases()) {
        SCOPED_TRACE(c.name);
        for (int status : {201, 404, 500}) {
            server.reply(status, R"({"posts":[],"pagination":{}})");
            EXPECT_EQ(errorOf(c.load(client(), "ana", 1, "")), c.errorPrefix + QString::number(status));
        }
        // Both keys are required and have a fixed shape: posts must be a list of objects and
        // pagination an object. An empty list with an empty object is still accepted, as the
        // request test above shows.
        const QByteArray unreadable[] = {
            "not json",
            "[]",
            R"({"pagination":{}})",
            R"({"posts":{},"pagination":{}})",
            R"({"posts":[]})",
            R"({"posts":[],"pagination":[]})",
            R"({"posts":[1],"pagination":{}})",
            QByteArray(R"({"posts":[)") + c.badPost + R"(],"pagination":{}})",
        };
        for (const QByteArray &body : unreadable) {
            server.reply(200, body);
            EXPECT_THROW(runTask(c.load(client(), "ana", 1, "")), ApiError) << body.constData();
        }
        EXPECT_THROW(runTask(c.load(unreachable(), "ana", 1, "")), NetworkError);
    }
}

// ---------------------------------------------------------------- today

TEST_F(WpPostsTest, TodayReadsTrainingAndDietWhenPresent)
{
    server.reply(200, QByteArray(R"({"training":)") + kTrainingObject + R"(,"diet":)" + kDietObject + "}");
    const TodayData both = runTask(client().wpGetTodayData());
    const auto &r = server.last();
    EXPECT_EQ(r.requestLine(), "GET /wp-json/trevalo/v2/today");
    EXPECT_EQ(r.header("Authorization"), kBearer);
    // This GET does announce a JSON content type and sends no Accept header, the reverse of the
    // feed request.
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_FALSE(r.hasHeader("Accept"));
    // Fatal, because both optionals are dereferenced next.
    ASSERT_TRUE(both.training && both.diet);
    EXPECT_EQ(both.training->postTitle, QString("Push"));
    EXPECT_EQ(both.diet->postId, 2);

    // A null value and a missing key mean the same: there is nothing for today.
    server.reply(200, R"({"training":null})");
    const TodayData none = runTask(client().wpGetTodayData());
    EXPECT_FALSE(none.training);
    EXPECT_FALSE(none.diet);
}

TEST_F(WpPostsTest, TodayFailuresAllCarryTheSameText)
{
    const QString text = "Failed to load today's data";
    for (int status : {201, 404, 500}) {
        server.reply(status, "{}");
        EXPECT_EQ(errorOf(client().wpGetTodayData()), text) << status;
    }
    // Null is allowed for a part, but false or a badly typed post is not.
    for (const char *body : {"oops", "[]", R"({"training":false})", R"({"diet":{"post_id":"2"}})"}) {
        server.reply(200, body);
        EXPECT_EQ(errorOf(client().wpGetTodayData()), text) << body;
    }
    // errorOf() catches ApiError alone, so this line and the next hold together only if
    // NetworkError derives from ApiError. Handlers that tell the two apart must therefore catch
    // NetworkError first.
    EXPECT_EQ(errorOf(unreachable().wpGetTodayData()), text);
    EXPECT_THROW(runTask(unreachable().wpGetTodayData()), NetworkError);
}

// ---------------------------------------------------------------- current plan, day and meal

TEST_F(WpPostsTest, TodayRequestsWithoutAReplyInTimeFailAndChangeNothing)
{
    using namespace std::chrono_literals;
    // The limit applies beyond this client, so it is set back at the end of the test for those
    // that follow.
    setTodayReplyLimit(150ms);
    server.reply(RecordingServer::CannedReply{200, R"({"training":null,"diet":null})", "application/json", 1000});
    EXPECT_THROW(runTask(client().wpGetTodayData()), NetworkError);

    // Starts from a value other than the "3" sent below, so that a wrongly stored update would be
    // visible.
    globalCurrentUser.userCurrentTrainingDay = QStringLiteral("2");
    // The answer comes at 600, well past the limit of 150 but within the 800 waited below, so a
    // late success has time to do harm if it isn't ignored.
    server.reply(RecordingServer::CannedReply{200, "{}", "application/json", 600});
    EXPECT_FALSE(runTask(client().wpUpdateCurrentDayAndMeal(QStringLiteral("3"), std::nullopt)));
    // The late success never reaches the user record.
    nothingHappensFor(800);
    EXPECT_EQ(globalCurrentUser.userCurrentTrainingDay, QStringLiteral("2"));
    setTodayReplyLimit(30s);
}

// Snapshot of the four plan fields. The defaulted comparison covers them all, so a call that
// touches a field it shouldn't is caught as well.
struct PlanValues {
    std::optional<QString> training, day, diet, meal;
    bool operator==(const PlanValues &) const = default;
};

PlanValues currentPlan()
{
    // Filled by position, so the order must follow the members: training, day, diet, meal.
    return {globalCurrentUser.userCurrentTraining, globalCurrentUser.userCurrentTrainingDay,
            globalCurrentUser.userCurrentDiet, globalCurrentUser.userCurrentDietMeal};
}

void setCurrentPlan(const PlanValues &plan)
{
    globalCurrentUser.userCurrentTraining = plan.training;
    globalCurrentUser.userCurrentTrainingDay = plan.day;
    globalCurrentUser.userCurrentDiet = plan.diet;
    globalCurrentUser.userCurrentDietMeal = plan.meal;
}

TEST_F(WpPostsTest, PlanSettersSendGivenValuesAndStoreThemOnSuccess)
{
    // Day and meal start away from "1" so that a reset can be seen. Pinning a training sets the
    // day back to "1" and leaves the diet side alone: 10, 3, 20, 4 becomes 11, 1, 20, 4. Pinning a
    // diet resets the meal in the same way, while stepping changes just the given day or meal.
    const PlanValues before{QString("10"), QString("3"), QString("20"), QString("4")};
    struct Case {
        const char *name;
        std::function<QCoro::Task<bool>(WordpressConnection)> run;
        const char *line;
        const char *body;
        PlanValues after;
    } cases[] = {
        {"pin training", [](WordpressConnection c) -> QCoro::Task<bool> { co_return co_await c.wpUpdateFixedTrainingAndDiet(QString("11"), {}); },
         "PUT /wp-json/trevalo/v2/set-fixed-training-diet", R"({"user_current_training":"11"})",
         {QString("11"), QString("1"), QString("20"), QString("4")}},
        {"pin diet", [](WordpressConnection c) -> QCoro::Task<bool> { co_return co_await c.wpUpdateFixedTrainingAndDiet({}, QString("21")); },
         "PUT /wp-json/trevalo/v2/set-fixed-training-diet", R"({"user_current_diet":"21"})",
         {QString("10"), QString("3"), QString("21"), QString("1")}},
        {"pin both",
         [](WordpressConnection c) -> QCoro::Task<bool> { co_return co_await c.wpUpdateFixedTrainingAndDiet(QString("11"), QString("21")); },
         "PUT /wp-json/trevalo/v2/set-fixed-training-diet",
         R"({"user_current_training":"11","user_current_diet":"21"})",
         {QString("11"), QString("1"), QString("21"), QString("1")}},
        {"step day", [](WordpressConnection c) -> QCoro::Task<bool> { co_return co_await c.wpUpdateCurrentDayAndMeal(QString("2"), {}); },
         "PUT /wp-json/trevalo/v2/set-current-day-meal", R"({"trainingday":"2"})",
         {QString("10"), QString("2"), QString("20"), QString("4")}},
        {"step meal", [](WordpressConnection c) -> QCoro::Task<bool> { co_return co_await c.wpUpdateCurrentDayAndMeal({}, QString("1")); },
         "PUT /wp-json/trevalo/v2/set-current-day-meal", R"({"dietmeal":"1"})",
         {QString("10"), QString("3"), QString("20"), QString("1")}},
        {"step both", [](WordpressConnection c) -> QCoro::Task<bool> { co_return co_await c.wpUpdateCurrentDayAndMeal(QString("5"), QString("6")); },
         "PUT /wp-json/trevalo/v2/set-current-day-meal", R"({"trainingday":"5","dietmeal":"6"})",
         {QString("10"), QString("5"), QString("20"), QString("6")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left its own values behind, so each one starts again from the same
        // plan.
        setCurrentPlan(before);
        // Not JSON on purpose: success is judged by the status and the reply body is ignored.
        server.reply(200, "not read");
        EXPECT_TRUE(runTask(c.run(client())));
        const auto &r = server.last();
        EXPECT_EQ(r.requestLine(), c.line);
        EXPECT_EQ(r.header("Authorization"), kBearer);
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        // Compared as raw bytes, so a value that wasn't given must be left out and not sent as
        // null.
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(currentPlan(), c.after);

        // Every failure answers false and changes nothing.
        for (int status : {201, 404, 500}) {
            // Set again for each status, so that one wrong change doesn't carry over into the next
            // check.
            setCurrentPlan(before);
            server.reply(status, "{}");
            EXPECT_FALSE(runTask(c.run(client()))) << status;
            EXPECT_EQ(currentPlan(), before);
        }
        EXPECT_FALSE(runTask(c.run(unreachable())));
        EXPECT_EQ(currentPlan(), before);
    }
}

// ---------------------------------------------------------------- training and diet writes

struct WriteCase {
    const char *name;
    // The recipient is left to the test, because the same write must notify a customer but stay
    // silent for the signed-in user.
    std::function<QCoro::Task<bool>(WordpressConnection, std::optional<QString> recipient)> run;
    const char *line;
    const char *body; // nullptr: no body
    // The message expected when the recipient is someone other than the signed-in user "ana".
    const char *notification;
};

const std::vector<WriteCase> &writeCases()
{
    // Create and update send the same body. It holds the recipient "bea", so it fits just those
    // tests that pass that name.
    static const char *const trainingBody =
        R"({"post_id":42,"training_title":"Push","training_instructions":"","training_user_recipient":"bea",)"
        R"("training_type":"Fuerza","training_days":[{"day_name":"Lunes","exercises":[{"exercise_id":10,"reps":"12-10"}]}]})";
    // The literal is split after \xba because a hex escape takes in every hex digit that follows,
    // and the "c" and "a" of "car" are hex digits.
    static const char *const dietBody =
        "{\"post_id\":43,\"diet_title\":\"Cut\",\"diet_instructions\":\"Sin az\xc3\xba"
        "car\",\"diet_user_recipient\":\"bea\",\"diet_type\":\"Volumen\",\"diet_meals\":[{\"diet_meal_name\":"
        "\"Desayuno\",\"diet_meal_options\":[{\"diet_meal_foods\":[{\"diet_food_id\":5,\"diet_food_amount\":\"80\"}]}]}]}";
    // Create posts to the bare collection path, while update and delete put the id from the sample
    // post, 42 or 43, at the end.
    static const std::vector<WriteCase> cases{
        {"create training",
         [](WordpressConnection c, std::optional<QString> to) -> QCoro::Task<bool> { co_return co_await c.wpCreateTraining(sampleTraining(to)); },
         "POST /wp-json/custom/v1/training", trainingBody, "Your trainer 'ana' created a new training: 'Push'"},
        {"update training",
         [](WordpressConnection c, std::optional<QString> to) -> QCoro::Task<bool> { co_return co_await c.wpUpdateTraining(sampleTraining(to)); },
         "PUT /wp-json/custom/v1/training/42", trainingBody, "Your trainer 'ana' edited your training: 'Push'"},
        {"delete training",
         [](WordpressConnection c, std::optional<QString> to) -> QCoro::Task<bool> { co_return co_await c.wpDeleteTraining(sampleTraining(to)); },
         "DELETE /wp-json/custom/v1/training/42", nullptr, "Your trainer 'ana' deleted your training: 'Push'"},
        {"create diet", [](WordpressConnection c, std::optional<QString> to) -> QCoro::Task<bool> { co_return co_await c.wpCreateDiet(sampleDiet(to)); },
         "POST /wp-json/custom/v1/diet", dietBody, "Your trainer 'ana' created a new diet: 'Cut'"},
        {"update diet", [](WordpressConnection c, std::optional<QString> to) -> QCoro::Task<bool> { co_return co_await c.wpUpdateDiet(sampleDiet(to)); },
         "PUT /wp-json/custom/v1/diet/43", dietBody, "Your trainer 'ana' edited your diet: 'Cut'"},
        {"delete diet", [](WordpressConnection c, std::optional<QString> to) -> QCoro::Task<bool> { co_return co_await c.wpDeleteDiet(sampleDiet(to)); },
         "DELETE /wp-json/custom/v1/diet/43", nullptr, "Your trainer 'ana' deleted your diet: 'Cut'"},
    };
    return cases;
}

TEST_F(WpPostsTest, PostWriteForACustomerNotifiesThem)
{
    for (const WriteCase &c : writeCases()) {
        SCOPED_TRACE(c.name);
        // Starts the count afresh, so that index 0 is this case's write and index 1 its
        // notification.
        server.clear();
        server.reply(200, "not read");
        EXPECT_TRUE(runTask(c.run(client(), QString("bea"))));
        ASSERT_FALSE(server.requests().empty());
        // Read by index and not through last(), since the notification may already have arrived as
        // the latest request.
        const auto &r = server.requests()[0];
        EXPECT_EQ(r.requestLine(), c.line);
        EXPECT_EQ(r.header("Authorization"), kBearer);
        EXPECT_FALSE(r.hasHeader("Accept"));
        if (c.body) {
            EXPECT_EQ(r.header("Content-Type"), "application/json");
            EXPECT_EQ(r.body, c.body);
        } else {
            EXPECT_FALSE(r.hasHeader("Content-Type"));
            EXPECT_TRUE(r.body.isEmpty());
        }
        expectNotification(1, "bea", "Trainer", QString::fromUtf8(c.notification));
        // Two requests are the whole exchange: the write and one notification.
        EXPECT_FALSE(moreRequestsThan(2));
    }
}

TEST_F(WpPostsTest, PostWriteForTheSignedInUserNotifiesNobody)
{
    for (const WriteCase &c : writeCases()) {
        SCOPED_TRACE(c.name);
        server.clear();
        // "ana" is the signed-in user, and people aren't notified of their own changes.
        EXPECT_TRUE(runTask(c.run(client(), QString("ana"))));
        EXPECT_FALSE(moreRequestsThan(1));
    }
}

TEST_F(WpPostsTest, PostWriteFailuresAnswerFalseAndNotifyNobody)
{
    for (const WriteCase &c : writeCases()) {
        SCOPED_TRACE(c.name);
        server.clear();
        // The server isn't cleared between the statuses, so three failed writes leave three
        // requests and a fourth would be an unwanted notification.
        for (int status : {201, 404, 500}) {
            server.reply(status, "{}");
            EXPECT_FALSE(runTask(c.run(client(), QString("bea")))) << status;
        }
        EXPECT_FALSE(moreRequestsThan(3));
        EXPECT_FALSE(runTask(c.run(unreachable(), QString("bea"))));
    }
}

TEST_F(WpPostsTest, FailedNotificationLeavesTheWriteSuccessful)
{
    // Replies are used in the order they are queued, so the write gets 200 and the notification
    // that follows gets 500.
    server.reply(200, "{}");
    server.reply(500, "{}"); // the notification
    EXPECT_TRUE(runTask(client().wpUpdateTraining(sampleTraining(QString("bea")))));
    ASSERT_TRUE(server.waitForRequests(2, 20000));
    EXPECT_EQ(server.requests()[1].requestLine(), kNotificationLine);
}

TEST_F(WpPostsTest, PostWithoutIdIsAddressedWithZero)
{
    // Addressed to the signed-in user so that no notification follows. Otherwise last() could
    // return that instead of the write.
    const PostFields mine{.userRecipientName = QString("ana")};
    // No reply is queued in this test, so the calls rely on the server's default answer counting
    // as success.
    EXPECT_TRUE(runTask(client().wpUpdateTraining(Training(Training::Args{.post = mine}))));
    EXPECT_EQ(server.last().requestLine(), "PUT /wp-json/custom/v1/training/0");
    // Unset texts go out as empty strings and unset days as an empty list; nothing is dropped or
    // sent as null.
    EXPECT_EQ(server.last().body,
              R"({"post_id":0,"training_title":"","training_instructions":"","training_user_recipient":"ana",)"
              R"("training_type":"","training_days":[]})");
    EXPECT_TRUE(runTask(client().wpDeleteDiet(Diet(Diet::Args{.post = mine}))));
    EXPECT_EQ(server.last().requestLine(), "DELETE /wp-json/custom/v1/diet/0");
    EXPECT_TRUE(runTask(client().wpDeleteCheck(Check())));
    EXPECT_EQ(server.last().requestLine(), "DELETE /wp-json/custom/v1/check/0");
}

TEST_F(WpPostsTest, NotificationBuildersIgnoreOtherKinds)
{
    // With a confirmed and named trainer in place, the check notifications below can be held back
    // only because of their kind.
    globalCurrentUser.userStatusPersonalTrainer = QString("confirmed");
    globalCurrentUser.userPersonalTrainerName = QString("carlos");
    auto c = client();
    // The kind is matched with its exact case: "create" is ignored although a created post does
    // notify.
    for (const char *kind : {"", "Copy", "create"}) {
        c.sendNotificationTraining(sampleTraining(QString("bea")), kind);
        c.sendNotificationDiet(sampleDiet(QString("bea")), kind);
        c.sendNotificationCheck(kind);
    }
    // Known kinds elsewhere, but checks notify on creation alone.
    c.sendNotificationCheck("Update");
    c.sendNotificationCheck("Delete");
    EXPECT_FALSE(moreRequestsThan(0));

    // A post without a title is named with the empty text.
    c.sendNotificationTraining(Training(Training::Args{.post = {.userRecipientName = QString("bea")}}), "Delete");
    expectNotification(0, "bea", "Trainer", "Your trainer 'ana' deleted your training: ''");
}

// ---------------------------------------------------------------- checks

std::vector<std::pair<QByteArray, QByteArray>> textFields(const std::vector<BodyPart> &parts)
{
    // Leaves out uploads and keeps the order, so comparing with kCheckFields checks the sequence
    // as well as the values.
    std::vector<std::pair<QByteArray, QByteArray>> out;
    for (const BodyPart &p : parts) {
        if (!p.fileName)
            out.emplace_back(p.name, p.body);
    }
    return out;
}

// The complete text part of a check form, in sending order. Unset fields are present with an empty
// value, the id is written as text, and the two stored photos are joined into one bracketed value
// with a comma and a space between them.
const std::vector<std::pair<QByteArray, QByteArray>> kCheckFields{
    {"post_id", "44"},
    {"post_title", "May"},
    {"created_date", ""},
    {"modified_date", ""},
    {"author_name", ""},
    {"author_avatar", ""},
    {"user_recipient_name", ""},
    {"user_recipient_avatar", ""},
    {"post_description", ""},
    {"check_weight", "80.5"},
    {"check_neck", ""},
    {"check_chest", ""},
    {"check_biceps", ""},
    {"check_forearm", ""},
    {"check_waist", ""},
    {"check_hip", ""},
    {"check_thigh", ""},
    {"check_calf", ""},
    {"check_photos", "[https://img/a.jpg, https://img/b.jpg]"},
};

// Adds real photo files on disk to the request helpers. The folder belongs to the fixture, so each
// test gets a new one and it is removed when the fixture is destroyed.
class WpChecksTest : public WpPostsTest {
protected:
    void SetUp() override
    {
        WpPostsTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("photos"));
        // Lies in a subfolder so that the upload test can show that the bare file name is sent and
        // not the path.
        front = dir.filePath("photos/front.jpg");
        side = dir.filePath("side.png");
        // The length is given because the data holds a null byte: read as a C string it would stop
        // after two bytes. The eight are ff, d8, 00 and the five letters of "front".
        write(front, QByteArray("\xff\xd8\0front", 8));
        write(side, "side bytes");
    }

    // Returns nothing because ASSERT_TRUE needs a void function. The file is flushed and closed
    // when f goes out of scope, before a test reads it.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
    QString front, side;
};

TEST_F(WpChecksTest, CreateAndUpdateSendTextFieldsThenPhotos)
{
    // Unlike trainings and diets, a check is updated with POST, and just the id in the path sets
    // it apart from a create.
    struct Case {
        const char *name;
        std::function<QCoro::Task<bool>(WordpressConnection, QStringList)> run;
        const char *line;
    } cases[] = {
        {"create", [](WordpressConnection c, QStringList p) -> QCoro::Task<bool> { co_return co_await c.wpCreateCheck(sampleCheck(), p); },
         "POST /wp-json/custom/v1/check"},
        {"update", [](WordpressConnection c, QStringList p) -> QCoro::Task<bool> { co_return co_await c.wpUpdateCheck(sampleCheck(), p); },
         "POST /wp-json/custom/v1/check/44"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.reply(200, "not read");
        // Without photos the request is still multipart and not JSON.
        EXPECT_TRUE(runTask(c.run(client(), {})));
        const auto &r = server.last();
        EXPECT_EQ(r.requestLine(), c.line);
        EXPECT_EQ(r.header("Authorization"), kBearer);
        EXPECT_FALSE(r.hasHeader("Accept"));
        EXPECT_TRUE(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
        auto parts = multipartParts(r);
        EXPECT_EQ(textFields(parts), kCheckFields);
        EXPECT_EQ(parts.size(), kCheckFields.size()); // no file parts
        for (const BodyPart &p : parts)
            EXPECT_TRUE(p.contentType.isEmpty()) << p.name.constData();

        server.reply(200, "{}");
        EXPECT_TRUE(runTask(c.run(client(), {front, side})));
        parts = multipartParts(server.last());
        // Fatal, because the two parts after the text fields are indexed next.
        ASSERT_EQ(parts.size(), kCheckFields.size() + 2);
        EXPECT_EQ(textFields(parts), kCheckFields);
        // Uploads come after all text fields and in the order of the given paths.
        const BodyPart &first = parts[kCheckFields.size()];
        const BodyPart &second = parts[kCheckFields.size() + 1];
        EXPECT_EQ(first.name, "check_photos[]");
        // Comparing the optional itself also fails when the part has no file name at all.
        EXPECT_EQ(first.fileName, QByteArray("front.jpg"));
        EXPECT_EQ(first.contentType, "application/octet-stream");
        // The explicit length makes the comparison cover the bytes after the null, so a truncated
        // upload is noticed.
        EXPECT_EQ(first.body, QByteArray("\xff\xd8\0front", 8));
        EXPECT_EQ(second.name, "check_photos[]");
        EXPECT_EQ(second.fileName, QByteArray("side.png"));
        EXPECT_EQ(second.body, "side bytes");
    }
}

TEST_F(WpChecksTest, FailuresAnswerFalse)
{
    using Run = std::function<QCoro::Task<bool>(WordpressConnection)>;
    const QString photo = front;
    const Run runs[] = {
        [](WordpressConnection c) -> QCoro::Task<bool> { co_return co_await c.wpCreateCheck(sampleCheck(), {}); },
        [](WordpressConnection c) -> QCoro::Task<bool> { co_return co_await c.wpUpdateCheck(sampleCheck(), {}); },
        [](WordpressConnection c) -> QCoro::Task<bool> { co_return co_await c.wpDeleteCheck(sampleCheck()); },
    };
    for (const Run &run : runs) {
        for (int status : {201, 404, 500}) {
            server.reply(status, "{}");
            EXPECT_FALSE(runTask(run(client()))) << status;
        }
        EXPECT_FALSE(runTask(run(unreachable())));
    }

    // An unreadable photo stops the request before anything is sent.
    server.clear();
    const QString gone = dir.filePath("gone.jpg");
    // The first photo can be read and the second can't, yet nothing may be sent: one bad file
    // stops the whole check, with no partial upload.
    EXPECT_FALSE(runTask(client().wpCreateCheck(sampleCheck(), {photo, gone})));
    EXPECT_FALSE(runTask(client().wpUpdateCheck(sampleCheck(), {gone})));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(WpChecksTest, DeleteSendsNoBody)
{
    EXPECT_TRUE(runTask(client().wpDeleteCheck(sampleCheck())));
    const auto &r = server.last();
    EXPECT_EQ(r.requestLine(), "DELETE /wp-json/custom/v1/check/44");
    EXPECT_EQ(r.header("Authorization"), kBearer);
    EXPECT_FALSE(r.hasHeader("Content-Type"));
    EXPECT_TRUE(r.body.isEmpty());
}

TEST_F(WpChecksTest, OnlyACreatedCheckNotifiesAConfirmedTrainer)
{
    globalCurrentUser.userPersonalTrainerName = QString("carlos");

    // The trainer's name stays set for the whole test, so from here on the status and the kind of
    // write decide whether a notification goes out.
    globalCurrentUser.userStatusPersonalTrainer = QString("confirmed");
    EXPECT_TRUE(runTask(client().wpCreateCheck(sampleCheck(), {})));
    expectNotification(1, "carlos", "Customer", "Customer 'ana' created a new check");
    EXPECT_FALSE(moreRequestsThan(2));

    server.clear();
    EXPECT_TRUE(runTask(client().wpUpdateCheck(sampleCheck(), {})));
    EXPECT_TRUE(runTask(client().wpDeleteCheck(sampleCheck())));
    // The update and the delete account for two requests, so a third would be a notification.
    EXPECT_FALSE(moreRequestsThan(2));

    server.clear();
    server.reply(500, "{}");
    EXPECT_FALSE(runTask(client().wpCreateCheck(sampleCheck(), {})));
    EXPECT_FALSE(moreRequestsThan(1));

    // A trainer who is still pending, or has no status, isn't told, even though the name is known
    // and the check itself is created.
    for (const std::optional<QString> &status : {std::optional<QString>(QString("pending")),
                                                 std::optional<QString>()}) {
        server.clear();
        globalCurrentUser.userStatusPersonalTrainer = status;
        EXPECT_TRUE(runTask(client().wpCreateCheck(sampleCheck(), {})));
        EXPECT_FALSE(moreRequestsThan(1));
    }
}

} // namespace

} // namespace test_wp_posts

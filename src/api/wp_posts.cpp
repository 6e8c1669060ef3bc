/*
 * Sends requests for training, diet and check posts, turns the JSON replies into model objects,
 * and notifies the other person after certain changes. Reads pass from a built request through a
 * status check to a reader that refuses a reply of the wrong shape as a whole. Writes return false
 * when the server does not accept them; only after acceptance do they change the shared current
 * user or send a notification. The pinned training and diet, with their current day and meal, are
 * mirrored in that shared user, so the order of sending first and assigning afterwards matters.
 */
#include "api/wordpress_connection.h"

#include "api/api_error.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "model/json_read.h"

namespace trevalo {

namespace {

// Shared by the load of today's data and the update of the current day and meal, so changing it
// affects both.
std::chrono::milliseconds gTodayReplyLimit = std::chrono::seconds(30);

using jsonread::typeName;

// A post id as one path segment: decimal, 0 for a post not yet saved.
QByteArray idSegment(const Post &post)
{
    // The id is optional: 42 gives "42", and an absent id gives "0" instead of stopping the call.
    return http::encode(QString::number(post.postId.value_or(0)));
}

// Runs a reader over a decoded reply; a reply of the wrong shape becomes an
// ApiError like any other unreadable reply.
template <typename Read>
auto readReply(Read &&read) -> decltype(read())
{
    // The reader runs inside this try before the function returns, so a lambda passed here may
    // capture the caller's locals by reference. Exceptions other than RecordReadError pass through
    // unchanged.
    try {
        return read();
    } catch (const RecordReadError &e) {
        throw ApiError(QStringLiteral("Unexpected reply: %1").arg(QString::fromStdString(e.what())));
    }
}

// Keeps the order of the reply. Posts of other kinds are left out, so the result can be shorter
// than the reply, but one unreadable training, diet or check fails the whole feed.
std::vector<std::shared_ptr<Post>> readFeed(const Json &reply)
{
    if (!reply.is_array())
        throw JsonTypeError({}, "expected a list of posts, found " + typeName(reply));
    std::vector<std::shared_ptr<Post>> posts;
    std::size_t index = 0;
    for (const Json &element : reply) {
        // Counted before anything is skipped, so the position is the one in the reply, not in the
        // result: if element 0 is of an unknown kind and element 1 is a broken diet, the error
        // names [1].
        const std::string at = '[' + std::to_string(index++) + ']';
        if (!element.is_object())
            throw JsonTypeError(at, "expected an object, found " + typeName(element));
        // An object without a textual kind is passed over, whereas an element that is not an
        // object has already failed the feed.
        const Json *type = jsonread::field(element, "post_type");
        if (!type || !type->is_string())
            continue;
        const auto &kind = type->get_ref<const std::string &>();
        try {
            if (kind == "training")
                posts.push_back(std::make_shared<Training>(Training::fromJson(element)));
            else if (kind == "diet")
                posts.push_back(std::make_shared<Diet>(Diet::fromJson(element)));
            else if (kind == "check")
                posts.push_back(std::make_shared<Check>(Check::fromJson(element)));
            // Any other kind is not shown in the feed.
        } catch (const RecordReadError &e) {
            // Thrown again with the element's position, since the model's own reader knows only
            // the single post and not where it stood in the list.
            throw JsonTypeError(e.pathIn(at), e.problem());
        }
    }
    return posts;
}

// The reader is a plain function pointer, so the same code serves each post type through its
// static fromJson.
template <typename T>
PostPage<T> readPostPage(const Json &reply, T (*read)(const Json &))
{
    // The checks run from the outside in: the reply must be an object before its keys are looked
    // up. A missing "posts" or "pagination" is an error, so a malformed reply is not mistaken for
    // a page without posts.
    jsonread::requireObject(reply);
    const Json *posts = jsonread::field(reply, "posts");
    if (!posts)
        throw JsonTypeError("posts", "missing");
    const Json *pagination = jsonread::field(reply, "pagination");
    if (!pagination)
        throw JsonTypeError("pagination", "missing");
    // Only its being an object is checked here; its members are passed on without being looked at.
    jsonread::requireObject(*pagination, "pagination");
    PostPage<T> page;
    page.posts = jsonread::objectList<T>(reply, "posts", read);
    page.pagination = *pagination;
    return page;
}

// Request and prefix are taken by value because the coroutine still needs them after the caller's
// expressions are gone. The prefix ends up in front of the status, as in "Error al cargar dietas:
// 404".
template <typename T>
QCoro::Task<PostPage<T>> loadPostPage(http::Request request, QString errorPrefix, T (*read)(const Json &))
{
    // Set here so that each per-user list gets the same size limit, whoever built the request.
    request.maxReplyBytes = http::kListReplyBytes;
    const http::Reply reply = co_await http::send(std::move(request));
    if (reply.status != 200)
        throw ApiError(errorPrefix + QString::number(reply.status));
    const Json body = reply.json();
    co_return readReply([&] { return readPostPage<T>(body, read); });
}

} // namespace

// Each filter is optional, and one that is absent or empty is left out of the query. The page is
// sent whenever it has a value, even 0.
QCoro::Task<std::vector<std::shared_ptr<Post>>> WordpressConnection::wpGetAllPostsWithVisibility(
    QStringList postTypes, std::optional<QString> search, std::optional<QString> user, std::optional<int> page)
{
    std::vector<std::pair<QString, QString>> parameters;
    if (page)
        parameters.emplace_back(QStringLiteral("page"), QString::number(*page));
    // All kinds travel in one parameter: "training" and "diet" become "training,diet".
    if (!postTypes.isEmpty())
        parameters.emplace_back(QStringLiteral("post_types"), postTypes.join(u','));
    if (search && !search->isEmpty())
        parameters.emplace_back(QStringLiteral("search"), *search);
    if (user && !user->isEmpty())
        parameters.emplace_back(QStringLiteral("user"), *user);

    http::Request r = request(http::Verb::Get, "/wp-json/trevalo/v2/social" + http::query(parameters));
    addAcceptJson(r);
    addBearer(r);
    r.maxReplyBytes = http::kListReplyBytes;
    const http::Reply reply = co_await http::send(std::move(r));
    if (reply.status != 200)
        throw ApiError(QStringLiteral("Error al cargar los posts: %1").arg(reply.status));
    // Kept in a named local because the reader below refers to it, and the posts are built from it
    // before it goes away.
    const Json body = reply.json();
    co_return readReply([&] { return readFeed(body); });
}

namespace {

// Builds path and query for one page of a user's posts, with a fixed page size of 10. Page 2 with
// an empty search yields page=2 and per_page=10 and no search parameter.
QByteArray userListTarget(const char *prefix, const QString &username, int page, const QString &search)
{
    std::vector<std::pair<QString, QString>> parameters{
        {QStringLiteral("page"), QString::number(page)},
        {QStringLiteral("per_page"), QStringLiteral("10")},
    };
    if (!search.isEmpty())
        parameters.emplace_back(QStringLiteral("search"), search);
    // The username is a path segment, so it is encoded on its own before it is joined to the
    // prefix.
    return prefix + http::encode(username) + http::query(parameters);
}

} // namespace

// Prepares only the target and the headers; loadPostPage sends the request and checks the status,
// as it does for diets and checks.
QCoro::Task<PostPage<Training>> WordpressConnection::wpGetTrainingsUser(QString username, int page, QString search)
{
    http::Request r =
        request(http::Verb::Get, userListTarget("/wp-json/trevalo/v2/trainings/", username, page, search));
    addBearer(r);
    co_return co_await loadPostPage<Training>(std::move(r), QStringLiteral("Error al cargar entrenamientos: "),
                                              &Training::fromJson);
}

QCoro::Task<PostPage<Diet>> WordpressConnection::wpGetDietsUser(QString username, int page, QString search)
{
    http::Request r = request(http::Verb::Get, userListTarget("/wp-json/trevalo/v2/diets/", username, page, search));
    addBearer(r);
    co_return co_await loadPostPage<Diet>(std::move(r), QStringLiteral("Error al cargar dietas: "), &Diet::fromJson);
}

QCoro::Task<PostPage<Check>> WordpressConnection::wpGetChecksUser(QString username, int page, QString search)
{
    http::Request r = request(http::Verb::Get, userListTarget("/wp-json/trevalo/v2/checks/", username, page, search));
    addAcceptJson(r);
    addBearer(r);
    co_return co_await loadPostPage<Check>(std::move(r), QStringLiteral("Error al cargar checks: "),
                                           &Check::fromJson);
}

// A reply without a training or a diet is valid and leaves that member as TodayData starts out.
// One that is present but unreadable fails the whole load, so no half-filled result is returned.
QCoro::Task<TodayData> WordpressConnection::wpGetTodayData()
{
    http::Request r = request(http::Verb::Get, "/wp-json/trevalo/v2/today");
    r.headers.emplace_back("Content-Type", "application/json");
    addBearer(r);
    r.timeout = gTodayReplyLimit;
    // The pinned training and diet, whole.
    r.maxReplyBytes = http::kListReplyBytes;

    // Every failure carries the same text; an unreachable backend stays a
    // NetworkError.
    const QString failed = QStringLiteral("Failed to load today's data");
    // Covers the reading as well as the sending, so a reply of the wrong shape ends in the same
    // text as a bad status.
    try {
        const http::Reply reply = co_await http::send(std::move(r));
        if (reply.status != 200)
            throw ApiError(failed);
        const Json body = reply.json();
        jsonread::requireObject(body);
        TodayData today;
        if (const Json *training = jsonread::field(body, "training"))
            today.training = Training::fromJson(*training);
        if (const Json *diet = jsonread::field(body, "diet"))
            today.diet = Diet::fromJson(*diet);
        co_return today;
    } catch (const NetworkError &) {
        // Handlers are tried in order, so this narrower one has to stand before the general one to
        // keep the error's type.
        throw NetworkError(failed);
    } catch (const std::exception &) {
        throw ApiError(failed);
    }
}

// An absent id means "leave as it is" and is not put in the body, so either one can be changed
// alone.
QCoro::Task<bool> WordpressConnection::wpUpdateFixedTrainingAndDiet(std::optional<QString> trainingID,
                                                                    std::optional<QString> dietID)
{
    Json body = Json::object();
    if (trainingID)
        body["user_current_training"] = toWire(*trainingID);
    if (dietID)
        body["user_current_diet"] = toWire(*dietID);
    http::Request r = request(http::Verb::Put, "/wp-json/trevalo/v2/set-fixed-training-diet");
    setJsonBody(r, std::move(body));
    addBearer(r);
    // If this throws, nothing below runs and the shared user keeps its old values, just as on
    // false.
    const bool ok = co_await http::sendExpectingOk(std::move(r));
    if (!ok)
        co_return false;

    // A newly pinned training starts at day "1", held as text. Passing only a diet leaves training
    // and day alone and sets the meal to "1" below.
    if (trainingID) {
        globalCurrentUser.userCurrentTraining = *trainingID;
        globalCurrentUser.userCurrentTrainingDay = QStringLiteral("1");
    }
    if (dietID) {
        globalCurrentUser.userCurrentDiet = *dietID;
        globalCurrentUser.userCurrentDietMeal = QStringLiteral("1");
    }
    co_return true;
}

// Day and meal are independent: only those given are sent, and only those are copied to the shared
// user once the server has accepted them.
QCoro::Task<bool> WordpressConnection::wpUpdateCurrentDayAndMeal(std::optional<QString> day,
                                                                 std::optional<QString> meal)
{
    Json body = Json::object();
    if (day)
        body["trainingday"] = toWire(*day);
    if (meal)
        body["dietmeal"] = toWire(*meal);
    http::Request r = request(http::Verb::Put, "/wp-json/trevalo/v2/set-current-day-meal");
    setJsonBody(r, std::move(body));
    addBearer(r);
    r.timeout = gTodayReplyLimit;
    const bool ok = co_await http::sendExpectingOk(std::move(r));
    if (!ok)
        co_return false;

    if (day)
        globalCurrentUser.userCurrentTrainingDay = *day;
    if (meal)
        globalCurrentUser.userCurrentDietMeal = *meal;
    co_return true;
}

// The training is taken by value because it is used again after the wait, for the notification.
QCoro::Task<bool> WordpressConnection::wpCreateTraining(Training training)
{
    http::Request r = request(http::Verb::Post, "/wp-json/custom/v1/training");
    setJsonBody(r, Training::getTrainingMap(training));
    addBearer(r);
    const bool ok = co_await http::sendExpectingOk(std::move(r));
    if (!ok)
        co_return false;
    sendNotificationTraining(training, QStringLiteral("Create"));
    co_return true;
}

QCoro::Task<bool> WordpressConnection::wpUpdateTraining(Training training)
{
    // The id selects the post to change; it comes from the training passed in, as the body does.
    http::Request r = request(http::Verb::Put, "/wp-json/custom/v1/training/" + idSegment(training));
    setJsonBody(r, Training::getTrainingMap(training));
    addBearer(r);
    const bool ok = co_await http::sendExpectingOk(std::move(r));
    if (!ok)
        co_return false;
    sendNotificationTraining(training, QStringLiteral("Update"));
    co_return true;
}

QCoro::Task<bool> WordpressConnection::wpDeleteTraining(Training training)
{
    http::Request r = request(http::Verb::Delete, "/wp-json/custom/v1/training/" + idSegment(training));
    addBearer(r);
    const bool ok = co_await http::sendExpectingOk(std::move(r));
    if (!ok)
        co_return false;
    // Recipient and title come from the local copy, so the notification can still be written after
    // the deletion.
    sendNotificationTraining(training, QStringLiteral("Delete"));
    co_return true;
}

// Follows the same order as for trainings: the notification goes out only after the server has
// accepted the diet.
QCoro::Task<bool> WordpressConnection::wpCreateDiet(Diet diet)
{
    http::Request r = request(http::Verb::Post, "/wp-json/custom/v1/diet");
    setJsonBody(r, Diet::getDietMap(diet));
    addBearer(r);
    const bool ok = co_await http::sendExpectingOk(std::move(r));
    if (!ok)
        co_return false;
    sendNotificationDiet(diet, QStringLiteral("Create"));
    co_return true;
}

QCoro::Task<bool> WordpressConnection::wpUpdateDiet(Diet diet)
{
    http::Request r = request(http::Verb::Put, "/wp-json/custom/v1/diet/" + idSegment(diet));
    setJsonBody(r, Diet::getDietMap(diet));
    addBearer(r);
    const bool ok = co_await http::sendExpectingOk(std::move(r));
    if (!ok)
        co_return false;
    sendNotificationDiet(diet, QStringLiteral("Update"));
    co_return true;
}

// No body is sent; the path alone says which diet goes.
QCoro::Task<bool> WordpressConnection::wpDeleteDiet(Diet diet)
{
    http::Request r = request(http::Verb::Delete, "/wp-json/custom/v1/diet/" + idSegment(diet));
    addBearer(r);
    const bool ok = co_await http::sendExpectingOk(std::move(r));
    if (!ok)
        co_return false;
    sendNotificationDiet(diet, QStringLiteral("Delete"));
    co_return true;
}

namespace {

// Text fields of the check, then one file part per new photo.
void setCheckBody(http::Request &request, const Check &check, const QStringList &photoPaths)
{
    // The text fields replace any already in the request, while the photos are appended. Two paths
    // give two parts both named "check_photos[]", which PHP gathers into one array; an empty list
    // sends the text fields alone.
    request.bodyKind = http::Request::BodyKind::Multipart;
    request.fields = Check::getCheckFormFields(check);
    for (const QString &path : photoPaths)
        request.files.push_back({QStringLiteral("check_photos[]"), path});
}

} // namespace

QCoro::Task<bool> WordpressConnection::wpCreateCheck(Check check, QStringList photoPaths)
{
    http::Request r = request(http::Verb::Post, "/wp-json/custom/v1/check");
    addBearer(r);
    setCheckBody(r, check, photoPaths);
    const bool ok = co_await http::sendExpectingOk(std::move(r));
    if (!ok)
        co_return false;
    // Tells the current user's trainer, if confirmed; the check itself is not needed for the text.
    sendNotificationCheck(QStringLiteral("Create"));
    co_return true;
}

QCoro::Task<bool> WordpressConnection::wpUpdateCheck(Check check, QStringList photoPaths)
{
    // A POST like the creation, told apart by the id in the path. PHP fills its form and file
    // arrays from a multipart body for POST only, so changing the verb would affect how the photos
    // arrive.
    http::Request r = request(http::Verb::Post, "/wp-json/custom/v1/check/" + idSegment(check));
    addBearer(r);
    setCheckBody(r, check, photoPaths);
    co_return co_await http::sendExpectingOk(std::move(r));
}

// Neither this nor the update notifies anyone; only a new check does.
QCoro::Task<bool> WordpressConnection::wpDeleteCheck(Check check)
{
    http::Request r = request(http::Verb::Delete, "/wp-json/custom/v1/check/" + idSegment(check));
    addBearer(r);
    co_return co_await http::sendExpectingOk(std::move(r));
}

// The kind must be exactly "Create", "Update" or "Delete"; the comparison is case-sensitive, and
// another value ends without a notification.
void WordpressConnection::sendNotificationTraining(const Training &training, const QString &kind)
{
    const QString me = currentUserName();
    const QString recipient = training.userRecipientName.value_or(QString());
    // A training made for oneself notifies nobody.
    if (recipient == me)
        return;
    const QString title = training.postTitle.value_or(QString());
    const S &s = S::current();
    QString text;
    if (kind == u"Create")
        text = s.notificationTrainerNewTraining(me, title);
    else if (kind == u"Update")
        text = s.notificationTrainerEditTraining(me, title);
    else if (kind == u"Delete")
        text = s.notificationTrainerDeleteTraining(me, title);
    else
        return;
    // The outcome is not awaited or returned, so the callers report only whether the training
    // itself was accepted.
    notifyWithoutWaiting(recipient, s.notificationTitleTrainer(), text);
}

// Applies the rules used for trainings, with the diet's own texts: no notification to oneself, and
// none for an unknown kind.
void WordpressConnection::sendNotificationDiet(const Diet &diet, const QString &kind)
{
    const QString me = currentUserName();
    const QString recipient = diet.userRecipientName.value_or(QString());
    if (recipient == me)
        return;
    const QString title = diet.postTitle.value_or(QString());
    const S &s = S::current();
    QString text;
    if (kind == u"Create")
        text = s.notificationTrainerNewDiet(me, title);
    else if (kind == u"Update")
        text = s.notificationTrainerEditDiet(me, title);
    else if (kind == u"Delete")
        text = s.notificationTrainerDeleteDiet(me, title);
    else
        return;
    notifyWithoutWaiting(recipient, s.notificationTitleTrainer(), text);
}

void WordpressConnection::sendNotificationCheck(const QString &kind)
{
    // Here the message goes from customer to trainer, so it depends on the status of that
    // relation: anything but "confirmed" sends nothing.
    if (kind != u"Create" || globalCurrentUser.userStatusPersonalTrainer != QStringLiteral("confirmed"))
        return;
    const S &s = S::current();
    notifyWithoutWaiting(globalCurrentUser.userPersonalTrainerName.value_or(QString()),
                         s.notificationTitleCustomer(), s.notificationCustomerNewCheck(currentUserName()));
}

std::chrono::milliseconds todayReplyLimit()
{
    return gTodayReplyLimit;
}

// Requests copy the limit when they are built, so a new value applies to later calls and not to
// one already under way.
void setTodayReplyLimit(std::chrono::milliseconds limit)
{
    gTodayReplyLimit = limit;
}

} // namespace trevalo

// The social feed, the per-user lists, "Today", pinned plans and the writes
// of trainings, diets and checks.
#include "backend.h"

#include "database.h"
#include "fields.h"
#include "uploads.h"

#include <QRegularExpression>

namespace trevalo::server {

namespace {

// Answers the feed, the per-user lists and "Today", and writes trainings, diets, checks and the
// user's pins. Reads build an SQL condition and its bound values side by side, and visibleTo()
// takes the reader's id three times. Writes check the body first, then open a transaction for the
// ownership and recipient checks that belong to the write, and commit before answering. Calls such
// as badRequest, notFound and forbidden must not return, since the code after them relies on the
// condition they guard. Training and diet plans are stored as JSON in the post's content; a check
// stores its measures there and its photos as files named by check_photos rows.
constexpr int kFeedPage = 50;
constexpr int kMaxPhotos = 12;

// The empty first entry lets a plan come without a type: savePlan turns a type that was left out
// into an empty text before it looks it up here.
const QStringList kTrainingTypes{"", "Iniciación", "Definición", "Tonificación", "Musculación"};
const QStringList kDietTypes{"", "Iniciación", "Definición", "Mantenimiento", "Volumen"};
// These names are both the form fields saveCheck accepts and the keys of the stored content.
// newestWeighing reads check_weight out of stored checks by name, so a change here has to be
// matched there and in existing rows.
const char *const kMeasures[] = {"check_weight", "check_neck",  "check_chest", "check_biceps", "check_forearm",
                                 "check_waist",  "check_hip",   "check_thigh", "check_calf"};

// Values are bound in list order, so the list must follow the order of the question marks in the
// statement. A clause added to the SQL needs its values appended at the same moment.
void bindAll(Sql &sql, const QVariantList &values)
{
    for (const QVariant &v : values)
        sql.bind(v);
}

// A missing or null key counts as an empty list, while any other non-list is refused. The result
// is a reference into the given object or to the shared empty list, so the object must outlive the
// loop that walks it. The size is checked before the elements are looked at.
const Json &arrayAt(const Json &object, const char *key, std::size_t maxSize)
{
    static const Json empty = Json::array();
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return empty;
    if (!found->is_array())
        badRequest(QStringLiteral("\"%1\" must be a list").arg(QLatin1String(key)));
    if (found->size() > maxSize)
        badRequest(QStringLiteral("\"%1\" has more than %2 entries").arg(QLatin1String(key)).arg(maxSize));
    for (const Json &element : *found) {
        if (!element.is_object())
            badRequest(QStringLiteral("\"%1\" must hold objects").arg(QLatin1String(key)));
    }
    return *found;
}

// The stored (read-shape) content of a training write body.
Json trainingContent(const Json &body)
{
    Json days = Json::array();
    for (const Json &day : arrayAt(body, "training_days", 31)) {
        Json exercises = Json::array();
        for (const Json &exercise : arrayAt(day, "exercises", 60)) {
            // The write key "exercise_id" becomes the read key "training_exercise_id". Only the
            // keys named here are stored, so extra keys in the body are dropped, and a missing id
            // is stored as 0. The two limits together allow 31 * 60 = 1860 exercises.
            exercises.push_back(Json{
                {"training_exercise_id", jsonInteger(exercise, "exercise_id", 0, std::numeric_limits<qint64>::max()).value_or(0)},
                {"training_exercise_reps", jsonText(exercise, "reps", 100).value_or(QString()).toStdString()},
            });
        }
        days.push_back(Json{
            {"training_day_name", jsonText(day, "day_name", 100).value_or(QString()).toStdString()},
            {"training_day_exercises", exercises},
        });
    }
    return Json{{"training_days", days}};
}

// Rebuilds the body level by level with the keys clients read back. The limits multiply, so one
// diet holds at most 20 * 10 * 60 = 12000 foods.
Json dietContent(const Json &body)
{
    Json meals = Json::array();
    for (const Json &meal : arrayAt(body, "diet_meals", 20)) {
        Json options = Json::array();
        for (const Json &option : arrayAt(meal, "diet_meal_options", 10)) {
            Json foods = Json::array();
            for (const Json &food : arrayAt(option, "diet_meal_foods", 60)) {
                foods.push_back(Json{
                    {"diet_food_id", jsonInteger(food, "diet_food_id", 0, std::numeric_limits<qint64>::max()).value_or(0)},
                    {"diet_food_amount", jsonText(food, "diet_food_amount", 20).value_or(QString()).toStdString()},
                });
            }
            options.push_back(Json{{"diet_meal_foods", foods}});
        }
        // The list arrives as "diet_meal_options" but is stored as "diet_meal_option"; the food
        // keys keep their names. A meal without options is stored with an empty list.
        meals.push_back(Json{
            {"diet_meal_name", jsonText(meal, "diet_meal_name", 100).value_or(QString()).toStdString()},
            {"diet_meal_option", options},
        });
    }
    return Json{{"diet_meals", meals}};
}

// "[url1, url2]" as the check editor sends the photos it keeps.
QStringList keptPhotoNames(const QString &text)
{
    // "[]" is valid and gives an empty list, which saveCheck takes as keeping no photo. That
    // differs from leaving the field out, which keeps them all.
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(u'[') || !trimmed.endsWith(u']'))
        badRequest(QStringLiteral("\"check_photos\" must be written [url, url]"));
    QStringList names;
    for (const QString &item : trimmed.mid(1, trimmed.size() - 2).split(u',', Qt::SkipEmptyParts)) {
        const QString url = item.trimmed();
        static const QLatin1String marker("/uploads/checks/");
        // What follows the last marker is taken as the name, so a full address and a bare path
        // give the same result. Without the marker the name stays empty and goes through the same
        // check as any other.
        const qsizetype at = url.lastIndexOf(marker);
        const QString name = at < 0 ? QString() : url.mid(at + marker.size());
        if (!isStoredFileName(name))
            badRequest(QStringLiteral("\"check_photos\" names a photo that is not stored here"));
        // A name given twice would otherwise give the check two rows for one file.
        if (names.contains(name))
            badRequest(QStringLiteral("\"check_photos\" names a photo twice"));
        names.append(name);
    }
    return names;
}

// Takes 3 as well as "3", from 1 to 1000. The key must be present, because the iterator is read
// without a test for the end; setCurrentDayMeal makes sure of that before it calls.
qint64 positiveNumber(const Json &body, const char *key)
{
    const auto found = body.find(key);
    if (found->is_number_integer())
        return requiredJsonInteger(body, key, 1, 1000);
    return decimalId(requiredJsonText(body, key, 10), QString::fromLatin1(key), 1, 1000);
}

} // namespace

// The request is taken by value because a coroutine can outlive its caller's arguments. Each
// optional filter adds its clause and its values together: types "training,diet" with a search
// bind the reader's id three times, then the two types, then the pattern twice.
QCoro::Task<Reply> Backend::feed(Request request)
{
    const qint64 me = request.user();
    const qint64 page = queryNumber(request, QStringLiteral("page"), 1, 1, 1000000);
    QString where = visibleTo();
    QVariantList values{me, me, me};

    const QString types = request.queryValue(QStringLiteral("post_types")).value_or(QString());
    QStringList kinds;
    // Empty items are skipped and repeats are dropped, so "diet,,diet,check" ends as IN (?,?) with
    // two values. With no type named there is no clause and posts of every type are listed.
    for (const QString &kind : types.split(u',', Qt::SkipEmptyParts)) {
        if (kind != QLatin1String("training") && kind != QLatin1String("diet") && kind != QLatin1String("check"))
            badRequest(QStringLiteral("\"post_types\" takes training, diet and check"));
        if (!kinds.contains(kind))
            kinds.append(kind);
    }
    if (!kinds.isEmpty()) {
        QStringList marks;
        for (const QString &kind : kinds) {
            marks.append(QStringLiteral("?"));
            values.append(kind);
        }
        where += QStringLiteral(" AND p.type IN (%1)").arg(marks.join(u','));
    }
    const QString search =
        checkedText(request.queryValue(QStringLiteral("search")).value_or(QString()), QStringLiteral("search"), 100);
    // The pattern is bound once for the title and once for the description. The ESCAPE clause
    // makes a backslash turn a following % or _ into a plain character.
    if (!search.isEmpty()) {
        where += QStringLiteral(" AND (p.title LIKE ? ESCAPE '\\' OR p.description LIKE ? ESCAPE '\\')");
        values.append(containsPattern(search));
        values.append(containsPattern(search));
    }
    const QString user =
        checkedText(request.queryValue(QStringLiteral("user")).value_or(QString()), QStringLiteral("user"), 60);
    // The alias a has to come from the query postsReply puts this condition into. The count in
    // userPosts joins only p and r, so this clause could not be reused there.
    if (!user.isEmpty()) {
        where += QStringLiteral(" AND a.username = ?");
        values.append(user);
    }

    // Pages count from 1, so page 1 skips nothing and page 3 skips 100 posts.
    co_return co_await postsReply(where, values, kFeedPage, (page - 1) * kFeedPage);
}

QCoro::Task<Reply> Backend::userPosts(Request request, const char *type)
{
    const qint64 me = request.user();
    const qint64 owner = existingUser(request.args[0]);
    const qint64 page = queryNumber(request, QStringLiteral("page"), 1, 1, 1000000);
    const qint64 perPage = queryNumber(request, QStringLiteral("per_page"), 10, 1, 100);
    const QString search =
        checkedText(request.queryValue(QStringLiteral("search")).value_or(QString()), QStringLiteral("search"), 100);

    // The marks stand in the order type, owner, owner and then the three of visibleTo(), just as
    // the values below. A post is listed when the owner wrote it or received it, and still only if
    // the reader may see it.
    QString where = QStringLiteral("p.type = ? AND (p.author_id = ? OR p.recipient_id = ?) AND ") + visibleTo();
    QVariantList values{QString::fromLatin1(type), owner, owner, me, me, me};
    if (!search.isEmpty()) {
        where += QStringLiteral(" AND (p.title LIKE ? ESCAPE '\\' OR p.description LIKE ? ESCAPE '\\')");
        values.append(containsPattern(search));
        values.append(containsPattern(search));
    }
    qint64 total = 0;
    {
        // The count uses the same condition and values as the page, so the total covers the same
        // posts. The condition may name only p and r here. The block ends the statement before the
        // coroutine can be suspended.
        Sql count(db_, QStringLiteral("SELECT COUNT(*) FROM posts p JOIN users r ON r.id = p.recipient_id WHERE ") +
                           where);
        bindAll(count, values);
        count.exec();
        count.next();
        total = count.integer(0);
    }
    // The page count is rounded up: 41 posts at 10 a page give (41 + 9) / 10 = 5 pages, and no
    // posts give 0.
    const Json pagination{
        {"total", total}, {"page", page}, {"per_page", perPage}, {"total_pages", (total + perPage - 1) / perPage}};
    // The last two arguments are the text around the list of posts, which puts the list and the
    // pagination into one JSON object.
    co_return co_await postsReply(where, values, perPage, (page - 1) * perPage, "{\"posts\":",
                                  ",\"pagination\":" + QByteArray::fromStdString(pagination.dump()) + '}');
}

Reply Backend::today(Request &request)
{
    const qint64 me = request.user();
    Sql pins(db_, QStringLiteral("SELECT current_training, current_diet FROM users WHERE id = ?"), {me});
    pins.exec();
    pins.next();
    // Gives null both when nothing is pinned and when the pinned post can't be found or is no
    // longer visible to the user, so a pin that has gone stale doesn't fail the whole answer.
    auto load = [&](const QVariant &id) -> Json {
        if (id.isNull())
            return nullptr;
        Sql sql(db_, postSelect() + QStringLiteral("WHERE p.id = ? AND ") + visibleTo(), {id, me, me, me});
        sql.exec();
        return sql.next() ? postJson(sql) : Json(nullptr);
    };
    return jsonReply(Json{{"training", load(pins.value(0))}, {"diet", load(pins.value(1))}});
}

Reply Backend::setFixedTrainingDiet(Request &request)
{
    const qint64 me = request.user();
    const Json body = request.jsonObject();
    // A null counts as absent, so sending null doesn't remove a pin.
    const bool hasTraining = body.contains("user_current_training") && !body["user_current_training"].is_null();
    const bool hasDiet = body.contains("user_current_diet") && !body["user_current_diet"].is_null();
    if (!hasTraining && !hasDiet)
        badRequest(QStringLiteral("name \"user_current_training\" or \"user_current_diet\""));

    // Reads the id as a number or as decimal text and requires a post of the right type that the
    // user may see. The key must exist, since indexing a const JSON object with a missing key is
    // undefined; the flags above guarantee it.
    auto postId = [&](const char *key, const char *type) {
        const Json &value = body[key];
        const qint64 id = value.is_number_integer()
                              ? requiredJsonInteger(body, key, 1, std::numeric_limits<qint64>::max())
                              : decimalId(requiredJsonText(body, key, 20), QString::fromLatin1(key));
        Sql sql(db_, QStringLiteral("SELECT 1 FROM posts p JOIN users r ON r.id = p.recipient_id "
                                    "WHERE p.id = ? AND p.type = ? AND ") +
                         visibleTo(),
                {id, QString::fromLatin1(type), me, me, me});
        sql.exec();
        if (!sql.next())
            notFound(QStringLiteral("no %1 with the id %2").arg(QLatin1String(type)).arg(id));
        return id;
    };
    // Both pins share one commit, so a diet that is refused leaves the training pin uncommitted
    // too.
    Transaction tx(db_);
    if (hasTraining) {
        // The day goes back to 1 because the old position belonged to the previous plan and could
        // lie beyond the end of this one. The meal below is reset for the same reason.
        Sql(db_, QStringLiteral("UPDATE users SET current_training = ?, current_training_day = 1 WHERE id = ?"),
            {postId("user_current_training", "training"), me})
            .exec();
    }
    if (hasDiet) {
        Sql(db_, QStringLiteral("UPDATE users SET current_diet = ?, current_diet_meal = 1 WHERE id = ?"),
            {postId("user_current_diet", "diet"), me})
            .exec();
    }
    tx.commit();
    return jsonReply(Json{{"success", true}});
}

Reply Backend::setCurrentDayMeal(Request &request)
{
    const qint64 me = request.user();
    const Json body = request.jsonObject();
    const bool hasDay = body.contains("trainingday") && !body["trainingday"].is_null();
    const bool hasMeal = body.contains("dietmeal") && !body["dietmeal"].is_null();
    if (!hasDay && !hasMeal)
        badRequest(QStringLiteral("name \"trainingday\" or \"dietmeal\""));

    // The number counts from 1 and stays within the pinned plan; a finished
    // last training day sends the one after it, which the client reads as 1.
    auto checkedStep = [&](const char *key, const char *pinColumn, const char *listKey, qint64 pastEnd) {
        // With four entries in the plan, a training day may be 1 to 5 (pastEnd is 1) and a meal 1
        // to 4 (pastEnd is 0).
        const qint64 step = positiveNumber(body, key);
        // A column name can't be bound as a value, so it is pasted into the statement; both
        // callers pass fixed names. With no pin the join finds no row, which leaves the result
        // invalid.
        const QVariant content = scalar(
            db_, QStringLiteral("SELECT p.content FROM users u JOIN posts p ON p.id = u.%1 WHERE u.id = ?")
                     .arg(QLatin1String(pinColumn)),
            {me});
        if (!content.isValid())
            badRequest(QStringLiteral("no plan is pinned for \"%1\"").arg(QLatin1String(key)));
        // The list key is expected to exist: trainingContent and dietContent write it even for an
        // empty plan, and setFixedTrainingDiet pins only a post of the matching type.
        const auto length = qint64(Json::parse(content.toString().toStdString()).at(listKey).size());
        if (step > length + pastEnd)
            badRequest(QStringLiteral("\"%1\" is beyond the pinned plan").arg(QLatin1String(key)));
        return step;
    };
    Transaction tx(db_);
    if (hasDay) {
        Sql(db_, QStringLiteral("UPDATE users SET current_training_day = ? WHERE id = ?"),
            {checkedStep("trainingday", "current_training", "training_days", 1), me})
            .exec();
    }
    if (hasMeal) {
        Sql(db_, QStringLiteral("UPDATE users SET current_diet_meal = ? WHERE id = ?"),
            {checkedStep("dietmeal", "current_diet", "diet_meals", 0), me})
            .exec();
    }
    tx.commit();
    return jsonReply(Json{{"success", true}});
}

namespace {

// The recipient of a training or diet: the author, or a confirmed customer
// of the author when the author is a trainer.
qint64 recipientFor(const QSqlDatabase &db, qint64 author, const QString &name)
{
    if (name.isEmpty())
        return author;
    const QVariant id = scalar(db, QStringLiteral("SELECT id FROM users WHERE username = ?"), {name});
    if (!id.isValid())
        badRequest(QStringLiteral("no user is called \"%1\"").arg(name));
    // Naming oneself is the same as naming no one, so it needs no subscription and no customer
    // link.
    if (id.toLongLong() == author)
        return author;
    // All conditions must hold at once: the customer's trainer is this author, the link is
    // confirmed and the author's subscription is PRO.
    Sql sql(db, QStringLiteral("SELECT 1 FROM users c JOIN users t ON t.id = c.trainer_id WHERE c.id = ? "
                               "AND t.id = ? AND t.subscription = 'PRO' AND c.trainer_status = 'confirmed'"),
            {id, author});
    sql.exec();
    if (!sql.next())
        forbidden(QStringLiteral("\"%1\" is not your confirmed customer").arg(name));
    return id.toLongLong();
}

// The post's author, 404 when there is no such post of that kind.
qint64 authorOf(const QSqlDatabase &db, qint64 postId, const char *type)
{
    // The type is part of the lookup, so the id of a diet asked for as a training is answered as
    // not found.
    const QVariant author = scalar(db, QStringLiteral("SELECT author_id FROM posts WHERE id = ? AND type = ?"),
                                   {postId, QString::fromLatin1(type)});
    if (!author.isValid())
        notFound(QStringLiteral("no %1 with the id %2").arg(QLatin1String(type)).arg(postId));
    return author.toLongLong();
}

// The user's newest check that gives a weight (by date, then id): its id
// and the weight.
std::optional<std::pair<qint64, QString>> newestWeighing(const QSqlDatabase &db, qint64 user)
{
    // A check without the weight key gives NULL, which fails the comparison just as an empty
    // weight does. Ordering goes by creation, so editing an old check doesn't make it the newest.
    Sql sql(db, QStringLiteral("SELECT id, json_extract(content, '$.check_weight') FROM posts "
                               "WHERE type = 'check' AND author_id = ? AND recipient_id = ? "
                               "AND json_extract(content, '$.check_weight') <> '' ORDER BY created DESC, id DESC LIMIT 1"),
            {user, user});
    sql.exec();
    if (!sql.next())
        return std::nullopt;
    return std::pair(sql.integer(0), sql.text(1));
}

// The body weight follows the newest check: when a write or a deletion
// changes which check that is, or its weight, the profile takes the new one.
// With no weighed check left, the profile keeps what it has.
void followNewestCheck(const QSqlDatabase &db, qint64 user, const std::optional<std::pair<qint64, QString>> &before)
{
    // The caller must read the earlier state before its write. Id and weight are compared
    // together, so an edit of the title alone leaves the profile untouched. Going from (12,
    // "80,5") to (12, "79,5") stores "79.5".
    const auto after = newestWeighing(db, user);
    if (after && after != before) {
        QString weight = after->second;
        Sql(db, QStringLiteral("UPDATE users SET weight = ? WHERE id = ?"), {weight.replace(u',', u'.'), user}).exec();
    }
}

} // namespace

// The limit is tested before the write is recorded, so a refused request doesn't count. Callers do
// this before reading the body, so an invalid body does count. Trainings, diets and checks share
// one allowance per user.
void Backend::countPostWrite(qint64 userId)
{
    const QString key = QString::number(userId);
    throttle(limits_.postWrites, key);
    limits_.postWrites.record(key);
}

// Without a post id this creates a plan, with one it replaces that plan. Any type other than
// "training" is handled with the diet keys.
Reply Backend::savePlan(Request &request, const char *type, std::optional<qint64> postId)
{
    const qint64 me = request.user();
    countPostWrite(me);
    const bool training = QLatin1String(type) == QLatin1String("training");
    const Json body = request.jsonObject();
    jsonInteger(body, "post_id", 0, std::numeric_limits<qint64>::max()); // checked, never used
    const QString title = requiredJsonText(body, training ? "training_title" : "diet_title", 200);
    const QString description =
        jsonText(body, training ? "training_instructions" : "diet_instructions", 5000, true).value_or(QString());
    const QString recipient = jsonText(body, training ? "training_user_recipient" : "diet_user_recipient", 60)
                                  .value_or(QString());
    const QString kind = jsonText(body, training ? "training_type" : "diet_type", 40).value_or(QString());
    if (!(training ? kTrainingTypes : kDietTypes).contains(kind))
        badRequest(QStringLiteral("unknown %1 type \"%2\"").arg(QLatin1String(type), kind));
    const Json content = training ? trainingContent(body) : dietContent(body);

    Transaction tx(db_);
    // Ownership comes before the recipient, so another author's post is refused whatever recipient
    // the body names.
    if (postId && authorOf(db_, *postId, type) != me)
        forbidden(QStringLiteral("only the author may change this %1").arg(QLatin1String(type)));
    const qint64 recipientId = recipientFor(db_, me, recipient);
    const QString now = timestamp();
    qint64 id = 0;
    if (postId) {
        // The update replaces all of the plan's editable fields: a body without a recipient
        // assigns it to the author again, and one without instructions empties the description.
        // Type, author and creation time stay.
        Sql(db_, QStringLiteral("UPDATE posts SET recipient_id = ?, title = ?, description = ?, kind = ?, content = ?, "
                                "modified = ? WHERE id = ?"),
            {recipientId, title, description, kind, QString::fromStdString(content.dump()), now, *postId})
            .exec();
        id = *postId;
    } else {
        Sql insert(db_, QStringLiteral("INSERT INTO posts (type, author_id, recipient_id, title, description, kind, "
                                       "content, created, modified) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {QString::fromLatin1(type), me, recipientId, title, description, kind,
                    QString::fromStdString(content.dump()), now, now});
        insert.exec();
        id = insert.lastId();
    }
    tx.commit();
    return jsonReply(Json{{"success", true}, {"post_id", id}});
}

Reply Backend::deletePost(Request &request, const char *type)
{
    const qint64 postId = decimalId(request.args[0], QStringLiteral("post id"));
    Transaction tx(db_);
    if (authorOf(db_, postId, type) != request.user())
        forbidden(QStringLiteral("only the author may delete this %1").arg(QLatin1String(type)));
    // The file names are collected before the delete, while the rows naming them are still there.
    // For a training or diet the list is normally empty.
    QStringList photos;
    Sql sql(db_, QStringLiteral("SELECT file FROM check_photos WHERE post_id = ?"), {postId});
    sql.exec();
    while (sql.next())
        photos.append(sql.text(0));
    const bool check = qstrcmp(type, "check") == 0;
    // This has to be read before the delete, as followNewestCheck compares it with what is left
    // afterwards.
    const auto weighing = check ? newestWeighing(db_, request.user()) : std::nullopt;
    Sql(db_, QStringLiteral("DELETE FROM posts WHERE id = ?"), {postId}).exec();
    if (check)
        followNewestCheck(db_, request.user(), weighing);
    tx.commit();
    // Files go only after the commit. Removed earlier, they would be missing from a check that a
    // failed commit leaves in place.
    removeStoredFiles(uploadsDir("checks"), photos);
    return jsonReply(Json{{"success", true}});
}

// Works in two parts: everything that needs no transaction, including the slow picture work,
// happens before one is opened, and the stored state is then read again inside it.
QCoro::Task<Reply> Backend::saveCheck(Request request, std::optional<qint64> postId)
{
    const qint64 me = request.user();
    countPostWrite(me);
    const MultipartBody body = request.multipart();

    // The write shape's keys; dates, author and recipient are the server's own.
    static const QStringList ignored{"post_id", "created_date", "modified_date", "author_name", "author_avatar",
                                     "user_recipient_name", "user_recipient_avatar"};
    // Kilograms and centimetres as the client converts them from up to
    // 99999.9 lb or in (253999.7 cm), with up to three decimals.
    static const QRegularExpression measure(QStringLiteral("^$|^[0-9]{1,6}([.,][0-9]{1,3})?$"));
    QString title, description;
    // Every measure starts out empty, so the stored content holds all the keys. An update replaces
    // the whole set, and a measure left out of the form is cleared.
    Json measures = Json::object();
    for (const char *key : kMeasures)
        measures[key] = "";
    // Unset means the form didn't mention photos and the check keeps those it has; an empty list
    // means that none of them stay.
    std::optional<QStringList> kept;
    QStringList seen;
    for (const auto &[key, value] : body.fields) {
        if (seen.contains(key))
            badRequest(QStringLiteral("\"%1\" is given twice").arg(key.left(60)));
        seen.append(key);
        if (ignored.contains(key)) {
            checkedText(value, key, 500);
        } else if (key == QLatin1String("post_title")) {
            title = checkedText(value, key, 200);
        } else if (key == QLatin1String("post_description")) {
            description = checkedText(value, key, 5000, true);
        } else if (key == QLatin1String("check_photos")) {
            kept = keptPhotoNames(value);
        } else if (measures.contains(key.toStdString())) {
            // An empty value, "82", "82,5" and "82.125" pass; "-3", "82." and "1234567" don't. The
            // comma is stored as sent and becomes a point only when the weight is copied to the
            // profile.
            if (!measure.match(value).hasMatch())
                badRequest(QStringLiteral("\"%1\" must be a number").arg(key));
            measures[key.toStdString()] = value.toStdString();
        } else {
            badRequest(QStringLiteral("\"%1\" is not a check field").arg(key.left(60)));
        }
    }
    std::vector<QByteArray> uploads;
    for (const UploadedFile &file : body.files) {
        if (file.field != QLatin1String("check_photos[]"))
            badRequest(QStringLiteral("photos go as \"check_photos[]\" parts"));
        uploads.push_back(file.content);
    }
    // Tested here so that a request which can't succeed doesn't cost any picture work.
    if (postId && authorOf(db_, *postId, "check") != me)
        forbidden(QStringLiteral("only the author may change this check"));
    if (qsizetype(uploads.size()) > kMaxPhotos)
        badRequest(QStringLiteral("a check holds at most %1 photos").arg(kMaxPhotos));
    // No transaction is open while the coroutine waits, since other requests may use the same
    // connection meanwhile. The uploads are moved away here, so later counts use body.files.
    const std::vector<Picture> pictures = co_await reencode(request.client(), request.gone, std::move(uploads));

    Transaction tx(db_);
    // Checked again because the post may have been deleted while the pictures were being worked
    // on.
    if (postId && authorOf(db_, *postId, "check") != me)
        forbidden(QStringLiteral("only the author may change this check"));

    // Photos: those kept, in their order, then the new ones. A kept photo of
    // another check of the same author is copied; nobody else's is taken.
    QStringList before;
    if (postId) {
        Sql sql(db_, QStringLiteral("SELECT file FROM check_photos WHERE post_id = ? ORDER BY position, id"), {*postId});
        sql.exec();
        while (sql.next())
            before.append(sql.text(0));
    }
    const QStringList keep = kept ? *kept : before;
    // Kept and new photos are counted together: 9 kept and 3 new make 12 and pass, while 10 and 3
    // are refused although each number alone is within the limit.
    if (keep.size() + qsizetype(body.files.size()) > kMaxPhotos)
        badRequest(QStringLiteral("a check holds at most %1 photos").arg(kMaxPhotos));
    FileBatch files(uploadsDir("checks"));
    QStringList photos;
    for (const QString &name : keep) {
        if (before.contains(name)) {
            photos.append(name);
            continue;
        }
        // A photo from another check is copied instead of shared by name, because deleting or
        // editing either check removes its files by name and would take the picture from the
        // other.
        Sql sql(db_, QStringLiteral("SELECT 1 FROM check_photos f JOIN posts p ON p.id = f.post_id "
                                    "WHERE f.file = ? AND p.author_id = ? AND p.recipient_id = ?"),
                {name, me, me});
        sql.exec();
        if (!sql.next())
            badRequest(QStringLiteral("\"check_photos\" names a photo that is not yours to keep"));
        photos.append(files.copyFrom(uploadsDir("checks"), name));
    }
    for (const Picture &picture : pictures)
        photos.append(files.storePicture(picture));

    const QString now = timestamp();
    const QString content = QString::fromStdString(measures.dump());
    // Read inside the transaction but before the post is written; read later, it would equal the
    // new state and the profile weight would never follow.
    const auto weighing = newestWeighing(db_, me);
    qint64 id = 0;
    if (postId) {
        Sql(db_, QStringLiteral("UPDATE posts SET title = ?, description = ?, content = ?, modified = ? WHERE id = ?"),
            {title, description, content, now, *postId})
            .exec();
        // The rows are dropped and written anew below, which gives the photos fresh positions from
        // 0 in the order of the list, whether they were kept, copied or uploaded.
        Sql(db_, QStringLiteral("DELETE FROM check_photos WHERE post_id = ?"), {*postId}).exec();
        id = *postId;
    } else {
        Sql insert(db_, QStringLiteral("INSERT INTO posts (type, author_id, recipient_id, title, description, content, "
                                       "created, modified) VALUES ('check', ?, ?, ?, ?, ?, ?, ?)"),
                   {me, me, title, description, content, now, now});
        insert.exec();
        id = insert.lastId();
    }
    for (qsizetype i = 0; i < photos.size(); ++i) {
        Sql(db_, QStringLiteral("INSERT INTO check_photos (post_id, position, file) VALUES (?, ?, ?)"),
            {id, qint64(i), photos[i]})
            .exec();
    }
    // Done before the commit so that the check and the profile weight change together.
    followNewestCheck(db_, me, weighing);
    tx.commit();
    files.keep();
    // Only files the check had before and no longer names are removed, after the commit. With a,
    // b, c before and c, a plus a new photo now, only b goes.
    QStringList dropped;
    for (const QString &name : before) {
        if (!photos.contains(name))
            dropped.append(name);
    }
    removeStoredFiles(uploadsDir("checks"), dropped);
    co_return jsonReply(Json{{"success", true}, {"post_id", id}});
}

} // namespace trevalo::server

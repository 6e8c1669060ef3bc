// Notifications of the signed-in user, group activities with their sign-ups,
// and lifted weights.
#include "backend.h"

#include "database.h"
#include "fields.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTime>

#include <cmath>

namespace trevalo::server {

namespace {

const QStringList kSignUpStates{"Apuntado", "Pagado", "Cancelado"};

// The heaviest lift the client's entry field takes: five digits and one
// decimal, in kilograms.
constexpr double kMaxLiftKg = 99999.9;
// Repetitions as the client's entry field takes them: up to three digits.
constexpr qint64 kMaxLiftRepetitions = 999;

// Lifted weights go out as text holding the decimal number ("45.36", "80.0").
std::string liftWeightText(double kilograms)
{
    // The JSON serializer writes the shortest digits that read back as the same double and keeps
    // ".0" on whole numbers, always with a dot as the decimal sign. It would write null for a
    // value that is not finite, which saveLift refuses before storing.
    return Json(kilograms).dump();
}

QDate isoDate(const QString &text, const QString &what)
{
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // The calendar decides as well as the pattern, so the thirtieth of February is refused. The
    // fixed ten characters also matter to the range query in activities, where dates are bound as
    // text: at equal width, text order is date order.
    if (text.size() != 10 || !date.isValid())
        badRequest(QStringLiteral("\"%1\" must be a date written yyyy-MM-dd").arg(what));
    return date;
}

QTime clockTime(const QString &text, const QString &what)
{
    const QTime time = QTime::fromString(text, QStringLiteral("HH:mm"));
    // Hours run from 00 to 23 with both digits written, so "9:05" is refused for its length and
    // "24:00" for its value.
    if (text.size() != 5 || !time.isValid())
        badRequest(QStringLiteral("\"%1\" must be a time written HH:mm").arg(what));
    return time;
}

// The checked values of an activity write body.
struct ActivityFields {
    qint64 active;
    QString name, description, place, date, start, end;
    qint64 capacity, leadHours;
};

// Creating and updating share these checks, so both accept the same bodies. The first field that
// fails ends the request. Date and times are parsed only to check them; the text itself is kept
// and stored, in the form that loadActivity parses again.
ActivityFields activityFields(const Json &body)
{
    ActivityFields f;
    f.active = requiredJsonInteger(body, "activo", 0, 1);
    f.name = requiredJsonText(body, "nombre_actividad", 200).trimmed();
    // Trimming comes first, so a name made only of spaces counts as empty.
    if (f.name.isEmpty())
        badRequest(QStringLiteral("\"nombre_actividad\" is empty"));
    f.description = requiredJsonText(body, "descripcion", 5000, true);
    f.place = requiredJsonText(body, "ubicacion", 200);
    f.date = requiredJsonText(body, "fecha", 10);
    isoDate(f.date, QStringLiteral("fecha"));
    f.start = requiredJsonText(body, "hora_inicio", 5);
    f.end = requiredJsonText(body, "hora_fin", 5);
    // Both times belong to the one date of the activity, so it cannot run past midnight: 23:00 to
    // 00:30 is refused, and so are equal times.
    if (clockTime(f.end, QStringLiteral("hora_fin")) <= clockTime(f.start, QStringLiteral("hora_inicio")))
        badRequest(QStringLiteral("\"hora_fin\" must come after \"hora_inicio\""));
    // Zero is a valid capacity. Nobody can then sign up, since signUp refuses as soon as the count
    // reaches the capacity, and 0 already does.
    f.capacity = requiredJsonInteger(body, "aforo", 0, 10000);
    // Hours before the start at which sign-ups close, up to 365 days of 24 hours. With 0 they
    // close at the start itself.
    f.leadHours = requiredJsonInteger(body, "antelacion", 0, 24 * 365);
    return f;
}

struct ActivityRow {
    // Id of the user who created the activity; the handlers below compare it with the caller to
    // decide who manages it.
    qint64 author;
    bool active;
    QDateTime deadline; // sign-ups close here
    qint64 capacity;
};

// Handlers that act on one activity come through here, so an unknown id gets the same not-found
// answer everywhere. They call it after opening their transaction, so that the row they check and
// the rows they change are handled in the same one.
ActivityRow loadActivity(const QSqlDatabase &db, qint64 id)
{
    Sql sql(db, QStringLiteral("SELECT author_id, active, date, start_time, capacity, lead_hours FROM activities "
                               "WHERE id = ?"),
            {id});
    sql.exec();
    if (!sql.next())
        notFound(QStringLiteral("no activity with the id %1").arg(id));
    // Date and time are joined as local time, matching the currentDateTime that signUp and signOff
    // compare with the deadline. A change here must keep both sides in the same time zone.
    const QDateTime start(QDate::fromString(sql.text(2), QStringLiteral("yyyy-MM-dd")),
                          QTime::fromString(sql.text(3), QStringLiteral("HH:mm")));
    // The lead time is subtracted as seconds: a start on Friday at 18:00 with 24 hours of lead
    // gives -86400 seconds, so sign-ups close on Thursday at 18:00. The struct takes capacity
    // after the deadline, while the query selects it before the lead hours, hence index 5 ahead of
    // 4.
    return ActivityRow{sql.integer(0), sql.integer(1) == 1, start.addSecs(-3600 * sql.integer(5)), sql.integer(4)};
}

} // namespace

Reply Backend::notifications(Request &request)
{
    const qint64 me = request.user();
    // The upper bounds on both numbers keep the offset below small: at most 999999 * 100 rows.
    const qint64 page = queryNumber(request, QStringLiteral("page"), 1, 1, 1000000);
    const qint64 perPage = queryNumber(request, QStringLiteral("per_page"), 20, 1, 100);
    // Counted apart from the page query, whose LIMIT would hide the rows on other pages. Both must
    // keep the same WHERE condition, or the page count stops matching the list.
    const qint64 total = scalar(db_, QStringLiteral("SELECT COUNT(*) FROM notifications WHERE user_id = ?"), {me})
                             .toLongLong();
    // The highest id comes first. Pages count from 1, so page 3 with 20 per page skips 40 rows. A
    // page past the end gives an empty list, still with the true totals.
    Sql sql(db_, QStringLiteral("SELECT id, title, message, created, read FROM notifications WHERE user_id = ? "
                                "ORDER BY id DESC LIMIT ? OFFSET ?"),
            {me, perPage, (page - 1) * perPage});
    sql.exec();
    Json list = Json::array();
    while (sql.next()) {
        list.push_back(Json{
            {"id", sql.text(0).toStdString()},
            {"title", sql.text(1).toStdString()},
            {"message", sql.text(2).toStdString()},
            {"date", sql.text(3).toStdString()},
            {"read_status", sql.integer(4) ? "1" : "0"},
        });
    }
    // The division rounds up: 41 notifications at 20 per page give 60 / 20 = 3 pages, 40 give 59 /
    // 20 = 2, and none give 19 / 20 = 0.
    return jsonReply(Json{{"notifications", list},
                          {"total", total},
                          {"page", page},
                          {"per_page", perPage},
                          {"total_pages", (total + perPage - 1) / perPage}});
}

Reply Backend::unreadCount(Request &request)
{
    return jsonReply(Json{
        {"unread_count",
         scalar(db_, QStringLiteral("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND read = 0"), {request.user()})
             .toLongLong()}});
}

Reply Backend::markRead(Request &request)
{
    // The range starts at 0 rather than 1, as for the other ids, because 0 has a meaning of its
    // own here.
    const qint64 id = requiredJsonInteger(request.jsonObject(), "notification_id", 0, std::numeric_limits<qint64>::max());
    Transaction tx(db_);
    if (id == 0) {
        // 0 stands for every notification of the caller, never anyone else's.
        Sql(db_, QStringLiteral("UPDATE notifications SET read = 1 WHERE user_id = ?"), {request.user()}).exec();
        // This branch returns early, so it needs its own commit.
        tx.commit();
        return jsonReply(Json{{"success", true}});
    }
    // An invalid value means that no row was found, which separates an unknown id from another
    // user's notification. The owner must be checked before the update, because the update filters
    // by id alone.
    const QVariant owner = scalar(db_, QStringLiteral("SELECT user_id FROM notifications WHERE id = ?"), {id});
    if (!owner.isValid())
        notFound(QStringLiteral("no notification with the id %1").arg(id));
    if (owner.toLongLong() != request.user())
        forbidden(QStringLiteral("the notification is someone else's"));
    Sql(db_, QStringLiteral("UPDATE notifications SET read = 1 WHERE id = ?"), {id}).exec();
    tx.commit();
    return jsonReply(Json{{"success", true}});
}

Reply Backend::deleteNotifications(Request &request)
{
    Transaction tx(db_);
    Sql sql(db_, QStringLiteral("DELETE FROM notifications WHERE user_id = ?"), {request.user()});
    sql.exec();
    tx.commit();
    // The count comes from the delete statement, so the object has to outlive the commit. With
    // nothing to delete the answer is still a success, with 0.
    return jsonReply(Json{{"success", true}, {"deleted", sql.rowsAffected()}});
}

Reply Backend::activities(Request &request)
{
    const auto from = request.queryValue(QStringLiteral("fecha_inicio"));
    const auto to = request.queryValue(QStringLiteral("fecha_fin"));
    if (!from || !to)
        badRequest(QStringLiteral("\"fecha_inicio\" and \"fecha_fin\" are needed"));
    const QDate first = isoDate(*from, QStringLiteral("fecha_inicio"));
    const QDate last = isoDate(*to, QStringLiteral("fecha_fin"));
    // The difference in days is 0 for a single day, which is accepted. The limit of 366 lets a
    // range reach the same date of the next year even across a leap day.
    if (last < first || first.daysTo(last) > 366)
        badRequest(QStringLiteral("the dates must make a range of at most a year"));

    // Both end dates are included. Inactive activities are listed too, with their flag in
    // "activo", so it is up to the client to tell them apart.
    Sql sql(db_, QStringLiteral("SELECT a.id, a.created, a.active, u.username, u.avatar, a.name, a.description, a.place, "
                                "a.date, a.start_time, a.end_time, a.capacity, a.lead_hours "
                                "FROM activities a JOIN users u ON u.id = a.author_id "
                                "WHERE a.date BETWEEN ? AND ? ORDER BY a.date, a.start_time, a.id"),
            {*from, *to});
    sql.exec();
    Json list = Json::array();
    while (sql.next()) {
        // Every value goes out as a text, numbers included.
        Json signups = Json::array();
        // One further query runs for each activity, listing sign-ups by ascending id. Without
        // sign-ups the array stays empty but is still sent.
        Sql people(db_, QStringLiteral("SELECT u.username, s.state, s.created FROM signups s "
                                       "JOIN users u ON u.id = s.user_id WHERE s.activity_id = ? ORDER BY s.id"),
                   {sql.integer(0)});
        people.exec();
        while (people.next()) {
            signups.push_back(Json{{"username", people.text(0).toStdString()},
                                   {"estado", people.text(1).toStdString()},
                                   {"fecha_creacion", people.text(2).toStdString()}});
        }
        list.push_back(Json{
            {"id_actividad", sql.text(0).toStdString()},
            {"fecha_creacion", sql.text(1).toStdString()},
            {"activo", sql.text(2).toStdString()},
            {"author_username", sql.text(3).toStdString()},
            {"avatar_author", avatarUrl(sql.text(4)).toStdString()},
            {"nombre_actividad", sql.text(5).toStdString()},
            {"descripcion", sql.text(6).toStdString()},
            {"ubicacion", sql.text(7).toStdString()},
            {"fecha", sql.text(8).toStdString()},
            {"hora_inicio", sql.text(9).toStdString()},
            {"hora_fin", sql.text(10).toStdString()},
            {"aforo", sql.text(11).toStdString()},
            {"antelacion", sql.text(12).toStdString()},
            {"inscripciones", signups},
        });
    }
    return jsonReply(list);
}

Reply Backend::createActivity(Request &request)
{
    // The body is checked in full before the transaction opens, so a malformed request never
    // starts one.
    const ActivityFields f = activityFields(request.jsonObject());
    Transaction tx(db_);
    if (!isTrainer(request.user()))
        forbidden(QStringLiteral("only trainers schedule activities"));
    // Values are bound by position and must follow the column list. The author is the signed-in
    // user, never a value from the body, and that is what later gives the right to manage the
    // activity.
    Sql insert(db_, QStringLiteral("INSERT INTO activities (author_id, created, active, name, description, place, date, "
                                   "start_time, end_time, capacity, lead_hours) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {request.user(), timestamp(), f.active, f.name, f.description, f.place, f.date, f.start, f.end,
                f.capacity, f.leadHours});
    insert.exec();
    tx.commit();
    return jsonReply(Json{{"success", true}, {"id_actividad", QString::number(insert.lastId()).toStdString()}});
}

Reply Backend::updateActivity(Request &request)
{
    const Json body = request.jsonObject();
    const qint64 id = requiredJsonInteger(body, "id_actividad", 1, std::numeric_limits<qint64>::max());
    // An update replaces all the editable fields, so the body must carry the same fields as for a
    // new activity. Author and creation time stay as they were.
    const ActivityFields f = activityFields(body);
    Transaction tx(db_);
    if (loadActivity(db_, id).author != request.user())
        forbidden(QStringLiteral("only the activity's trainer manages it"));
    // Every sign-up holds a place, whatever its state.
    const qint64 signUps =
        scalar(db_, QStringLiteral("SELECT COUNT(*) FROM signups WHERE activity_id = ?"), {id}).toLongLong();
    // Capacity may drop to exactly the number of sign-ups, not below: with 12 sign-ups, 12 is
    // accepted and leaves the activity full, while 11 is refused.
    if (f.capacity < signUps)
        badRequest(QStringLiteral("\"aforo\" %1 is below the %2 current sign-ups").arg(f.capacity).arg(signUps));
    Sql(db_, QStringLiteral("UPDATE activities SET active = ?, name = ?, description = ?, place = ?, date = ?, "
                            "start_time = ?, end_time = ?, capacity = ?, lead_hours = ? WHERE id = ?"),
        {f.active, f.name, f.description, f.place, f.date, f.start, f.end, f.capacity, f.leadHours, id})
        .exec();
    tx.commit();
    return jsonReply(Json{{"success", true}});
}

Reply Backend::deleteActivity(Request &request)
{
    const qint64 id = requiredJsonInteger(request.jsonObject(), "id_actividad", 1, std::numeric_limits<qint64>::max());
    Transaction tx(db_);
    // The delete below filters by id alone, so this comparison is what keeps other users from
    // removing the activity.
    if (loadActivity(db_, id).author != request.user())
        forbidden(QStringLiteral("only the activity's trainer manages it"));
    Sql(db_, QStringLiteral("DELETE FROM activities WHERE id = ?"), {id}).exec();
    tx.commit();
    return jsonReply(Json{{"success", true}});
}

// The order of the checks decides which answer a caller gets when several apply: already signed up
// comes before inactive, then closed, then full.
Reply Backend::signUp(Request &request)
{
    const Json body = request.jsonObject();
    const qint64 id = requiredJsonInteger(body, "id_actividad", 1, std::numeric_limits<qint64>::max());
    const QString username = requiredJsonText(body, "username", 60);
    Transaction tx(db_);
    const ActivityRow activity = loadActivity(db_, id);
    const qint64 user = existingUser(username);
    // Users sign themselves up, nobody else; the activity's trainer is held
    // to neither its deadline nor its being active.
    if (user != request.user())
        forbidden(QStringLiteral("you may only sign yourself up"));
    // The trainer's exemption covers the active flag and the deadline only. Capacity and the ban
    // on signing up twice hold for the trainer too.
    const bool byTrainer = activity.author == request.user();
    if (scalar(db_, QStringLiteral("SELECT 1 FROM signups WHERE activity_id = ? AND user_id = ?"), {id, user}).isValid())
        conflict(QStringLiteral("\"%1\" is already signed up").arg(username));
    if (!byTrainer && !activity.active)
        conflict(QStringLiteral("the activity is not active"));
    // The deadline itself already counts as closed.
    if (!byTrainer && QDateTime::currentDateTime() >= activity.deadline)
        conflict(QStringLiteral("sign-up for this activity has closed"));
    // With a capacity of 20, the twentieth sign-up finds 19 rows and passes, and the next finds 20
    // and is refused. The count includes cancelled sign-ups, as in updateActivity; a place is
    // freed by signOff, which deletes the row.
    if (scalar(db_, QStringLiteral("SELECT COUNT(*) FROM signups WHERE activity_id = ?"), {id}).toLongLong() >=
        activity.capacity)
        conflict(QStringLiteral("the activity is full"));
    // A sign-up starts as "Apuntado"; setSignUpStates moves it to another state.
    Sql(db_, QStringLiteral("INSERT INTO signups (activity_id, user_id, state, created) VALUES (?, ?, 'Apuntado', ?)"),
        {id, user, timestamp()})
        .exec();
    tx.commit();
    return jsonReply(Json{{"success", true}});
}

Reply Backend::signOff(Request &request)
{
    const Json body = request.jsonObject();
    const qint64 id = requiredJsonInteger(body, "id_actividad", 1, std::numeric_limits<qint64>::max());
    const QString username = requiredJsonText(body, "username", 60);
    Transaction tx(db_);
    const ActivityRow activity = loadActivity(db_, id);
    const qint64 user = existingUser(username);
    const bool byTrainer = activity.author == request.user();
    // Unlike in signUp, the trainer may act for others here, so the name in the body can be that
    // of any user signed up for the trainer's activity.
    if (user != request.user() && !byTrainer)
        forbidden(QStringLiteral("you may only sign yourself off"));
    if (!scalar(db_, QStringLiteral("SELECT 1 FROM signups WHERE activity_id = ? AND user_id = ?"), {id, user}).isValid())
        notFound(QStringLiteral("\"%1\" is not signed up").arg(username));
    // After the deadline only the trainer can still remove a sign-up.
    if (!byTrainer && QDateTime::currentDateTime() >= activity.deadline)
        conflict(QStringLiteral("sign-up for this activity has closed; ask its trainer"));
    // Removing the row, rather than marking it cancelled, frees the place and lets the user sign
    // up again, since signUp refuses anyone who still has a row.
    Sql(db_, QStringLiteral("DELETE FROM signups WHERE activity_id = ? AND user_id = ?"), {id, user}).exec();
    tx.commit();
    return jsonReply(Json{{"success", true}});
}

Reply Backend::setSignUpStates(Request &request)
{
    const Json body = request.jsonObject();
    const qint64 id = requiredJsonInteger(body, "id_actividad", 1, std::numeric_limits<qint64>::max());
    // Who may act first: nobody else gets the list looked at.
    Transaction tx(db_);
    if (loadActivity(db_, id).author != request.user())
        forbidden(QStringLiteral("only the activity's trainer manages it"));
    const auto list = body.find("inscripciones");
    // The bound matches the largest capacity an activity can have. An empty list passes and
    // changes nothing.
    if (list == body.end() || !list->is_array() || list->size() > 10000)
        badRequest(QStringLiteral("\"inscripciones\" must be a list"));
    // The whole list is checked and collected before the first update, so a bad entry at the end
    // is found before anything has been written.
    std::vector<std::pair<QString, QString>> states;
    QSet<QString> listed;
    for (const Json &entry : *list) {
        if (!entry.is_object())
            badRequest(QStringLiteral("\"inscripciones\" must hold objects"));
        const QString username = requiredJsonText(entry, "username", 60);
        const QString state = requiredJsonText(entry, "estado", 20);
        if (!kSignUpStates.contains(state))
            badRequest(QStringLiteral("\"estado\" is Apuntado, Pagado or Cancelado"));
        // With a name listed twice, the later state would silently replace the earlier one.
        if (listed.contains(username))
            badRequest(QStringLiteral("\"%1\" is listed twice").arg(username));
        listed.insert(username);
        states.emplace_back(username, state);
    }
    // Only sign-ups, which users make themselves, change state.
    for (const auto &[username, state] : states) {
        // An unknown username makes the inner query yield NULL, which matches no row. Unknown
        // users and users without a sign-up therefore both end in the check below, with no
        // separate lookup. Sign-ups missing from the list keep their state.
        Sql update(db_, QStringLiteral("UPDATE signups SET state = ? WHERE activity_id = ? AND "
                                       "user_id = (SELECT id FROM users WHERE username = ?)"),
                   {state, id, username});
        update.exec();
        // A miss partway through leaves before the commit, so the states already updated in this
        // loop are not committed on their own.
        if (update.rowsAffected() != 1)
            badRequest(QStringLiteral("\"%1\" is not signed up").arg(username));
    }
    tx.commit();
    return jsonReply(Json{{"success", true}});
}

Reply Backend::saveLift(Request &request)
{
    const Json body = request.jsonObject();
    const qint64 exercise = requiredJsonInteger(body, "exercise_id", 1, std::numeric_limits<qint64>::max());
    const auto weightValue = body.find("weight");
    if (weightValue == body.end() || !weightValue->is_number())
        badRequest(QStringLiteral("\"weight\" must be a number"));
    const double weight = weightValue->get<double>();
    // Zero passes and is stored, but it can never be a record.
    if (!std::isfinite(weight) || weight < 0 || weight > kMaxLiftKg)
        badRequest(QStringLiteral("\"weight\" must lie between 0 and %1 kg").arg(kMaxLiftKg));
    const qint64 repetitions = requiredJsonInteger(body, "repetitions", 0, kMaxLiftRepetitions);
    if (!catalogue_.hasExercise(exercise))
        notFound(QStringLiteral("no exercise with the id %1").arg(exercise));

    const qint64 me = request.user();
    Transaction tx(db_);
    // The previous best must be read before the insert, or the new lift would be compared with
    // itself. The ordering puts the heaviest lift first and, among equal weights, the one with
    // most repetitions, so one row is enough. Verified or not makes no difference here.
    Sql best(db_, QStringLiteral("SELECT weight, repetitions FROM lifts WHERE user_id = ? AND exercise_id = ? "
                                 "ORDER BY weight DESC, repetitions DESC LIMIT 1"),
             {me, exercise});
    best.exec();
    // A new best lift: more weight, or as much weight for more repetitions.
    const bool record = weight > 0 && (!best.next() || weight > best.value(0).toDouble() ||
                                       (weight == best.value(0).toDouble() && repetitions > best.integer(1)));
    Sql insert(db_, QStringLiteral("INSERT INTO lifts (user_id, exercise_id, weight, repetitions, created) "
                                   "VALUES (?, ?, ?, ?, ?)"),
               {me, exercise, weight, repetitions, timestamp()});
    insert.exec();
    tx.commit();
    // The lift is stored either way; the status only tells a record (201) from an ordinary entry
    // (200).
    return jsonReply(Json{{"success", true}, {"id", QString::number(insert.lastId()).toStdString()}, {"new_record", record}},
                     record ? 201 : 200);
}

Reply Backend::lifts(Request &request)
{
    const qint64 exercise = decimalId(request.args[0], QStringLiteral("exercise id"));
    if (!catalogue_.hasExercise(exercise))
        notFound(QStringLiteral("no exercise with the id %1").arg(exercise));
    // Only the caller's own lifts, newest first, with the id settling entries of the same time.
    // Unverified lifts are included, unlike in topLifts.
    Sql sql(db_, QStringLiteral("SELECT id, weight, repetitions, created FROM lifts WHERE user_id = ? AND exercise_id = ? "
                                "ORDER BY created DESC, id DESC"),
            {request.user(), exercise});
    sql.exec();
    Json list = Json::array();
    while (sql.next()) {
        list.push_back(Json{{"id", sql.text(0).toStdString()},
                            {"weight", liftWeightText(sql.value(1).toDouble())},
                            {"repetitions", sql.integer(2)},
                            {"date", sql.text(3).toStdString()}});
    }
    return jsonReply(list);
}

Reply Backend::topLifts(Request &request)
{
    const qint64 exercise = decimalId(request.args[0], QStringLiteral("exercise id"));
    if (!catalogue_.hasExercise(exercise))
        notFound(QStringLiteral("no exercise with the id %1").arg(exercise));
    // Each user's best verified lift, the ten best per sex.
    auto ranking = [&](const QString &sex) {
        // The window numbers each user's verified lifts from the best down, and n = 1 keeps one
        // row per user, so nobody fills several places. From 100 kg for 3, 100 for 5 and 90 for
        // 10, the 100 for 5 stays. Between equal lifts the earlier one ranks higher. The number
        // must be filtered outside the WITH part, since WHERE is applied before window functions.
        Sql sql(db_, QStringLiteral(
                         "WITH best AS (SELECT l.*, ROW_NUMBER() OVER (PARTITION BY l.user_id "
                         "ORDER BY l.weight DESC, l.repetitions DESC, l.created, l.id) AS n FROM lifts l "
                         "WHERE l.exercise_id = ? AND l.verified = 1) "
                         "SELECT u.username, u.avatar, b.weight, b.repetitions, b.created FROM best b "
                         "JOIN users u ON u.id = b.user_id WHERE b.n = 1 AND b.weight > 0 AND u.sex = ? "
                         "ORDER BY b.weight DESC, b.repetitions DESC, b.created, b.id LIMIT 10"),
                {exercise, sex});
        sql.exec();
        Json list = Json::array();
        while (sql.next()) {
            list.push_back(Json{{"username", sql.text(0).toStdString()},
                                {"avatar_url", avatarUrl(sql.text(1)).toStdString()},
                                {"weight", liftWeightText(sql.value(2).toDouble())},
                                {"repetitions", sql.integer(3)},
                                {"date", sql.text(4).toStdString()}});
        }
        return list;
    };
    // The texts passed in are values of the sex column and must match it exactly. A user with any
    // other value there appears in neither list. An empty ranking goes out as an empty array.
    return jsonReply(Json{{"men", ranking(QStringLiteral("Hombre"))}, {"women", ranking(QStringLiteral("Mujer"))}});
}

Reply Backend::deleteLift(Request &request)
{
    const qint64 id = decimalId(request.args[0], QStringLiteral("entry id"));
    Transaction tx(db_);
    const QVariant owner = scalar(db_, QStringLiteral("SELECT user_id FROM lifts WHERE id = ?"), {id});
    // The missing row is handled first, because an invalid value would turn into the user id 0 in
    // the comparison below.
    if (!owner.isValid())
        notFound(QStringLiteral("no lifted weight with the id %1").arg(id));
    if (owner.toLongLong() != request.user())
        forbidden(QStringLiteral("the entry is someone else's"));
    // The best lift is not stored apart but worked out from the rows on each request, so deleting
    // a record lets the next best take its place with no further update.
    Sql(db_, QStringLiteral("DELETE FROM lifts WHERE id = ?"), {id}).exec();
    tx.commit();
    return jsonReply(Json{{"success", true}});
}

} // namespace trevalo::server

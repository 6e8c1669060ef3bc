// Demo data written once, at the first start of a data folder.
#include "backend.h"

#include "database.h"
#include "fields.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QtConcurrent/QtConcurrentMap>

#include <map>
#include <stdexcept>
#include <vector>

namespace trevalo::server {

namespace {

// The role ties everything together: it forms the keys in server.ini, names the profile in
// demo.json and stands for the user wherever the demo data refers to one.
struct DemoAccount {
    const char *role;
    const char *defaultName;
};

// The demo accounts; their names and passwords live in server.ini.
const DemoAccount kAccounts[] = {
    {"trainer", "marta_coach"},
    {"customer", "ana_demo"},
    {"prospect", "pablo_demo"},
    {"official", "TreValo"},
};

// Throws when the key is missing or its value is not a string, so numbers kept as text, such as
// height and weight, must be quoted in demo.json.
QString text(const Json &object, const char *key)
{
    return QString::fromStdString(object.at(key).get<std::string>());
}

} // namespace

// Works in three stages: settle the names and passwords in server.ini, hash the passwords, then
// insert all rows in one transaction. The inserts follow their references: users come first, then
// the relations and posts that need user ids, then the current plans that need post ids. Any
// failure is thrown before the commit at the end is reached.
void Backend::seedDemoData()
{
    QFile file(QStringLiteral(":/seed/demo.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing seed file demo.json");
    const Json demo = Json::parse(file.readAll().toStdString());

    // Names and passwords from server.ini; a password not set there is
    // generated and written there, never kept anywhere else in the clear.
    QSettings ini(settingsPath(), QSettings::IniFormat);
    std::map<std::string, std::pair<QString, QString>> accounts; // role -> name, password
    for (const DemoAccount &account : kAccounts) {
        const QString nameKey = QStringLiteral("demo/%1_username").arg(QLatin1String(account.role));
        const QString passwordKey = QStringLiteral("demo/%1_password").arg(QLatin1String(account.role));
        // Only missing keys are written, so names chosen by the owner survive, and a start
        // repeated after a failure finds the same values again. The trainer, for example, uses
        // demo/trainer_username and demo/trainer_password.
        if (!ini.contains(nameKey))
            ini.setValue(nameKey, QString::fromLatin1(account.defaultName));
        // A key that is present but empty counts as set: no password is generated for it, and the
        // length check below refuses it.
        if (!ini.contains(passwordKey))
            ini.setValue(passwordKey, randomText(16));
        // Read back from the settings, so that defaults and the owner's own values pass through
        // the same check.
        const QString name = ini.value(nameKey).toString();
        const QString password = ini.value(passwordKey).toString();
        if (!isValidUsername(name) || password.size() < 6)
            throw std::runtime_error("server.ini: " + nameKey.toStdString() + " must be 4 to 20 letters, digits or _, and " +
                                     passwordKey.toStdString() + " at least 6 characters");
        accounts[account.role] = {name, password};
    }
    // Writes the file now, before any account is stored. Otherwise the database could hold hashes
    // of generated passwords that nobody can look up.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw std::runtime_error("cannot write " + settingsPath().toStdString());

    // Taken once, so that all dates below are relative to the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    // Goes back one more hour than the days say, so an entry with days_ago 0 is dated an hour ago
    // and not at the moment of seeding.
    auto daysAgo = [&now](const Json &entry) {
        return timestamp(now.addDays(-entry.at("days_ago").get<int>()).addSecs(-3600));
    };

    // Each hash is slow on purpose: all of them at once, one per thread.
    std::vector<std::string> roles;
    // Filled in the same loop as roles, so that index i means the same account in both lists.
    QStringList passwords;
    for (const auto &[role, account] : accounts) {
        roles.push_back(role);
        passwords.append(account.second);
    }
    // Waits for all hashes and returns them in the order of the passwords, whichever finishes
    // first; the loop below relies on that to match them to the roles by index.
    const QStringList hashes = QtConcurrent::blockingMapped(passwords, [](const QString &password) {
        return hashPassword(password);
    });
    std::map<std::string, QString> hashOf;
    for (std::size_t i = 0; i < roles.size(); ++i)
        hashOf[roles[i]] = hashes[qsizetype(i)];

    // Opened only after the slow hashing, which keeps the transaction short.
    Transaction tx(db_);
    std::map<std::string, qint64> users;
    // Each role in demo.json must be one of kAccounts, or at() throws. The converse is not
    // checked: an account without a profile gets its keys in server.ini but no user row.
    for (const auto &[role, profile] : demo.at("accounts").items()) {
        const QString &name = accounts.at(role).first;
        // Values are bound by position, so a new column needs its name, its question mark and its
        // value at the same place in all three lists.
        Sql insert(db_, QStringLiteral(
                            "INSERT INTO users (username, email, password, token_stamp, registered, subscription, "
                            "description, birthdate, sex, height, weight, body, goal_weight, goals, training_level, "
                            "equipment, visibility_training, visibility_diets, visibility_checks) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {name, text(profile, "email"), hashOf.at(role), newTokenStamp(), timestamp(now.addDays(-60)),
                    text(profile, "subscription"), text(profile, "description"), text(profile, "birthdate"),
                    text(profile, "sex"), text(profile, "height"), text(profile, "weight"), text(profile, "body"),
                    text(profile, "goal_weight"), text(profile, "goals"), text(profile, "training_level"),
                    text(profile, "equipment"), text(profile, "visibility_training"), text(profile, "visibility_diets"),
                    text(profile, "visibility_checks")});
        insert.exec();
        // Maps the role to the new row's id; the later sections look users up here, and an unknown
        // role throws.
        users[role] = insert.lastId();
    }
    // A separate pass after the inserts, since a relation needs the ids of both its users,
    // whatever order they were inserted in.
    for (const Json &relation : demo.at("relations")) {
        Sql(db_, QStringLiteral("UPDATE users SET trainer_id = ?, trainer_status = ? WHERE id = ?"),
            {users.at(relation.at("trainer")), text(relation, "status"), users.at(relation.at("customer"))})
            .exec();
    }

    std::map<std::string, qint64> posts;
    for (const Json &post : demo.at("posts")) {
        const std::string type = post.at("type");
        Json content;
        // The seed file keeps exercises as short pairs, expanded here into named fields: [7,
        // "3x10"] becomes training_exercise_id 7 and training_exercise_reps "3x10". The values
        // keep their JSON types.
        if (type == "training") {
            Json days = Json::array();
            for (const Json &day : post.at("days")) {
                Json exercises = Json::array();
                for (const Json &e : day.at("exercises"))
                    exercises.push_back(Json{{"training_exercise_id", e.at(0)}, {"training_exercise_reps", e.at(1)}});
                days.push_back(Json{{"training_day_name", day.at("name")}, {"training_day_exercises", exercises}});
            }
            content = Json{{"training_days", days}};
        } else if (type == "diet") {
            // One level deeper than a training: each meal has options, and each option is a plain
            // array of [food id, amount] pairs.
            Json meals = Json::array();
            for (const Json &meal : post.at("meals")) {
                Json options = Json::array();
                for (const Json &option : meal.at("options")) {
                    Json foods = Json::array();
                    for (const Json &f : option)
                        foods.push_back(Json{{"diet_food_id", f.at(0)}, {"diet_food_amount", f.at(1)}});
                    options.push_back(Json{{"diet_meal_foods", foods}});
                }
                meals.push_back(Json{{"diet_meal_name", meal.at("name")}, {"diet_meal_option", options}});
            }
            content = Json{{"diet_meals", meals}};
        } else {
            // Any type other than training or diet ends up here, and its measures are stored
            // unchanged.
            content = post.at("measures");
        }
        const QString when = daysAgo(post);
        // The content goes in as JSON text. A post without a kind binds a null string, and created
        // and modified start out equal.
        Sql insert(db_, QStringLiteral("INSERT INTO posts (type, author_id, recipient_id, title, description, kind, "
                                       "content, created, modified) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {QString::fromStdString(type), users.at(post.at("author")), users.at(post.at("recipient")),
                    text(post, "title"), text(post, "description"),
                    post.contains("kind") ? text(post, "kind") : QString(), QString::fromStdString(content.dump()),
                    when, when});
        insert.exec();
        // The key exists only in demo.json, where current_plans uses it to name a post; the
        // database sees just the id.
        posts[post.at("key")] = insert.lastId();
    }
    // Each entry must name both a training and a diet by their post keys, since at() throws for a
    // missing field or an unknown post.
    for (const Json &pin : demo.at("current_plans")) {
        Sql(db_, QStringLiteral("UPDATE users SET current_training = ?, current_training_day = ?, current_diet = ?, "
                                "current_diet_meal = ? WHERE id = ?"),
            {posts.at(pin.at("training")), pin.at("training_day").get<int>(), posts.at(pin.at("diet")),
             pin.at("diet_meal").get<int>(), users.at(pin.at("user"))})
            .exec();
    }

    // The day is counted from today, so the demo activities do not age before seeding: in_days 3
    // is three days ahead, and a negative number lies in the past. Start and end are copied as
    // text.
    for (const Json &activity : demo.at("activities")) {
        Sql insert(db_, QStringLiteral("INSERT INTO activities (author_id, created, active, name, description, place, "
                                       "date, start_time, end_time, capacity, lead_hours) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {users.at(activity.at("author")), timestamp(now.addDays(-7)), activity.at("active").get<int>(),
                    text(activity, "name"), text(activity, "description"), text(activity, "place"),
                    now.date().addDays(activity.at("in_days").get<int>()).toString(QStringLiteral("yyyy-MM-dd")),
                    text(activity, "start"), text(activity, "end"), activity.at("capacity").get<int>(),
                    activity.at("lead_hours").get<int>()});
        insert.exec();
        for (const Json &signup : activity.at("signups")) {
            Sql(db_, QStringLiteral("INSERT INTO signups (activity_id, user_id, state, created) VALUES (?, ?, ?, ?)"),
                {insert.lastId(), users.at(signup.at(0)), QString::fromStdString(signup.at(1)), timestamp(now.addDays(-2))})
                .exec();
        }
    }

    for (const Json &note : demo.at("notifications")) {
        // User names can be changed in server.ini, so messages carry the role in braces: with the
        // default name, "{trainer}" becomes "marta_coach". Each role is tried on each message, and
        // one that does not occur changes nothing.
        QString message = text(note, "message");
        for (const auto &[role, account] : accounts)
            message.replace(QStringLiteral("{%1}").arg(QString::fromStdString(role)), account.first);
        Sql(db_, QStringLiteral("INSERT INTO notifications (user_id, title, message, created) VALUES (?, ?, ?, ?)"),
            {users.at(note.at("to")), text(note, "title"), message, timestamp(now.addSecs(-7200))})
            .exec();
    }
    for (const Json &lift : demo.at("lifts")) {
        // Checked before the insert; the exception leaves the function before the commit.
        if (!catalogue_.hasExercise(lift.at("exercise").get<qint64>()))
            throw std::runtime_error("demo.json: a lift names an exercise that is not in the catalogue");
        // Stored as verified, so the demo lifts do not show up in the list of lifts waiting for
        // verification.
        Sql(db_, QStringLiteral("INSERT INTO lifts (user_id, exercise_id, weight, repetitions, created, verified) "
                                "VALUES (?, ?, ?, ?, ?, 1)"),
            {users.at(lift.at("user")), lift.at("exercise").get<qint64>(), lift.at("weight").get<double>(),
             lift.at("repetitions").get<int>(), daysAgo(lift)})
            .exec();
    }
    // Written in the same transaction as the data, so the mark cannot be committed without the
    // rows it stands for.
    Sql(db_, QStringLiteral("INSERT INTO meta (key, value) VALUES ('seeded', ?)"), {timestamp(now)}).exec();
    tx.commit();
}

} // namespace trevalo::server

#include "database.h"

#include "auth.h"

#include <QSqlError>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace trevalo::server {

Sql::Sql(const QSqlDatabase &db, const QString &statement, std::initializer_list<QVariant> values)
    : query_(db), statement_(statement)
{
    if (!query_.prepare(statement))
        throw std::runtime_error(("cannot prepare SQL: " + query_.lastError().text() + " in " + statement)
                                     .toStdString());
    for (const QVariant &value : values)
        bind(value);
}

Sql &Sql::bind(const QVariant &value)
{
    // A null QString would go in as SQL NULL; texts are never NULL here.
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        query_.addBindValue(QStringLiteral(""));
    else
        query_.addBindValue(value);
    return *this;
}

Sql &Sql::exec()
{
    if (!query_.exec())
        throw std::runtime_error(("SQL failed: " + query_.lastError().text() + " in " + statement_).toStdString());
    return *this;
}

QVariant scalar(const QSqlDatabase &db, const QString &statement, std::initializer_list<QVariant> values)
{
    Sql sql(db, statement, values);
    sql.exec();
    return sql.next() ? sql.value(0) : QVariant();
}

Transaction::Transaction(QSqlDatabase db) : db_(std::move(db))
{
    if (!db_.transaction())
        throw std::runtime_error(("cannot begin a transaction: " + db_.lastError().text()).toStdString());
}

Transaction::~Transaction()
{
    if (!done_)
        db_.rollback();
}

void Transaction::commit()
{
    if (!db_.commit())
        throw std::runtime_error(("cannot commit: " + db_.lastError().text()).toStdString());
    done_ = true;
}

namespace {

// The columns of the users table. AUTOINCREMENT: the id of a deleted
// account is never given to a new one.
const char *const kUserColumns = R"(
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        username TEXT NOT NULL UNIQUE COLLATE NOCASE,
        email TEXT NOT NULL UNIQUE COLLATE NOCASE,
        password TEXT NOT NULL,
        token_version INTEGER NOT NULL DEFAULT 1,
        token_stamp TEXT NOT NULL,
        registered TEXT NOT NULL,
        subscription TEXT NOT NULL DEFAULT '',
        avatar TEXT NOT NULL DEFAULT '',
        description TEXT NOT NULL DEFAULT '',
        birthdate TEXT NOT NULL DEFAULT '',
        sex TEXT NOT NULL DEFAULT '',
        height TEXT NOT NULL DEFAULT '',
        weight TEXT NOT NULL DEFAULT '',
        body TEXT NOT NULL DEFAULT '',
        goal_weight TEXT NOT NULL DEFAULT '',
        goals TEXT NOT NULL DEFAULT '',
        training_level TEXT NOT NULL DEFAULT '',
        equipment TEXT NOT NULL DEFAULT '',
        visibility_training TEXT NOT NULL DEFAULT '',
        visibility_diets TEXT NOT NULL DEFAULT '',
        visibility_checks TEXT NOT NULL DEFAULT '',
        unit_system TEXT NOT NULL DEFAULT 'Metrico',
        date_format TEXT NOT NULL DEFAULT 'dd/MM/yyyy',
        start_day_week TEXT NOT NULL DEFAULT 'Lunes',
        trainer_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
        trainer_status TEXT NOT NULL DEFAULT '',
        current_training INTEGER REFERENCES posts(id) ON DELETE SET NULL,
        current_training_day INTEGER NOT NULL DEFAULT 1,
        current_diet INTEGER REFERENCES posts(id) ON DELETE SET NULL,
        current_diet_meal INTEGER NOT NULL DEFAULT 1
    )";

// The current schema (version 2). Ids are assigned here, never taken from
// clients.
const char *const kSchema[] = {
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE INDEX users_trainer ON users(trainer_id)",
    R"(CREATE TABLE posts (
        id INTEGER PRIMARY KEY,
        type TEXT NOT NULL CHECK (type IN ('training', 'diet', 'check')),
        author_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        recipient_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        title TEXT NOT NULL,
        description TEXT NOT NULL,
        kind TEXT NOT NULL DEFAULT '',
        content TEXT NOT NULL,
        created TEXT NOT NULL,
        modified TEXT NOT NULL
    ))",
    "CREATE INDEX posts_author ON posts(author_id, type)",
    "CREATE INDEX posts_recipient ON posts(recipient_id, type)",
    "CREATE INDEX posts_created ON posts(created, id)",
    R"(CREATE TABLE check_photos (
        id INTEGER PRIMARY KEY,
        post_id INTEGER NOT NULL REFERENCES posts(id) ON DELETE CASCADE,
        position INTEGER NOT NULL,
        file TEXT NOT NULL UNIQUE
    ))",
    "CREATE INDEX check_photos_post ON check_photos(post_id, position)",
    R"(CREATE TABLE notifications (
        id INTEGER PRIMARY KEY,
        user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        sender_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
        title TEXT NOT NULL,
        message TEXT NOT NULL,
        created TEXT NOT NULL,
        read INTEGER NOT NULL DEFAULT 0
    ))",
    "CREATE INDEX notifications_user ON notifications(user_id, id)",
    R"(CREATE TABLE activities (
        id INTEGER PRIMARY KEY,
        author_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        created TEXT NOT NULL,
        active INTEGER NOT NULL,
        name TEXT NOT NULL,
        description TEXT NOT NULL,
        place TEXT NOT NULL,
        date TEXT NOT NULL,
        start_time TEXT NOT NULL,
        end_time TEXT NOT NULL,
        capacity INTEGER NOT NULL,
        lead_hours INTEGER NOT NULL
    ))",
    "CREATE INDEX activities_date ON activities(date, start_time)",
    R"(CREATE TABLE signups (
        id INTEGER PRIMARY KEY,
        activity_id INTEGER NOT NULL REFERENCES activities(id) ON DELETE CASCADE,
        user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        state TEXT NOT NULL,
        created TEXT NOT NULL,
        UNIQUE (activity_id, user_id)
    ))",
    R"(CREATE TABLE lifts (
        id INTEGER PRIMARY KEY,
        user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
        exercise_id INTEGER NOT NULL,
        weight REAL NOT NULL,
        repetitions INTEGER NOT NULL,
        created TEXT NOT NULL
    ))",
    "CREATE INDEX lifts_exercise ON lifts(exercise_id, user_id)",
};

void run(const QSqlDatabase &db, const QString &statement)
{
    Sql(db, statement).exec();
}

// Version 1 reused the highest user id after a deletion and had no token
// stamps: the users table is built anew with both, every account gets a
// stamp (tokens issued before are over).
void upgradeFrom1(const QSqlDatabase &db)
{
    // Foreign keys stay off while the table is replaced, so that nothing
    // cascades; they are checked before the commit.
    run(db, QStringLiteral("PRAGMA foreign_keys = OFF"));
    {
        Transaction tx(db);
        run(db, QStringLiteral("CREATE TABLE users_new (%1)").arg(QLatin1String(kUserColumns)));
        QStringList columns;
        Sql info(db, QStringLiteral("PRAGMA table_info(users)"));
        info.exec();
        while (info.next())
            columns.append(u'"' + info.text(1) + u'"');
        // Column names come from the database's own schema.
        run(db, QStringLiteral("INSERT INTO users_new (%1, token_stamp) SELECT %1, '' FROM users")
                    .arg(columns.join(QLatin1String(", "))));
        run(db, QStringLiteral("DROP TABLE users"));
        run(db, QStringLiteral("ALTER TABLE users_new RENAME TO users"));
        run(db, QStringLiteral("CREATE INDEX users_trainer ON users(trainer_id)"));
        std::vector<qint64> ids;
        Sql all(db, QStringLiteral("SELECT id FROM users"));
        all.exec();
        while (all.next())
            ids.push_back(all.integer(0));
        for (const qint64 id : ids)
            Sql(db, QStringLiteral("UPDATE users SET token_stamp = ? WHERE id = ?"), {newTokenStamp(), id}).exec();
        if (scalar(db, QStringLiteral("PRAGMA foreign_key_check")).isValid())
            throw std::runtime_error("the database's references do not hold");
        run(db, QStringLiteral("PRAGMA user_version = 2"));
        tx.commit();
    }
    run(db, QStringLiteral("PRAGMA foreign_keys = ON"));
}

// Translations worked out once, per target, text (hash: see
// SqliteTranslationStore) and owner: "everyone", or the id of the user who
// asked, whose alone the row is.
const char *const kTranslationColumns = "target TEXT NOT NULL, hash INTEGER NOT NULL, owner TEXT NOT NULL, "
                                        "source TEXT NOT NULL, translation TEXT NOT NULL, "
                                        "PRIMARY KEY (target, hash, owner)";

// Earlier tables had one row per target and text, with the asking user's id
// (NULL: everyone's) or no owners at all (all everyone's): every row moves
// over with its owner, oldest first, so the age order the bounds go by stays.
void upgradeTranslations(const QSqlDatabase &db)
{
    const auto hasColumn = [&db](const char *name) {
        return scalar(db, QStringLiteral("SELECT 1 FROM pragma_table_info('translations') WHERE name = ?"),
                      {QString::fromLatin1(name)})
            .isValid();
    };
    if (hasColumn("source") && !hasColumn("owner")) {
        Transaction tx(db);
        run(db, QStringLiteral("CREATE TABLE translations_new (%1)").arg(QLatin1String(kTranslationColumns)));
        const QString owner = hasColumn("user_id")
                                  ? QStringLiteral("COALESCE(CAST(user_id AS TEXT), 'everyone')")
                                  : QStringLiteral("'everyone'");
        run(db, QStringLiteral("INSERT OR IGNORE INTO translations_new (target, hash, owner, source, translation) "
                               "SELECT target, hash, %1, source, translation FROM translations ORDER BY rowid")
                    .arg(owner));
        run(db, QStringLiteral("DROP TABLE translations"));
        run(db, QStringLiteral("ALTER TABLE translations_new RENAME TO translations"));
        tx.commit();
    }
    run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS translations (%1)").arg(QLatin1String(kTranslationColumns)));
    run(db, QStringLiteral("CREATE INDEX IF NOT EXISTS translations_owner ON translations (owner)"));
}

} // namespace

QSqlDatabase openDatabase(const QString &path, const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    if (!db.open())
        throw std::runtime_error(("cannot open the database: " + db.lastError().text()).toStdString());

    run(db, QStringLiteral("PRAGMA foreign_keys = ON"));
    run(db, QStringLiteral("PRAGMA journal_mode = WAL"));
    // Every committed change is on disk before the reply goes out.
    run(db, QStringLiteral("PRAGMA synchronous = FULL"));
    run(db, QStringLiteral("PRAGMA busy_timeout = 5000"));

    const int version = scalar(db, QStringLiteral("PRAGMA user_version")).toInt();
    if (version > 2)
        throw std::runtime_error("the database was written by a newer trevalo-server");
    if (version == 0) {
        Transaction tx(db);
        run(db, QStringLiteral("CREATE TABLE users (%1)").arg(QLatin1String(kUserColumns)));
        for (const char *statement : kSchema)
            run(db, QString::fromUtf8(statement));
        run(db, QStringLiteral("PRAGMA user_version = 2"));
        tx.commit();
    } else if (version == 1) {
        upgradeFrom1(db);
    }
    // Reset codes, a few per account; wrong codes count for all of an
    // account's codes at once. (The first form held one code per account:
    // its codes are short-lived and simply go.)
    if (!scalar(db, QStringLiteral("SELECT 1 FROM pragma_table_info('reset_codes') WHERE name = 'id'")).isValid())
        run(db, QStringLiteral("DROP TABLE IF EXISTS reset_codes"));
    run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS reset_codes ("
                           "id INTEGER PRIMARY KEY, "
                           "user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
                           "code_mac BLOB NOT NULL, expires INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0)"));
    run(db, QStringLiteral("CREATE INDEX IF NOT EXISTS reset_codes_user ON reset_codes(user_id)"));
    // Codes that wrong codes from anyone spent, until they would have
    // expired: their owner is told why they no longer work.
    run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS spent_reset_codes ("
                           "id INTEGER PRIMARY KEY, "
                           "user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
                           "code_mac BLOB NOT NULL, expires INTEGER NOT NULL)"));
    run(db, QStringLiteral("CREATE INDEX IF NOT EXISTS spent_reset_codes_user ON spent_reset_codes(user_id)"));
    // An address asked for and not yet confirmed (no code when it is another
    // account's), with the session that asked for it and that session's
    // token version; codes that put an account's earlier address back; the
    // one session a confirmed address change left signed in.
    run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS address_requests ("
                           "user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE, "
                           "email TEXT NOT NULL, code_mac BLOB, expires INTEGER NOT NULL, "
                           "session TEXT NOT NULL DEFAULT '', token_version INTEGER NOT NULL DEFAULT 0)"));
    for (const char *column : {"session TEXT NOT NULL DEFAULT ''", "token_version INTEGER NOT NULL DEFAULT 0"}) {
        const QString name = QString::fromLatin1(column).section(u' ', 0, 0);
        if (!scalar(db, QStringLiteral("SELECT 1 FROM pragma_table_info('address_requests') WHERE name = ?"), {name})
                 .isValid())
            run(db, QStringLiteral("ALTER TABLE address_requests ADD COLUMN ") + QLatin1String(column));
    }
    run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS address_restores ("
                           "id INTEGER PRIMARY KEY, "
                           "user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
                           "email TEXT NOT NULL, code_mac BLOB NOT NULL UNIQUE, expires INTEGER NOT NULL)"));
    run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS kept_sessions ("
                           "user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE, "
                           "session TEXT NOT NULL, token_version INTEGER NOT NULL)"));
    // Lifts count in the ranking once the service has verified them.
    {
        bool verified = false;
        Sql info(db, QStringLiteral("PRAGMA table_info(lifts)"));
        info.exec();
        while (info.next())
            verified = verified || info.text(1) == QLatin1String("verified");
        if (!verified)
            run(db, QStringLiteral("ALTER TABLE lifts ADD COLUMN verified INTEGER NOT NULL DEFAULT 0"));
    }
    // Each account's latest address change, with the address it had before.
    run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS email_changes ("
                           "user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE, "
                           "previous_email TEXT NOT NULL, changed INTEGER NOT NULL)"));
    upgradeTranslations(db);
    return db;
}

QSqlDatabase threadConnection(const QString &path, bool writable)
{
    struct Connection {
        QString name, path;
        ~Connection()
        {
            if (!name.isEmpty())
                QSqlDatabase::removeDatabase(name);
        }
    };
    thread_local Connection connections[2];
    Connection &connection = connections[writable ? 1 : 0];
    if (connection.path != path) {
        static std::atomic<int> counter{0};
        if (!connection.name.isEmpty())
            QSqlDatabase::removeDatabase(connection.name);
        connection.name = QStringLiteral("trevalo-%1-%2").arg(writable ? "write" : "read").arg(++counter);
        connection.path = path;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection.name);
        db.setDatabaseName(path);
        db.setConnectOptions(writable ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000")
                                      : QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            connection.path.clear();
            throw std::runtime_error(writable ? "cannot open the database for writing"
                                              : "cannot open the database for reading");
        }
        if (writable)
            run(db, QStringLiteral("PRAGMA foreign_keys = ON"));
    }
    return QSqlDatabase::database(connection.name, false);
}

} // namespace trevalo::server

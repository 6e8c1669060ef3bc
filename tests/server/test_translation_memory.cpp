// The seed catalogue's translation memory: its files, and the translation
// route answering from it before the engine.
#include "server/server_fixture.h"

#include "database.h"
#include "translation_memory.h"
#include "translation_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <map>
#include <set>

namespace test_translation_memory {

using namespace trevalo;
using namespace trevalo::testing;
using trevalo::server::SqliteTranslationStore;
using trevalo::server::TranslationMemory;

namespace {

// Kept in alphabetical order, because the test sorts the memory's targets and compares the two
// lists as a whole. A language added to the seed has to be added here at its sorted place.
const QStringList kLanguages = {"ar", "ca", "de", "en", "fr", "hi", "it", "ja", "ko",
                                "nl", "pl", "pt", "ro", "ru", "sv", "tr", "uk", "zh"};

QByteArray seedFile(const char *name)
{
    QFile file(QStringLiteral(TREVALO_SEED_DIR "/") + QLatin1String(name));
    // The function returns a value, so this can only be a non-fatal check; when the file does not
    // open, the caller gets empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Every exercise's and food's name, description and type, as the seed has them.
QStringList seedTexts()
{
    QStringList texts;
    // Texts are trimmed, empty ones skipped and repeats dropped, so a type shared by many
    // exercises is listed once. The memory is looked up with these trimmed texts.
    const auto add = [&texts](const QString &text) {
        if (!text.trimmed().isEmpty() && !texts.contains(text.trimmed()))
            texts.append(text.trimmed());
    };
    for (const Json &entry : Json::parse(seedFile("exercises.json").toStdString())) {
        for (const char *key : {"title", "content", "exercise_type"})
            add(QString::fromStdString(entry.at(key).get<std::string>()));
    }
    // The first line that is neither blank nor a comment holds the column names. The exchange
    // below returns true for that line alone and so skips it.
    bool header = true;
    for (const QString &line : QString::fromUtf8(seedFile("foods.tsv")).split(u'\n')) {
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList columns = line.split(u'\t');
        if (std::exchange(header, false))
            continue;
        EXPECT_EQ(columns.size(), 11) << line.toStdString();
        // Columns 1, 10 and 2 are the name, the description and the type. On a short line value()
        // gives an empty string, which add drops, so the column count above is what reports such a
        // line.
        for (const int column : {1, 10, 2})
            add(columns.value(column));
    }
    return texts;
}

// Texts that are the same word in the language as in Spanish.
const std::map<QString, std::set<QString>> kSameWord = {
    {"Burpees", {"ca", "de", "en", "fr", "it", "nl", "pl", "pt", "ro", "sv"}},
    {"Hip thrust", {"ca", "fr", "it", "nl", "pl", "sv", "tr"}},
    {"Cardio", {"ca", "en", "fr", "it", "nl", "pl", "pt", "ro"}},
    {"Tofu", {"ca", "de", "en", "fr", "it", "nl", "pl", "pt", "ro", "sv", "tr"}},
    {"Kiwi", {"ca", "de", "en", "fr", "it", "nl", "pl", "pt", "ro", "sv"}},
    {"Mango", {"ca", "de", "en", "it", "nl", "pl", "ro", "sv", "tr"}},
    {"Quinoa", {"ca", "de", "en", "fr", "it", "nl", "pt", "ro", "sv"}},
    {"Hummus", {"ca", "de", "en", "it", "nl", "pl", "ro", "sv"}},
    {"Chorizo", {"de", "en", "fr", "it", "nl", "pl", "sv"}},
    {"Skyr natural", {"ca", "pt", "ro"}},
    {"Margarina", {"ca", "it", "pt"}},
    {"Pera", {"ca", "it", "pt"}},
    {"Tomate", {"de", "fr", "pt"}},
    {"Patata", {"ca", "it"}},
    {"Coliflor", {"ca"}},
    {"Coliflor fresca.", {"ca"}},
    {"Cuscús", {"ca"}},
    {"Calamar", {"ca"}},
    {"Kéfir", {"fr"}},
    {"Miel", {"fr"}},
    {"Dorada", {"pl"}},
    {"Arroz integral", {"pt"}},
    {"Carnes", {"pt"}},
    {"Frutas", {"pt"}},
    {"Merluza", {"pt"}},
    {"Pepino", {"pt"}},
    {"Soja texturizada", {"pt"}},
    {"Suplementos", {"pt"}},
    {"Tomate maduro.", {"pt"}},
    {"Uvas", {"pt"}},
};

// Languages of another script: each translation holds its letters.
const std::map<QString, QString> kScripts = {
    {"ar", "[\\x{0600}-\\x{06ff}]"},
    {"hi", "[\\x{0900}-\\x{097f}]"},
    {"ja", "[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]"},
    {"ko", "[\\x{ac00}-\\x{d7af}]"},
    {"ru", "[\\x{0400}-\\x{04ff}]"},
    {"uk", "[\\x{0400}-\\x{04ff}]"},
    {"zh", "[\\x{4e00}-\\x{9fff}]"},
};

// A translations table as earlier servers wrote it: one row per target and
// text, with the asking user's id (NULL: everyone's) or without owners.
struct EarlierRow {
    // The texts are UTF-8 literals and must be decoded as such when bound. An empty user stands
    // for a row that belongs to everyone.
    const char *target, *source, *translation;
    std::optional<qint64> user;
};
// Must be given an open database. Without owners the user of each row is ignored, since that table
// has no column for it.
void writeEarlierTable(QSqlDatabase &db, bool owners, const std::vector<EarlierRow> &rows)
{
    QSqlQuery sql(db);
    // A database the server has already used holds a translations table in today's layout, which
    // has to go before the earlier one can be created.
    ASSERT_TRUE(sql.exec(QStringLiteral("DROP TABLE IF EXISTS translations")));
    // The key is the target and the hash alone, so this layout can hold a text once per language,
    // whoever asked for it.
    ASSERT_TRUE(sql.exec(owners ? QStringLiteral("CREATE TABLE translations (target TEXT NOT NULL, hash INTEGER NOT NULL, "
                                                 "source TEXT NOT NULL, translation TEXT NOT NULL, user_id INTEGER, "
                                                 "PRIMARY KEY (target, hash))")
                                : QStringLiteral("CREATE TABLE translations (target TEXT NOT NULL, hash INTEGER NOT NULL, "
                                                 "source TEXT NOT NULL, translation TEXT NOT NULL, "
                                                 "PRIMARY KEY (target, hash))")))
        << sql.lastError().text().toStdString();
    if (owners) {
        // The index belongs to the layout with owners, so a database being upgraded has to cope
        // with it as well as with the table.
        ASSERT_TRUE(sql.exec(QStringLiteral("CREATE INDEX translations_user ON translations (user_id)")));
    }
    for (const EarlierRow &row : rows) {
        QSqlQuery put(db);
        // The insert names no columns, so the number and order of the bound values must follow the
        // CREATE TABLE above: five with owners, four without.
        put.prepare(owners ? QStringLiteral("INSERT INTO translations VALUES (?, ?, ?, ?, ?)")
                           : QStringLiteral("INSERT INTO translations VALUES (?, ?, ?, ?)"));
        put.addBindValue(QString::fromUtf8(row.target));
        // Hashed with the store's own function; rows carrying another hash would not match what
        // the tests expect to find after the upgrade.
        put.addBindValue(SqliteTranslationStore::textHash(QString::fromUtf8(row.source)));
        put.addBindValue(QString::fromUtf8(row.source));
        put.addBindValue(QString::fromUtf8(row.translation));
        // A typed null is bound for everyone's rows, which SQLite stores as NULL in user_id.
        if (owners)
            put.addBindValue(row.user ? QVariant(*row.user) : QVariant(QMetaType(QMetaType::LongLong)));
        ASSERT_TRUE(put.exec()) << put.lastError().text().toStdString();
    }
}

TranslationMemory seedMemory()
{
    return TranslationMemory::load(QStringLiteral(TREVALO_SEED_DIR "/translations"));
}

} // namespace

TEST(TranslationMemory, EverySeedTextHasATranslationInEveryLanguage)
{
    const QStringList texts = seedTexts();
    // Guards the loops below: with a seed that could not be read there would be no texts, and
    // every check would pass without testing anything.
    ASSERT_GT(texts.size(), 300);
    const TranslationMemory memory = seedMemory();
    QStringList targets = memory.targets();
    targets.sort();
    EXPECT_EQ(targets, kLanguages);
    for (const QString &language : kLanguages) {
        SCOPED_TRACE(language.toStdString());
        // Languages written in Latin letters have no entry here, and the script check below is
        // skipped for them.
        const auto script = kScripts.find(language);
        for (const QString &text : texts) {
            const std::optional<QString> translation = memory.find(language, text);
            ASSERT_TRUE(translation) << text.toStdString();
            // Compares the translation with its trimmed self, so blanks at either end are
            // reported.
            EXPECT_EQ(*translation, translation->trimmed()) << text.toStdString();
            const auto same = kSameWord.find(text);
            // A translation equal to the Spanish text usually means it was never translated, so it
            // must be listed in kSameWord. "Tofu" may stay as it is in German, but the same word
            // left in Japanese fails here.
            if (*translation == text) {
                EXPECT_TRUE(same != kSameWord.end() && same->second.contains(language))
                    << "left in Spanish: " << text.toStdString();
            }
            if (script != kScripts.end()) {
                // One letter of the script is enough, so a translation may still contain Latin
                // words or digits.
                EXPECT_TRUE(translation->contains(QRegularExpression(script->second)))
                    << text.toStdString() << " -> " << translation->toStdString();
            }
        }
    }
    // The memory holds nothing but the seed's texts.
    memory.forEach([&texts](const QString &, const QString &text, const QString &) {
        // The opposite direction of the loops above: a translation whose Spanish text was changed
        // or removed in the seed is reported as left over.
        EXPECT_TRUE(texts.contains(text)) << text.toStdString();
    });
}

TEST(TranslationMemory, NamesReadAsTheirSpeakersSayThem)
{
    const TranslationMemory memory = seedMemory();
    // Pairs where a word-for-word translation would mislead, such as "Pasas", which is raisins and
    // not a form of the verb. find returns an optional, so a missing text also fails the
    // comparison.
    const struct {
        const char *text, *french, *german;
    } cases[] = {
        {"Judías verdes", "Haricots verts", "Grüne Bohnen"},
        {"Plancha abdominal", "Planche", "Unterarmstütz"},
        {"Press de banca con barra", "Développé couché à la barre", "Bankdrücken mit der Langhantel"},
        {"Sentadilla con barra", "Squat à la barre", "Kniebeuge mit der Langhantel"},
        {"Pasas", "Raisins secs", "Rosinen"},
        {"Mango", "Mangue", "Mango"},
        {"Flexiones", "Pompes", "Liegestütze"},
        {"Anacardos", "Noix de cajou", "Cashewkerne"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(memory.find(QStringLiteral("fr"), text), QString::fromUtf8(c.french)) << c.text;
        EXPECT_EQ(memory.find(QStringLiteral("de"), text), QString::fromUtf8(c.german)) << c.text;
    }
}

TEST(TranslationMemory, AMalformedFileIsRefusedByName)
{
    // Each row breaks one rule of the format, and the file's name matters too: the third is valid
    // JSON for "de" but sits in "fr.json".
    const struct {
        const char *what, *file, *content;
    } cases[] = {
        {"not JSON", "de.json", "{\"language\": \"de\", "},
        {"no translations", "de.json", "{\"language\": \"de\"}"},
        {"another language than its name", "fr.json", "{\"language\": \"de\", \"translations\": {}}"},
        {"an empty translation", "de.json", "{\"language\": \"de\", \"translations\": {\"Pasas\": \"\"}}"},
        {"a translation that is no text", "de.json", "{\"language\": \"de\", \"translations\": {\"Pasas\": 3}}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that load finds nothing but the one broken file in it.
        QTemporaryDir dir;
        QFile file(dir.filePath(QLatin1String(c.file)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        // Closed before loading, since buffered content might not have reached the disk yet.
        file.close();
        try {
            TranslationMemory::load(dir.path());
            // Reached only when load returns without throwing, which is the failure this test
            // looks for.
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error &e) {
            // The message has to contain the file's name, so that whoever keeps the seed knows
            // which of the many files to correct.
            EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
        }
    }
}

// Every row of an earlier table moves over, oldest first, with its owner:
// the user who asked, or everyone (NULL, or a table without owners).
TEST(TranslationTable, AnEarlierTableKeepsEveryRowWithItsOwner)
{
    // Owners and languages are mixed on purpose, so a move that grouped rows by either would
    // change the order and be noticed. "nota de ana" appears for two targets, which the earlier
    // key allows.
    const std::vector<EarlierRow> rows = {
        {"en", "nota de ana", "Ana's note", 2}, {"fr", "Pasas", "Raisins secs", std::nullopt},
        {"en", "nota de marta", "Marta's note", 1}, {"en", "Pasas", "Raisins", std::nullopt},
        {"fr", "nota de ana", "Note d'Ana", 2},
    };
    for (const bool owners : {true, false}) {
        SCOPED_TRACE(owners ? "with owners" : "without owners");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("trevalo.sqlite"));
        {
            // The inner block ends the life of the QSqlDatabase before removeDatabase is called;
            // Qt warns and leaves queries unusable when a connection is removed while a handle to
            // it still exists.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            writeEarlierTable(db, owners, rows);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("earlier"));
        QStringList expected;
        for (const EarlierRow &row : rows) {
            // One line per row, in the form the query below is turned into: the first row gives
            // "en|2|nota de ana|Ana's note|" and its hash with owners, and "everyone" in place of
            // the 2 without them. The hash is filled in by a second arg call, as it is a number.
            expected << QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(QLatin1String(row.target),
                                 owners && row.user ? QString::number(*row.user) : QStringLiteral("everyone"),
                                 QString::fromUtf8(row.source), QString::fromUtf8(row.translation))
                            .arg(SqliteTranslationStore::textHash(QString::fromUtf8(row.source)));
        }
        // Opened twice: the second time finds the new table and leaves it.
        for (int opening = 0; opening < 2; ++opening) {
            QStringList found;
            {
                // Opening is what upgrades the table, so no further call is needed before reading
                // it.
                QSqlDatabase db = server::openDatabase(path, QStringLiteral("upgraded"));
                // Ordered by rowid, which follows the order of insertion, so the comparison covers
                // the order of the move as well as its content.
                QSqlQuery query(QStringLiteral("SELECT target, owner, source, translation, hash FROM translations "
                                               "ORDER BY rowid"),
                                db);
                while (query.next()) {
                    found << QStringLiteral("%1|%2|%3|%4|%5")
                                 .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                                      query.value(3).toString())
                                 .arg(query.value(4).toLongLong());
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("upgraded"));
            // The same list is expected both times: an upgrade that ran again would duplicate,
            // lose or relabel rows on the second opening.
            EXPECT_EQ(found, expected) << opening;
        }
    }
}

// The store on its own: a user's rows answer that user only, the same text
// is kept for each user who asks, nothing is kept for an account that is
// gone, and everyone's rows are the only ones preloaded, pruned or
// replaced by the memory (which takes the place of users' rows too).
TEST(TranslationStore, AUsersRowsAreTheirsAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trevalo.sqlite"));
    {
        // Opening the new file creates the tables, and the store is built on that same file
        // afterwards. The accounts have to exist first, because the store keeps nothing for a user
        // who is not there.
        QSqlDatabase db = server::openDatabase(path, QStringLiteral("store-setup"));
        for (const char *name : {"ana_demo", "marta_coach"}) {
            QSqlQuery put(db);
            put.prepare(QStringLiteral("INSERT INTO users (username, email, password, token_stamp, registered) "
                                       "VALUES (?, ?, 'x', 'x', '2024-01-01 00:00:00')"));
            put.addBindValue(QLatin1String(name));
            put.addBindValue(QLatin1String(name) + QStringLiteral("@example.org"));
            ASSERT_TRUE(put.exec()) << put.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("store-setup"));
    // The ids follow from the order of the inserts into an empty users table: the first account
    // gets 1, the second 2, and 3 belongs to no one.
    const qint64 ana = 1, marta = 2, gone = 3;
    SqliteTranslationStore store(path, 100, 1000);
    const QString en = QStringLiteral("en");
    // Turns a lookup into one string: the translation alone when it is shared, with " (own)" added
    // when it is the viewer's, and "-" when nothing was found. The cases below can then check text
    // and ownership together.
    const auto found = [&](const QString &text, std::optional<qint64> viewer) {
        const auto kept = store.find(en, {text}, viewer);
        return kept.front() ? kept.front()->translation + (kept.front()->shared ? QString() : QStringLiteral(" (own)"))
                            : QStringLiteral("-");
    };
    store.keep(en, {QStringLiteral("nota")}, {QStringLiteral("NOTE A")}, ana);
    // Same target and same text as the line before, for another user: both rows have to live side
    // by side rather than the second replacing the first.
    store.keep(en, {QStringLiteral("nota")}, {QStringLiteral("NOTE M")}, marta);
    store.keep(en, {QStringLiteral("secreto")}, {QStringLiteral("SECRET")}, gone);
    store.keep(en, {QStringLiteral("pan")}, {QStringLiteral("bread")}, std::nullopt);
    // "nota" is tried with four viewers: the two owners get their own versions, while no viewer
    // and the unknown id get nothing. "pan" was kept for everyone, so a signed-in viewer finds it
    // too.
    const struct {
        const char *text;
        std::optional<qint64> viewer;
        const char *expected;
    } cases[] = {
        {"nota", ana, "NOTE A (own)"},  {"nota", marta, "NOTE M (own)"}, {"nota", std::nullopt, "-"},
        {"nota", gone, "-"},            {"secreto", gone, "-"},          {"pan", std::nullopt, "bread"},
        {"pan", ana, "bread"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(found(QLatin1String(c.text), c.viewer), QLatin1String(c.expected)) << c.text << " " << c.viewer.value_or(0);

    QStringList preloaded;
    store.forEach([&preloaded](const QString &target, const QString &text, const QString &translation) {
        preloaded << target + u'|' + text + u'|' + translation;
    });
    // Of the rows kept so far just "pan" belongs to everyone, so a user's private text must not
    // show up here.
    EXPECT_EQ(preloaded, QStringList{QStringLiteral("en|pan|bread")});

    // The predicate answers false for every text, the harshest pruning there is. "pan" goes, and
    // ana's row survives because pruning does not touch users' rows.
    store.prune([](const QString &) { return false; });
    EXPECT_EQ(found(QStringLiteral("pan"), std::nullopt), QStringLiteral("-"));
    EXPECT_EQ(found(QStringLiteral("nota"), ana), QStringLiteral("NOTE A (own)"));

    QTemporaryDir memoryDir;
    {
        // The block closes the file, which writes out its content before the folder is loaded.
        QFile file(memoryDir.filePath(QStringLiteral("en.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"language": "en", "translations": {"nota": "note"}})");
    }
    store.putMemory(TranslationMemory::load(memoryDir.path()));
    // The expected text has no " (own)" at its end: ana and marta now get the shared row, and so
    // does a viewer who is not signed in.
    for (const std::optional<qint64> viewer : {std::optional<qint64>(), std::optional(ana), std::optional(marta)})
        EXPECT_EQ(found(QStringLiteral("nota"), viewer), QStringLiteral("note"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("store-read"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery count(QStringLiteral("SELECT COUNT(*) FROM translations"), db);
        ASSERT_TRUE(count.next());
        // One row is left in the whole table. The two versions of "nota" gave way to the memory's,
        // "pan" was pruned, and "secreto" was never written. The lookups alone could not show
        // this, as a leftover row might just be hidden from them.
        EXPECT_EQ(count.value(0).toInt(), 1);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("store-read"));
}

// Runs the real server process. Settings and database are changed on disk, and a restart makes the
// server take them up, so a test prepares its files first, restarts, and then asks over HTTP or
// reads the table directly.
class ServerTranslationMemory : public ServerTest {
protected:
    QString translated(const QString &text, const char *target)
    {
        // Sent without a token, so the answer can come from shared rows, the memory or the engine,
        // but not from a user's own rows.
        const RawReply reply = raw(http::Verb::Post, "/translate", std::nullopt,
                                   Json{{"q", text.toStdString()}, {"source", "es"}, {"target", target}});
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return QString::fromStdString(reply.json().value("translatedText", std::string("<none>")));
    }
    // Runs `change` on the server's database while the server is stopped.
    void withDatabase(const std::function<void(QSqlDatabase &)> &change)
    {
        // The order matters: the server is stopped before the file is opened for writing, and the
        // connection is closed and removed before the server starts again. What the server does to
        // the table at start therefore happens after the change, which is what the tests rely on.
        server_->stop();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("memory-test"));
            db.setDatabaseName(QDir(server_->dataDir()).filePath(QStringLiteral("trevalo.sqlite")));
            ASSERT_TRUE(db.open());
            change(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("memory-test"));
        ASSERT_TRUE(server_->start()) << server_->output().toStdString();
    }
    // The kept translation of a text (empty when there is none) and whose it is (0: everyone's).
    std::pair<QString, qint64> keptRow(const QString &target, const QString &text) const
    {
        // Stays empty with owner 0 when no row matches, so tests compare the text as well as the
        // owner.
        std::pair<QString, qint64> row;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("memory-read"));
            db.setDatabaseName(QDir(server_->dataDir()).filePath(QStringLiteral("trevalo.sqlite")));
            // The server is running while this reads, so the connection is opened read-only and
            // cannot change its data.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            // The owner column holds "everyone" or a user's id as text; the CASE turns that into a
            // number, with 0 for everyone. If several users have the text, the row inserted first
            // is returned.
            query.prepare(QStringLiteral("SELECT translation, CASE owner WHEN 'everyone' THEN 0 ELSE "
                                         "CAST(owner AS INTEGER) END FROM translations WHERE target = ? AND source = ? "
                                         "ORDER BY rowid"));
            query.addBindValue(target);
            query.addBindValue(text);
            query.exec();
            if (query.next())
                row = {query.value(0).toString(), query.value(1).toLongLong()};
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("memory-read"));
        return row;
    }
    void useModes(const QString &folder)
    {
        // QSettings writes the file at the latest when it is destroyed at the end of this
        // function. The running server is not told, so a restart has to follow.
        QSettings ini(QDir(server_->dataDir()).filePath(QStringLiteral("server.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("translation/modes_dir"), folder);
    }
};

// Without any engine (no pair installed, or none exists for the language),
// the seed's texts come back as the memory has them, alone and in lists.
TEST_F(ServerTranslationMemory, TheMemoryAnswersWithoutAnEngine)
{
    // An empty folder offers no language pair, so whatever is translated below cannot come from
    // the engine.
    QTemporaryDir noModes;
    useModes(noModes.path());
    restartServer();
    // The last row asks for Spanish from Spanish, for which the text is expected back as it was
    // sent.
    const struct {
        const char *target, *text, *expected;
    } cases[] = {
        {"en", "Press de banca con barra", "Barbell Bench Press"},
        {"fr", "Judías verdes", "Haricots verts"},
        {"de", "Plancha abdominal", "Unterarmstütz"},
        {"ja", "Sentadilla con barra", "バーベルスクワット"},
        {"ru", "Pasas", "Изюм"},
        {"es", "Pasas", "Pasas"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(translated(QString::fromUtf8(c.text), c.target), QString::fromUtf8(c.expected)) << c.target;
    // A list is answered item by item and in order. The memory knows the first and last texts; the
    // sentence it does not know comes back unchanged, as there is no engine, and the empty string
    // stays empty.
    const RawReply list = raw(http::Verb::Post, "/translate", std::nullopt,
                              Json{{"q", {"Pasas", "Come 3 peras.", "", "Mango"}}, {"source", "es"}, {"target", "fr"}});
    EXPECT_EQ(list.json()["translatedText"], (Json{"Raisins secs", "Come 3 peras.", "", "Mangue"}));
}

// What the engine kept for a seed text before the memory had it, or for one
// user, gives way to the memory at the next start; the engine's later work
// never writes over it.
TEST_F(ServerTranslationMemory, TheMemoryWinsOverWhatTheEngineKept)
{
    const QString bench = QStringLiteral("Press de banca con barra");
    const QString raisins = QStringLiteral("Pasas");
    // The rows are written while the server is stopped, and the start at the end of withDatabase
    // is the one at which the memory has to replace them.
    withDatabase([&](QSqlDatabase &db) {
        QSqlQuery put(db);
        // OR REPLACE, because the server has already run on this database and may have put its own
        // row for the same text there.
        ASSERT_TRUE(put.prepare(QStringLiteral("INSERT OR REPLACE INTO translations (target, hash, source, "
                                               "translation, owner) VALUES (?, ?, ?, ?, ?)")));
        // One wrong translation is kept for everyone and one for user 1, to cover both kinds of
        // row the memory has to displace.
        for (const auto &[target, text, wrong, owner] :
             {std::tuple{"en", bench, "Press of banking with bar", QStringLiteral("everyone")},
              std::tuple{"fr", raisins, "Tu passes", QStringLiteral("1")}}) {
            put.addBindValue(QString::fromLatin1(target));
            put.addBindValue(server::SqliteTranslationStore::textHash(text));
            put.addBindValue(text);
            put.addBindValue(QString::fromUtf8(wrong));
            put.addBindValue(owner);
            ASSERT_TRUE(put.exec());
        }
    });
    EXPECT_EQ(translated(bench, "en"), QStringLiteral("Barbell Bench Press"));
    EXPECT_EQ(translated(raisins, "fr"), QStringLiteral("Raisins secs"));
    // The table is read as well as the reply, since a correct reply alone could come from the
    // memory while the wrong row stayed behind. Owner 0 shows that the row of user 1 became
    // everyone's.
    EXPECT_EQ(keptRow(QStringLiteral("en"), bench), std::pair(QStringLiteral("Barbell Bench Press"), qint64(0)));
    EXPECT_EQ(keptRow(QStringLiteral("fr"), raisins), std::pair(QStringLiteral("Raisins secs"), qint64(0)));
    EXPECT_FALSE(snapshot().contains(QStringLiteral("Tu passes")));
    // A signed-in user asking again changes nothing.
    const RawReply asked = raw(http::Verb::Post, "/translate", tokenOf(QStringLiteral("customer")),
                               Json{{"q", bench.toStdString()}, {"source", "es"}, {"target", "en"}});
    EXPECT_EQ(asked.json()["translatedText"], "Barbell Bench Press");
    // Asking with a token must not leave a private copy either, so the row still has owner 0.
    EXPECT_EQ(keptRow(QStringLiteral("en"), bench), std::pair(QStringLiteral("Barbell Bench Press"), qint64(0)));
}

// A catalogue supplied in the data folder: its texts are translated right
// after start for each installed pair, before any client asks.
TEST_F(ServerTranslationMemory, ASuppliedCatalogueIsTranslatedRightAfterStart)
{
    QTemporaryDir modes;
    // This mode answers with the text in capitals, which makes the engine's work easy to
    // recognise: "Remo propio 7" becomes "REMO PROPIO 7". It covers English; no pair is there for
    // French.
    ASSERT_TRUE(writeCapitalsMode(modes.path()));
    useModes(modes.path());
    {
        // The warm-up runs at a low priority: on a busy machine its
        // pipelines answer slowly without being stuck.
        QSettings ini(QDir(server_->dataDir()).filePath(QStringLiteral("server.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("translation/stall_limit_seconds"), 120);
    }
    const QString catalogue = QDir(server_->dataDir()).filePath(QStringLiteral("catalogue"));
    ASSERT_TRUE(QDir().mkpath(catalogue));
    Json exercises = Json::array();
    // The number goes into both title and content, so no two texts are alike: 150 exercises give
    // 300 texts the server has to work through.
    for (int i = 1; i <= 150; ++i) {
        exercises.push_back(Json{{"id", i},
                                 {"title", "Remo propio " + std::to_string(i)},
                                 {"content", "Tira de la polea " + std::to_string(i) + " veces."},
                                 {"exercise_type", "Fuerza"},
                                 {"exercise_main_muscle", "Espalda"},
                                 {"exercise_muscles", Json::array()},
                                 {"exercise_difficulty", "1"},
                                 {"exercise_equipment", Json::array()}});
    }
    // The seed's first exercise too: the memory has it already.
    exercises.push_back(Json{{"id", 151},
                             {"title", "Press de banca con barra"},
                             {"content", ""},
                             {"exercise_type", "Fuerza"},
                             {"exercise_main_muscle", "Pecho"},
                             {"exercise_muscles", Json::array()},
                             {"exercise_difficulty", "1"},
                             {"exercise_equipment", Json::array()}});
    {
        // The file must be closed, and with that fully written, before the restart below reads the
        // catalogue.
        QFile file(QDir(catalogue).filePath(QStringLiteral("exercises.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(exercises.dump()));
    }
    restartServer();

    QStringList texts;
    for (int i = 1; i <= 150; ++i)
        texts << QStringLiteral("Remo propio %1").arg(i) << QStringLiteral("Tira de la polea %1 veces.").arg(i);
    // Reads the database and never asks the server, because a request would itself cause a
    // translation and hide a warm-up that did not run. all_of stops at the first text still
    // missing, which keeps an early poll short.
    const auto allKept = [&] {
        return std::all_of(texts.begin(), texts.end(), [&](const QString &text) {
            return keptRow(QStringLiteral("en"), text) == std::pair(text.toUpper(), qint64(0));
        });
    };
    QElapsedTimer timer;
    timer.start();
    // Polls every 100 ms for up to 300000 ms, five minutes, and stops as soon as all texts are
    // there, so the limit costs time only on failure.
    while (!allKept() && timer.elapsed() < 300000)
        QThread::msleep(100);
    // Checked once more after the wait, so that a timeout names the text that is missing instead
    // of just reporting that something is.
    for (const QString &text : texts)
        ASSERT_EQ(keptRow(QStringLiteral("en"), text), std::pair(text.toUpper(), qint64(0)));
    // The memory's own translation stays; languages without a pair have nothing made up.
    EXPECT_EQ(keptRow(QStringLiteral("en"), QStringLiteral("Press de banca con barra")).first,
              QStringLiteral("Barbell Bench Press"));
    EXPECT_TRUE(keptRow(QStringLiteral("fr"), QStringLiteral("Remo propio 1")).first.isEmpty());
    EXPECT_EQ(translated(QStringLiteral("Remo propio 7"), "en"), QStringLiteral("REMO PROPIO 7"));
}

// A table of an earlier server, read by this one: each user's rows answer
// that user and no one else. (No pair is installed: nothing is worked out
// anew, what answers comes from the table.)
TEST_F(ServerTranslationMemory, AnEarlierTablesRowsStayTheirOwners)
{
    const QByteArray ana = tokenOf(QStringLiteral("customer"));
    const QByteArray marta = tokenOf(QStringLiteral("trainer"));
    // Asks the server who a token belongs to, as the rows written below need the accounts' real
    // ids. The fallback -1 is no account's id.
    const auto idOf = [this](const QByteArray &token) {
        return raw(http::Verb::Get, "/wp-json/wp/v2/users/me", token).json().value("id", qint64(-1));
    };
    // Fetched before withDatabase stops the server; the same tokens are used again after the
    // restart.
    const qint64 anaId = idOf(ana), martaId = idOf(marta);
    QTemporaryDir noModes;
    // Set before withDatabase, whose restart then picks up this setting together with the earlier
    // table.
    useModes(noModes.path());
    withDatabase([&](QSqlDatabase &db) {
        // Replaces the server's current table, so the start that follows has to upgrade it before
        // any request is answered.
        writeEarlierTable(db, true,
                          {{"en", "nota de ana", "Ana's own note", anaId},
                           {"en", "nota de marta", "Marta's own note", martaId},
                           {"fr", "nota de ana", "La note d'Ana", anaId}});
    });
    // Where a row belongs to someone else, the expected answer is the question itself: with no
    // engine the text comes back untranslated. "nota de marta" asked by ana therefore returns
    // "nota de marta", and the same holds without a token.
    const struct {
        const char *who;
        std::optional<QByteArray> token;
        const char *text, *target, *expected;
    } cases[] = {
        {"ana", ana, "nota de ana", "en", "Ana's own note"},
        {"ana", ana, "nota de ana", "fr", "La note d'Ana"},
        {"ana", ana, "nota de marta", "en", "nota de marta"},
        {"marta", marta, "nota de marta", "en", "Marta's own note"},
        {"marta", marta, "nota de ana", "en", "nota de ana"},
        {"no token", std::nullopt, "nota de ana", "en", "nota de ana"},
        {"no token", std::nullopt, "nota de marta", "en", "nota de marta"},
    };
    for (const auto &c : cases) {
        const RawReply reply = raw(http::Verb::Post, "/translate", c.token,
                                   Json{{"q", c.text}, {"source", "es"}, {"target", c.target}});
        EXPECT_EQ(reply.status, 200) << c.who << ": " << reply.body.toStdString();
        EXPECT_EQ(reply.json().value("translatedText", std::string()), c.expected) << c.who << ": " << c.text;
    }
    // The requests by others have not changed the row: it is still there and still ana's.
    EXPECT_EQ(keptRow(QStringLiteral("en"), QStringLiteral("nota de ana")),
              std::pair(QStringLiteral("Ana's own note"), anaId));
}

} // namespace test_translation_memory

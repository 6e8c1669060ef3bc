// The translation route under a stranger's load: texts made of the engine's
// own format characters, texts the engine never answers, many clients at
// once, and texts that would fill the disk.
#include "server/server_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <random>
#include <set>

namespace test_server_translation_guards {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

bool hasApertium()
{
    return !QStandardPaths::findExecutable(QStringLiteral("apertium")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("apertium-wblank-mode")).isEmpty();
}

#define SKIP_WITHOUT_APERTIUM()                                                                                      \
    if (!hasApertium())                                                                                              \
    GTEST_SKIP() << "the apertium program is not installed"

// One request on a connection of its own from a chosen loopback address.
struct Call {
    std::unique_ptr<QTcpSocket> socket = std::make_unique<QTcpSocket>();
    QByteArray buffer;
    int status = 0;
    QByteArray head, body;
    int arrived = -1; // the order in which the answers came
    qint64 doneMs = -1;
    bool done() const { return status != 0 || socket->state() == QAbstractSocket::UnconnectedState; }
    Json json() const { return Json::parse(body.toStdString(), nullptr, false); }
};

class ServerTranslationGuards : public ServerTest {
protected:
    static QByteArray post(const QByteArray &path, const QByteArray &type, const QByteArray &body,
                           const QByteArray &token = {})
    {
        return "POST " + path + " HTTP/1.1\r\nHost: x\r\n" +
               (token.isEmpty() ? QByteArray() : "Authorization: Bearer " + token + "\r\n") + "Content-Type: " +
               type + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    static QByteArray translation(const Json &q, const char *target = "en", const QByteArray &token = {})
    {
        const Json body{{"q", q}, {"source", "es"}, {"target", target}};
        return post("/translate", "application/json", QByteArray::fromStdString(body.dump()), token);
    }
    QByteArray signIn(const QString &role) const
    {
        return post("/wp-json/jwt-auth/v1/token", "application/x-www-form-urlencoded",
                    "username=" + http::encode(user(role)) + "&password=" + http::encode(password(role)));
    }

    std::unique_ptr<Call> send(const char *from, const QByteArray &request)
    {
        auto c = std::make_unique<Call>();
        const QUrl base(server_->baseUrl());
        EXPECT_TRUE(c->socket->bind(QHostAddress(QLatin1String(from)), 0)) << from;
        c->socket->connectToHost(base.host(), quint16(base.port()));
        EXPECT_TRUE(c->socket->waitForConnected(5000)) << from;
        c->socket->write(request);
        c->socket->flush();
        return c;
    }

    // Reads until every call is answered or closed, or timeoutMs pass.
    void pump(const std::vector<Call *> &calls, int timeoutMs = 120000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs &&
               !std::all_of(calls.begin(), calls.end(), [](const Call *c) { return c->done(); })) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            for (Call *c : calls) {
                if (c->status != 0)
                    continue;
                c->buffer += c->socket->readAll();
                const qsizetype headEnd = c->buffer.indexOf("\r\n\r\n");
                if (headEnd < 0)
                    continue;
                static const QRegularExpression length(QStringLiteral("(?i)\r\ncontent-length: *([0-9]+)"));
                const auto match = length.match(QString::fromLatin1(c->buffer.left(headEnd)));
                const qsizetype size = match.hasMatch() ? match.captured(1).toLongLong() : 0;
                if (c->buffer.size() < headEnd + 4 + size)
                    continue;
                c->head = c->buffer.left(headEnd);
                c->body = c->buffer.mid(headEnd + 4, size);
                c->status = c->head.split(' ').value(1).toInt();
                c->arrived = arrived_++;
                c->doneMs = timer.elapsed();
            }
        }
    }
    Call &ask(const char *from, const QByteArray &request)
    {
        calls_.push_back(send(from, request));
        pump({calls_.back().get()});
        return *calls_.back();
    }

    // Restarts the server with a stand-in engine for English: each text
    // comes back in capitals, but one holding "ATASCO" is never answered.
    void useStandInEngine()
    {
        const QString script = QDir(modes_.path()).filePath(QStringLiteral("stand-in"));
        {
            QFile file(script);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/bash\n"
                       "while IFS= read -r -d '' t; do\n"
                       "  case \"$t\" in *ATASCO*) sleep 600;; esac\n"
                       "  printf '%s\\0' \"${t^^}\"\n"
                       "done\n");
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile mode(QDir(modes_.path()).filePath(QStringLiteral("spa-eng.mode")));
            ASSERT_TRUE(mode.open(QIODevice::WriteOnly));
            mode.write(script.toUtf8() + '\n');
        }
        {
            QSettings ini(QDir(server_->dataDir()).filePath(QStringLiteral("server.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("translation/modes_dir"), modes_.path());
        }
        restartServer();
    }

    // The rows of the translations table, oldest first: source text and
    // owner (a user id; 0: everyone).
    std::vector<std::pair<std::string, qint64>> keptList() const
    {
        std::vector<std::pair<std::string, qint64>> rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("kept"));
            db.setDatabaseName(QDir(server_->dataDir()).filePath(QStringLiteral("trevalo.sqlite")));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            EXPECT_TRUE(db.open());
            QSqlQuery query(QStringLiteral("SELECT source, CASE owner WHEN 'everyone' THEN 0 ELSE CAST(owner AS INTEGER) "
                                           "END FROM translations ORDER BY rowid"),
                            db);
            while (query.next())
                rows.emplace_back(query.value(0).toString().toStdString(), query.value(1).toLongLong());
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("kept"));
        return rows;
    }
    // Source text -> owner (of the latest row of a text).
    std::map<std::string, qint64> keptRows() const
    {
        std::map<std::string, qint64> rows;
        for (const auto &[source, owner] : keptList())
            rows[source] = owner;
        return rows;
    }
    std::set<qint64> keptOwners(const std::string &text) const
    {
        std::set<qint64> owners;
        for (const auto &[source, owner] : keptList()) {
            if (source == text)
                owners.insert(owner);
        }
        return owners;
    }
    qint64 idOf(const QString &role)
    {
        return raw(http::Verb::Get, "/wp-json/wp/v2/users/me", tokenOf(role)).json().value("id", qint64(-1));
    }

    // The catalogues' titles and descriptions, as the client sends them.
    std::vector<std::string> catalogueTexts()
    {
        std::vector<std::string> texts;
        for (const char *path : {"/wp-json/custom/v1/exercises", "/wp-json/custom/v1/foods"}) {
            for (const Json &entry : raw(http::Verb::Get, path).json()) {
                for (const char *key : {"title", "content"}) {
                    if (!entry[key].get<std::string>().empty())
                        texts.push_back(entry[key].get<std::string>());
                }
            }
        }
        return texts;
    }

    QTemporaryDir modes_;
    std::vector<std::unique_ptr<Call>> calls_;
    int arrived_ = 0;
};

// Texts of Spanish words with the engine's format characters anywhere,
// alone, at the end, doubled: each comes back translated with every one of
// those characters, and none holds up the others in its list.
TEST_F(ServerTranslationGuards, TextsMadeOfTheEngineFormatComeBackTranslatedAndNeverStall)
{
    SKIP_WITHOUT_APERTIUM();
    // The real engine on a machine that may be busy: a slow pipeline is not
    // a stuck one here.
    restartWith({{"translation/reply_limit_seconds", 180}, {"translation/stall_limit_seconds", 120}});
    const std::string reserved = "^$[]\\/@*#<>{}~+|";
    std::mt19937 random(20261216);
    const auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const std::vector<std::string> words = {"casa", "pan", "come", "y", "5", "la", "con", "barra", "."};
    std::vector<std::string> texts = {"casa ^", "a^", "Bebe agua ^", "^", "\\^", "Bebe agua. [^]", "$^$ Bebe agua"};
    while (texts.size() < 80) {
        std::string junk;
        // Words stay apart (two run together are one the engine does not
        // know, and a short text with one stays whole in Spanish); format
        // characters stand anywhere.
        for (std::size_t n = 1 + pick(6); n > 0; --n) {
            if (pick(2)) {
                junk += reserved[pick(reserved.size())];
                if (pick(2))
                    junk += ' ';
            } else {
                junk += words[pick(words.size())] + ' ';
            }
        }
        std::string tail(1, reserved[pick(reserved.size())]);
        texts.push_back(pick(2) ? junk + " Bebe agua " + tail : tail + " Bebe agua " + junk + tail);
    }
    const auto reservedCounts = [&reserved](const std::string &text) {
        std::map<char, std::size_t> counts;
        for (const char c : text) {
            if (reserved.find(c) != std::string::npos)
                ++counts[c];
        }
        return counts;
    };
    const auto check = [&](const std::string &text, const Json &answer) {
        ASSERT_TRUE(answer.is_string()) << text;
        const std::string out = answer.get<std::string>();
        // Translated: "Bebe agua" never stays as it is.
        if (text.find("Bebe agua") != std::string::npos) {
            EXPECT_EQ(out.find("Bebe agua"), std::string::npos) << text << " -> " << out;
        }
        EXPECT_EQ(reservedCounts(out), reservedCounts(text)) << text << " -> " << out;
    };
    // As one list, the texts the engine answers and those it would not together.
    Call &list = ask("127.0.0.1", translation(Json(texts)));
    ASSERT_EQ(list.status, 200) << list.body.toStdString();
    const Json answers = list.json()["translatedText"];
    ASSERT_EQ(answers.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        check(texts[i], answers[i]);
    // And the first ones alone.
    for (std::size_t i = 0; i < 7; ++i) {
        Call &one = ask("127.0.0.1", translation("Come pan. " + texts[i] + " Bebe agua"));
        ASSERT_EQ(one.status, 200) << texts[i];
        check("Come pan. " + texts[i] + " Bebe agua", one.json()["translatedText"]);
    }
}

// A pipeline stuck on one text: that text comes back as it is, the others in
// its list translated.
TEST_F(ServerTranslationGuards, ATextTheEngineNeverAnswersCostsOnlyItsOwnEntry)
{
    SKIP_WITHOUT_APERTIUM();
    useStandInEngine();
    Call &list = ask("127.0.0.1", translation(Json{"uno y dos", "ATASCO aquí", "tres", "cuatro"}));
    ASSERT_EQ(list.status, 200) << list.body.toStdString();
    EXPECT_EQ(list.json()["translatedText"], (Json{"UNO Y DOS", "ATASCO aquí", "TRES", "CUATRO"}));
    // The next list is answered in full again.
    Call &next = ask("127.0.0.1", translation(Json{"cinco", "seis"}));
    EXPECT_EQ(next.json()["translatedText"], (Json{"CINCO", "SEIS"}));
}

// Every engine turn taken by texts that hold up the engine, from more
// addresses than there are turns: a kept translation is answered before any
// of them, and a sign-in within a second.
TEST_F(ServerTranslationGuards, KeptTranslationsAndSignInsDoNotWaitForEngineTurns)
{
    SKIP_WITHOUT_APERTIUM();
    useStandInEngine();
    const std::string kept = catalogueTexts().front();
    Call &first = ask("127.0.0.1", translation(kept));
    ASSERT_EQ(first.status, 200);
    const Json capitals = first.json()["translatedText"];
    ASSERT_NE(capitals, Json(kept));

    std::vector<Call *> all;
    for (int i = 0; i <= QThread::idealThreadCount(); ++i) {
        const QByteArray from = "127.0.0." + QByteArray::number(10 + i);
        calls_.push_back(send(from.constData(), translation(Json{"ATASCO " + std::to_string(i)})));
        all.push_back(calls_.back().get());
    }
    // Status answers: the server has taken the requests in.
    ASSERT_EQ(ask("127.0.0.2", "GET /wp-json/custom/v1/status HTTP/1.1\r\nHost: x\r\n\r\n").status, 200);
    calls_.push_back(send("127.0.0.3", translation(kept)));
    Call &again = *calls_.back();
    calls_.push_back(send("127.0.0.4", signIn(QStringLiteral("trainer"))));
    Call &signedIn = *calls_.back();
    pump({&again, &signedIn});
    EXPECT_EQ(signedIn.status, 200);
    // The held texts are answered at their deadline: both came before them.
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.json()["translatedText"], capitals);
    pump(all);
    for (const Call *stuck : all) {
        ASSERT_NE(stuck->arrived, -1);
        EXPECT_LT(again.arrived, stuck->arrived);
        EXPECT_LT(signedIn.arrived, stuck->arrived);
    }
}

// One client with many requests for the engine at once: a few wait, the
// rest are refused with Retry-After, and another client's new text is
// answered before the first client's waiting ones.
TEST_F(ServerTranslationGuards, EachClientGetsItsTurnAndASmallQueue)
{
    SKIP_WITHOUT_APERTIUM();
    useStandInEngine();
    std::vector<Call *> flood;
    for (int i = 0; i < 12; ++i) {
        calls_.push_back(send("127.0.0.5", translation(Json{"ATASCO " + std::to_string(i)})));
        flood.push_back(calls_.back().get());
    }
    ASSERT_EQ(ask("127.0.0.2", "GET /wp-json/custom/v1/status HTTP/1.1\r\nHost: x\r\n\r\n").status, 200);
    calls_.push_back(send("127.0.0.6", translation(Json{"hola"})));
    Call &other = *calls_.back();
    std::vector<Call *> all = flood;
    all.push_back(&other);
    pump(all, 240000);
    ASSERT_EQ(other.status, 200);
    EXPECT_EQ(other.json()["translatedText"], Json{"HOLA"});
    int refused = 0, answered = 0, later = 0;
    for (const Call *c : flood) {
        if (c->status == 503) {
            ++refused;
            EXPECT_TRUE(c->head.contains("Retry-After: ")) << c->head.toStdString();
            continue;
        }
        ASSERT_EQ(c->status, 200) << c->body.toStdString();
        ++answered;
        later += c->arrived > other.arrived;
    }
    EXPECT_GE(refused, 1);
    // Only the one turn the first client had was ahead of the other's.
    EXPECT_GE(later, answered - 1);
}

TEST_F(ServerTranslationGuards, OnlyTheLanguagesOfTheAppAreTargets)
{
    const struct {
        const char *target;
        int status;
    } cases[] = {
        {"en", 200}, {"fr", 200}, {"pt", 200}, {"ja", 200}, {"zh", 200}, {"uk", 200}, {"es", 200},
        {"pt-BR", 400}, {"en-US", 400}, {"en-Latn", 400}, {"fr-Xyzw", 400}, {"eo", 400}, {"xx", 400},
        {"EN", 400}, {"gl", 400}, {"zh-Hans", 400},
    };
    for (const auto &c : cases) {
        const RawReply reply = raw(http::Verb::Post, "/translate", std::nullopt,
                                   Json{{"q", ""}, {"source", "es"}, {"target", c.target}});
        EXPECT_EQ(reply.status, c.status) << c.target << ": " << reply.body.toStdString();
    }
}

// Strangers from four addresses send new texts while a client downloads the
// catalogues (four batches at once, as the client does): the catalogue
// texts are all translated and kept, the strangers' texts answered but not
// kept, and a sign-in meanwhile is answered.
TEST_F(ServerTranslationGuards, OnlyCatalogueTextsAndSignedInUsersTextsAreKept)
{
    SKIP_WITHOUT_APERTIUM();
    useStandInEngine();
    const std::vector<std::string> catalogue = catalogueTexts();
    ASSERT_GT(catalogue.size(), 100u);
    std::vector<Call *> batches, strangers;
    for (std::size_t from = 0; from < catalogue.size(); from += 100) {
        const std::vector<std::string> batch(catalogue.begin() + long(from),
                                             catalogue.begin() + long(std::min(from + 100, catalogue.size())));
        calls_.push_back(send("127.0.0.1", translation(Json(batch))));
        batches.push_back(calls_.back().get());
        if (batches.size() == 4)
            break;
    }
    for (int i = 0; i < 4; ++i) {
        Json q = Json::array();
        for (int n = 0; n < 50; ++n)
            q.push_back("relleno " + std::to_string(i) + " " + std::to_string(n) + std::string(200, 'x'));
        const QByteArray from = "127.0.0." + QByteArray::number(20 + i);
        calls_.push_back(send(from.constData(), translation(q)));
        strangers.push_back(calls_.back().get());
    }
    calls_.push_back(send("127.0.0.4", signIn(QStringLiteral("trainer"))));
    Call &signedIn = *calls_.back();
    pump({&signedIn});
    EXPECT_EQ(signedIn.status, 200);
    std::vector<Call *> all = batches;
    all.insert(all.end(), strangers.begin(), strangers.end());
    pump(all);
    for (const Call *c : all)
        ASSERT_EQ(c->status, 200) << c->body.toStdString();
    EXPECT_EQ(strangers[0]->json()["translatedText"][0], "RELLENO 0 0" + std::string(200, 'X'));

    // A signed-in user's own text is kept, for that user.
    const QByteArray token = tokenOf(QStringLiteral("customer"));
    ASSERT_EQ(ask("127.0.0.7", translation(Json{"mi propia nota"}, "en", token)).status, 200);

    const std::map<std::string, qint64> rows = keptRows();
    for (std::size_t i = 0; i < 400 && i < catalogue.size(); ++i) {
        ASSERT_TRUE(rows.contains(catalogue[i])) << catalogue[i];
        EXPECT_EQ(rows.at(catalogue[i]), 0) << catalogue[i];
    }
    for (const auto &[source, owner] : rows)
        EXPECT_EQ(source.find("relleno"), std::string::npos) << source;
    ASSERT_TRUE(rows.contains("mi propia nota"));
    EXPECT_GT(rows.at("mi propia nota"), 0);
}

// Past its quota a client gets 429 for new texts; catalogue texts, kept ones
// and other clients are still answered.
TEST_F(ServerTranslationGuards, AClientsNewTextsHaveAQuota)
{
    SKIP_WITHOUT_APERTIUM();
    useStandInEngine();
    restartWith({{"limits/translations_per_client", 5}});
    const std::string catalogue = catalogueTexts().back();
    // Three short texts and one of 1500 characters, which counts twice.
    EXPECT_EQ(ask("127.0.0.8", translation(Json{"uno", "dos", std::string(1500, 'a')})).status, 200);
    EXPECT_EQ(ask("127.0.0.8", translation(Json{"tres"})).status, 200);
    Call &over = ask("127.0.0.8", translation(Json{"cuatro"}));
    EXPECT_EQ(over.status, 429) << over.body.toStdString();
    EXPECT_TRUE(over.head.contains("Retry-After: ")) << over.head.toStdString();
    EXPECT_EQ(ask("127.0.0.8", translation(Json{catalogue, ""})).status, 200);
    EXPECT_EQ(ask("127.0.0.9", translation(Json{"cuatro"})).json()["translatedText"], Json{"CUATRO"});
}

// Translations kept for users are bounded per user and in all; the oldest go.
TEST_F(ServerTranslationGuards, TranslationsKeptForUsersAreBounded)
{
    SKIP_WITHOUT_APERTIUM();
    useStandInEngine();
    restartWith({{"translation/kept_per_user", 3}, {"translation/kept_for_users", 5}});
    const QByteArray customer = tokenOf(QStringLiteral("customer"));
    const QByteArray trainer = tokenOf(QStringLiteral("trainer"));
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(ask("127.0.0.1", translation(Json{"nota " + std::to_string(i)}, "en", customer)).status, 200);
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(ask("127.0.0.1", translation(Json{"apunte " + std::to_string(i)}, "en", trainer)).status, 200);
    std::vector<std::string> kept;
    for (const auto &[source, owner] : keptRows()) {
        if (owner != 0)
            kept.push_back(source);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"apunte 1", "apunte 2", "apunte 3", "nota 4", "nota 5"}));
}

// A signed-in user's kept text answers that user again without their
// quota; to anyone else, without a token or signed in as another user, it
// costs what a new text costs, and is then kept for that other user too.
TEST_F(ServerTranslationGuards, AUsersKeptTextIsAnsweredToThemAlone)
{
    SKIP_WITHOUT_APERTIUM();
    useStandInEngine();
    restartWith({{"limits/translations_per_client", 1}});
    const QByteArray owner = tokenOf(QStringLiteral("customer"));
    const Json text = Json{"mi nota privada"};
    Call &first = ask("127.0.0.1", translation(text, "en", owner));
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    EXPECT_EQ(first.json()["translatedText"], Json{"MI NOTA PRIVADA"});
    // The quota is spent: a new text waits, the owner's kept one does not.
    EXPECT_EQ(ask("127.0.0.1", translation(Json{"otra nota"}, "en", owner)).status, 429);
    Call &again = ask("127.0.0.1", translation(text, "en", owner));
    ASSERT_EQ(again.status, 200) << again.body.toStdString();
    EXPECT_EQ(again.json()["translatedText"], Json{"MI NOTA PRIVADA"});

    const struct {
        const char *who, *from;
        QByteArray token;
    } strangers[] = {
        {"no token", "127.0.0.11", {}},
        {"another user", "127.0.0.12", tokenOf(QStringLiteral("trainer"))},
    };
    for (const auto &stranger : strangers) {
        SCOPED_TRACE(stranger.who);
        Call &asked = ask(stranger.from, translation(text, "en", stranger.token));
        ASSERT_EQ(asked.status, 200) << asked.body.toStdString();
        EXPECT_EQ(asked.json()["translatedText"], Json{"MI NOTA PRIVADA"});
        // That text was a new one for this client: its quota is spent.
        EXPECT_EQ(ask(stranger.from, translation(Json{"cualquier cosa"}, "en", stranger.token)).status, 429);
    }
    // The owner still has theirs, and the other user now their own.
    EXPECT_EQ(ask("127.0.0.1", translation(text, "en", owner)).status, 200);
    EXPECT_EQ(keptOwners("mi nota privada"),
              (std::set<qint64>{idOf(QStringLiteral("customer")), idOf(QStringLiteral("trainer"))}));
}

// A deleted account's kept translations go with it; another user's of the
// same text and everyone's stay as they were.
TEST_F(ServerTranslationGuards, ADeletedAccountsTranslationsGoWithIt)
{
    SKIP_WITHOUT_APERTIUM();
    useStandInEngine();
    const QByteArray customer = tokenOf(QStringLiteral("customer"));
    const QByteArray trainer = tokenOf(QStringLiteral("trainer"));
    const qint64 customerId = idOf(QStringLiteral("customer"));
    const qint64 trainerId = idOf(QStringLiteral("trainer"));
    ASSERT_EQ(ask("127.0.0.1", translation(Json{"nota uno", "nota dos"}, "en", customer)).status, 200);
    ASSERT_EQ(ask("127.0.0.1", translation(Json{"nota uno"}, "fr", customer)).status, 200);
    ASSERT_EQ(ask("127.0.0.1", translation(Json{"nota uno"}, "en", trainer)).status, 200);
    const auto before = keptList();
    ASSERT_EQ(keptOwners("nota uno"), (std::set<qint64>{customerId, trainerId}));
    ASSERT_EQ(keptOwners("nota dos"), (std::set<qint64>{customerId}));

    ASSERT_EQ(raw(http::Verb::Delete, "/wp-json/trevalo/v2/deleteUser/" + user(QStringLiteral("customer")).toUtf8(),
                  customer)
                  .status,
              200);
    auto expected = before;
    std::erase_if(expected, [customerId](const auto &row) { return row.second == customerId; });
    EXPECT_EQ(keptList(), expected);
    EXPECT_EQ(keptOwners("nota uno"), (std::set<qint64>{trainerId}));
    EXPECT_TRUE(keptOwners("nota dos").empty());
}

} // namespace

} // namespace test_server_translation_guards

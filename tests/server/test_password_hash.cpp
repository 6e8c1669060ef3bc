// Stored password hashes: those of earlier servers still sign in, and are
// made anew at the current strength on the next right sign-in.
#include "server/server_fixture.h"

#include "auth.h"

#include <QDir>
#include <QPasswordDigestor>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace test_password_hash {

using namespace trevalo;
using namespace trevalo::server;
using namespace trevalo::testing;

namespace {

// As earlier servers stored them (Qt's PBKDF2), with fewer rounds too.
QString earlierHash(const QString &password, int rounds)
{
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(rounds)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(
                 QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, rounds, 32)
                     .toBase64()));
}

} // namespace

TEST(PasswordHash, HashesOfEarlierServersAndNewOnesVerify)
{
    const QString password = QStringLiteral("contraseña segura ñ");
    for (const int rounds : {1, 1000, 120000}) {
        const QString stored = earlierHash(password, rounds);
        EXPECT_TRUE(verifyPassword(password, stored)) << rounds;
        EXPECT_FALSE(verifyPassword(QStringLiteral("contraseña segura n"), stored)) << rounds;
        EXPECT_EQ(passwordIterations(stored), rounds);
    }
    const QString fresh = hashPassword(password);
    EXPECT_TRUE(fresh.startsWith(QStringLiteral("pbkdf2-sha256$600000$"))) << fresh.toStdString();
    EXPECT_EQ(passwordIterations(fresh), 600000);
    EXPECT_TRUE(verifyPassword(password, fresh));
    EXPECT_FALSE(verifyPassword(password + u'x', fresh));
    EXPECT_NE(hashPassword(password), fresh); // a salt of its own
    for (const char *malformed :
         {"", "pbkdf2-sha256$0$AA==$AA==", "sha1$1000$AA==$AA==", "pbkdf2-sha256$x$AA==$AA==", "pbkdf2-sha256$-5$AA==$AA=="}) {
        EXPECT_FALSE(verifyPassword(password, QString::fromLatin1(malformed))) << malformed;
        EXPECT_EQ(passwordIterations(QString::fromLatin1(malformed)), 0) << malformed;
    }
}

class StoredPasswordHash : public ServerTest {
protected:
    // The stored hash of an account, read from the database file.
    QString storedHash(const QString &username) const
    {
        QString hash;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hash-read"));
            db.setDatabaseName(QDir(server_->dataDir()).filePath(QStringLiteral("trevalo.sqlite")));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT password FROM users WHERE username = ?"));
            query.addBindValue(username);
            query.exec();
            if (query.next())
                hash = query.value(0).toString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("hash-read"));
        return hash;
    }
    // Stores this hash for the account while the server is stopped.
    void storeHash(const QString &username, const QString &hash)
    {
        server_->stop();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hash-write"));
            db.setDatabaseName(QDir(server_->dataDir()).filePath(QStringLiteral("trevalo.sqlite")));
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            query.prepare(QStringLiteral("UPDATE users SET password = ? WHERE username = ?"));
            query.addBindValue(hash);
            query.addBindValue(username);
            ASSERT_TRUE(query.exec());
            ASSERT_EQ(query.numRowsAffected(), 1);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("hash-write"));
        ASSERT_TRUE(server_->start()) << server_->output().toStdString();
    }
    int signIn(const QString &username, const QString &password)
    {
        http::Request r;
        r.verb = http::Verb::Post;
        r.url = url("/wp-json/jwt-auth/v1/token");
        r.bodyKind = http::Request::BodyKind::Form;
        r.fields = {{QStringLiteral("username"), username}, {QStringLiteral("password"), password}};
        return rawRequest(std::move(r)).status;
    }
};

// The seeded demo accounts and a newly registered one are stored at the
// current strength, and sign in with it.
TEST_F(StoredPasswordHash, NewAccountsAreHashedAtTheCurrentStrength)
{
    const Json registration{{"username", "nueva_cuenta"}, {"email", "nueva@example.org"}, {"password", "secreto1"}};
    ASSERT_EQ(raw(http::Verb::Post, "/wp-json/trevalo/v2/user/register", std::nullopt, registration).status, 200);
    std::vector<std::pair<QString, QString>> accounts = {{QStringLiteral("nueva_cuenta"), QStringLiteral("secreto1")}};
    for (const char *role : {"trainer", "customer", "prospect", "official"})
        accounts.emplace_back(user(QLatin1String(role)), password(QLatin1String(role)));
    for (const auto &[name, secret] : accounts) {
        SCOPED_TRACE(name.toStdString());
        const QString stored = storedHash(name);
        EXPECT_GE(passwordIterations(stored), 600000) << stored.toStdString();
        EXPECT_EQ(signIn(name, secret), 200);
        EXPECT_EQ(storedHash(name), stored); // nothing to make anew
    }
}

// An account stored by an earlier server: its right sign-in stores a new
// hash at the current strength, which signs in with the same password; a
// wrong password changes nothing and still fails.
TEST_F(StoredPasswordHash, AnEarlierHashIsMadeAnewOnTheNextRightSignIn)
{
    const QString name = user(QStringLiteral("customer"));
    const QString secret = QStringLiteral("clave de antes 7");
    const QString earlier = earlierHash(secret, 120000);
    storeHash(name, earlier);

    EXPECT_EQ(signIn(name, secret + u'x'), 403);
    EXPECT_EQ(storedHash(name), earlier);

    EXPECT_EQ(signIn(name, secret), 200);
    const QString renewed = storedHash(name);
    EXPECT_NE(renewed, earlier);
    EXPECT_EQ(passwordIterations(renewed), 600000) << renewed.toStdString();
    EXPECT_TRUE(verifyPassword(secret, renewed));

    EXPECT_EQ(signIn(name, secret), 200);
    EXPECT_EQ(signIn(name, secret + u'x'), 403);
    EXPECT_EQ(storedHash(name), renewed);
}

} // namespace test_password_hash

// Stored password hashes: those of earlier servers still sign in.
#include "auth.h"

#include <QPasswordDigestor>

#include <gtest/gtest.h>

namespace test_password_hash {

using namespace trevalo::server;

TEST(PasswordHash, HashesOfEarlierServersAndNewOnesVerify)
{
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    // As earlier servers stored them (Qt's PBKDF2), with fewer rounds too.
    const auto earlier = [&salt](const QString &password, int rounds) {
        return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
            .arg(rounds)
            .arg(QString::fromLatin1(salt.toBase64()),
                 QString::fromLatin1(QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                                                        password.toUtf8(), salt, rounds, 32)
                                         .toBase64()));
    };
    const QString password = QStringLiteral("contraseña segura ñ");
    for (const int rounds : {1, 1000, 120000}) {
        const QString stored = earlier(password, rounds);
        EXPECT_TRUE(verifyPassword(password, stored)) << rounds;
        EXPECT_FALSE(verifyPassword(QStringLiteral("contraseña segura n"), stored)) << rounds;
    }
    const QString fresh = hashPassword(password);
    EXPECT_TRUE(fresh.startsWith(QStringLiteral("pbkdf2-sha256$120000$")));
    EXPECT_TRUE(verifyPassword(password, fresh));
    EXPECT_FALSE(verifyPassword(password + u'x', fresh));
    EXPECT_NE(hashPassword(password), fresh); // a salt of its own
    for (const char *malformed : {"", "pbkdf2-sha256$0$AA==$AA==", "sha1$1000$AA==$AA==", "pbkdf2-sha256$x$AA==$AA=="})
        EXPECT_FALSE(verifyPassword(password, QString::fromLatin1(malformed))) << malformed;
}

} // namespace test_password_hash

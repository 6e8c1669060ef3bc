/*
 * Makes and checks the two proofs of identity the server uses: stored password records and signed
 * bearer tokens. hashPassword() writes the iteration count and the salt into the record, and
 * verifyPassword() reads both back to repeat the same derivation. TokenSigner holds nothing but
 * the key: issue() signs header and claims with mac(), and verify() computes that signature again
 * before it reads any claim. The key comes from loadOrCreateKey() and has to stay the same between
 * runs, or tokens issued earlier stop verifying.
 */
#include "auth.h"

#include "model/json_bounded.h"

#include <QDateTime>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include <openssl/evp.h>

#include <stdexcept>

namespace trevalo::server {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// The unpadded URL alphabet is the form JWT parts take. Password records use plain Base64 instead.
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// OpenSSL's PBKDF2 is several times faster than a loop of HMACs, which
// keeps sign-ins quick while many are checked at once.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray key(kHashBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), int(key.size()),
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return key;
}

const QByteArray &tokenHeader()
{
    static const QByteArray header = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(kBase64Url);
    return header;
}

} // namespace

QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    // fillRange() writes whole 32-bit words, and the loop below adds the rest singly. For 18 bytes
    // that is 4 words (16 bytes) and then 2 single bytes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(out.data()), count / 4);
    for (int i = count / 4 * 4; i < count; ++i)
        out[i] = char(QRandomGenerator::system()->bounded(256));
    return out;
}

QString randomText(int length)
{
    // I, O, l, 0 and 1 are left out, as they are easily misread. The "- 1" below keeps the
    // terminating NUL out of the 57 choices.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString out;
    for (int i = 0; i < length; ++i)
        out.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]));
    return out;
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Differences are gathered rather than returned at the first one, so the time taken does not
    // show how many leading bytes match.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString newTokenStamp()
{
    // 18 bytes are a multiple of 3, so they fill exactly 24 Base64 characters.
    return QString::fromLatin1(randomBytes(18).toBase64(kBase64Url));
}

QString hashPassword(const QString &password)
{
    // A new salt each time: the same password hashed twice gives two different records.
    const QByteArray salt = randomBytes(kSaltBytes);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kPasswordIterations)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(derive(password, salt, kPasswordIterations).toBase64()));
}

// Base64 never contains "$", so a real record splits into exactly four parts. A wrong scheme name,
// a count that is not a number or one below 1 all give 0, which verifyPassword() takes as "no
// record".
int passwordIterations(const QString &stored)
{
    const QStringList parts = stored.split(u'$');
    bool ok = false;
    const int iterations = parts.size() == 4 ? parts[1].toInt(&ok) : 0;
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256") || !ok || iterations < 1)
        return 0;
    return iterations;
}

bool verifyPassword(const QString &password, const QString &stored)
{
    const int iterations = passwordIterations(stored);
    if (iterations == 0) {
        // Same work as a real check, so that timing tells nothing.
        derive(password, QByteArray(kSaltBytes, '\0'), kPasswordIterations);
        return false;
    }
    const QStringList parts = stored.split(u'$');
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // Derives with the record's own count, not kPasswordIterations, so records made with another
    // count still verify.
    return sameBytes(derive(password, salt, iterations), expected);
}

QByteArray TokenSigner::mac(const QByteArray &data) const
{
    return QMessageAuthenticationCode::hash(data, key_, QCryptographicHash::Sha256);
}

QByteArray TokenSigner::issue(qint64 userId, qint64 tokenVersion, const QString &stamp, const QString &session,
                              qint64 lifetimeSeconds, std::optional<qint64> issuedAt) const
{
    // A given issue time moves the expiry too: issued at 1000 for 600 seconds, the token ends at
    // 1600 whatever the clock says now.
    const qint64 now = issuedAt.value_or(QDateTime::currentSecsSinceEpoch());
    const nlohmann::ordered_json claims{
        {"iss", "trevalo-server"},
        {"sub", std::to_string(userId)},
        {"ver", tokenVersion},
        {"stamp", stamp.toStdString()},
        {"sid", session.toStdString()},
        {"iat", now},
        {"exp", now + lifetimeSeconds},
    };
    const QByteArray signingInput =
        tokenHeader() + '.' + QByteArray::fromStdString(claims.dump()).toBase64(kBase64Url);
    return signingInput + '.' + mac(signingInput).toBase64(kBase64Url);
}

std::optional<TokenSigner::Claims> TokenSigner::verify(const QByteArray &token) const
{
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3 || parts[0] != tokenHeader())
        return std::nullopt; // only our own header: no "alg" games
    // Compared as text: a signature with another last character or padding
    // that decodes to the same bytes is not this token.
    if (!sameBytes(parts[2], mac(parts[0] + '.' + parts[1]).toBase64(kBase64Url)))
        return std::nullopt;
    // Decoded only after the signature matched, so the JSON parser below sees nothing but text
    // signed with this key.
    const auto payload = QByteArray::fromBase64Encoding(parts[1], kBase64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (!payload)
        return std::nullopt;
    nlohmann::json claims;
    try {
        claims = wire::parseBounded<nlohmann::json>(payload.decoded.constBegin(), payload.decoded.constEnd());
    } catch (const wire::JsonInputError &) {
        return std::nullopt;
    }
    // The claims that issue() writes and a session cannot do without. Types are checked here
    // because get<>() further down throws on a wrong one; "sid" and "iat" may be missing.
    if (!claims.is_object() || !claims.contains("sub") || !claims["sub"].is_string() || !claims.contains("ver") ||
        !claims["ver"].is_number_integer() || !claims.contains("stamp") || !claims["stamp"].is_string() ||
        !claims.contains("exp") || !claims["exp"].is_number_integer())
        return std::nullopt;
    // The expiry second itself is already too late: "exp" 1600 is refused at 1600.
    if (claims["exp"].get<qint64>() <= QDateTime::currentSecsSinceEpoch())
        return std::nullopt;
    bool ok = false;
    const qint64 userId = QString::fromStdString(claims["sub"].get<std::string>()).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    QString session;
    if (claims.contains("sid") && claims["sid"].is_string())
        session = QString::fromStdString(claims["sid"].get<std::string>());
    std::optional<qint64> issuedAt;
    if (claims.contains("iat") && claims["iat"].is_number_integer())
        issuedAt = claims["iat"].get<qint64>();
    return Claims{userId, claims["ver"].get<qint64>(), QString::fromStdString(claims["stamp"].get<std::string>()),
                  session, issuedAt};
}

bool TokenSigner::Claims::isFresh(qint64 now) const
{
    // Both ends count: at 1000, issue times from 700 to 1000 are fresh. Without an issue time a
    // token is never fresh.
    return issuedAt && *issuedAt <= now && *issuedAt >= now - kFreshSignInSeconds;
}

QByteArray loadOrCreateKey(const QString &path)
{
    QFile file(path);
    if (file.exists()) {
        // Readable by the owner only, whatever happened to it meanwhile.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(("cannot read the signing key " + path).toStdString());
        const QByteArray key = file.readAll();
        // A short file stops the start instead of being replaced, since a new key would end every
        // token signed with the old one.
        if (key.size() < 32)
            throw std::runtime_error(("the signing key " + path + " is too short").toStdString());
        return key;
    }
    const QByteArray key = randomBytes(32);
    // NewOnly fails if the file has appeared since the check above, so a key written by another
    // process is not overwritten. Flushing brings write errors out before the key is used.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner) ||
        file.write(key) != key.size() || !file.flush())
        throw std::runtime_error(("cannot write the signing key " + path).toStdString());
    file.close();
    return key;
}

} // namespace trevalo::server

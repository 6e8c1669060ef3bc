#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace trevalo::server {

// How recent a sign-in must be to prove that the account's owner is there
// (deleting the account, asking for a new address).
constexpr qint64 kFreshSignInSeconds = 5 * 60;

// Salted PBKDF2-SHA256: "pbkdf2-sha256$<iterations>$<salt>$<hash>" (Base64),
// new hashes with kPasswordIterations.
inline constexpr int kPasswordIterations = 600000;
QString hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &stored);
// The iterations of a stored hash; 0 when it is not one.
int passwordIterations(const QString &stored);

// Equal-time comparison of two byte strings.
bool sameBytes(const QByteArray &a, const QByteArray &b);

// Random bytes from the system's source.
QByteArray randomBytes(int count);
// A random text of letters and digits.
QString randomText(int length);

// A new per-account token stamp: random, so that a token names one account
// and never another one that gets the same id.
QString newTokenStamp();

// HS256 bearer tokens: {"sub": user id, "ver": token version, "stamp": the
// account's stamp, "sid": the sign-in's own random id, "iat", "exp"}.
class TokenSigner {
public:
    explicit TokenSigner(QByteArray key) : key_(std::move(key)) {}

    // Issued now, or at the given time (seconds since the epoch).
    QByteArray issue(qint64 userId, qint64 tokenVersion, const QString &stamp, const QString &session,
                     qint64 lifetimeSeconds, std::optional<qint64> issuedAt = std::nullopt) const;

    struct Claims {
        qint64 userId;
        qint64 tokenVersion;
        QString stamp;
        QString session; // empty in tokens issued before sessions had ids
        std::optional<qint64> issuedAt; // "iat"; none when absent or not a whole number

        // Issued by a sign-in within kFreshSignInSeconds before now (and
        // not after it).
        bool isFresh(qint64 now) const;
    };
    // The claims of a well-signed, unexpired token; nullopt otherwise. The
    // signature counts only in its one canonical encoding.
    std::optional<Claims> verify(const QByteArray &token) const;

    // HMAC-SHA256 of a text under the key (reset codes are kept this way).
    QByteArray mac(const QByteArray &data) const;

private:
    QByteArray key_;
};

// Reads the signing key from its file, creating it (owner-only, 32 random
// bytes) when it does not exist. Throws std::runtime_error on failure.
QByteArray loadOrCreateKey(const QString &path);

} // namespace trevalo::server

#pragma once

// Tokens of the stand-in's accounts as if signed in a while ago, signed with
// the data folder's key by the stand-in's own signer.

#include "auth.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QString>

namespace trevalo::testing {

// The account's token (`token`, a live one) as if its sign-in had been
// `ageSeconds` ago, in a session of its own; empty when `token` is not one
// of this data folder's.
inline QByteArray agedToken(const QString &dataDir, const QByteArray &token, qint64 ageSeconds)
{
    const server::TokenSigner signer(server::loadOrCreateKey(QDir(dataDir).filePath(QStringLiteral("signing.key"))));
    const auto claims = signer.verify(token);
    if (!claims)
        return {};
    return signer.issue(claims->userId, claims->tokenVersion, claims->stamp, server::randomText(16), 48 * 3600,
                        QDateTime::currentSecsSinceEpoch() - ageSeconds);
}

} // namespace trevalo::testing

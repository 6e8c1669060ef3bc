#pragma once

#include "rate_limit.h"

#include <QString>

namespace trevalo::server {

// The settings of server.ini in the data folder (written with these
// defaults at first start).
struct ServerSettings {
    qint64 maxBodyBytes = 1 << 20;    // JSON and form bodies
    qint64 maxUploadBytes = 10 << 20; // one multipart request with its files
    qint64 tokenLifetimeHours = 24 * 7;
    qint64 resetCodeMinutes = 15;
    QString publicUrl; // base of upload URLs; empty: the listening address
    qint64 idleTimeoutSeconds = 30;     // a connection that sends nothing is closed
    qint64 requestTimeoutSeconds = 120; // a request must have arrived by then
    // Request bodies held in memory at once, in all and per client address.
    qint64 maxBufferedBodyBytes = qint64(128) << 20;
    qint64 maxBufferedBodyBytesPerClient = qint64(24) << 20;
    // Password checks and pictures that may wait for their turn, in all.
    qint64 passwordChecksWaiting = 256;
    qint64 picturesWaiting = 64;
    // The folder of the Apertium modes the translation route runs.
    QString translationModesDir = QStringLiteral("/usr/share/apertium/modes");

    // Limits per time window ([limits]). Sign-in: failed attempts. The
    // "per account" and "per address" limits count one client's attempts.
    RateRule signInPerAccount{10, 900};
    RateRule signInPerClient{30, 900};
    // Password reset: code requests, and wrong codes.
    RateRule resetRequestsPerAddress{5, 86400};
    RateRule resetRequestsPerClient{20, 86400};
    RateRule resetFailuresPerAddress{10, 86400};
    RateRule resetFailuresPerClient{30, 86400};
    // New accounts: each one costs a password hash.
    RateRule registrationsPerClient{20, 3600};
    // Notifications sent through the notification route, per sender and
    // per sender and recipient (one window for both); a recipient's
    // confirmed trainer is not counted.
    RateRule notificationsPerSender{60, 600};
    RateRule notificationsPerRecipient{40, 600};
    // Writes of trainings, diets and checks.
    RateRule postWritesPerUser{30, 600};
};

// Reads server.ini, adding the missing keys with their defaults; throws
// std::runtime_error for a value out of range or a file it cannot write.
ServerSettings loadSettings(const QString &path);

} // namespace trevalo::server

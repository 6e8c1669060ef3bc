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
    qint64 maxConnectionsPerClient = 32; // open at once from one address
    qint64 minBodyBytesPerSecond = 1024; // a body sent slower is refused
    // Password checks and pictures that may wait for their turn, in all
    // and for one client address.
    qint64 passwordChecksWaiting = 256;
    qint64 picturesWaiting = 64;
    qint64 passwordChecksWaitingPerClient = 16;
    qint64 picturesWaitingPerClient = 4;
    // The folder of the Apertium modes the translation route runs.
    QString translationModesDir = QStringLiteral("/usr/share/apertium/modes");
    // Translations kept for the users who asked for them (not catalogue
    // texts), per user and in all.
    qint64 translationsKeptPerUser = 2000;
    qint64 translationsKept = 50000;
    // How long a translation waits for the engine in all, and for a pipeline
    // that answers no text before it counts as stuck.
    qint64 translationReplySeconds = 20;
    qint64 translationStallSeconds = 5;

    // Limits per time window ([limits]). Sign-in: failed attempts. The
    // "per account" and "per address" limits count one client's attempts.
    RateRule signInPerAccount{10, 900};
    RateRule signInPerClient{30, 900};
    // Password reset: code requests, and wrong codes. (Each code also dies
    // after a few wrong codes for its account from any client.)
    RateRule resetRequestsPerAddress{5, 86400};
    RateRule resetRequestsPerClient{20, 86400};
    RateRule resetFailuresPerAddress{10, 86400};
    RateRule resetFailuresPerClient{30, 86400};
    // Mail to one address, whoever causes it: notices that someone used the
    // address (a registration, an address change), and codes (reset codes,
    // address confirmations and restores). One window for both.
    RateRule noticesPerAddress{1, 3600};
    RateRule codesPerAddress{3, 3600};
    // New accounts: each one costs a password hash. Per address: attempts
    // with one e-mail address from all clients, taken or not.
    RateRule registrationsPerClient{20, 3600};
    RateRule registrationsPerAddress{3, 3600};
    // Notifications sent through the notification route, per sender and
    // per sender and recipient (one window for both); a recipient's
    // confirmed trainer is not counted.
    RateRule notificationsPerSender{60, 600};
    RateRule notificationsPerRecipient{40, 600};
    // Writes of trainings, diets and checks.
    RateRule postWritesPerUser{30, 600};
    // Texts other than catalogue texts put through the translation engine,
    // per client; one counts once per 1000 characters begun.
    RateRule translationsPerClient{1000, 3600};
};

// Reads server.ini, adding the missing keys with their defaults; throws
// std::runtime_error for a value out of range or a file it cannot write.
ServerSettings loadSettings(const QString &path);

} // namespace trevalo::server

/*
 * Loads server.ini into a ServerSettings whose member initialisers supply the defaults. Each key
 * goes through the same steps: write the default if it is missing, read the value back, check it
 * and store it. Limits that share a time window take it from a single key, so some rules can be
 * built only after the one that holds the window. The file is flushed and its permissions narrowed
 * at the end, once all values have passed.
 */
#include "settings.h"

#include <QFile>
#include <QSettings>

#include <stdexcept>

namespace trevalo::server {

ServerSettings loadSettings(const QString &path)
{
    ServerSettings settings;
    QSettings ini(path, QSettings::IniFormat);
    // Because a default is read back like any other value, it must lie within its own range too.
    // An empty value or a word does not convert and is refused, not replaced by the default. On a
    // throw, the defaults added so far still reach the file, since QSettings writes pending
    // changes when it is destroyed.
    auto number = [&ini](const char *key, qint64 fallback, qint64 min, qint64 max) {
        const QString name = QString::fromLatin1(key);
        if (!ini.contains(name))
            ini.setValue(name, fallback);
        bool ok = false;
        const qint64 value = ini.value(name).toLongLong(&ok);
        if (!ok || value < min || value > max)
            throw std::runtime_error(
                QStringLiteral("server.ini: %1 must be a whole number from %2 to %3").arg(name).arg(min).arg(max)
                    .toStdString());
        return value;
    };
    constexpr qint64 kDay = 24 * 3600;
    // For a limit with a window key of its own. Both parts start at 1, and the window ends at 7
    // days, which is 604800 seconds.
    auto rule = [&number](const char *countKey, const char *windowKey, RateRule fallback) {
        return RateRule{number(countKey, fallback.limit, 1, 1000000), number(windowKey, fallback.windowSeconds, 1, 7 * kDay)};
    };

    // Byte limits are written as shifts: 256 << 20 is 256 MiB, against a default of 1 MiB.
    settings.maxBodyBytes = number("server/max_body_bytes", settings.maxBodyBytes, 1024, qint64(256) << 20);
    settings.maxUploadBytes = number("server/max_upload_bytes", settings.maxUploadBytes, 1024, qint64(1) << 30);
    settings.tokenLifetimeHours = number("server/token_lifetime_hours", settings.tokenLifetimeHours, 1, 24 * 365);
    settings.resetCodeMinutes = number("server/reset_code_minutes", settings.resetCodeMinutes, 1, 24 * 60);
    settings.idleTimeoutSeconds = number("server/idle_timeout_seconds", settings.idleTimeoutSeconds, 1, 3600);
    settings.requestTimeoutSeconds = number("server/request_timeout_seconds", settings.requestTimeoutSeconds, 1, 3600);
    // The qint64 is needed here: 1 << 40 does not fit in a 32-bit int.
    settings.maxBufferedBodyBytes =
        number("server/max_buffered_body_bytes", settings.maxBufferedBodyBytes, 1024, qint64(1) << 40);
    settings.maxBufferedBodyBytesPerClient = number("server/max_buffered_body_bytes_per_client",
                                                    settings.maxBufferedBodyBytesPerClient, 1024, qint64(1) << 40);
    settings.maxConnectionsPerClient =
        number("server/max_connections_per_client", settings.maxConnectionsPerClient, 1, 100000);
    settings.minBodyBytesPerSecond =
        number("server/min_body_bytes_per_second", settings.minBodyBytesPerSecond, 1, qint64(1) << 30);
    settings.passwordChecksWaiting = number("server/password_checks_waiting", settings.passwordChecksWaiting, 1, 100000);
    settings.picturesWaiting = number("server/pictures_waiting", settings.picturesWaiting, 1, 100000);
    settings.passwordChecksWaitingPerClient = number("server/password_checks_waiting_per_client",
                                                     settings.passwordChecksWaitingPerClient, 1, 100000);
    settings.picturesWaitingPerClient =
        number("server/pictures_waiting_per_client", settings.picturesWaitingPerClient, 1, 100000);
    // Added even though it is empty, so that the owner finds the key in the file.
    if (!ini.contains(QStringLiteral("server/public_url")))
        ini.setValue(QStringLiteral("server/public_url"), QString());
    settings.publicUrl = ini.value(QStringLiteral("server/public_url")).toString().trimmed();
    while (settings.publicUrl.endsWith(u'/'))
        settings.publicUrl.chop(1);
    if (!settings.publicUrl.isEmpty() && !settings.publicUrl.startsWith(QLatin1String("http://")) &&
        !settings.publicUrl.startsWith(QLatin1String("https://")))
        throw std::runtime_error("server.ini: public_url must start with http:// or https://");

    if (!ini.contains(QStringLiteral("translation/modes_dir")))
        ini.setValue(QStringLiteral("translation/modes_dir"), settings.translationModesDir);
    settings.translationModesDir = ini.value(QStringLiteral("translation/modes_dir")).toString().trimmed();
    // Unlike public_url, this may not be empty. Whether the folder exists is not checked here.
    if (settings.translationModesDir.isEmpty())
        throw std::runtime_error("server.ini: translation/modes_dir must name a folder");
    settings.translationsKeptPerUser =
        number("translation/kept_per_user", settings.translationsKeptPerUser, 1, 10000000);
    settings.translationsKept = number("translation/kept_for_users", settings.translationsKept, 1, 100000000);
    settings.translationReplySeconds =
        number("translation/reply_limit_seconds", settings.translationReplySeconds, 1, 3600);
    settings.translationStallSeconds =
        number("translation/stall_limit_seconds", settings.translationStallSeconds, 1, 3600);

    // Sign-in failures share one window; so do the reset limits.
    const qint64 signInWindow = number("limits/sign_in_window_seconds", settings.signInPerAccount.windowSeconds, 1, 7 * kDay);
    // The shared window takes its default from signInPerAccount. The windowSeconds that
    // signInPerClient starts with is overwritten unread, so changing that default alone has no
    // effect.
    settings.signInPerAccount = {number("limits/sign_in_failures_per_account", settings.signInPerAccount.limit, 1, 1000000),
                                 signInWindow};
    settings.signInPerClient = {number("limits/sign_in_failures_per_client", settings.signInPerClient.limit, 1, 1000000),
                                signInWindow};
    const qint64 resetWindow =
        number("limits/reset_window_seconds", settings.resetRequestsPerAddress.windowSeconds, 1, 7 * kDay);
    // Uses only the limit of the fallback. The window comes from resetWindow, so the four reset
    // rules cannot drift apart.
    auto resetRule = [&](const char *key, const RateRule &fallback) {
        return RateRule{number(key, fallback.limit, 1, 1000000), resetWindow};
    };
    settings.resetRequestsPerAddress = resetRule("limits/reset_requests_per_address", settings.resetRequestsPerAddress);
    settings.resetRequestsPerClient = resetRule("limits/reset_requests_per_client", settings.resetRequestsPerClient);
    settings.resetFailuresPerAddress = resetRule("limits/reset_failures_per_address", settings.resetFailuresPerAddress);
    settings.resetFailuresPerClient = resetRule("limits/reset_failures_per_client", settings.resetFailuresPerClient);
    // Older files limit wrong codes per account from all clients, which let
    // strangers lock the owner out: that key is not read, and goes.
    ini.remove(QStringLiteral("limits/reset_failures_per_account"));
    settings.noticesPerAddress = rule("limits/notices_per_address", "limits/mail_window_seconds", settings.noticesPerAddress);
    // Must stay below the line that loads noticesPerAddress: it copies the window just read from
    // the file. Placed earlier, it would take the built-in default instead.
    settings.codesPerAddress = {number("limits/codes_per_address", settings.codesPerAddress.limit, 1, 1000000),
                                settings.noticesPerAddress.windowSeconds};
    settings.registrationsPerClient = rule("limits/registrations_per_client", "limits/registration_window_seconds",
                                           settings.registrationsPerClient);
    // Depends on the order in the same way: with registration_window_seconds set to 7200, both
    // registration rules count over 7200 seconds.
    settings.registrationsPerAddress = {
        number("limits/registrations_per_address", settings.registrationsPerAddress.limit, 1, 1000000),
        settings.registrationsPerClient.windowSeconds};
    settings.notificationsPerSender =
        rule("limits/notifications_per_sender", "limits/notification_window_seconds", settings.notificationsPerSender);
    // Takes its window from the sender rule loaded just above.
    settings.notificationsPerRecipient = {
        number("limits/notifications_per_recipient", settings.notificationsPerRecipient.limit, 1, 1000000),
        settings.notificationsPerSender.windowSeconds};
    settings.postWritesPerUser =
        rule("limits/post_writes_per_user", "limits/post_write_window_seconds", settings.postWritesPerUser);
    settings.translationsPerClient = rule("limits/translations_per_client", "limits/translation_window_seconds",
                                          settings.translationsPerClient);

    // Forces the write, so that an unwritable file is reported now and not lost in the destructor.
    // The status also covers a file that could not be parsed.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw std::runtime_error("cannot read or write " + path.toStdString());
    // The demo accounts' passwords are kept in server.ini as plain text, so only the owner may
    // read it. This comes after the sync, when the file is sure to exist.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return settings;
}

} // namespace trevalo::server

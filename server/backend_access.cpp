// Sign-in, registration and password reset: the routes anyone may call,
// each bounded per client and per account or address.
#include "backend.h"

#include "database.h"
#include "fields.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <tuple>

namespace trevalo::server {

namespace {

constexpr int kMinPassword = 6;
constexpr int kMaxPassword = 256;
// Wrong codes for an account, from any client, that spend a code waiting
// for it.
constexpr int kMaxResetAttempts = 3;
// Codes an account may have waiting at once: each one mailed stays good
// while a later one is asked for.
constexpr int kOutstandingCodes = 3;
// Spent codes kept per account, so that their owner learns why they fail.
constexpr int kKeptSpentCodes = 16;

QString passwordFrom(const std::vector<std::pair<QString, QString>> &form)
{
    const auto password = formValue(form, QStringLiteral("password"));
    if (!password)
        badRequest(QStringLiteral("\"password\" is missing"));
    return *password;
}

void checkNewPassword(const QString &password)
{
    if (password.size() < kMinPassword || password.size() > kMaxPassword)
        badRequest(QStringLiteral("the password must have %1 to %2 characters").arg(kMinPassword).arg(kMaxPassword));
}

QByteArray codeMessage(qint64 userId, const QString &code)
{
    return QByteArray::number(userId) + ':' + code.toUtf8();
}

// Where an account's reset codes and the notices about them go: within the
// hold after an address change, the address before it (then in `former`).
QString codeRecipient(const QSqlDatabase &db, qint64 userId, const QString &current, QString *former)
{
    QString before = scalar(db, QStringLiteral("SELECT previous_email FROM email_changes WHERE user_id = ? AND changed > ?"),
                            {userId, QDateTime::currentSecsSinceEpoch() - kAddressChangeHoldSeconds})
                         .toString();
    if (before.compare(current, Qt::CaseInsensitive) == 0)
        before.clear();
    if (former)
        *former = before;
    return before.isEmpty() ? current : before;
}

// Whether the MAC is one of those the statement selects (each compared in
// full, whichever matches).
bool anyMatches(Sql &macs, const QByteArray &mac)
{
    macs.exec();
    bool matches = false;
    while (macs.next())
        matches = sameBytes(mac, macs.value(0).toByteArray()) || matches;
    return matches;
}

} // namespace

QCoro::Task<Reply> Backend::signIn(Request request)
{
    const auto form = request.form();
    const QString login = requiredFormValue(form, QStringLiteral("username"), 100);
    const QString password = passwordFrom(form);
    const QString client = request.client();
    throttle(limits_.signInClient, client);
    // A client's sign-ins are checked one after the other, so that the
    // failures counted are those that happened, never those in flight.
    co_await passwordTurn(client, request.gone);
    FairQueue::Turn turn(passwords_, client);
    throttle(limits_.signInClient, client);
    bool found = false;
    qint64 id = 0, version = 0;
    QString name, stored, stamp;
    {
        Sql sql(db_, QStringLiteral("SELECT id, username, password, token_version, token_stamp FROM users "
                                    "WHERE username = ? OR email = ?"),
                {login, login});
        sql.exec();
        if ((found = sql.next())) {
            id = sql.integer(0);
            name = sql.text(1);
            stored = sql.text(2);
            version = sql.integer(3);
            stamp = sql.text(4);
        }
    }
    // An unknown name is limited like an account, with the same answers.
    // Failures count per client and account: a stranger's wrong passwords
    // never hold back the owner's own client.
    const QString account =
        client + u' ' + (found ? QStringLiteral("id:%1").arg(id) : QStringLiteral("name:") + login.toLower());
    throttle(limits_.signInAccount, account);

    // Counted before the check, so that attempts on one account sent at
    // once by several clients are counted too; a right password takes its
    // attempt back.
    limits_.signInClient.record(client);
    limits_.signInAccount.record(account);
    // The same work and the same answer for an unknown name and a wrong password.
    // (The future is made before co_await: GCC 12 destroys a lambda made
    // inside the co_await expression twice.)
    QFuture<bool> check =
        QtConcurrent::run(passwords_.pool(), [password, stored] { return verifyPassword(password, stored); });
    const bool matches = co_await check;
    if (!matches || !found)
        throw HttpError(403, "incorrect_password", QStringLiteral("the user name or the password is wrong"));
    limits_.signInClient.forgetLatest(client);
    limits_.signInAccount.forgetLatest(account);
    if (passwordIterations(stored) < kPasswordIterations) {
        // A hash of an earlier, weaker kind is made anew in this turn. It is
        // stored only over the one checked: a password changed meanwhile
        // stays. The sign-in holds whatever happens to it.
        const QString fresh = co_await hashed(password);
        try {
            Sql(db_, QStringLiteral("UPDATE users SET password = ? WHERE id = ? AND password = ?"), {fresh, id, stored})
                .exec();
        } catch (const std::exception &e) {
            qWarning("cannot store a new password hash: %s", e.what());
        }
    }
    const QByteArray token = signer_->issue(id, version, stamp, randomText(16), settings_.tokenLifetimeHours * 3600);
    co_return jsonReply(Json{{"token", token.toStdString()}, {"user_display_name", name.toStdString()}});
}

Reply Backend::tokenOwner(Request &request)
{
    const QString name = usernameOf(request.user());
    return jsonReply(Json{{"id", request.user()}, {"username", name.toStdString()}, {"name", name.toStdString()}});
}

QCoro::Task<Reply> Backend::registerUser(Request request)
{
    const Json body = request.jsonObject();
    const QString username = requiredJsonText(body, "username", 60);
    const QString email = requiredJsonText(body, "email", 100).trimmed();
    const QString password = requiredJsonText(body, "password", kMaxPassword);
    const QString trainer = jsonText(body, "trainer_username", 60).value_or(QString());
    if (!isValidUsername(username))
        badRequest(QStringLiteral("a user name has 4 to 20 letters, digits or \"_\""));
    if (!isValidEmail(email))
        badRequest(QStringLiteral("\"email\" is not an e-mail address"));
    checkNewPassword(password);
    // The trainer is told in the server's own words, in Spanish when the
    // client's title is; the registrant's text never reaches the trainer.
    bool spanish = false;
    if (!trainer.isEmpty())
        spanish = jsonText(body, "notification_title", 200) == QStringLiteral("Cliente");
    // Limited before anything is looked up, and every such attempt counts.
    // Per address too, from all clients, whether or not it is taken: many
    // clients cannot make the server hash (and write) on and on for one.
    const QString client = request.client();
    const QString address = email.toLower();
    throttle(limits_.registrationClient, client);
    throttle(limits_.registrationAddress, address);
    co_await passwordTurn(client, request.gone);
    FairQueue::Turn turn(passwords_, client);
    throttle(limits_.registrationClient, client);
    throttle(limits_.registrationAddress, address);
    limits_.registrationClient.record(client);
    limits_.registrationAddress.record(address);
    // User names are public; addresses are not: a taken one gets the answer
    // of a new account (and the same work), and its owner a message.
    auto checkName = [this, &username] {
        if (scalar(db_, QStringLiteral("SELECT 1 FROM users WHERE username = ?"), {username}).isValid())
            conflict(QStringLiteral("the user name is taken"));
    };
    checkName();
    const QString hash = co_await hashed(password);

    Transaction tx(db_);
    checkName(); // again: another registration may have come first
    std::optional<qint64> trainerId;
    if (!trainer.isEmpty()) {
        trainerId = userIdByName(trainer);
        if (!trainerId || !isTrainer(*trainerId))
            badRequest(QStringLiteral("no trainer is called \"%1\"").arg(trainer));
    }
    Sql owner(db_, QStringLiteral("SELECT username, email FROM users WHERE email = ?"), {email});
    owner.exec();
    if (owner.next()) {
        // A committed write as for a new account, so that the time tells nothing.
        Sql(db_, QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES ('registration_taken', ?)"), {timestamp()})
            .exec();
        tx.commit();
        // However many clients try it, the owner hears of it once a window.
        if (mayMail(limits_.noticeMail, owner.text(1)))
            sendMail(owner.text(1), QStringLiteral("Your TreValo account / Tu cuenta de TreValo"),
                     QStringLiteral("Someone tried to open a new account with this address, which already belongs to the "
                                    "account \"%1\". If it was you, sign in as \"%1\", or ask for a new password on the "
                                    "sign-in page. If it was not you, nothing has changed.\n\n"
                                    "Alguien intentó abrir una cuenta nueva con esta dirección, que ya es de la cuenta "
                                    "\"%1\". Si fuiste tú, inicia sesión como \"%1\" o pide una contraseña nueva en la "
                                    "página de inicio de sesión. Si no fuiste tú, no ha cambiado nada.")
                         .arg(owner.text(0)));
        co_return jsonReply(Json{{"success", true}, {"username", username.toStdString()}});
    }
    const QString now = timestamp();
    Sql insert(db_, QStringLiteral("INSERT INTO users (username, email, password, token_stamp, registered, trainer_id, "
                                   "trainer_status) VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {username, email, hash, newTokenStamp(), now,
                trainerId ? QVariant(*trainerId) : QVariant(QMetaType::fromType<qint64>()),
                trainerId ? QStringLiteral("pending") : QString()});
    insert.exec();
    const qint64 id = insert.lastId();
    if (trainerId) {
        const QString title = spanish ? QStringLiteral("Cliente") : QStringLiteral("Customer");
        const QString message = (spanish ? QStringLiteral("El usuario '%1' te ha solicitado como entrenador")
                                         : QStringLiteral("User '%1' requested you as a trainer"))
                                    .arg(username);
        Sql(db_, QStringLiteral("INSERT INTO notifications (user_id, sender_id, title, message, created) "
                                "VALUES (?, ?, ?, ?, ?)"),
            {*trainerId, id, title, message, now})
            .exec();
    }
    tx.commit();
    co_return jsonReply(Json{{"success", true}, {"username", username.toStdString()}});
}

Reply Backend::resetPassword(Request &request)
{
    const QString email = requiredFormValue(request.form(), QStringLiteral("email"), 100).trimmed();
    if (!isValidEmail(email))
        badRequest(QStringLiteral("\"email\" is not an e-mail address"));
    // Limited by address whether or not it has an account: the same answers.
    // Requests count per client and address, so that nobody else uses up the
    // owner's requests.
    const QString client = request.client();
    const QString address = client + u' ' + email.toLower();
    throttle(limits_.resetRequestClient, client);
    throttle(limits_.resetRequestAddress, address);
    limits_.resetRequestClient.record(client);
    limits_.resetRequestAddress.record(address);
    // Past a few requests for one address from all clients, known or not,
    // nothing more is done: the same answer, no code, no write.
    const QString requested = email.toLower();
    if (limits_.codeRequests.waitSeconds(requested) > 0)
        return jsonReply(Json{{"message", "If the address belongs to an account, a code has been sent to it."}});
    limits_.codeRequests.record(requested);

    // The same work for an unknown address as for a known one (a code, its
    // MAC, a committed write), so that the time of the answer tells nothing.
    const QString code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
    const qint64 expires = QDateTime::currentSecsSinceEpoch() + settings_.resetCodeMinutes * 60;
    Transaction tx(db_);
    Sql user(db_, QStringLiteral("SELECT id, email FROM users WHERE email = ?"), {email});
    user.exec();
    const bool known = user.next();
    const qint64 id = known ? user.integer(0) : 0;
    // Within the hold after an address change, the code goes to the address
    // before it: a new address alone never resets the password.
    QString former;
    const QString recipient = known ? codeRecipient(db_, id, user.text(1), &former) : QString();
    // However many clients ask, an address gets a few codes a window; past
    // them no code is made, and the answer is the same.
    const bool mailed = known && mayMail(limits_.codeMail, recipient);
    const QByteArray mac = signer_->mac(codeMessage(id, code));
    if (mailed) {
        // A new code starts with its own tries, and only the latest few wait.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        Sql(db_, QStringLiteral("DELETE FROM reset_codes WHERE user_id = ? AND expires <= ?"), {id, now}).exec();
        Sql(db_, QStringLiteral("DELETE FROM spent_reset_codes WHERE user_id = ? AND expires <= ?"), {id, now}).exec();
        Sql(db_, QStringLiteral("INSERT INTO reset_codes (user_id, code_mac, expires, attempts) VALUES (?, ?, ?, 0)"),
            {id, mac, expires})
            .exec();
        Sql(db_, QStringLiteral("DELETE FROM reset_codes WHERE user_id = ? AND id NOT IN "
                                "(SELECT id FROM reset_codes WHERE user_id = ? ORDER BY id DESC LIMIT ?)"),
            {id, id, kOutstandingCodes})
            .exec();
    } else {
        Sql(db_, QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES ('reset_unknown', ?)"),
            {QString::fromLatin1(mac.toHex())})
            .exec();
    }
    tx.commit();
    QString text = QStringLiteral("Code: %1\nValid for %2 minutes, once. / Válido durante %2 minutos, una sola vez.")
                       .arg(code)
                       .arg(settings_.resetCodeMinutes);
    if (!former.isEmpty()) {
        text = QStringLiteral("A new password was asked for the account \"%1\", whose address was changed to %2 less "
                              "than an hour ago. If it was you, this code confirms it. If not, ignore it and take "
                              "the account back with the restore code mailed here when the address was changed.\n"
                              "Se ha pedido una contraseña nueva para la cuenta \"%1\", cuya dirección cambió a %2 "
                              "hace menos de una hora. Si fuiste tú, este código lo confirma. Si no, ignóralo y "
                              "recupera la cuenta con el código que llegó aquí cuando cambió la dirección.\n")
                   .arg(usernameOf(id), user.text(1)) +
               text;
    }
    if (mailed)
        sendMail(recipient, QStringLiteral("Password reset code / Código para restablecer la contraseña"), text);
    return jsonReply(Json{{"message", "If the address belongs to an account, a code has been sent to it."}});
}

QCoro::Task<Reply> Backend::setPassword(Request request)
{
    const auto form = request.form();
    const QString email = requiredFormValue(form, QStringLiteral("email"), 100).trimmed();
    const QString code = requiredFormValue(form, QStringLiteral("code"), 20).trimmed();
    const QString password = passwordFrom(form);
    checkNewPassword(password);
    // Wrong codes are limited per client and address and per client; and
    // each code dies after a few wrong codes for its account from anyone, so
    // that a code cannot be guessed however many clients try. Nobody else's
    // wrong codes hold the owner back: a new code has its own tries.
    const QString client = request.client();
    const QString address = client + u' ' + email.toLower();
    auto limit = [&] {
        throttle(limits_.resetFailureClient, client);
        throttle(limits_.resetFailureAddress, address);
    };
    limit();
    // The turn comes before the code is used up, so that a busy server
    // does not cost the code.
    co_await passwordTurn(client, request.gone);
    FairQueue::Turn turn(passwords_, client);
    limit();
    auto refuse = [&] {
        limits_.resetFailureClient.record(client);
        limits_.resetFailureAddress.record(address);
        throw HttpError(400, "invalid_code", QStringLiteral("the code is wrong or has expired"));
    };

    qint64 id = 0;
    {
        Transaction tx(db_);
        Sql user(db_, QStringLiteral("SELECT id, email FROM users WHERE email = ?"), {email});
        user.exec();
        if (!user.next())
            refuse();
        id = user.integer(0);
        const QString current = user.text(1);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        Sql(db_, QStringLiteral("DELETE FROM reset_codes WHERE user_id = ? AND expires <= ?"), {id, now}).exec();
        Sql(db_, QStringLiteral("DELETE FROM spent_reset_codes WHERE user_id = ? AND expires <= ?"), {id, now}).exec();
        const QByteArray tried = signer_->mac(codeMessage(id, code));
        Sql waiting(db_, QStringLiteral("SELECT code_mac FROM reset_codes WHERE user_id = ?"), {id});
        if (!anyMatches(waiting, tried)) {
            // A code that others' wrong codes spent: its owner is told so,
            // and when a new one can be mailed. Not a wrong code.
            Sql spent(db_, QStringLiteral("SELECT code_mac FROM spent_reset_codes WHERE user_id = ?"), {id});
            if (anyMatches(spent, tried)) {
                const QString to = codeRecipient(db_, id, current, nullptr).toLower();
                const qint64 wait = std::max({limits_.codeMail.waitSeconds(to),
                                              limits_.codeRequests.waitSeconds(current.toLower()),
                                              limits_.resetRequestClient.waitSeconds(client),
                                              limits_.resetRequestAddress.waitSeconds(client + u' ' + current.toLower())});
                throw HttpError(400, "code_spent",
                                QStringLiteral("the code was cancelled after wrong tries from elsewhere; "
                                               "ask for a new one"),
                                wait);
            }
            // Counted against every waiting code; a code with enough of
            // them, from any client, is spent, and its owner asks again.
            Sql(db_, QStringLiteral("UPDATE reset_codes SET attempts = attempts + 1 WHERE user_id = ?"), {id}).exec();
            Sql(db_, QStringLiteral("INSERT INTO spent_reset_codes (user_id, code_mac, expires) SELECT user_id, "
                                    "code_mac, expires FROM reset_codes WHERE user_id = ? AND attempts >= ? ORDER BY id"),
                {id, kMaxResetAttempts})
                .exec();
            Sql gone(db_, QStringLiteral("DELETE FROM reset_codes WHERE user_id = ? AND attempts >= ?"),
                     {id, kMaxResetAttempts});
            gone.exec();
            const bool spentNow = gone.rowsAffected() > 0;
            if (spentNow) {
                Sql(db_, QStringLiteral("DELETE FROM spent_reset_codes WHERE user_id = ? AND id NOT IN "
                                        "(SELECT id FROM spent_reset_codes WHERE user_id = ? ORDER BY id DESC LIMIT ?)"),
                    {id, id, kKeptSpentCodes})
                    .exec();
            }
            tx.commit();
            // The owner hears of it, at most once a notice window.
            const QString to = spentNow ? codeRecipient(db_, id, current, nullptr) : QString();
            if (spentNow && mayMail(limits_.noticeMail, to))
                sendMail(to, QStringLiteral("Your TreValo account / Tu cuenta de TreValo"),
                         QStringLiteral(
                             "Someone entered wrong password reset codes for the account \"%1\". The codes mailed "
                             "before no longer work. If it was you asking for a new password, ask for a new code on "
                             "the sign-in page. If it was not you, nothing has changed and your password stays the "
                             "same.\n\n"
                             "Alguien introdujo códigos equivocados para restablecer la contraseña de la cuenta "
                             "\"%1\". Los códigos enviados antes ya no sirven. Si fuiste tú quien pidió una "
                             "contraseña nueva, pide un código nuevo en la página de inicio de sesión. Si no fuiste "
                             "tú, no ha cambiado nada y tu contraseña sigue siendo la misma.")
                             .arg(usernameOf(id)));
            refuse();
        }
        // Used up, with the others, before the new password is worked out;
        // spent codes have nothing more to explain.
        Sql(db_, QStringLiteral("DELETE FROM reset_codes WHERE user_id = ?"), {id}).exec();
        Sql(db_, QStringLiteral("DELETE FROM spent_reset_codes WHERE user_id = ?"), {id}).exec();
        tx.commit();
    }
    const QString hash = co_await hashed(password);
    {
        Transaction tx(db_);
        Sql(db_, QStringLiteral("UPDATE users SET password = ?, token_version = token_version + 1 WHERE id = ?"),
            {hash, id})
            .exec();
        Sql(db_, QStringLiteral("DELETE FROM kept_sessions WHERE user_id = ?"), {id}).exec();
        tx.commit();
    }
    co_return jsonReply(Json{{"message", "The password has been changed."}});
}

Reply Backend::confirmAddress(Request &request)
{
    const QString code = requiredFormValue(request.form(), QStringLiteral("code"), 64).trimmed();
    // Wrong codes count as wrong reset codes do, per client.
    const QString client = request.client();
    throttle(limits_.resetFailureClient, client);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    Transaction tx(db_);
    Sql asked(db_, QStringLiteral("SELECT user_id, email, session, token_version FROM address_requests "
                                  "WHERE code_mac = ? AND expires > ?"),
              {signer_->mac("confirm:" + code.toUtf8()), now});
    asked.exec();
    if (!asked.next()) {
        limits_.resetFailureClient.record(client);
        throw HttpError(400, "invalid_code", QStringLiteral("the code is wrong or has expired"));
    }
    const qint64 id = asked.integer(0);
    const QString email = asked.text(1);
    const QString session = asked.text(2);
    const qint64 sessionVersion = asked.integer(3);
    if (scalar(db_, QStringLiteral("SELECT 1 FROM users WHERE email = ? AND id <> ?"), {email, id}).isValid()) {
        Sql(db_, QStringLiteral("DELETE FROM address_requests WHERE user_id = ?"), {id}).exec();
        tx.commit();
        conflict(QStringLiteral("the address has meanwhile become another account's"));
    }
    const QString current = scalar(db_, QStringLiteral("SELECT email FROM users WHERE id = ?"), {id}).toString();
    // Within the hold, the address before the first change stays the one to ask.
    Sql(db_, QStringLiteral("INSERT INTO email_changes (user_id, previous_email, changed) VALUES (?, ?, ?) "
                            "ON CONFLICT (user_id) DO UPDATE SET previous_email = CASE WHEN changed > ? "
                            "THEN previous_email ELSE excluded.previous_email END, changed = excluded.changed"),
        {id, current, now, now - kAddressChangeHoldSeconds})
        .exec();
    Sql(db_, QStringLiteral("UPDATE users SET email = ? WHERE id = ?"), {email, id}).exec();
    Sql(db_, QStringLiteral("DELETE FROM address_requests WHERE user_id = ?"), {id}).exec();
    // Every session but the one that asked for the address ends now: a
    // token alone never keeps the account. The asking one stays only while
    // it is still signed in (no password reset or other change ended it).
    const bool asking =
        !session.isEmpty() &&
        (scalar(db_, QStringLiteral("SELECT 1 FROM users WHERE id = ? AND token_version = ?"), {id, sessionVersion})
             .isValid() ||
         scalar(db_, QStringLiteral("SELECT 1 FROM kept_sessions WHERE user_id = ? AND session = ? AND token_version = ?"),
                {id, session, sessionVersion})
             .isValid());
    if (asking)
        Sql(db_, QStringLiteral("INSERT OR REPLACE INTO kept_sessions (user_id, session, token_version) VALUES (?, ?, ?)"),
            {id, session, sessionVersion})
            .exec();
    else
        Sql(db_, QStringLiteral("DELETE FROM kept_sessions WHERE user_id = ?"), {id}).exec();
    Sql(db_, QStringLiteral("UPDATE users SET token_version = token_version + 1 WHERE id = ?"), {id}).exec();
    tx.commit();
    return jsonReply(Json{{"message", "The address has been confirmed."}});
}

QCoro::Task<Reply> Backend::restoreAddress(Request request)
{
    const auto form = request.form();
    const QString code = requiredFormValue(form, QStringLiteral("code"), 64).trimmed();
    const QString password = passwordFrom(form);
    checkNewPassword(password);
    const QString client = request.client();
    throttle(limits_.resetFailureClient, client);
    const QByteArray mac = signer_->mac("restore:" + code.toUtf8());
    auto restore = [&] {
        Sql sql(db_, QStringLiteral("SELECT id, user_id, email FROM address_restores WHERE code_mac = ? AND expires > ?"),
                {mac, QDateTime::currentSecsSinceEpoch()});
        sql.exec();
        if (!sql.next()) {
            limits_.resetFailureClient.record(client);
            throw HttpError(400, "invalid_code", QStringLiteral("the code is wrong or has expired"));
        }
        return std::tuple{sql.integer(0), sql.integer(1), sql.text(2)};
    };
    restore(); // a wrong code costs no hash
    co_await passwordTurn(client, request.gone);
    FairQueue::Turn turn(passwords_, client);
    const QString hash = co_await hashed(password);

    Transaction tx(db_);
    const auto [restoreId, id, email] = restore();
    if (scalar(db_, QStringLiteral("SELECT 1 FROM users WHERE email = ? AND id <> ?"), {email, id}).isValid())
        conflict(QStringLiteral("the address has meanwhile become another account's"));
    // The address and a password only its owner knows come back; every
    // session, waiting change and code ends. Restore codes mailed before
    // this one stay good: a later change cannot take away an earlier one.
    Sql(db_, QStringLiteral("UPDATE users SET email = ?, password = ?, token_version = token_version + 1 WHERE id = ?"),
        {email, hash, id})
        .exec();
    for (const char *table : {"kept_sessions", "address_requests", "email_changes", "reset_codes", "spent_reset_codes"})
        Sql(db_, QStringLiteral("DELETE FROM %1 WHERE user_id = ?").arg(QLatin1String(table)), {id}).exec();
    Sql(db_, QStringLiteral("DELETE FROM address_restores WHERE user_id = ? AND id >= ?"), {id, restoreId}).exec();
    tx.commit();
    co_return jsonReply(Json{{"message", "The address has been restored."}});
}

} // namespace trevalo::server

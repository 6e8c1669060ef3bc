// Accounts, the trainer/customer relation, the member directory and
// notifications sent to users.
#include "backend.h"

#include "database.h"
#include "fields.h"
#include "uploads.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace trevalo::server {

namespace {

Json ok() { return Json{{"success", true}}; }

// The profile keys an account update may change, with their columns and
// the values each accepts.
struct ProfileKey {
    const char *key;
    const char *column;
    // Matched exactly, case included. The leading "" in each filled list lets the owner clear that
    // field.
    QStringList choices; // empty: checked by its own rule below
};

// Returned by reference to a single static table. The search in updateUser takes begin() and end()
// from separate calls, which must belong to the same vector, and it holds on to column pointers
// while the picture is worked out.
const std::vector<ProfileKey> &profileKeys()
{
    static const std::vector<ProfileKey> keys = {
        {"user_email", "email", {}},
        {"user_description", "description", {}},
        {"user_birthdate", "birthdate", {}},
        {"user_sex", "sex", {"", "Hombre", "Mujer"}},
        {"user_height", "height", {}},
        {"user_weight", "weight", {}},
        {"user_body", "body", {"", "Ectomorfo", "Mesomorfo", "Endomorfo"}},
        {"user_goal_weight", "goal_weight", {}},
        {"user_goals", "goals", {"", "Definición", "Tonificación", "Musculación"}},
        {"user_training_level", "training_level", {"", "1", "2", "3"}},
        {"user_equipment", "equipment", {}},
        {"user_visibility_training", "visibility_training", {"", "Cualquiera", "Amigos", "Entrenador", "Nadie"}},
        {"user_visibility_diets", "visibility_diets", {"", "Cualquiera", "Amigos", "Entrenador", "Nadie"}},
        {"user_visibility_checks", "visibility_checks", {"", "Cualquiera", "Amigos", "Entrenador", "Nadie"}},
        {"user_unit_system", "unit_system", {"", "Metrico", "Imperial"}},
        {"user_date_format", "date_format",
         {"", "dd/MM/yyyy", "dd-MM-yyyy", "MM/dd/yyyy", "MM-dd-yyyy", "yyyy/MM/dd", "yyyy-MM-dd"}},
        {"user_start_day_week", "start_day_week", {"", "Domingo", "Lunes"}},
    };
    return keys;
}

// The value to store for one profile key, or 400.
QString profileValue(const ProfileKey &key, const QString &raw)
{
    // A key with choices is settled by its list, and one without needs its own branch below. A new
    // key given neither ends up at the number check on the last lines.
    const QString name = QString::fromLatin1(key.key);
    if (!key.choices.isEmpty()) {
        // The refused value is echoed cut to 40 characters, so a huge form value does not come
        // back whole in the answer.
        if (!key.choices.contains(raw))
            badRequest(QStringLiteral("\"%1\" does not take the value \"%2\"").arg(name, raw.left(40)));
        return raw;
    }
    if (name == QLatin1String("user_email")) {
        if (!isValidEmail(raw))
            badRequest(QStringLiteral("\"user_email\" is not an e-mail address"));
        return raw;
    }
    if (name == QLatin1String("user_description"))
        return checkedText(raw, name, 2000, true);
    if (name == QLatin1String("user_birthdate")) {
        // The text is stored as it was sent, not as a date. The birth_date order in userList cuts
        // day, month and year out by position, so the dd-MM-yyyy layout must hold. Empty text
        // clears the date, and today still passes.
        const QDate date = QDate::fromString(raw, QStringLiteral("dd-MM-yyyy"));
        if (!raw.isEmpty() && (!date.isValid() || date > QDate::currentDate() || date.year() < 1900))
            badRequest(QStringLiteral("\"user_birthdate\" must be a past date written dd-MM-yyyy"));
        return raw;
    }
    if (name == QLatin1String("user_equipment")) {
        // Empty parts are dropped before counting, so "bar,,bench," counts as two items and is
        // stored as "bar,bench".
        const QStringList items = raw.split(u',', Qt::SkipEmptyParts);
        if (items.size() > 30)
            badRequest(QStringLiteral("\"user_equipment\" lists too many items"));
        for (const QString &item : items)
            checkedText(item, name, 40);
        return items.join(u',');
    }
    // Height and weights: a decimal number or nothing.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,4}([.,][0-9]{1,3})?$"));
    // Comma and point both pass and are stored as typed: "72,5" and "72.5" are accepted, while
    // "72." and "12345" are refused. Whoever reads the column has to cope with both separators.
    if (!raw.isEmpty() && !number.match(raw).hasMatch())
        badRequest(QStringLiteral("\"%1\" must be a number").arg(name));
    return raw;
}

// The account's address and the one waiting for its confirmation (empty
// when none waits).
struct Addresses {
    QString current, asked;

    // Neither of them: asking for it needs a fresh sign-in.
    bool isNew(const QString &requested) const
    {
        // Case is ignored, so retyping the same address with other capitals does not count as a
        // change. With nothing waiting, asked is empty and the first comparison decides for a real
        // address.
        return requested.compare(current, Qt::CaseInsensitive) != 0 &&
               requested.compare(asked, Qt::CaseInsensitive) != 0;
    }
};

// Expired requests are filtered out here, so an address whose confirmation ran out counts as new
// again and needs another fresh sign-in.
Addresses addressesOf(const QSqlDatabase &db, qint64 userId)
{
    return {scalar(db, QStringLiteral("SELECT email FROM users WHERE id = ?"), {userId}).toString(),
            scalar(db, QStringLiteral("SELECT email FROM address_requests WHERE user_id = ? AND expires > ?"),
                   {userId, QDateTime::currentSecsSinceEpoch()})
                .toString()};
}

// Deleting the account and asking for a new address take a token from a
// sign-in of the last few minutes: a token alone, stolen, does neither.
void requireFreshSignIn(const TokenSigner &signer, const QByteArray &authorization)
{
    // Seven characters is the length of "Bearer " with its space. A shorter header leaves an empty
    // token to verify.
    const auto claims = signer.verify(authorization.mid(7).trimmed());
    // A token that fails verification and one that is merely too old get the same 403, so the
    // client has one case to handle: sign in again.
    if (!claims || !claims->isFresh(QDateTime::currentSecsSinceEpoch()))
        throw HttpError(403, "fresh_sign_in_required", QStringLiteral("sign in again to confirm it is you"));
}

} // namespace

Reply Backend::getUser(Request &request)
{
    return jsonReply(userJson(existingUser(request.args[0]), request.user()));
}

// Works in stages: check every part of the form, re-encode the picture, write it all in one
// transaction, then touch old files and send mail. The request is taken by value because the
// coroutine still reads it after suspending, when a caller's reference might be gone.
QCoro::Task<Reply> Backend::updateUser(Request request)
{
    const qint64 target = existingUser(request.args[0]);
    if (target != request.user())
        forbidden(QStringLiteral("only the account's owner may change it"));
    const MultipartBody body = request.multipart();

    std::optional<QByteArray> avatar;
    for (const UploadedFile &file : body.files) {
        // The second condition refuses a repeated "new_avatar", as the first one has already
        // filled the optional.
        if (file.field != QLatin1String("new_avatar") || avatar)
            badRequest(QStringLiteral("the only file part is one \"new_avatar\""));
        avatar = file.content;
    }
    std::vector<std::pair<const char *, QString>> changes;
    QStringList seen;
    for (const auto &[key, value] : body.fields) {
        const auto found = std::find_if(profileKeys().begin(), profileKeys().end(),
                                        [&key](const ProfileKey &k) { return key == QLatin1String(k.key); });
        if (found == profileKeys().end())
            badRequest(QStringLiteral("\"%1\" is not a profile field that can be changed").arg(key.left(60)));
        // A repeated key is refused rather than letting the later value win silently. It also
        // means requestAddress runs at most once per update, so assigning its mails below loses
        // none.
        if (seen.contains(key))
            badRequest(QStringLiteral("\"%1\" is given twice").arg(key));
        seen.append(key);
        // The column pointer refers to a string literal in the static table, so it stays valid
        // across the co_await. Values are checked here, before anything is written.
        changes.emplace_back(found->column, profileValue(*found, value));
    }
    // A new address needs a fresh sign-in, before any work is done.
    for (const auto &[column, value] : changes) {
        // The account page may send the current or the waiting address along with other fields.
        // Those pass without a fresh sign-in; just a different address demands one.
        if (QLatin1String(column) == QLatin1String("email") && addressesOf(db_, target).isNew(value))
            requireFreshSignIn(*signer_, request.header("Authorization"));
    }

    std::optional<Picture> picture;
    if (avatar) {
        std::vector<QByteArray> uploads(1, *avatar);
        // This suspends, and the account may change meanwhile, so it stays outside the
        // transaction. What was read from the database before this point has to be read again
        // afterwards. front() relies on one picture coming back for the one upload.
        const std::vector<Picture> pictures = co_await reencode(request.client(), request.gone, std::move(uploads));
        picture = pictures.front();
    }

    // requestAddress can still refuse with a 403 inside this transaction. Until the commit no mail
    // has gone out and the old avatar file is untouched.
    Transaction tx(db_);
    std::vector<Mail> mails;
    for (const auto &[column, value] : changes) {
        if (QLatin1String(column) == QLatin1String("email")) {
            // The mails are just collected here. Sending them waits for the commit, so nobody
            // receives a code whose row was not stored.
            mails = requestAddress(target, value, request.header("Authorization"));
            continue;
        }
        // The column name comes from the fixed table above, never from the request.
        Sql(db_, QStringLiteral("UPDATE users SET %1 = ? WHERE id = ?").arg(QLatin1String(column)), {value, target})
            .exec();
    }
    FileBatch files(uploadsDir("avatars"));
    QString oldAvatar;
    if (picture) {
        // The old file name has to be read before the update overwrites it, as it is needed for
        // the removal after the commit.
        oldAvatar = scalar(db_, QStringLiteral("SELECT avatar FROM users WHERE id = ?"), {target}).toString();
        Sql(db_, QStringLiteral("UPDATE users SET avatar = ? WHERE id = ?"), {files.storePicture(*picture), target})
            .exec();
    }
    tx.commit();
    // The new file is kept once the row naming it is committed, and the old file goes after that.
    // In this order the stored row does not point at a picture already removed.
    files.keep();
    if (!oldAvatar.isEmpty())
        removeStoredFiles(uploadsDir("avatars"), {oldAvatar});
    for (const Mail &mail : mails)
        sendMail(mail.to, mail.subject, mail.text);
    co_return jsonReply(userJson(target, target));
}

// Runs inside the caller's transaction and returns mails for the caller to send after its commit.
// The current address cancels a waiting request, the waiting one changes nothing, and another
// address stores a request and yields up to two mails.
std::vector<Backend::Mail> Backend::requestAddress(qint64 userId, const QString &requested,
                                                   const QByteArray &authorization)
{
    // The address changes once the new one confirms it; till then the one
    // before stays the account's (sign-in, reset codes). A taken address
    // gets the same answer and the same work as a free one, and its owner a
    // notice instead of a code.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const Addresses addresses = addressesOf(db_, userId);
    const QString &current = addresses.current;
    // Typing the current address again is the way to withdraw a change. The waiting row goes
    // together with its code's MAC, and no fresh sign-in is asked for.
    if (requested.compare(current, Qt::CaseInsensitive) == 0) {
        Sql(db_, QStringLiteral("DELETE FROM address_requests WHERE user_id = ?"), {userId}).exec();
        return {};
    }
    if (requested.compare(addresses.asked, Qt::CaseInsensitive) == 0)
        return {}; // the account page saved again
    // Checked again here: the addresses may have changed while the avatar
    // was worked out.
    requireFreshSignIn(*signer_, authorization);
    const QString name = usernameOf(userId);
    // The account itself is excluded by its id. The statement must stay on its row, because the
    // notice below reads the owner's username from it.
    Sql owner(db_, QStringLiteral("SELECT username FROM users WHERE email = ? AND id <> ?"), {requested, userId});
    owner.exec();
    const bool taken = owner.next();
    // The code is made even for a taken address, to keep the work equal. The database gets the MAC
    // and not the code. The "confirm:" prefix gives it another MAC than the same text would have
    // as a restore code.
    const QString confirmCode = randomText(32);
    const QByteArray confirmMac = signer_->mac("confirm:" + confirmCode.toUtf8());
    // The asking session is kept once the address is confirmed, and every
    // other one ends then (confirmAddress); an unconfirmed change ends none.
    const auto claims = signer_->verify(authorization.mid(7).trimmed());
    // A newer request takes the place of the waiting one. For a taken address code_mac is NULL,
    // which no SQL equality matches, yet the row exists, so asking again for that address ends
    // early just as it does for a free one.
    Sql(db_, QStringLiteral("INSERT OR REPLACE INTO address_requests (user_id, email, code_mac, expires, session, "
                            "token_version) VALUES (?, ?, ?, ?, ?, ?)"),
        {userId, requested, taken ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(confirmMac),
         now + kAddressConfirmSeconds, claims ? claims->session : QString(), claims ? claims->tokenVersion : 0})
        .exec();

    std::vector<Mail> mails;
    // Ends with a slash, so the texts below can append "confirm" or "restore" directly to the
    // placeholder.
    const QString base = publicBase_ + QStringLiteral("/wp-json/trevalo/v2/email/");
    // The address the account has now may take it back.
    if (mayMail(limits_.codeMail, current)) {
        const QString restoreCode = randomText(32);
        // A plain insert, unlike the request row: it does not replace earlier restore rows. Each
        // holds the address the account had when that change was asked for.
        Sql(db_, QStringLiteral("INSERT INTO address_restores (user_id, email, code_mac, expires) VALUES (?, ?, ?, ?)"),
            {userId, current, signer_->mac("restore:" + restoreCode.toUtf8()), now + kAddressRestoreSeconds})
            .exec();
        // All four values go into a single arg() call, which fills the placeholders in one pass.
        // With chained calls, a "%3" inside a username or address would be replaced as well.
        mails.push_back(
            {current, QStringLiteral("Your address is being changed / Tu dirección va a cambiar"),
             QStringLiteral("The account \"%1\" asked to change its address to %2. Until the new address is confirmed, "
                            "this one stays the account's, and password reset codes come here. Once the new address "
                            "is confirmed, every other session of the account ends. If it was not you, within 7 "
                            "days send this restore code and a new password to %3restore (POST, form fields "
                            "\"code\" and \"password\"): "
                            "the account gets this address and that password back, and every session ends.\n"
                            "La cuenta \"%1\" pidió cambiar su dirección a %2. Hasta que se confirme la nueva, esta "
                            "sigue siendo la de la cuenta y los códigos para restablecer la contraseña llegan aquí. "
                            "Cuando se confirme la nueva, las demás sesiones de la cuenta se cerrarán. Si no fuiste "
                            "tú, en 7 días envía este código y una contraseña nueva a %3restore (POST, campos "
                            "\"code\" y \"password\"): la "
                            "cuenta recupera esta dirección con esa contraseña y todas las sesiones terminan.\n"
                            "Restore code: %4")
                 .arg(name, requested, base, restoreCode)});
    }
    if (taken) {
        // Notices have a limit of their own, apart from codes. The text gives the owner their own
        // username and leaves out the name of the asking account.
        if (mayMail(limits_.noticeMail, requested))
            mails.push_back(
                {requested, QStringLiteral("Your TreValo account / Tu cuenta de TreValo"),
                 QStringLiteral("Someone asked to use this address for another account. It stays with your account "
                                "\"%1\"; nothing has changed.\n"
                                "Alguien pidió usar esta dirección para otra cuenta. Sigue siendo de tu cuenta "
                                "\"%1\"; no ha cambiado nada.")
                     .arg(owner.text(0))});
    } else if (mayMail(limits_.codeMail, requested)) {
        // The confirmation code goes to the requested address and is not returned to the asking
        // client, so confirming shows that the mailbox can be read.
        mails.push_back(
            {requested, QStringLiteral("Confirm your address / Confirma tu dirección"),
             QStringLiteral("The account \"%1\" asked for this address. To confirm it, within a day send this code "
                            "to %2confirm (POST, form field \"code\").\n"
                            "La cuenta \"%1\" pidió esta dirección. Para confirmarla, en un día envía este código a "
                            "%2confirm (POST, campo \"code\").\n"
                            "Confirmation code: %3")
                 .arg(name, base, confirmCode)});
    }
    return mails;
}

// File names are gathered while the rows still exist, the rows go in one transaction, and the
// files are deleted after the commit. A failure halfway can leave an unused file behind, but not a
// row naming a deleted one.
Reply Backend::deleteUser(Request &request)
{
    const qint64 target = existingUser(request.args[0]);
    if (target != request.user())
        forbidden(QStringLiteral("only the account's owner may delete it"));
    requireFreshSignIn(*signer_, request.header("Authorization"));

    Transaction tx(db_);
    const QString avatar = scalar(db_, QStringLiteral("SELECT avatar FROM users WHERE id = ?"), {target}).toString();
    QStringList photos;
    // Photos of posts the user received count as well as those of posts they wrote, since both
    // kinds of post disappear with the account.
    Sql sql(db_, QStringLiteral("SELECT f.file FROM check_photos f JOIN posts p ON p.id = f.post_id "
                                "WHERE p.author_id = ? OR p.recipient_id = ?"),
            {target, target});
    sql.exec();
    while (sql.next())
        photos.append(sql.text(0));
    // Customers are released explicitly because both columns must change together: a status of
    // 'confirmed' with no trainer would contradict itself.
    Sql(db_, QStringLiteral("UPDATE users SET trainer_id = NULL, trainer_status = '' WHERE trainer_id = ?"), {target})
        .exec();
    // Posts, photos' rows, sign-ups, activities, lifts and notifications go with it.
    Sql(db_, QStringLiteral("DELETE FROM users WHERE id = ?"), {target}).exec();
    // Its kept translations too (owner: see SqliteTranslationStore::ownerKey).
    Sql(db_, QStringLiteral("DELETE FROM translations WHERE owner = ?"), {QString::number(target)}).exec();
    tx.commit();
    removeStoredFiles(uploadsDir("checks"), photos);
    if (!avatar.isEmpty())
        removeStoredFiles(uploadsDir("avatars"), {avatar});
    return jsonReply(ok());
}

// Sets the asking side of the relation. trainer_status goes from '' to 'pending' here and to
// 'confirmed' in confirmCustomer; removeCustomer or the name "0" returns it to ''.
Reply Backend::updatePersonalTrainer(Request &request)
{
    const QString name = requiredFormValue(request.form(), QStringLiteral("user_trainer_name"), 60);
    const qint64 me = request.user();
    Transaction tx(db_);
    if (name == QLatin1String("0")) {
        Sql(db_, QStringLiteral("UPDATE users SET trainer_id = NULL, trainer_status = '' WHERE id = ?"), {me}).exec();
    } else {
        // Checked after the "0" case, so an account that is a trainer can still clear a trainer it
        // had before.
        if (isTrainer(me))
            forbidden(QStringLiteral("a trainer account cannot request a personal trainer"));
        const qint64 trainer = existingUser(name);
        if (trainer == me || !isTrainer(trainer))
            badRequest(QStringLiteral("\"%1\" is not a trainer").arg(name));
        // Overwrites whatever trainer was set, without asking the former one. Naming the already
        // confirmed trainer again also returns the relation to 'pending'.
        Sql(db_, QStringLiteral("UPDATE users SET trainer_id = ?, trainer_status = 'pending' WHERE id = ?"),
            {trainer, me})
            .exec();
    }
    tx.commit();
    return jsonReply(ok());
}

Reply Backend::confirmCustomer(Request &request)
{
    const QString name = requiredFormValue(request.form(), QStringLiteral("user_customer_name"), 60);
    const qint64 me = request.user();
    Transaction tx(db_);
    const qint64 customer = existingUser(name);
    // The trainer is read inside the transaction that confirms, so the customer's choice is
    // checked against the state being changed. A NULL trainer_id reads as 0 and does not match the
    // caller.
    if (scalar(db_, QStringLiteral("SELECT trainer_id FROM users WHERE id = ?"), {customer}).toLongLong() != me)
        forbidden(QStringLiteral("\"%1\" has not asked you to be their trainer").arg(name));
    // The current status is not tested: confirming an already confirmed customer succeeds and
    // changes nothing.
    Sql(db_, QStringLiteral("UPDATE users SET trainer_status = 'confirmed' WHERE id = ?"), {customer}).exec();
    tx.commit();
    return jsonReply(ok());
}

// Serves for declining too: the check looks at trainer_id alone, so a request still pending is
// removed the same way as a confirmed customer.
Reply Backend::removeCustomer(Request &request)
{
    const QString name = requiredFormValue(request.form(), QStringLiteral("user_customer_name"), 60);
    const qint64 me = request.user();
    Transaction tx(db_);
    const qint64 customer = existingUser(name);
    if (scalar(db_, QStringLiteral("SELECT trainer_id FROM users WHERE id = ?"), {customer}).toLongLong() != me)
        forbidden(QStringLiteral("\"%1\" is not your customer").arg(name));
    Sql(db_, QStringLiteral("UPDATE users SET trainer_id = NULL, trainer_status = '' WHERE id = ?"), {customer}).exec();
    tx.commit();
    return jsonReply(ok());
}

// Checks all parameters first, then builds one WHERE clause shared by two queries: a count for the
// page numbers and a select for the requested page.
Reply Backend::userList(Request &request)
{
    const qint64 page = queryNumber(request, QStringLiteral("page"), 1, 1, 1000000);
    const qint64 perPage = queryNumber(request, QStringLiteral("per_page"), 48, 1, 100);
    const QString subscription =
        checkedText(request.queryValue(QStringLiteral("subscription")).value_or(QString()), QStringLiteral("subscription"), 20);
    const QString search =
        checkedText(request.queryValue(QStringLiteral("search")).value_or(QString()), QStringLiteral("search"), 100)
            .trimmed();
    // This and the direction are compared with fixed words below. They choose SQL text written
    // here, because an ORDER BY expression cannot be supplied as a bound value.
    const QString orderBy = request.queryValue(QStringLiteral("orderby")).value_or(QStringLiteral("name"));
    const QString order = request.queryValue(QStringLiteral("order")).value_or(QStringLiteral("asc")).toLower();
    const QString customers = request.queryValue(QStringLiteral("get_customers")).value_or(QStringLiteral("false"));

    // The %1 in each key takes the direction. For birth dates, "05-03-1990" is rearranged to
    // "19900305" so that text order is date order. The leading test for '' has no direction of its
    // own, which keeps accounts without a date last in both asc and desc.
    QString sortKey;
    if (orderBy == QLatin1String("name"))
        sortKey = QStringLiteral("u.username COLLATE NOCASE %1");
    else if (orderBy == QLatin1String("birth_date"))
        sortKey = QStringLiteral("(u.birthdate = ''), substr(u.birthdate, 7, 4) || substr(u.birthdate, 4, 2) || "
                                 "substr(u.birthdate, 1, 2) %1");
    else if (orderBy == QLatin1String("registered_date"))
        sortKey = QStringLiteral("u.registered %1");
    else
        badRequest(QStringLiteral("\"orderby\" is name, birth_date or registered_date"));
    if (order != QLatin1String("asc") && order != QLatin1String("desc"))
        badRequest(QStringLiteral("\"order\" is asc or desc"));
    if (customers != QLatin1String("true") && customers != QLatin1String("false"))
        badRequest(QStringLiteral("\"get_customers\" is true or false"));

    // Each clause added below appends its value right after it, so the list stays in the order of
    // the question marks. Both queries depend on that.
    QString where = QStringLiteral("u.id <> ?");
    QVariantList values{request.user()};
    if (!subscription.isEmpty()) {
        where += QStringLiteral(" AND u.subscription = ?");
        values.append(subscription);
    }
    // The backslash named after ESCAPE has to be the one containsPattern puts before literal
    // wildcards; change them together.
    if (!search.isEmpty()) {
        where += QStringLiteral(" AND u.username LIKE ? ESCAPE '\\'");
        values.append(containsPattern(search));
    }
    // trainer_status is not tested, so accounts whose request is still pending are listed with the
    // confirmed customers.
    if (customers == QLatin1String("true")) {
        where += QStringLiteral(" AND u.trainer_id = ?");
        values.append(request.user());
    }

    // Uses the same condition and values but no LIMIT, so the total covers every page.
    Sql count(db_, QStringLiteral("SELECT COUNT(*) FROM users u WHERE ") + where);
    for (const QVariant &v : values)
        count.bind(v);
    count.exec();
    count.next();
    const qint64 total = count.integer(0);

    // u.id breaks ties. Without it, accounts with equal keys, such as the same birth date, could
    // change places between requests and show up on two pages or on none.
    Sql sql(db_, QStringLiteral("SELECT u.id FROM users u WHERE %1 ORDER BY %2, u.id LIMIT ? OFFSET ?")
                     .arg(where, sortKey.arg(order.toUpper())));
    for (const QVariant &v : values)
        sql.bind(v);
    // LIMIT and OFFSET come last in the text and so are bound last. Page 3 with 48 per page skips
    // 96 rows. A page past the end gives an empty list, not an error.
    sql.bind(perPage).bind((page - 1) * perPage).exec();
    Json users = Json::array();
    // The ids are read to the end of the statement before userJson is called for each, so the
    // listing is not left half read during that work.
    std::vector<qint64> ids;
    while (sql.next())
        ids.push_back(sql.integer(0));
    for (const qint64 id : ids)
        users.push_back(userJson(id, request.user()));
    // The page count rounds up: 97 users at 48 per page give (97 + 47) / 48 = 3, 96 give 2, and
    // none give 0.
    return jsonReply(Json{
        {"users", users},
        {"pagination",
         Json{{"total", total}, {"per_page", perPage}, {"current_page", page}, {"total_pages", (total + perPage - 1) / perPage}}},
    });
}

Reply Backend::addNotification(Request &request)
{
    const Json body = request.jsonObject();
    const QString username = requiredJsonText(body, "username", 60);
    const QString title = requiredJsonText(body, "title", 200);
    const QString message = requiredJsonText(body, "message", 2000, true);
    const qint64 me = request.user();
    Transaction tx(db_);
    const qint64 target = existingUser(username);
    // The recipient's confirmed trainer is never held back. Anyone else is
    // limited in all and per recipient, so that one sender's flood never
    // stops another sender's notes to the same person.
    const bool ownTrainer =
        scalar(db_, QStringLiteral("SELECT 1 FROM users WHERE id = ? AND trainer_id = ? AND trainer_status = 'confirmed'"),
               {target, me})
            .isValid();
    const QString sender = QString::number(me);
    // The space keeps pairs apart: sender 1 to user 23 is "1 23", sender 12 to user 3 is "12 3".
    // Joined without it, both would share one count.
    const QString pair = sender + u' ' + QString::number(target);
    // A trainer whose request is still pending is limited like anyone else, and so is a customer
    // writing to their own trainer.
    if (!ownTrainer) {
        throttle(limits_.notifications, sender);
        throttle(limits_.notificationPairs, pair);
    }
    Sql insert(db_, QStringLiteral("INSERT INTO notifications (user_id, sender_id, title, message, created) "
                                   "VALUES (?, ?, ?, ?, ?)"),
               {target, me, title, message, timestamp()});
    insert.exec();
    tx.commit();
    if (!ownTrainer) {
        // Recorded after the commit, so a message refused by either limit or not stored does not
        // use up the sender's allowance here.
        limits_.notifications.record(sender);
        limits_.notificationPairs.record(pair);
    }
    return jsonReply(Json{{"success", true}, {"id", QString::number(insert.lastId()).toStdString()}});
}

} // namespace trevalo::server

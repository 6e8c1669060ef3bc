/*
 * Writes and deletes posts and activities through the backend client and reports each outcome as a
 * snack message and a bool. Posts are dispatched by kind, and the signed-in user is reloaded after
 * the attempt; activities skip that reload and instead notify the enrolled users after a
 * successful update or delete. The sign-up functions write nothing themselves and only send a
 * notification. Notifications run detached, so their result does not change the one returned for
 * the write.
 */
#include "controller/post_services.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "model/check.h"
#include "model/diet.h"
#include "model/training.h"

#include <QDateTime>

namespace trevalo {

namespace {

// A static inside the function is built on first use, so it does not matter whether the setter or
// showCustomSnackBar comes first.
SnackSink &snackSink()
{
    static SnackSink sink;
    return sink;
}

// Reads the base URL anew for each client, so no operation depends on an address captured earlier.
WordpressConnection connection()
{
    return WordpressConnection(backendBaseUrl());
}

// Reloads the signed-in user after a write. A reply without a user, or no
// reply at all, keeps the record we have: the write's outcome stands.
QCoro::Task<void> reloadCurrentUser()
{
    // savePostDB shows its message only after this reload, so an exception escaping here would
    // lose both the message and the result of a write that has already happened.
    try {
        User loaded = co_await connection().wpGetUser(currentUserName());
        if (!loaded.userUsername.value_or(QString()).isEmpty())
            replaceCurrentUser(std::move(loaded));
    } catch (const std::exception &e) {
        qWarning("Reloading the signed-in user failed: %s", e.what());
    }
}

// Holds the post by reference across the request, so the caller must keep it alive until the task
// ends. The casts are unchecked: kind() must match the object's real type.
QCoro::Task<bool> writePost(const Post &post, bool isNew, const std::optional<QStringList> &imageFiles)
{
    // A named local lives in the coroutine frame, so the client stays alive while its request is
    // suspended.
    WordpressConnection client = connection();
    switch (post.kind()) {
    case PostKind::Training: {
        const auto &training = static_cast<const Training &>(post);
        if (isNew)
            co_return co_await client.wpCreateTraining(training);
        co_return co_await client.wpUpdateTraining(training);
    }
    case PostKind::Diet: {
        const auto &diet = static_cast<const Diet &>(post);
        if (isNew)
            co_return co_await client.wpCreateDiet(diet);
        co_return co_await client.wpUpdateDiet(diet);
    }
    case PostKind::Check: {
        const auto &check = static_cast<const Check &>(post);
        // No list and an empty list look the same to the client. The other kinds ignore
        // imageFiles.
        const QStringList photos = imageFiles.value_or(QStringList());
        if (isNew)
            co_return co_await client.wpCreateCheck(check, photos);
        co_return co_await client.wpUpdateCheck(check, photos);
    }
    // An exercise is not written on its own; it ends in false, which savePostDB reports as a
    // failed write. With no default label, a compiler that checks enum switches can point out a
    // kind added later.
    case PostKind::Exercise:
        break;
    }
    co_return false;
}

QCoro::Task<bool> removePost(const Post &post)
{
    WordpressConnection client = connection();
    switch (post.kind()) {
    case PostKind::Training:
        co_return co_await client.wpDeleteTraining(static_cast<const Training &>(post));
    case PostKind::Diet:
        co_return co_await client.wpDeleteDiet(static_cast<const Diet &>(post));
    case PostKind::Check:
        co_return co_await client.wpDeleteCheck(static_cast<const Check &>(post));
    case PostKind::Exercise:
        break;
    }
    co_return false;
}

// Takes its strings by value because it runs detached: the references given to notify() may be
// gone before the request ends.
QCoro::Task<bool> sendNotification(QString username, QString title, QString message)
{
    WordpressConnection client = connection(); // lives as long as the request
    co_return co_await client.wpAddNotification(std::move(username), std::move(title), std::move(message));
}

void notify(const QString &username, const QString &title, const QString &message)
{
    startDetached(sendNotification(username, title, message), "Sending a notification");
}

} // namespace

void setSnackSink(SnackSink sink)
{
    snackSink() = std::move(sink);
}

// Without a sink the message goes to the log. It is passed as an argument to "%s", so a percent
// sign in it is not read as a format.
void showCustomSnackBar(const QString &message)
{
    if (snackSink())
        snackSink()(message);
    else
        qInfo("%s", qUtf8Printable(message));
}

// Joins day and time, parses them and formats the result. If formatDateFromDB gives "05-03-2024"
// and horaInicio is "18:30", formatDate receives "2024-03-05T18:30:00".
QString activityStartText(const Actividad &activity)
{
    const QString raw = activity.fecha + u' ' + activity.horaInicio;
    try {
        const QString day = formatDateFromDB(activity.fecha);
        const QDateTime start =
            QDateTime::fromString(day + u' ' + activity.horaInicio, QStringLiteral("dd-MM-yyyy HH:mm"));
        // The pattern must match the whole text, so a time such as "18:30:00" does not parse and
        // the stored date and time are returned unformatted.
        if (!start.isValid())
            return raw;
        return formatDate(start.toString(Qt::ISODate), true);
    } catch (const DateFormatError &) {
        return raw;
    }
}

// The post is held by reference through both the write and the reload, so it must outlive the
// returned task.
QCoro::Task<bool> savePostDB(const Post &post, bool isNew, std::optional<QStringList> imageFiles)
{
    const bool ok = co_await writePost(post, isNew, imageFiles);
    const S &s = S::current();
    // The text is chosen from the write's result alone, before the reload, whose outcome therefore
    // cannot change it.
    const QString message = isNew ? (ok ? s.messageRecordCreatedSuccess() : s.messageRecordCreatedError())
                                  : (ok ? s.messageRecordUpdatedSuccess() : s.messageRecordUpdatedError());
    // Runs after a failed write too, and delays the message until the user record has been dealt
    // with.
    co_await reloadCurrentUser();
    showCustomSnackBar(message);
    co_return ok;
}

QCoro::Task<bool> deletePostDB(const Post &post)
{
    const bool ok = co_await removePost(post);
    // Unlike in savePostDB, the message comes before the reload, so the user does not wait for a
    // second request to see it; the task itself still ends after the reload.
    showCustomSnackBar(ok ? S::current().messageRecordDeletedSuccess() : S::current().messageRecordDeletedError());
    co_await reloadCurrentUser();
    co_return ok;
}

// The activity is taken by value, so the coroutine frame keeps it through the request. Creating
// one notifies nobody, even if users are already listed in it.
QCoro::Task<bool> saveActivity(Actividad activity, bool isNew)
{
    const S &s = S::current();
    if (isNew) {
        const bool ok = co_await connection().crearActividad(activity);
        showCustomSnackBar(ok ? s.messageRecordCreatedSuccess() : s.messageRecordCreatedError());
        co_return ok;
    }
    const bool ok = co_await connection().actualizarActividad(activity);
    if (ok) {
        const QString when = activityStartText(activity);
        // Recipients come from the activity as the caller passed it, not from the backend's reply,
        // so a user missing from this list is not told.
        for (const QString &user : activity.usuariosInscritos) {
            notify(user, S::current().activitiesSectionLabelSingular(),
                   S::current().notificationActivityResponsibleUpdate(activity.authorUsername,
                                                                      activity.nombreActividad, when));
        }
    }
    showCustomSnackBar(ok ? S::current().messageRecordUpdatedSuccess() : S::current().messageRecordUpdatedError());
    co_return ok;
}

// Only the id goes to the backend. The names, date and enrolled users for the notifications are
// taken from the caller's copy, which must be filled in beforehand.
QCoro::Task<bool> deleteActivityDB(Actividad activity)
{
    const bool ok = co_await connection().borrarActividad(activity.idActividad);
    if (ok) {
        const QString when = activityStartText(activity);
        for (const QString &user : activity.usuariosInscritos) {
            notify(user, S::current().activitiesSectionLabelSingular(),
                   S::current().notificationActivityResponsibleDelete(activity.authorUsername,
                                                                      activity.nombreActividad, when));
        }
        showCustomSnackBar(S::current().messageRecordDeletedSuccess());
    } else {
        showCustomSnackBar(S::current().messageRecordDeletedError());
    }
    co_return ok;
}

namespace {

// Formats twice: first the date alone, then that result joined with the start time, with the flag
// set to true.
QString signUpDateText(const Actividad &activity)
{
    return formatDate(formatDate(activity.fecha) + u' ' + activity.horaInicio, true);
}

// Tells the other party. If the author "ana" enrols "leo", leo is notified; if leo enrols himself,
// ana is notified and the text names leo. In that second case the name comes from the signed-in
// user and member is not used.
void notifySignUpChange(const Actividad &activity, const QString &member, bool signedUp)
{
    const S &s = S::current();
    const QString me = currentUserName();
    const QString when = signUpDateText(activity);
    if (me == activity.authorUsername) {
        notify(member, s.activitiesSectionLabelSingular(),
               signedUp ? s.notificationActivityUserInscribedByResponsible(me, activity.nombreActividad, when)
                        : s.notificationActivityUserUninscribedByResponsible(me, activity.nombreActividad, when));
    } else {
        notify(activity.authorUsername, s.activitiesSectionLabelSingular(),
               signedUp ? s.notificationActivityUserInscribed(me, activity.nombreActividad, when)
                        : s.notificationActivityUserUninscribed(me, activity.nombreActividad, when));
    }
}

} // namespace

// Nothing is awaited, so a finished task means the notification was started, not that it arrived.
QCoro::Task<void> notificarInscripcionUsuarioActividad(Actividad activity, QString username)
{
    notifySignUpChange(activity, username, true);
    co_return;
}

QCoro::Task<void> notificarDesapuntarUsuarioActividad(Actividad activity, QString username)
{
    notifySignUpChange(activity, username, false);
    co_return;
}

} // namespace trevalo

#pragma once

#include "model/actividad.h"
#include "model/post.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace trevalo {

// Where the service helpers show their three-second messages. The
// application frame installs the real one; without it messages are logged.
using SnackSink = std::function<void(const QString &message)>;
void setSnackSink(SnackSink sink);
void showCustomSnackBar(const QString &message);

// Creates or updates a training, diet or check (a check with its newly
// picked photo files), reloads the signed-in user and shows the outcome;
// true when the backend accepted the write.
QCoro::Task<bool> savePostDB(const Post &post, bool isNew, std::optional<QStringList> imageFiles = std::nullopt);
// Deletes a post, shows the outcome, then reloads the signed-in user.
QCoro::Task<bool> deletePostDB(const Post &post);

// Creates or updates an activity; an update notifies every signed-up user.
QCoro::Task<bool> saveActivity(Actividad activity, bool isNew);
// Deletes an activity; on success every signed-up user is told.
QCoro::Task<bool> deleteActivityDB(Actividad activity);

// Tell the author (or, when the author acted, the member) about a sign-up
// or a leave. The notification is started, not awaited.
QCoro::Task<void> notificarInscripcionUsuarioActividad(Actividad activity, QString username);
QCoro::Task<void> notificarDesapuntarUsuarioActividad(Actividad activity, QString username);

// "dd/MM/yyyy HH:mm" (the user's pattern) of an activity's stored date and
// start time; the raw texts when they can't be read.
QString activityStartText(const Actividad &activity);

} // namespace trevalo

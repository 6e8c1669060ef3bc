// The detail sheet's actions: enrol, leave, the trainer's state changes and
// removals, and the editor opened from the header; and the sheet itself.

#include "page/activities/activity_info_dialog.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/activities/activity_info_parts.h"
#include "page/activities/activity_popup_menu.h"
#include "page/activities/activity_page.h"
#include "routes/navigator.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/loading_dialog.h"

#include <QPointer>
#include <QScopeGuard>

#include <exception>

namespace trevalo {

using namespace activity_sheet;

namespace {

// The stored state, not the label shown for it. The detail dialog compares with an equal constant
// to tell whether everyone has paid, so the two must stay the same.
const QString kPaid = QStringLiteral("Pagado");

// Closes the question when the caller's scope ends: it stays under the
// progress until the request is over.
auto closingOnExit(QPointer<ConfirmDialog> question)
{
    // The caller has to keep the returned guard in a variable, since it fires when destroyed.
    // Guards declared later are destroyed first, so a progress made after this one goes before the
    // question does. The pointer is checked because the question may be gone by then.
    return qScopeGuard([question] {
        if (question)
            question->done(QDialog::Accepted);
    });
}

// A request's outcome; a failure to reach the backend is a refusal.
QCoro::Task<bool> signUpRequest(bool join, qint64 id, QString username)
{
    try {
        // The client is a local of this coroutine, so the request is awaited here and not handed
        // back to the caller: the client then outlives it.
        WordpressConnection client(backendBaseUrl());
        if (join) {
            QCoro::Task<bool> request = client.inscribirUsuario(id, username);
            co_return co_await std::move(request);
        }
        QCoro::Task<bool> request = client.desapuntarUsuario(id, username);
        co_return co_await std::move(request);
    } catch (const std::exception &e) {
        qWarning("A sign-up request failed: %s", e.what());
    }
    co_return false;
}

// Takes the list by value, so edits to the dialog's record during the request leave the sent list
// alone. A refusal and a std::exception both come back as false.
QCoro::Task<bool> statesRequest(qint64 id, std::vector<Inscripcion> signUps)
{
    try {
        WordpressConnection client(backendBaseUrl());
        QCoro::Task<bool> request = client.actualizarEstadoInscripciones(id, std::move(signUps));
        co_return co_await std::move(request);
    } catch (const std::exception &e) {
        qWarning("Updating the sign-up states failed: %s", e.what());
    }
    co_return false;
}

// The pointer leads into the activity's own vector, so it is good only until that vector is
// changed or replaced. Callers look the name up again after a co_await. Null when no sign-up has
// the name.
Inscripcion *findSignUp(Actividad &activity, const QString &username)
{
    for (Inscripcion &signUp : activity.inscripciones) {
        if (signUp.username == username)
            return &signUp;
    }
    return nullptr;
}

} // namespace

QCoro::Task<> ActivityInfoDialog::editorFlow()
{
    // Both pointers are taken before the co_await, as the dialog and its sheet can be destroyed
    // while the editor is open.
    QPointer<ActivityInfoDialog> self(this);
    QPointer<DraggableSheet> sheet = sheetOf(this);
    Navigator *navigator = Navigator::of(this);
    auto *page = new ActivityPage(d->actividad, nullptr);
    // The editor works on a copy; a successful save replaces what is shown.
    followSaves(page, this, [this](const Actividad &saved) { takeSaved(saved); });
    QCoro::Task<QVariant> pushed = pushAboveSheet(this, navigator, page);
    const QVariant result = co_await std::move(pushed);
    if (!self)
        co_return;
    // The reload runs however the editor was left; the sheet closes only on a true result.
    if (d->onReload)
        d->onReload();
    if (result.toBool() && sheet)
        sheet->dismiss();
}

QCoro::Task<> ActivityInfoDialog::enrollmentFlow(bool join)
{
    QPointer<ActivityInfoDialog> self(this);
    // The sheet closes whatever the outcome; it may be gone by then.
    QPointer<DraggableSheet> sheet = sheetOf(this);
    // Copies, because the notices and the message below are still sent when the dialog is gone by
    // the end of the request.
    const Actividad activity = d->actividad;
    const QString username = currentUserName();
    const S &s = S::current();

    LoadingDialogGuard progress = loadingDialog(this);
    QCoro::Task<bool> request = signUpRequest(join, activity.idActividad, username);
    const bool ok = co_await std::move(request);

    QString message;
    if (join) {
        message = ok ? s.activityInscribedSuccess() : s.activityInscribedError();
        if (ok)
            startDetached(notificarInscripcionUsuarioActividad(activity, username), "Sending the sign-up notice");
    } else {
        message = ok ? s.activityUninscribedSuccess() : s.activityUninscribedError();
        if (ok)
            startDetached(notificarDesapuntarUsuarioActividad(activity, username), "Sending the leave notice");
    }
    if (self)
        updateActivity();
    progress.close();
    if (sheet)
        sheet->dismiss();
    showCustomSnackBar(message);
}

// username and state are taken by value: a rebuild may delete the drop-down that started this
// while the request runs, and the coroutine keeps its own copies.
QCoro::Task<> ActivityInfoDialog::stateFlow(QString username, QString state)
{
    QPointer<ActivityInfoDialog> self(this);
    Inscripcion *signUp = findSignUp(d->actividad, username);
    if (!signUp)
        co_return;
    const S &s = S::current();
    LoadingDialogGuard progress = loadingDialog(this);
    const QString previous = signUp->estado;
    // Written into the record first, because the request sends the whole list. If "Apuntado" was
    // changed to "Pagado" and the backend refuses, previous puts "Apuntado" back and the rebuild
    // shows it again.
    signUp->estado = state;
    QCoro::Task<bool> request = statesRequest(d->actividad.idActividad, d->actividad.inscripciones);
    const bool ok = co_await std::move(request);
    if (!self)
        co_return;
    if (!ok) {
        // Looked up again: a save from the editor may have replaced the list meanwhile, which
        // leaves signUp dangling, or dropped this user.
        if (Inscripcion *again = findSignUp(d->actividad, username))
            again->estado = previous;
    }
    d->setOutcome(ok, s.activityUpdateInscribedSuccess(), s.activityUpdateInscribedError());
    updateActivity();
    progress.close();
}

QCoro::Task<> ActivityInfoDialog::allPaidFlow()
{
    QPointer<ActivityInfoDialog> self(this);
    const S &s = S::current();
    QPointer<ConfirmDialog> question =
        new ConfirmDialog(this, s.inscriptionAllPaidTitle(), s.inscriptionAllPaidText(), s.buttonConfirm());
    question->setObjectName(QStringLiteral("allPaidDialog"));
    QCoro::Task<bool> asking = question->ask();
    const bool confirmed = co_await std::move(asking);
    // Made before the check below, so the question closes on the early return as well.
    auto closeQuestion = closingOnExit(question);
    if (!confirmed || !self)
        co_return;

    LoadingDialogGuard progress = loadingDialog(this);
    std::vector<QString> previous;
    for (Inscripcion &signUp : d->actividad.inscripciones) {
        // Kept in list order, so previous[i] belongs to sent[i]. With "Apuntado" and "Cancelado"
        // both sent as "Pagado", a failure gives each its own state back.
        previous.push_back(signUp.estado);
        signUp.estado = kPaid;
    }
    const std::vector<Inscripcion> sent = d->actividad.inscripciones;
    QCoro::Task<bool> request = statesRequest(d->actividad.idActividad, sent);
    const bool ok = co_await std::move(request);
    if (!self)
        co_return;
    if (!ok) {
        // Put back the states of the sign-ups that were sent.
        for (std::size_t i = 0; i < sent.size(); ++i) {
            if (Inscripcion *signUp = findSignUp(d->actividad, sent[i].username))
                signUp->estado = previous[i];
        }
    }
    // Set before updateActivity(), since the rebuild it runs is what displays the outcome.
    d->setOutcome(ok, s.activityUpdateInscribedSuccess(), s.activityUpdateInscribedError());
    updateActivity();
}

QCoro::Task<> ActivityInfoDialog::removalFlow(QString username)
{
    QPointer<ActivityInfoDialog> self(this);
    const S &s = S::current();
    QPointer<ConfirmDialog> question =
        new ConfirmDialog(this, s.dialogRecordDeleteTitle(s.inscriptionInscription()), s.inscriptionDeleteTextDialog(),
                          s.dialogRecordDeleteTitle(QString()).trimmed(), true);
    question->setObjectName(QStringLiteral("removeSignUpDialog"));
    QCoro::Task<bool> asking = question->ask();
    const bool confirmed = co_await std::move(asking);
    auto closeQuestion = closingOnExit(question);
    if (!confirmed || !self)
        co_return;

    LoadingDialogGuard progress = loadingDialog(this);
    QCoro::Task<bool> request = signUpRequest(false, d->actividad.idActividad, username);
    const bool ok = co_await std::move(request);
    if (!self)
        co_return;
    // Unlike the state changes, the record is touched only once the backend has agreed, so a
    // failure needs nothing undone.
    if (ok) {
        Actividad &a = d->actividad;
        std::erase_if(a.inscripciones, [&](const Inscripcion &i) { return i.username == username; });
        // Both lists must lose the name: isSignedUp() reads this one, while the count and the rows
        // come from inscripciones.
        a.usuariosInscritos.removeAll(username);
        startDetached(notificarDesapuntarUsuarioActividad(a, username), "Sending the removal notice");
    }
    d->setOutcome(ok, s.activityUninscribedSuccess(), s.activityUninscribedError());
    updateActivity();
}

DraggableSheet *showActivityDetails(QWidget *context, Actividad actividad, bool isCoachView,
                                    std::function<void()> onReload)
{
    // Checked before the dialog is made, as it starts without a parent and nothing would own it on
    // this return.
    if (!context || !context->window())
        return nullptr;
    auto *dialog = new ActivityInfoDialog(std::move(actividad), isCoachView, std::move(onReload));
    DraggableSheet *sheet =
        openTitledSheet(context, &S::activitiesSectionLabelSingular, dialog, 20, 600);
    if (sheet)
        sheet->setObjectName(QStringLiteral("activitySheet"));
    return sheet;
}

} // namespace trevalo

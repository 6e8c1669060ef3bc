/*
 * Offers the actions on one activity and carries each one out as a detached coroutine. select()
 * copies what the action needs into an ActionState, whose widget handles are weak, and hands it by
 * value to openActivity, copyActivity or removeActivity. Opening pushes an editor and waits for
 * its route's result, which decides whether the sheet comes back or closes. Copying and removing
 * ask first, call the backend, then go through closeDown. The reload callback runs last, once the
 * widgets have been dealt with.
 */
#include "page/activities/activity_popup_menu.h"

#include "controller/detached.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/activities/activity_page.h"
#include "routes/navigator.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/loading_dialog.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>

namespace trevalo {

namespace {

// Climbs from the widget itself through its parents, so a widget that already is a T is returned
// as is. Null when the chain holds none or starts with null.
template <typename T>
T *ancestorOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *found = qobject_cast<T *>(w))
            return found;
    }
    return nullptr;
}

// What an action works with, taken when it starts: the menu, its sheet or
// its editor may be gone by the time a reply comes.
struct ActionState {
    // QPointer turns null when its widget is destroyed, so these handles must be tested again
    // after every co_await.
    QPointer<QWidget> context;
    QPointer<ActivityPopupMenu> menu;
    // What closes after a copy or a removal: the sheet that shows the menu,
    // or the editor that shows it.
    QPointer<DraggableSheet> sheet;
    QPointer<ActivityPage> editor;
    // The window the calendar lives in; its reload runs only while it does.
    QPointer<QWidget> window;
    Actividad actividad;
    bool fromActivityPage = false;
    std::function<void()> onReload;

    void reload() const
    {
        // An empty std::function throws when called, and the menu inside the editor is built
        // without a callback.
        if (window && onReload)
            onReload();
    }
    QWidget *host(QWidget *fallback) const { return context ? context.data() : fallback; }
};

// After a copy or a removal, whatever its outcome: the menu's own editor
// (its route ends with true, so the detail sheet under it closes itself),
// or the menu's own sheet; never anything else.
void closeDown(const ActionState &state)
{
    if (state.fromActivityPage) {
        if (!state.editor)
            return;
        Navigator *navigator = Navigator::of(state.editor);
        // pop is called only while the editor is the current page, so a page opened above it
        // meanwhile stays.
        if (navigator && navigator->currentPage() == state.editor)
            navigator->pop(QVariant(true));
        // The sheet is left alone here. The coroutine in openActivity that pushed the editor gets
        // the true result and dismisses it.
        return;
    }
    if (state.sheet)
        state.sheet->dismiss();
}

QCoro::Task<void> openActivity(ActionState state)
{
    Navigator *navigator = state.context ? Navigator::of(state.context) : nullptr;
    if (!navigator)
        co_return;
    auto *page = new ActivityPage(state.actividad);
    if (state.menu)
        QObject::connect(page, &ActivityPage::saved, state.menu.data(), &ActivityPopupMenu::saved);
    // The sheet waits hidden under the editor.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (state.sheet)
        state.sheet->hide();
    QCoro::Task<QVariant> pushed = navigator->push(page);
    const QVariant result = co_await std::move(pushed);
    if (state.sheet) {
        // True comes from an editor left in edit mode or closed by its own menu. Any other ending,
        // such as an empty QVariant, reads as false and brings the sheet back.
        if (result.toBool()) {
            state.sheet->dismiss();
        } else {
            state.sheet->reveal(focused);
        }
    }
    state.reload();
}

// A new inactive activity with the same values, without sign-ups.
Actividad copyOf(const Actividad &source)
{
    // authorUsername and usuariosInscritos are not assigned, so they keep the defaults of a fresh
    // record.
    Actividad copy;
    copy.idActividad = 0;
    copy.activo = 0;
    copy.nombreActividad = source.nombreActividad;
    copy.descripcion = source.descripcion;
    copy.ubicacion = source.ubicacion;
    copy.fecha = source.fecha;
    copy.horaInicio = source.horaInicio;
    copy.horaFin = source.horaFin;
    copy.aforo = source.aforo;
    copy.antelacion = source.antelacion;
    return copy;
}

QCoro::Task<void> copyActivity(ActionState state)
{
    const S &s = S::current();
    // The dialog may be destroyed during the waits below, hence the weak pointer and the test
    // before done().
    QPointer<ConfirmDialog> question =
        new ConfirmDialog(state.context, s.dialogCopyRecordTitle(s.activitiesSectionLabelSingular()),
                          s.activityCopyMessage(), s.buttonCopy());
    question->setObjectName(QStringLiteral("copyActivityDialog"));
    QCoro::Task<bool> asking = question->ask();
    const bool confirmed = co_await std::move(asking);
    if (!confirmed)
        co_return;
    {
        LoadingDialogGuard progress = loadingDialog(state.host(question));
        try {
            QCoro::Task<bool> saving = saveActivity(copyOf(state.actividad), true);
            co_await std::move(saving);
        } catch (const std::exception &e) {
            qWarning("Copying an activity failed: %s", e.what());
        }
        progress.close();
    }
    if (question)
        question->done(QDialog::Accepted);
    // Closing comes before the reload. state lives in the coroutine frame, so it outlasts the menu
    // that started the action.
    closeDown(state);
    state.reload();
}

// Runs the same steps as copyActivity, with deleteActivityDB as the backend call. Declining the
// question ends it before anything is deleted, closed or reloaded.
QCoro::Task<void> removeActivity(ActionState state)
{
    const S &s = S::current();
    QPointer<ConfirmDialog> question =
        new ConfirmDialog(state.context, s.dialogRecordDeleteTitle(s.activitiesSectionLabelSingular()),
                          s.dialogRecordDeleteContent(), s.buttonConfirm(), true);
    question->setObjectName(QStringLiteral("removeActivityDialog"));
    QCoro::Task<bool> asking = question->ask();
    const bool confirmed = co_await std::move(asking);
    if (!confirmed)
        co_return;
    {
        LoadingDialogGuard progress = loadingDialog(state.host(question));
        try {
            QCoro::Task<bool> removing = deleteActivityDB(state.actividad);
            co_await std::move(removing);
        } catch (const std::exception &e) {
            qWarning("Removing an activity failed: %s", e.what());
        }
        progress.close();
    }
    if (question)
        question->done(QDialog::Accepted);
    closeDown(state);
    state.reload();
}

} // namespace

ActivityPopupMenu::ActivityPopupMenu(QWidget *context, Actividad actividad, bool fromActivityPage,
                                     std::function<void()> onReload, QWidget *parent)
    : PopupMenuButton(QStringLiteral("activityMenu"), QStringLiteral("activityMenu"), fromActivityPage, parent),
      context_(context), actividad_(std::move(actividad)), fromActivityPage_(fromActivityPage),
      onReload_(std::move(onReload))
{
    setObjectName(QStringLiteral("activityPopupMenu"));
    setCursor(Qt::PointingHandCursor);
}

ActivityPopupMenu::~ActivityPopupMenu() = default;

// The empty-name test matters: with nobody signed in, a record without an author would otherwise
// match by name.
bool ActivityPopupMenu::mayManage(const Actividad &actividad)
{
    const QString me = globalCurrentUser.userUsername.value_or(QString());
    return !me.isEmpty() && me == actividad.authorUsername && globalCurrentUser.isTrainer();
}

// Worked out afresh on each call from the current user. A trainer's own activity gives 1, 3, 9 in
// a sheet and 3, 9 in the editor; someone else's gives 1 or nothing.
std::vector<int> ActivityPopupMenu::itemValues() const
{
    std::vector<int> values;
    if (!fromActivityPage_)
        values.push_back(Open);
    if (mayManage(actividad_)) {
        values.push_back(Copy);
        values.push_back(Remove);
    }
    return values;
}

PopupMenuButton::ItemLook ActivityPopupMenu::itemLook(int value) const
{
    const S &s = S::current();
    switch (value) {
    case Open:
        return {s.buttonOpen(), QStringLiteral("open_in_new")};
    case Copy:
        return {s.buttonCopy(), QStringLiteral("content_copy")};
    default:
        return {s.buttonRemove(), QStringLiteral("delete")};
    }
}

void ActivityPopupMenu::select(int value)
{
    if (!context_)
        return;
    // The rights may have changed since the menu was shown, so the value is checked against a
    // fresh list.
    const std::vector<int> offered = itemValues();
    if (std::find(offered.begin(), offered.end(), value) == offered.end())
        return;
    ActionState state;
    state.context = context_;
    state.menu = this;
    // Looks from the menu first and then from the context, as the two need not share a parent
    // chain.
    state.sheet = ancestorOf<DraggableSheet>(this);
    if (!state.sheet)
        state.sheet = ancestorOf<DraggableSheet>(context_);
    state.editor = ancestorOf<ActivityPage>(this);
    if (!state.editor)
        state.editor = ancestorOf<ActivityPage>(context_);
    state.window = context_->window();
    state.actividad = actividad_;
    state.fromActivityPage = fromActivityPage_;
    state.onReload = onReload_;
    switch (value) {
    case Open:
        startDetached(openActivity(std::move(state)), "Opening an activity");
        break;
    case Copy:
        startDetached(copyActivity(std::move(state)), "Copying an activity");
        break;
    case Remove:
        startDetached(removeActivity(std::move(state)), "Removing an activity");
        break;
    default:
        break;
    }
}

} // namespace trevalo

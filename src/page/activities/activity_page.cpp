#include "page/activities/activity_page.h"

#include "controller/clock.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "page/activities/activity_form.h"
#include "page/activities/activity_popup_menu.h"
#include "routes/navigator.h"
#include "widget/post/post_editor_parts.h"

#include <QMouseEvent>
#include <QToolButton>

namespace trevalo {

namespace {

// A record for a new activity: active, today, advance 24 hours.
Actividad newActivity()
{
    Actividad record;
    record.activo = 1;
    record.fecha = wallClockNow().date().toString(QStringLiteral("yyyy-MM-dd"));
    record.aforo = 0;
    record.antelacion = 24;
    return record;
}

} // namespace

ActivityPage::ActivityPage(std::optional<Actividad> actividad, QWidget *parent)
    : EditorPage([] { return S::current().activitiesSectionLabelSingular(); }, parent)
{
    setObjectName(actividad ? QStringLiteral("activityPage") : QStringLiteral("newActivityPage"));
    // saveActivity reports the outcome itself; the form's faults are told here.
    setMessages(Messages{{}, {}, {}});
    isNew_ = !actividad.has_value();
    record_ = isNew_ ? newActivity() : *actividad;
    const QString me = globalCurrentUser.userUsername.value_or(QString());
    canEdit_ = isNew_ || (!me.isEmpty() && me == record_.authorUsername);

    form_ = new ActivityForm;
    setForm(form_);
    form_->load(record_);
    if (isNew_)
        startEditing();
    else
        applyEditing(false);
}

ActivityPage::~ActivityPage() = default;

const Actividad &ActivityPage::actividad() const
{
    return record_;
}

ActivityPopupMenu *ActivityPage::menu() const
{
    return menu_;
}

void ActivityPage::applyEditing(bool editing)
{
    form_->setEditing(editing);
    editButton()->setVisible(!editing && canEdit_ && !isNew_);
    rebuildMenu();
}

void ActivityPage::rebuildMenu()
{
    dropLater(menu_);
    menu_ = nullptr;
    if (isEditing() || !canEdit_ || isNew_)
        return;
    auto *menu = new ActivityPopupMenu(this, record_, true, {}, this);
    menu->setObjectName(QStringLiteral("activityMenu"));
    insertActionBefore(menu, closeButton());
    menu_ = menu;
}

bool ActivityPage::validateForm()
{
    const S &s = S::current();
    if (!form_->validate()) {
        showCustomSnackBar(s.messageGeneralError());
        return false;
    }
    // Every sign-up counts, whatever its state.
    if (form_->capacity() < qint64(record_.usuariosInscritos.size())) {
        showCustomSnackBar(s.activityErrorCapacityUpdate());
        return false;
    }
    return true;
}

QCoro::Task<bool> ActivityPage::savePost()
{
    co_return co_await saveChanges();
}

QCoro::Task<bool> ActivityPage::submitChanges()
{
    // The opener's record stays as it is until the backend took the copy.
    const Actividad sending = form_->applyTo(record_);
    const bool isNew = isNew_;
    QPointer<ActivityPage> self(this);
    QCoro::Task<bool> saving = saveActivity(sending, isNew);
    const bool ok = co_await std::move(saving);
    if (ok && self) {
        record_ = sending;
        Q_EMIT saved(record_);
    }
    co_return ok;
}

void ActivityPage::discardChanges()
{
    // A new activity keeps what was typed; it has nothing stored to go back to.
    if (isNew_)
        return;
    form_->load(record_);
}

QCoro::Task<bool> ActivityPage::mayPop()
{
    if (!isEditing() || isNew_) {
        co_return co_await EditorPage::mayPop();
    }
    QPointer<ActivityPage> self(this);
    const bool leave = co_await EditorPage::mayPop();
    if (!self || !leave)
        co_return false;
    // Leaving an existing activity from edit mode closes the detail sheet
    // under it too: this route ends with true.
    Navigator *navigator = Navigator::of(this);
    if (!navigator || navigator->currentPage() != this)
        co_return true;
    navigator->pop(QVariant(true));
    co_return false;
}

} // namespace trevalo
